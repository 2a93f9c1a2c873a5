"""What the compiler says of the program's handlers and indirect calls, read
from GCC's own dumps, every function and variable by its assembler name:

  -fdump-tree-optimized-lineno-asmname  each function's optimised statements,
                                        with the source place of each
  -fdump-lang-class                     each class's layout and virtual table
  -fdump-ipa-cgraph                     each variable's initialiser, and what
                                        takes its address

An indirect call is resolved from the statement the compiler left: a call
through a value read from a variable goes to every function the variable's
initialiser names and every function any statement stores into it (a stored
parameter is followed to what the callers pass); a virtual call goes to the
function in its slot of every class that derives from the called one. A
variable whose address escapes (taken in a statement, or by another
variable's initialiser) may be set where no statement names it: a call
through it is unresolvable. What cannot be resolved is reported, never
guessed.
"""

import os
import re

LOC = re.compile(r"\[([^\[\]\s]+:\d+:\d+)\] ")
FUNCTION = re.compile(r"^;; Function (.+?) \(([^,()]+)(?:, funcdef_no=.*)?\)")
SSA = re.compile(r"^[A-Za-z_.][\w.$]*_\d+(?:\(D\))?$|^_\d+$")
PARAM = re.compile(r"^([A-Za-z_][\w.$]*)_\d+\(D\)$")
CALL = re.compile(r"^(?:(\S+) = )?(OBJ_TYPE_REF\(.*?\)|[^\s()=]+) \((.*)\);(?: \[tail call\])?$")
ASSIGN = re.compile(r"^(\S+(?: \S+)*?) = (.+);$")
PHI = re.compile(r"^# (\S+) = PHI <(.*)>$")
VIRTUAL = re.compile(r"^OBJ_TYPE_REF\((\S+);\((?:const )?(?:struct|class|union) ([^)]+)\)(\S+)->(\d+)B?\)$")
NAME = re.compile(r"[A-Za-z_.$][\w.$]*")
INSTALLERS = {"signal", "sigset", "bsd_signal", "sysv_signal", "__sysv_signal"}
HANDLER_FIELDS = re.compile(r"\.(sa_handler|sa_sigaction)$")
HEADERS = (".h", ".hpp", ".hh", ".hxx", ".inc")


def split_args(text):
    args, depth, current = [], 0, ""
    for c in text:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        if c == "," and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        args.append(current.strip())
    return args


def strip_value(value):
    value = re.sub(r"^\([^()]*\)\s*", "", value.strip())  # a cast
    return value.lstrip("&").strip()


class Body:
    def __init__(self, printed, asm, unit):
        self.printed = printed  # the name as the dump prints it
        self.asm = asm
        self.unit = unit  # the source file of the translation unit
        self.params = []  # parameter names, in order
        self.defs = {}  # SSA name -> ("phi", [values]) or ("expr", text)
        self.indirect = []  # (source place, callee expression)
        self.calls = []  # (callee, [arguments], place)
        self.stores = []  # (left side, right side, place)


