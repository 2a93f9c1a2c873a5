"""The calls in a build's machine code, as the linker sees them: every
relocation within a function's bytes that points at code. One against a
function the objects define is followed into that function; one against a
section (a label local to it, as inline assembly may call) is followed into
the bytes from that place to the next symbol; anything else is a function
from outside (the C library, the compiler's own library: __tls_get_addr,
libgcc's __sync_* helpers, the soft-float routines). readelf reads the
objects of every architecture.

A function's bytes are its symbol's extent, or, for a symbol without a
size, everything up to the next symbol of its section. Where a target keeps
a relocation's addend in the instruction (i686, 32-bit ARM and MIPS), a
place given as a section and an addend is not read; the functions the
native build reaches are held to the list there all the same.
"""

import bisect
import os
import re
import subprocess

SKIPPED = re.compile(r"^(_GLOBAL_OFFSET_TABLE_|__dso_handle|\.TOC\.|_gp_disp|__gnu_local_gp|_DYNAMIC)$")
# Where the addend is the place of the next instruction (x86's PC-relative calls).
PC_RELATIVE_FROM_END = re.compile(r"^R_(X86_64|386)_(PC32|PLT32)$")
# Relocations that mark an instruction rather than refer to anything: their
# addend is a distance or a kind, not a place.
MARKERS = re.compile(r"^R_(ALPHA_GPDISP|ALPHA_LITUSE|PPC64_TOCSAVE|PPC64_ENTRY|RISCV_RELAX|RISCV_ALIGN)$")


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True, text=True).stdout


def demangled(names):
    """{assembler name: the qualified name without parameters or clone suffixes}, the name a
    function has on every architecture."""
    names = sorted(set(names))
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    return {name: key_of(plain) for name, plain in zip(names, out.split("\n"))}


def key_of(plain):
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
    # Written as the compiler's dumps write it: a name in the rules is one word.
    name = plain[:cut].replace("(anonymous namespace)", "{anonymous}")
    return re.sub(r"\.(part|constprop|isra|cold|lto_priv)\.\d+.*$|\.cold$", "", name)


