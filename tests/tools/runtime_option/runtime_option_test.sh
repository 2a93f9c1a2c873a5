#!/usr/bin/env bash
# Which C++ runtime the program links follows each configuration: the
# system's by default, linked in with ADEQUACY_STATIC_RUNTIME=ON, and never
# under the sanitizers, even when a folder configured without them is
# configured again with them.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# links_static ARGS...: configures the one folder with ARGS; "yes" when the
# program's link takes the runtime in.
links_static() {
  cmake -S "$source_dir" -B "$work/build" -DADEQUACY_TESTS=OFF -DADEQUACY_BENCHMARK=OFF "$@" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  grep -q -- '-static-libstdc++' "$work/build/src/CMakeFiles/adequacy.dir/link.txt" && echo yes || echo no
}
expect() {
  if [ "$2" = "$3" ]; then echo "$1: $3"; else echo "FAILED ($1): linked in: $3, not $2"; failures=$((failures + 1)); fi
}
expect "by default" no "$(links_static)"
expect "ADEQUACY_STATIC_RUNTIME=ON" yes "$(links_static -DADEQUACY_STATIC_RUNTIME=ON)"
expect "then with -fsanitize=address" no "$(links_static -DCMAKE_CXX_FLAGS=-fsanitize=address)"
expect "then without it again" yes "$(links_static -DCMAKE_CXX_FLAGS=)"
expect "then -fsanitize in the linker flags" no "$(links_static -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined)"
expect "then in the build type's own flags" no "$(links_static -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_BUILD_TYPE=Debug \
  '-DCMAKE_CXX_FLAGS_DEBUG=-g -fsanitize=address')"
[ $failures = 0 ] || exit 1
