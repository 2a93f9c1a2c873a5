#!/usr/bin/env bash
# The import check: a program that imports a function newer than the
# promised Windows fails it, naming the function and its version; one that
# imports a function the table does not list fails it; so do a program
# whose imports it reads none of, a file that is no Windows program and a
# 32-bit program that imports what only x64 Windows has, and one whose
# first DLL gives no import it can read; one that imports
# only listed functions as old as the promise passes. Needs mingw-w64
# (tools/setup --windows); without it the test is skipped.
set -euo pipefail
check=$1
compiler=x86_64-w64-mingw32-g++
for tool in "$compiler" i686-w64-mingw32-g++ i686-w64-mingw32-dlltool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped (tools/setup --windows)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# program NAME BODY: a console program whose main is BODY.
program() {
  printf '#include <windows.h>\nint main() { %s return 0; }\n' "$2" >"$work/$1.cpp"
  "$compiler" -O1 -static -o "$work/$1.exe" "$work/$1.cpp"
}
program vista 'SRWLOCK l = SRWLOCK_INIT; AcquireSRWLockExclusive(&l); ReleaseSRWLockExclusive(&l);'
program seven 'SRWLOCK l = SRWLOCK_INIT; if (TryAcquireSRWLockExclusive(&l)) ReleaseSRWLockExclusive(&l);'
program unlisted 'Beep(440, 1);'
# A program with no import table at all: nothing to read.
printf 'extern "C" void start() { for (;;) {} }\n' >"$work/bare.cpp"
"$compiler" -O1 -nostdlib -Wl,-e,start -o "$work/bare.exe" "$work/bare.cpp"
printf 'MZ, and nothing after\n' >"$work/text.exe"
# A 32-bit program that imports an unwinding function only x64 Windows has
# (32-bit KERNEL32 has none: the import comes from a library made for it).
printf 'LIBRARY KERNEL32.dll\nEXPORTS\nRtlUnwindEx@0\n' >"$work/unwind.def"
i686-w64-mingw32-dlltool -d "$work/unwind.def" -l "$work/libunwind32.a" -k
printf 'extern "C" __declspec(dllimport) void __stdcall RtlUnwindEx();\nint main() { RtlUnwindEx(); return 0; }\n' \
  >"$work/unwind32.cpp"
i686-w64-mingw32-g++ -O1 -static -o "$work/unwind32.exe" "$work/unwind32.cpp" "$work/libunwind32.a"

# The programs' own table lists what they import; the test's adds what its
# programs import beyond it: the slim reader/writer lock, Vista's and 7's.
table="$work/versions.txt"
cat "$(dirname "$check")/windows/api-versions.txt" - >"$table" <<'ROWS'
KERNEL32.dll   AcquireSRWLockExclusive         6.0      learn
KERNEL32.dll   ReleaseSRWLockExclusive         6.0      learn
KERNEL32.dll   TryAcquireSRWLockExclusive      6.1      learn
msvcrt.dll     __C_specific_handler            5.2      crt
ROWS

# expect NAME STATUS PATTERN [COMPILER]: the check on NAME ends with STATUS and says PATTERN.
expect() {
  local name=$1 want=$2 pattern=$3 got=0 output
  output=$("$check" --table "$table" 6.0 "$work/$1.exe" 2>&1) || got=$?
  if [ "$got" = "$want" ] && grep -q -- "$pattern" <<<"$output"; then
    echo "$name: status $got, \"$pattern\""
  else
    echo "FAILED: $name: status $got (want $want), output: $output"
    failures=$((failures + 1))
  fi
}
expect vista 0 "every import is in Windows 6.0"
expect seven 1 "TryAcquireSRWLockExclusive from kernel32.dll needs Windows 6.1, newer than the promised 6.0"
expect unlisted 1 "Beep from kernel32.dll is not in the table of versions"
expect bare 1 "bare.exe: no imports read"
expect text 1 "text.exe: not a Windows program"
expect unwind32 1 "RtlUnwindEx from kernel32.dll exists only in x64 Windows"
# A listing whose first DLL gives no import this reads (an import table of
# another form), before one that does: refused, not passed. objdump's own
# listing is replaced by it, as it would print it.
mkdir -p "$work/bin"
cat >"$work/bin/x86_64-w64-mingw32-objdump" <<'LISTING'
#!/bin/sh
printf 'Magic\t\t\t020b\t(PE32+)\n'
printf '\tDLL Name: KERNEL32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\t82d0\t<a form of its own>\n\n'
printf '\tDLL Name: msvcrt.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\t83ac\t   56  __C_specific_handler\n'
LISTING
chmod +x "$work/bin/x86_64-w64-mingw32-objdump"
cp "$work/vista.exe" "$work/first-unread.exe"
PATH="$work/bin:$PATH" expect first-unread 1 "first-unread.exe: no import from kernel32.dll read"
exit $((failures > 0))