class CompilerView:
    def __init__(self):
        self.bodies = {}  # asm name -> [Body]: a local function's name may be in several units
        self.classes = {}  # class -> {"bases": [[name, vptr or None, primary-for]]}
        self.vtables = {}  # class -> {byte offset: entry}
        self.word = 8
        self.initialisers = {}  # variable asm name -> asm names its initialiser takes the address of
        self.escapes = {}  # variable asm name -> what takes its address
        self.variables = set()  # every variable's asm name

    # --- reading ------------------------------------------------------------
    def read(self, directory):
        count = 0
        for d, _, files in os.walk(directory):
            for f in sorted(files):
                path = os.path.join(d, f)
                if re.search(r"\.\d+t\.optimized$", f):
                    self._read_optimized(path)
                    count += 1
                elif re.search(r"\.\d+l\.class$", f):
                    self._read_classes(path)
                elif re.search(r"\.\d+i\.cgraph$", f):
                    self._read_cgraph(path)
        return count

    def functions(self):
        return set(self.bodies)

    def bodies_of(self, asm):
        """The optimised bodies of a symbol; a cold part's is its function's."""
        return self.bodies.get(asm) or self.bodies.get(re.sub(r"\.cold(\.\d+)?$", "", asm), [])

    def _read_optimized(self, path):
        with open(path, encoding="utf-8", errors="replace") as text:
            lines = text.read().split("\n")
        # The unit's own source: the place named whose file the dump is named after.
        base = os.path.basename(path)
        places = {p.rsplit(":", 2)[0] for line in lines for p in LOC.findall(line)}
        units = [p for p in places if base.startswith(os.path.basename(p) + ".") and not p.endswith(HEADERS)]
        unit = min(units, key=len) if units else base
        body = None
        for line in lines + [";; Function end (end)"]:
            header = FUNCTION.match(line)
            if header and body is not None:
                # A call through a value: a virtual one, or one through a name the
                # body defines or is given (a builtin may look like one: __atomic_load_4).
                body.indirect = [(place, callee) for callee, _, place in body.calls
                                 if callee.startswith("OBJ_TYPE_REF") or callee in body.defs or PARAM.match(callee)]
                body.calls = [c for c in body.calls if (c[2], c[0]) not in body.indirect]
            if header and header.group(2) != "end":
                body = Body(header.group(1).strip(), header.group(2).strip(), unit)
                self.bodies.setdefault(body.asm, []).append(body)
                continue
            if body is None:
                continue
            if not body.params and "(" in line and not line.startswith((" ", ";", "{", "}")):
                inside = line[line.index("(") + 1:line.rindex(")")] if ")" in line else ""
                body.params = [a.split()[-1].lstrip("*&") for a in split_args(inside) if a and a != "void"]
                continue
            if not line.startswith("  "):
                continue
            statement = line.strip()
            places = LOC.findall(statement)
            place = places[0] if places else ""
            statement = LOC.sub("", statement)
            phi = PHI.match(statement)
            if phi:
                body.defs[phi.group(1)] = ("phi", [re.sub(r"\(\d+\)$", "", v).strip() for v in split_args(phi.group(2))])
                continue
            call = CALL.match(statement)
            if call and not statement.startswith("if ("):
                _, callee, arguments = call.groups()
                body.calls.append((callee, split_args(arguments), place))
                continue
            assign = ASSIGN.match(statement)
            if assign:
                left, right = assign.groups()
                if SSA.match(left):
                    body.defs[left] = ("expr", right)
                elif not right.startswith("{CLOBBER"):
                    body.stores.append((left, right, place))

    def _read_classes(self, path):
        with open(path, encoding="utf-8", errors="replace") as text:
            lines = text.read().split("\n")
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.startswith("Vtable for "):
                name = line[len("Vtable for "):].strip()
                entries = {}
                i += 2
                while i < len(lines) and lines[i].strip():
                    m = re.match(r"^(\d+)\s+(.*)$", lines[i])
                    if m:
                        entries[int(m.group(1))] = m.group(2)
                    i += 1
                if 0 in entries and len(entries) > 1:
                    self.word = sorted(entries)[1]
                self.vtables.setdefault(name, entries)
                continue
            if line.startswith("Class "):
                name = line[len("Class "):].strip()
                layout = {"bases": []}
                i += 1
                current = None
                while i < len(lines) and lines[i].strip():
                    base = re.match(r"^(\s*)(\S.*?) \(0x[0-9a-fx]+\) (\d+)", lines[i])
                    if base:
                        current = [base.group(2), None, None]
                        layout["bases"].append(current)
                    elif current is not None:
                        vptr = re.search(r"vptr=\(\(& .*?\) \+ (\d+)\)", lines[i])
                        primary = re.search(r"primary-for (.+?) \(0x", lines[i])
                        if vptr:
                            current[1] = int(vptr.group(1))
                        elif primary:
                            current[2] = primary.group(1)
                    i += 1
                if name not in self.classes or not self.classes[name]["bases"]:
                    self.classes[name] = layout
                continue
            i += 1

    def _read_cgraph(self, path):
        # The dump shows the symbol table several times, as it stands after
        # each step: what any of them shows counts.
        node = None
        with open(path, encoding="utf-8", errors="replace") as text:
            for line in text:
                header = re.match(r"^(\S+)/\d+ \(", line)
                if header:
                    node = {"name": header.group(1), "variable": False}
                    continue
                if node is None:
                    continue
                stripped = line.strip()
                if stripped.startswith("Type: variable"):
                    node["variable"] = True
                    self.variables.add(node["name"])
                elif stripped.startswith("References:") and node["variable"]:
                    self.initialisers.setdefault(node["name"], set()).update(
                        re.findall(r"(\S+)/\d+ \(addr\)", stripped))
                elif stripped.startswith("Referring:") and node["variable"]:
                    for who in re.findall(r"(\S+)/\d+ \(addr\)", stripped):
                        self.escapes.setdefault(node["name"], set()).add(who.rstrip(")").split(")")[0])

    # --- resolving ----------------------------------------------------------
    def resolve(self, body, value, depth=0, active=None):
        """(asm names of the functions `value` may hold, variables read, problem)."""
        active = set() if active is None else active
        if (body.asm, value) in active:
            return set(), set(), None  # met again on its own way (a loop's PHI)
        active.add((body.asm, value))
        value = strip_value(value)
        if value in body.defs:
            kind, definition = body.defs[value]
            return self._union(body, definition if kind == "phi" else [definition], depth, active)
        param = PARAM.match(value)
        if param and param.group(1) in body.params:
            return self._parameter(body, body.params.index(param.group(1)), depth, active)
        if value in self.bodies:
            return {value}, set(), None
        ternary = re.match(r"^.+ \? (\S+) : (\S+)$", value)
        if ternary:
            return self._union(body, ternary.groups(), depth, active)
        if re.fullmatch(r"[A-Za-z_$][\w$]*(?:\.[A-Za-z_]\w*)*", value):
            return self._variable(value, depth, active)
        return set(), set(), f"the check cannot tell what {value} holds"

    def _union(self, body, values, depth, active):
        targets, variables = set(), set()
        for v in values:
            t, read, problem = self.resolve(body, v, depth, active)
            if problem:
                return set(), variables | read, problem
            targets |= t
            variables |= read
        return targets, variables, None

    def _parameter(self, body, index, depth, active):
        if depth >= 2:
            return set(), set(), f"a parameter of {body.printed} passed on too far to follow"
        values = [(caller, args[index]) for bodies in self.bodies.values() for caller in bodies
                  for callee, args, _ in caller.calls if callee == body.asm and index < len(args)]
        if not values:
            return set(), set(), f"no call of {body.printed} says what its parameter {index + 1} holds"
        targets, variables = set(), set()
        for caller, value in values:
            t, read, problem = self.resolve(caller, value, depth + 1, active)
            if problem:
                return set(), variables | read, problem
            targets |= t
            variables |= read
        return targets, variables, None

    def _variable(self, key, depth, active):
        base, _, field = key.partition(".")
        if ("variable", key) in active:
            return set(), {base}, None  # being resolved further up: counted there
        active.add(("variable", key))
        if base in self.escapes:
            return set(), {base}, (f"the address of {base} escapes ({', '.join(sorted(self.escapes[base]))}), "
                                   "so not every store into it can be seen")
        targets = {r for r in self.initialisers.get(base, ()) if r in self.bodies}
        variables = {base}
        for bodies in self.bodies.values():
            for body in bodies:
                for left, right, place in body.stores:
                    if left != base and not left.startswith(base + "."):
                        continue
                    left_field = left[len(base) + 1:] if left != base else ""
                    if field and left_field and left_field != field:
                        continue  # another field of the same variable
                    t, read, problem = self.resolve(body, right, depth, active)
                    if problem:
                        return set(), variables | read, f"{key} is set at {place} to what the check cannot follow: {problem}"
                    targets |= t
        if not targets:
            return set(), variables, f"nothing the check can see sets {key}"
        return targets, variables, None

    def virtual_targets(self, cls, slot):
        """The functions in `slot` of class `cls` and of every class derived from it (classes
        by their last name, as the call prints them: a namesake adds targets, never hides one)."""
        targets = set()
        for name, layout in self.classes.items():
            for base, _, _ in layout["bases"]:
                if last_name(base) != last_name(cls):
                    continue
                offset = self._vptr_of(layout, base)
                if offset is None:
                    continue
                entry = self.vtables.get(name, {}).get(offset + slot * self.word)
                if entry is None:
                    if name in self.vtables:
                        return set(), f"the virtual table of {name} has no slot {slot} for {cls}"
                    continue
                target = entry.replace("(int (*)(...))", "").strip()
                if target.endswith("__cxa_pure_virtual"):
                    continue
                thunk = re.match(r"^_ZT[hv][n\d_]*?_(.*)$", target.rsplit("::", 1)[-1])
                # The table names its functions as the dump prints them, a
                # thunk by its assembler name: the function it adjusts for.
                found = ({"_Z" + re.sub(r"^(?:n?\d+_)+", "", target.rsplit("::", 1)[-1][4:])} if thunk else
                         {asm for asm, bodies in self.bodies.items() if any(b.printed == target for b in bodies)})
                if not found:
                    return set(), f"the check has no body of {target}, in slot {slot} of {name}"
                targets |= found
        if not targets:
            return set(), f"no class the check can see implements slot {slot} of {cls}"
        return targets, None

    def _vptr_of(self, layout, base):
        seen = set()
        while base is not None and base not in seen:
            seen.add(base)
            entry = next((b for b in layout["bases"] if b[0] == base), None)
            if entry is None:
                return None
            if entry[1] is not None:
                return entry[1]
            base = entry[2]
        return None

    def callees(self, body):
        """(place, callee expression, targets, variables read, problem) for each indirect call."""
        for place, callee in body.indirect:
            virtual = VIRTUAL.match(callee)
            if virtual:
                _, cls, _, slot = virtual.groups()
                targets, problem = self.virtual_targets(cls, int(slot))
                yield place, callee, targets, set(), problem
            else:
                yield (place, callee) + self.resolve(body, callee)

    def reads_only(self, body, value, variable, active=None):
        """Whether `value` is only ever `variable` as read (through copies and PHIs)."""
        active = set() if active is None else active
        value = strip_value(value)
        if value in active:
            return True
        active.add(value)
        if value in body.defs:
            kind, definition = body.defs[value]
            return all(self.reads_only(body, v, variable, active) for v in (definition if kind == "phi" else [definition]))
        return value == variable

    def installed_handlers(self):
        """(body, place, [asm names], problem) for each install the program makes: every value a
        struct sigaction's handler field is set to, every function named by the initialiser of a
        struct given to sigaction, and every handler given to signal, sigset or bsd_signal."""
        found = []
        for bodies in self.bodies.values():
            for body in bodies:
                values = [(args[1], place) for callee, args, place in body.calls
                          if callee in INSTALLERS and len(args) > 1]
                values += [(right, place) for left, right, place in body.stores if HANDLER_FIELDS.search(left)]
                for value, place in values:
                    if re.fullmatch(r"(\([^()]*\)\s*)?-?\d+B?", value):
                        continue  # SIG_DFL, SIG_IGN, SIG_ERR: constants
                    found.append((body, place) + self.resolve(body, value)[::2])
                # A struct whose initialiser holds the handler, given as it is.
                for callee, args, place in body.calls:
                    if callee == "sigaction" and len(args) > 1:
                        named = self.initialisers.get(strip_value(args[1]), set())
                        handlers = sorted(r for r in named if r in self.bodies)
                        if handlers:
                            found.append((body, place, handlers, None))
        return found


def last_name(name):
    """A class's name without its namespaces or template arguments."""
    name = re.sub(r"<.*>$", "", name.strip())
    return name.rsplit("::", 1)[-1]
