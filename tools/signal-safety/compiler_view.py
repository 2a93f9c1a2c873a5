"""What the compiler says of the program's indirect calls and of the
handlers it installs, read from GCC's own dumps beside the call graph:

  -fdump-tree-optimized-lineno  each function's optimised statements, with
                                the source place of each (the call graph's
                                indirect edges carry the same place)
  -fdump-lang-class             each class's layout and virtual table
  -fdump-ipa-cgraph             each variable's initialiser's references

An indirect call is resolved from the statement the compiler left at its
place: a call through a value read from a variable goes to every function
the variable's initialiser names and every function any statement stores
into it (a stored parameter is followed to the functions the callers pass);
a virtual call goes to the function in its slot of every class that derives
from the called one. What cannot be resolved so is reported, never guessed.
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
IDENT = re.compile(r"[A-Za-z_][\w]*")
INSTALLERS = {"sigaction", "signal", "sigset", "bsd_signal", "sysv_signal", "__sysv_signal"}
HANDLER_FIELDS = re.compile(r"\.(sa_handler|sa_sigaction)$")


def split_args(text):
    args, depth, current = [], 0, ""
    for c in text:
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        if c == "," and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        args.append(current.strip())
    return args


class Body:
    def __init__(self, printed, asm):
        self.printed = printed  # the name as the dump prints it
        self.asm = asm
        self.params = []  # parameter names, in order
        self.defs = {}  # SSA name -> ("phi", [values]) or ("expr", text)
        self.indirect = {}  # source place -> [callee expression]
        self.calls = []  # (callee name, [arguments], place)
        self.stores = []  # (left side, right side, place)


class CompilerView:
    def __init__(self):
        self.bodies = {}  # asm name -> Body
        self.classes = {}  # qualified class -> {"bases": [(name, vptr or None, primary-for)], "vptr": int}
        self.vtables = {}  # qualified class -> {byte offset: entry}
        self.word = 8
        self.initialisers = {}  # short variable name -> set of short function names

    # --- reading ------------------------------------------------------------
    def read(self, directory):
        count = 0
        for d, _, files in os.walk(directory):
            for f in sorted(files):
                path = os.path.join(d, f)
                if f.endswith(".optimized"):
                    self._read_optimized(path)
                    count += 1
                elif f.endswith(".class"):
                    self._read_classes(path)
                elif f.endswith(".cgraph"):
                    self._read_cgraph(path)
        return count

    def _read_optimized(self, path):
        body = None
        with open(path, encoding="utf-8", errors="replace") as text:
            for raw in text:
                line = raw.rstrip("\n")
                header = FUNCTION.match(line)
                if header:
                    printed, asm = header.groups()
                    body = Body(printed.strip(), asm.strip())
                    self.bodies[body.asm] = body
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
                    values = [re.sub(r"\(\d+\)$", "", v).strip() for v in split_args(phi.group(2))]
                    body.defs[phi.group(1)] = ("phi", values)
                    continue
                call = CALL.match(statement)
                if call and not statement.startswith("if ("):
                    result, callee, arguments = call.groups()
                    args = split_args(arguments)
                    if callee.startswith("OBJ_TYPE_REF") or SSA.match(callee):
                        body.indirect.setdefault(place, []).append(callee)
                    else:
                        body.calls.append((callee, args, place))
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
                layout = {"bases": [], "vptr": None}
                i += 1
                current = None
                while i < len(lines) and lines[i].strip():
                    l = lines[i]
                    base = re.match(r"^(\s*)(\S.*?) \(0x[0-9a-fx]+\) (\d+)", l)
                    if base:
                        current = [base.group(2), None, None]
                        if base.group(1) == "" and base.group(2) == name:
                            current[0] = name
                        layout["bases"].append(current)
                    elif current is not None:
                        vptr = re.search(r"vptr=\(\(& .*?\) \+ (\d+)\)", l)
                        primary = re.search(r"primary-for (.+?) \(0x", l)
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
        with open(path, encoding="utf-8", errors="replace") as text:
            lines = text.read().split("\n")
        node = None
        for line in lines:
            header = re.match(r"^(\S.*?)/\d+ \((.*)\) @0x", line)
            if header:
                node = {"name": header.group(1), "printed": header.group(2), "variable": False}
                continue
            if node is None:
                continue
            if line.strip().startswith("Type: variable"):
                node["variable"] = True
            elif line.strip().startswith("References:") and node["variable"]:
                # The functions the initialiser names, by their assembler names.
                refs = re.findall(r"(\S+)/\d+ \(addr\)", line)
                self.initialisers.setdefault(variable_name(node["printed"]), set()).update(
                    ("asm", r) for r in refs)

    # --- resolving ------------------------------------------------------------
    def indirect_callees(self, asm, place):
        body = self.bodies.get(asm)
        if body is None:
            return None
        return body.indirect.get(place)

    def resolve_callee(self, asm, callee, functions):
        """(targets, variables, problem): targets are short function names or
        ("virtual", qualified/asm) pairs; variables are the variables read."""
        body = self.bodies[asm]
        virtual = VIRTUAL.match(callee)
        if virtual:
            pointer, cls, _, slot = virtual.groups()
            targets, problem = self.virtual_targets(cls, int(slot))
            return targets, set(), problem
        return self.resolve_value(body, callee, functions, set(), 0)

    def resolve_value(self, body, value, functions, variables, depth, active=None):
        # A value met again on its own way (a loop's PHI, two variables set
        # from each other) adds nothing new.
        active = set() if active is None else active
        if (body.asm, value) in active:
            return set(), variables, None
        active.add((body.asm, value))
        return self._resolve_value(body, value, functions, variables, depth, active)

    def _resolve_value(self, body, value, functions, variables, depth, active):
        value = value.strip()
        value = re.sub(r"^\([^()]*\)\s*", "", value)  # a cast
        value = value.lstrip("&")
        if value in body.defs:
            kind, definition = body.defs[value]
            values = definition if kind == "phi" else [definition]
            targets = set()
            for v in values:
                t, _, problem = self.resolve_value(body, v, functions, variables, depth, active)
                if problem:
                    return set(), variables, problem
                targets |= t
            return targets, variables, None
        param = PARAM.match(value)
        if param and param.group(1) in body.params:
            return self.resolve_parameter(body, body.params.index(param.group(1)), functions, variables, depth, active)
        if value in functions:
            return {value}, variables, None
        ternary = re.match(r"^.+ \? (\S+) : (\S+)$", value)
        if ternary:
            targets = set()
            for v in ternary.groups():
                t, _, problem = self.resolve_value(body, v, functions, variables, depth, active)
                if problem:
                    return set(), variables, problem
                targets |= t
            return targets, variables, None
        if re.fullmatch(r"[A-Za-z_][\w:]*(?:\.[A-Za-z_]\w*)*", value):
            return self.resolve_variable(value, functions, variables, depth, active)
        return set(), variables, f"the check cannot tell what {value} holds"

    def resolve_parameter(self, body, index, functions, variables, depth, active):
        if depth >= 2:
            return set(), variables, f"a parameter of {body.printed} passed on too far to follow"
        targets, found = set(), False
        for caller in self.bodies.values():
            for callee, args, _ in caller.calls:
                if short_name(callee) == short_name(body.printed) and index < len(args):
                    found = True
                    t, _, problem = self.resolve_value(caller, args[index], functions, variables, depth + 1, active)
                    if problem:
                        return set(), variables, problem
                    targets |= t
        if not found:
            return set(), variables, f"no call of {body.printed} says what its parameter {index + 1} holds"
        return targets, variables, None

    def resolve_variable(self, key, functions, variables, depth, active):
        if ("variable", key) in active:
            return set(), variables, None  # being resolved further up: its targets are counted there
        active.add(("variable", key))
        base = key.split(".")[0]
        field = key.split(".", 1)[1] if "." in key else None
        variables.add(short_name(base))
        # What the initialiser names (every function in it, whatever the field).
        targets = set(self.initialisers.get(short_name(base), set()))
        word = re.compile(r"(?<![\w.])" + re.escape(short_name(base)) + r"\b")
        for body in self.bodies.values():
            for left, right, place in body.stores:
                if not word.search(left):
                    continue
                left_field = left.split(".", 1)[1] if left.startswith(short_name(base) + ".") else None
                if field and left_field and left_field != field:
                    continue  # another field of the same variable
                t, _, problem = self.resolve_value(body, right, functions, variables, depth, active)
                if problem:
                    return set(), variables, f"{key} is set at {place} to what the check cannot follow: {problem}"
                targets |= t
            # A variable whose address is taken may be set through a pointer
            # no statement names it by.
            texts = [r for _, r, _ in body.stores] + [d if k == "expr" else " ".join(d) for k, d in body.defs.values()]
            texts += [" ".join(args) for _, args, _ in body.calls]
            if any(re.search(r"&" + re.escape(short_name(base)) + r"\b", t) for t in texts):
                return set(), variables, f"the address of {base} is taken in {body.printed}, so not every store into it can be seen"
        if not targets:
            return set(), variables, f"nothing the check can see sets {key}"
        return targets, variables, None

    def virtual_targets(self, cls, slot):
        """The functions in `slot` of class `cls` (a short name) and of every class derived from it."""
        targets = set()
        for name, layout in self.classes.items():
            for base, vptr, primary in layout["bases"]:
                if short_name(base) != short_name(cls):
                    continue
                offset = self.vptr_of(layout, base)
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
                last = target.rsplit("::", 1)[-1]
                thunk = re.match(r"^_ZT(?:h|v)[n\d_]*?_(.*)$", last)
                if thunk:
                    targets.add(("asm", "_Z" + re.sub(r"^(?:n?\d+_)+", "", last[4:])))
                else:
                    targets.add(("qualified", target))
        if not targets:
            return set(), f"no class the check can see implements slot {slot} of {cls}"
        return targets, None

    def vptr_of(self, layout, base):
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

    def installed_handlers(self, functions):
        """(body, [short handler names], problem) for each install the program makes: every
        value a struct sigaction's handler is set to, wherever the struct goes after (a helper
        may pass it to sigaction), and every handler given to signal, sigset or bsd_signal."""
        found = []
        for body in self.bodies.values():
            values = [args[1] for callee, args, _ in body.calls if callee in INSTALLERS and callee != "sigaction"
                      and len(args) > 1]
            values += [right for left, right, _ in body.stores if HANDLER_FIELDS.search(left)]
            for value in values:
                if re.fullmatch(r"(\([^()]*\)\s*)?-?\d+B?", value):
                    continue  # SIG_DFL, SIG_IGN, SIG_ERR: constants
                targets, _, problem = self.resolve_value(body, value, functions, set(), 0)
                found.append((body, sorted(targets), problem))
        return found


def variable_name(printed):
    """A variable's short name from its declaration as the symbol dump prints it."""
    pointer = re.search(r"\(\*\s*(?:const\s+)?([\w:]+)\)", printed)
    return short_name(pointer.group(1) if pointer else printed.split()[-1] if printed.split() else printed)


def short_name(name):
    """The last component of a qualified name, without template arguments or a signature."""
    name = re.sub(r"\((?!anonymous).*$", "", name.strip())
    name = re.sub(r"<.*>$", "", name).strip()
    last = name.rsplit("::", 1)[-1].split()
    return last[-1] if last else ""
