#!/usr/bin/env bash
# The build's fortification: -D_FORTIFY_SOURCE=2 where neither the builder's
# flags nor the toolchain set a level, and never a lower level over the one
# a toolchain sets itself when it optimises (as some distributions' compilers
# set 3). Each case configures the tree with a compiler wrapper.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# configure NAME WRAPPER_LINE: the compile flags of the core library.
configure() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/$1-c++"
  chmod +x "$work/$1-c++"
  cmake -S "$source_dir" -B "$work/$1" -DCMAKE_CXX_COMPILER="$work/$1-c++" >"$work/$1.log" 2>&1 ||
    { cat "$work/$1.log"; exit 1; }
  cat "$work/$1/src/CMakeFiles/adequacy_core.dir/flags.make"
}

check() {
  local name=$1 expected=$2 flags=$3
  if grep -q -- "-D_FORTIFY_SOURCE=2" <<<"$flags"; then got=added; else got="not added"; fi
  if [ "$got" = "$expected" ]; then
    echo "$name: -D_FORTIFY_SOURCE=2 $got"
  else
    echo "FAILED: $name: -D_FORTIFY_SOURCE=2 $got, expected $expected"
    failures=$((failures + 1))
  fi
}

check "a toolchain that sets no level" added "$(configure plain 'exec g++ "$@"')"
check "a toolchain that sets 3 when it optimises" "not added" \
  "$(configure own 'case " $* " in *" -O"[123s]*) exec g++ -D_FORTIFY_SOURCE=3 "$@";; esac; exec g++ "$@"')"
echo "$((2 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