class ObjectCode:
    """The code a build's objects define, and what each piece of it refers to."""

    def __init__(self, directory, program):
        self.symbols = {}  # function symbol -> [(object, section, start, end)]
        self.starts = {}  # (object, section) -> sorted starts of its symbols, and its end
        self.relocations = {}  # (object, section) -> sorted [(offset, target)]
        kinds = {}
        if os.path.exists(program):
            for line in readelf("-s", "--dyn-syms", program).split("\n"):
                f = line.split()
                if len(f) >= 8 and f[0].endswith(":"):
                    kinds.setdefault(f[-1].split("@")[0], f[3])
        self.data = {name for name, kind in kinds.items() if kind in ("OBJECT", "TLS", "COMMON")}
        for path in sorted(self._objects(directory)):
            self._read(path)

    @staticmethod
    def _objects(directory):
        for d, _, files in os.walk(directory):
            if not any(s in d for s in ("CompilerId", "CMakeScratch", "CMakeTmp")):
                yield from (os.path.join(d, f) for f in files if f.endswith(".o") and not f.startswith("CMake"))

    def _read(self, path):
        sections, executable, sizes = {}, set(), {}
        for line in readelf("-S", path).split("\n"):
            m = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+\S+\s+(\S*)", line)
            if m:
                sections[m.group(1)] = m.group(2)
                sizes[m.group(2)] = int(m.group(3), 16)
                if "X" in m.group(4):
                    executable.add(m.group(2))
        relocations = []  # (section, offset, type, symbol, its value, addend or None where kept in the code)
        section = None
        for line in readelf("-r", path).split("\n"):
            header = re.match(r"^Relocation section '\.rel(a?)(\S+)'", line)
            if header:
                section, explicit = header.group(2), header.group(1) == "a"
                continue
            f = line.split()
            if section is None or len(f) < 5 or not re.fullmatch(r"[0-9a-f]+", f[0]) or MARKERS.match(f[2]):
                continue
            addend = int(f[6], 16) * (-1 if f[5] == "-" else 1) if len(f) >= 7 and f[5] in "+-" else 0
            relocations.append((section, int(f[0], 16), f[2], f[4].split("@")[0], int(f[3], 16),
                                addend if explicit else None))
        # 64-bit PowerPC's first ABI: a function's symbol is its descriptor in
        # .opd, whose first word the linker sets to the code's place.
        descriptors = {offset: (name, at) for sec, offset, _, name, _, at in relocations if sec == ".opd"}
        pieces = []  # (section, start, size, name)
        labels = {}  # (label, place) -> section: labels local to the object (RISC-V keeps them)
        for line in readelf("-s", path).split("\n"):
            f = line.split()
            # The name and the section index end the line; some targets put
            # words of their own between ([<localentry>: 8], [STD GPLOAD]).
            if len(f) < 8 or not f[0][:-1].isdigit() or f[-2] == "UND":
                continue
            place, size = int(f[1], 16), int(f[2], 0) if f[2].startswith("0x") else int(f[2])
            if sections.get(f[-2]) == ".opd" and f[3] == "FUNC" and place in descriptors:
                code, at = descriptors[place]
                pieces.append((code, at or 0, size, f[-1]))
            elif sections.get(f[-2]) not in executable:
                self.data.add(f[-1])  # a variable, or a symbol of no section (ABS, COMMON)
            elif f[3] == "NOTYPE" and f[-1].startswith((".", "$")):
                labels[(f[-1], place)] = sections[f[-2]]
            elif f[3] in ("FUNC", "NOTYPE"):
                pieces.append((sections[f[-2]], place, size, f[-1]))
        for section in executable:
            self.starts[(path, section)] = sorted({s for sec, s, _, _ in pieces if sec == section}) + [sizes[section]]
        for section, start, size, name in pieces:
            end = start + size if size else self._next_start(path, section, start)
            self.symbols.setdefault(name, []).append((path, section, start, end))
        for section, offset, kind, name, value, addend in relocations:
            if section not in executable:
                continue
            if name in executable or (name, value) in labels:
                # A place in the code: a label, or a section and an addend. A
                # function of the file's own is often called so: it is the
                # function that starts there, if one does. Where the addend
                # is kept in the instruction itself, the place is not read.
                if addend is None and name in executable:
                    continue
                place_section = labels.get((name, value), name)
                at = max(value + (addend or 0) + (4 if PC_RELATIVE_FROM_END.match(kind) else 0), 0)
                starting = [n for sec, start, _, n in pieces if sec == place_section and start == at]
                target = ("symbol", starting[0]) if starting else ("at", path, place_section, at)
            elif name in sections.values() or SKIPPED.match(name):
                continue  # data
            else:
                target = ("symbol", name)
            self.relocations.setdefault((path, section), []).append((offset, target))
        for key in self.relocations:
            self.relocations[key].sort()

    def _next_start(self, path, section, start):
        starts = self.starts[(path, section)]
        return starts[bisect.bisect_right(starts, start)] if start < starts[-1] else starts[-1]

    def defines(self, name):
        return name in self.symbols

    def callees(self, item):
        """(items of the program's own code, names of functions from outside) that the bytes of
        `item` (("symbol", name) or ("at", object, section, offset)) refer to."""
        if item[0] == "symbol":
            pieces = self.symbols.get(item[1], [])
        else:
            _, path, section, start = item
            pieces = [(path, section, start, self._next_start(path, section, start))]
        own, external = set(), set()
        for path, section, start, end in pieces:
            for offset, target in self.relocations.get((path, section), []):
                if not start <= offset < end:
                    continue
                if target[0] == "at" or target[1] in self.symbols:
                    own.add(target)
                elif target[1] not in self.data:
                    external.add(target[1])
        return own, external
