#!/usr/bin/env bash
# The import check: a program that imports a function newer than the
# promised Windows fails it, naming the function and its version; one that
# imports a function the table does not list fails it; one that imports
# only listed functions as old as the promise passes. Needs mingw-w64
# (tools/setup --windows); without it the test is skipped.
set -euo pipefail
check=$1
compiler=x86_64-w64-mingw32-g++
command -v "$compiler" >/dev/null || { echo "no $compiler: skipped (tools/setup --windows)"; exit 77; }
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

# expect NAME STATUS PATTERN: the check on NAME ends with STATUS and says PATTERN.
expect() {
  local name=$1 want=$2 pattern=$3 got=0 output
  output=$("$check" 6.0 "$work/$1.exe" 2>&1) || got=$?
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
exit $((failures > 0))
