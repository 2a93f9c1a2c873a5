#!/usr/bin/env python3
"""Line and branch coverage of each source file below SOURCE_DIR, from the
.gcda files under BUILD_DIR, then every line never run: usage:
coverage-report.py BUILD_DIR SOURCE_DIR.

The library is built twice (the program's and the tests' seam build): the
counts of a source line add up over every object that compiled it."""
import collections, json, os, subprocess, sys, tempfile

build, source = os.path.abspath(sys.argv[1]), os.path.normpath(sys.argv[2])
objects = collections.defaultdict(list)
for root, _, files in os.walk(build):
    for name in files:
        if name.endswith(".gcda"):
            objects[root].append(os.path.join(root, name))

lines = collections.defaultdict(lambda: collections.defaultdict(int))   # file -> line -> count
branches = collections.defaultdict(dict)  # file -> (line, function, branches, index) -> count
with tempfile.TemporaryDirectory() as scratch:
    for directory, gcdas in objects.items():
        out = subprocess.run([os.environ.get("GCOV", "gcov"), "--json-format", "--stdout", "--branch-probabilities", *gcdas],
                             cwd=scratch, capture_output=True, text=True).stdout
        for document in out.splitlines():
            if not document.strip():
                continue
            for f in json.loads(document)["files"]:
                name = os.path.normpath(f["file"])
                if not name.startswith(source + os.sep):
                    continue
                for line in f["lines"]:
                    lines[name][line["line_number"]] += line["count"]
                    # An exception edge (a call that may throw) is no branch of the code's own.
                    kept = [b for b in line.get("branches", []) if not b.get("throw")]
                    # A branch is known by its line, its place among the line's branches and
                    # how many the line has in that object: objects that compiled the line
                    # alike add up, and one whose list differs keeps its own branches, so a
                    # branch never taken there is not hidden by another object's count.
                    for i, branch in enumerate(kept):
                        key = (line["line_number"], line.get("function_name", ""), len(kept), i)
                        branches[name][key] = branches[name].get(key, 0) + branch["count"]

def ranges(numbers):
    """12, 13, 14, 20 as "12-14, 20"."""
    out = []
    for n in numbers:
        if out and n == out[-1][1] + 1:
            out[-1][1] = n
        else:
            out.append([n, n])
    return ", ".join(f"{a}-{b}" if a != b else f"{a}" for a, b in out)


total = [0, 0, 0, 0]
folders = collections.defaultdict(lambda: [0, 0, 0, 0])  # folder -> the same four counts
print(f"{'file':48} {'lines':>14} {'branches':>14}  branches never taken (line)")
for name in sorted(lines):
    hit = sum(1 for c in lines[name].values() if c > 0)
    count = len(lines[name])
    taken = sum(1 for c in branches[name].values() if c > 0)
    nbranch = len(branches[name])
    never = sorted({key[0] for key, c in branches[name].items() if c == 0})
    total = [total[0] + hit, total[1] + count, total[2] + taken, total[3] + nbranch]
    folder = folders[os.path.dirname(name)]
    folder[:] = [folder[0] + hit, folder[1] + count, folder[2] + taken, folder[3] + nbranch]
    def pct(a, b):
        return f"{a}/{b} {100 * a / b:3.0f}%" if b else "-"
    shown = ", ".join(map(str, never[:12])) + (" ..." if len(never) > 12 else "")
    print(f"{name:48} {pct(hit, count):>14} {pct(taken, nbranch):>14}  {shown}")
for name, (hit, count, taken, nbranch) in [*sorted(f for f in folders.items() if f[0] != source), (source, total)]:
    print(f"{'all of ' + name:48} {hit}/{count} {100 * hit / max(count, 1):.0f}%"
          f"  {taken}/{nbranch} {100 * taken / max(nbranch, 1):.0f}%")
print("\nlines never run")
for name in sorted(lines):
    never = sorted(line for line, c in lines[name].items() if c == 0)
    if never:
        print(f"{name:48} {ranges(never)}")
