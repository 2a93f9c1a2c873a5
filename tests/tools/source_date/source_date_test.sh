#!/usr/bin/env bash
# The date a package carries: the last commit of the source tree itself,
# found in a checkout another user owns (which git refuses unless told), and
# never the last commit of a repository the tree merely sits in; where none
# is found, the package build fails and says why.
set -euo pipefail
rule=$1  # cmake/package/source_date.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# date_of DIR: what the rule finds for DIR, "none: <why>" when nothing.
date_of() {
  cat >"$work/probe.cmake" <<PROBE
include("$rule")
adequacy_source_date("$1" found why)
if(found STREQUAL "")
  message("none: \${why}")
else()
  message("\${found}")
endif()
PROBE
  cmake -P "$work/probe.cmake" 2>&1
}

expect() {
  local name=$1 expected=$2 got=$3
  if [[ "$got" == $expected ]]; then
    echo "$name: $got"
    passed=$((passed + 1))
  else
    echo "FAILED: $name: got '$got', expected $expected"
    failures=$((failures + 1))
  fi
}

git_quietly() { git -c user.name=test -c user.email=test@example.org -c init.defaultBranch=main "$@" >/dev/null; }

# A tree of its own, committed at a known time.
tree="$work/tree"
mkdir -p "$tree/sub"
echo one >"$tree/sub/file"
git_quietly -C "$tree" init
git_quietly -C "$tree" add .
GIT_COMMITTER_DATE="@1700000000 +0000" git_quietly -C "$tree" commit -m one
expect "a tree of its own" 1700000000 "$(date_of "$tree")"

# The same tree as another user's checkout.
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$tree"
  expect "another user's checkout" 1700000000 "$(date_of "$tree")"
  chown -R 0:0 "$tree"
else
  echo "another user's checkout: not tried (needs root)"
fi

# A copy of the tree's files inside a repository whose last commit is later
# and touches none of them: no date.
outer="$work/outer"
mkdir -p "$outer"
git_quietly -C "$outer" init
echo other >"$outer/other"
git_quietly -C "$outer" add other
GIT_COMMITTER_DATE="@1800000000 +0000" git_quietly -C "$outer" commit -m other
cp -r "$tree/sub" "$outer/unpacked"
expect "a tree inside another repository" "none: *" "$(date_of "$outer/unpacked")"

# A package build without a date fails and says how to give one.
cat >"$work/stage.cmake" <<STAGE
include("$rule")
adequacy_date_the_package("$outer/unpacked")
STAGE
if out=$(env -u SOURCE_DATE_EPOCH cmake -P "$work/stage.cmake" 2>&1); then
  expect "a package build without a date" "fails" "succeeds"
else
  expect "a package build without a date" "*Set SOURCE_DATE_EPOCH*" "$out"
fi
echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
