#!/usr/bin/env bash
# The notices a package must carry, from the linker's map: a copyright file
# that covers every archive the map shows code taken from passes; one that
# lacks a notice, or a map with an archive the table does not know, fails
# and says which.
set -euo pipefail
rule=$1  # cmake/package/notices.cmake
notices=$(dirname "$rule")/notices
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME WANT MEMBERS NOTICES...: the map holds MEMBERS (archive(member)
# lines, separated by spaces), the copyright file a header and NOTICES (files
# of the table's folder); WANT is "pass" or the words a failure must say.
check() {
  local name=$1 want=$2 members=$3 notice
  shift 3
  mkdir -p "$work/$name/src"
  {
    echo "Archive member included to satisfy reference by file (symbol)"
    echo
    for member in $members; do printf '%s\n                              main.o (symbol)\n' "$member"; done
  } >"$work/$name/adequacy.map"
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n' >"$work/$name/copyright"
  for notice in "$@"; do printf '\n' >>"$work/$name/copyright"; cat "$notices/$notice" >>"$work/$name/copyright"; done
  # A NAME ending in -crlf: the copyright file in CR LF, as the zip's
  # NOTICES.txt is; its line ends are folded before the notices are sought.
  if [[ $name == *-crlf ]]; then sed -i 's/$/\r/' "$work/$name/copyright"; fi
  local output status=0
  output=$(cmake -DMAP="$work/$name/adequacy.map" -DCOPYRIGHT="$work/$name/copyright" -P "$rule" 2>&1) || status=$?
  if [ "$want" = pass ] && [ $status = 0 ]; then
    echo "$name: passes"
  elif [ "$want" != pass ] && [ $status != 0 ] && [[ "$(echo "$output" | tr -s ' \n' ' ')" == *"$want"* ]]; then
    echo "$name: refused ($want)"
  else
    echo "FAILED ($name): status $status, wanted $want: $output"
    failures=$((failures + 1))
  fi
}

backtrace=/usr/lib/gcc/x86_64-linux-gnu/12/libbacktrace.a
libstdcxx=/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a
check own-code-only pass "libadequacy_core.a(driver.cpp.o)"
check libbacktrace-noticed pass "libadequacy_core.a(driver.cpp.o) $backtrace(dwarf.o) $backtrace(elf.o)" libbacktrace
check libbacktrace-unnoticed "lacks a notice" "$backtrace(dwarf.o)"
check runtime-noticed pass "$backtrace(dwarf.o) $libstdcxx(string-inst.o)" libbacktrace gcc-runtime
check runtime-unnoticed "lacks a notice" "$backtrace(dwarf.o) $libstdcxx(string-inst.o)" libbacktrace
check runtime-noticed-crlf pass "$backtrace(dwarf.o) $libstdcxx(string-inst.o)" libbacktrace gcc-runtime
check runtime-unnoticed-crlf "lacks a notice" "$backtrace(dwarf.o) $libstdcxx(string-inst.o)" libbacktrace
check unknown-archive "/usr/lib/libsomething.a, whose notice is unknown" "/usr/lib/libsomething.a(x.o)" libbacktrace
[ $failures = 0 ] || { echo "$failures failed"; exit 1; }
