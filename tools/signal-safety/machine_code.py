"""The calls in a build's machine code, as its object files' relocations
tell them: every function a function's code refers to (a call through the
PLT, a call the compiler added of its own library: __tls_get_addr for a
thread_local in position-independent code, libgcc's __sync_* helpers, the
soft-float routines) is a relocation against that function's symbol within
the function's bytes. readelf reads the objects of every architecture.

A relocation is taken as the function's own when its offset lies within the
function's symbol (one section for all the unit's code) or in the
function's own section (-ffunction-sections).
"""

import os
import re
import subprocess

DATA_SECTIONS = (".rodata", ".data", ".bss", ".tbss", ".tdata", ".sdata", ".sbss", ".toc", ".got", ".LC",
                 ".debug", ".eh_frame", ".gcc_except_table", ".init_array", ".fini_array", ".opd",
                 ".data.rel", ".srodata", ".lit", ".plt", ".branch_lt")
ASSEMBLER_SYMBOLS = re.compile(r"^(_GLOBAL_OFFSET_TABLE_|__dso_handle|\.TOC\.|_gp_disp|__gnu_local_gp|\$|\.L)")


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def demangled(names):
    """{mangled: the qualified name without its parameters}."""
    names = sorted(set(names))
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    result = {}
    for name, plain in zip(names, out.split("\n")):
        result[name] = key_of(plain)
    return result


def key_of(plain):
    """A function's qualified name without parameters, qualifiers or clone suffixes."""
    plain = re.sub(r" \[clone [^\]]*\]", "", plain)
    depth, cut = 0, len(plain)
    for i, c in enumerate(plain):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and not plain.startswith("(anonymous", i):
            cut = i
            break
    name = plain[:cut]
    return re.sub(r"\.(part|constprop|isra|cold|lto_priv)\.\d+.*$", "", name)


class ObjectCode:
    """The functions a build's objects define, and what each one's code refers to."""

    def __init__(self, directory, program):
        self.refs = {}  # function key -> set of referenced symbol names (sections as ".text.NAME")
        self.defined = set()  # function keys
        self.key_of_symbol = {}  # the assembler name of every function the objects define -> its key
        self.kinds = {}  # symbol name -> FUNC / OBJECT / TLS / NOTYPE, from the linked program
        for path in self._objects(directory):
            self._read_object(path)
        if os.path.exists(program):
            for line in readelf("-s", "--dyn-syms", program).split("\n"):
                f = line.split()
                if len(f) >= 8 and f[0].endswith(":"):
                    self.kinds.setdefault(f[-1].split("@")[0], f[3])

    @staticmethod
    def _objects(directory):
        found = []
        for d, _, files in os.walk(directory):
            if "CompilerId" in d or "CMakeScratch" in d or "CMakeTmp" in d:
                continue
            found.extend(os.path.join(d, f) for f in files if f.endswith(".o") and not f.startswith("CMake"))
        return sorted(found)

    def _read_object(self, path):
        sections = {}
        for line in readelf("-S", path).split("\n"):
            m = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)", line)
            if m:
                sections[m.group(1)] = m.group(2)
        functions = []  # (section, start, end, mangled)
        for line in readelf("-s", path).split("\n"):
            f = line.split()
            # The name and the section index end the line; some targets put
            # words of their own between ([<localentry>: 8], [STD GPLOAD]).
            if len(f) >= 8 and f[0].endswith(":") and f[3] == "FUNC" and f[-2] != "UND":
                size = int(f[2], 0) if f[2].startswith("0x") else int(f[2])
                functions.append((sections.get(f[-2], ""), int(f[1], 16), int(f[1], 16) + size, f[-1]))
        keys = demangled([name for *_, name in functions])
        self.key_of_symbol.update(keys)
        self.defined.update(keys.values())
        section = None
        for line in readelf("-r", path).split("\n"):
            header = re.match(r"^Relocation section '\.rela?(\S+)'", line)
            if header:
                section = header.group(1)
                continue
            f = line.split()
            if section is None or len(f) < 5 or not re.fullmatch(r"[0-9a-f]+", f[0]):
                continue
            offset, symbol = int(f[0], 16), f[4]
            owners = [n for s, start, end, n in functions if s == section and start <= offset < end]
            if not owners and section.startswith(".text."):
                owners = [n for s, _, _, n in functions if s == section]
            for owner in owners:
                self.refs.setdefault(keys[owner], set()).add(symbol)

    def callees(self, key):
        """(keys of the program's own functions, names of external functions) that the code of `key`
        refers to."""
        own, external = set(), set()
        for symbol in self.refs.get(key, ()):
            name = symbol.split("@")[0]
            if ASSEMBLER_SYMBOLS.match(name):
                continue
            if name.startswith("."):
                for prefix in (".text.unlikely.", ".text.startup.", ".text.hot.", ".text."):
                    if name.startswith(prefix) and name[len(prefix):] in self.key_of_symbol:
                        own.add(self.key_of_symbol[name[len(prefix):]])
                        break
                continue  # data, or the unit's own code (in the call graph already)
            kind = self.kinds.get(name)
            if kind in ("OBJECT", "TLS", "SECTION", "FILE"):
                continue
            if name in self.key_of_symbol:
                own.add(self.key_of_symbol[name])
            else:
                external.add(name)
        return own, external
