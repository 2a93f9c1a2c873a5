#!/usr/bin/env bash
# The signal-safety check on a fixture: it passes the safe handler and
# fails, naming the path, each handler that reaches an unsafe or undeclared
# call.
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | macro | expected exit | what the report must say (a grep -E pattern over its joined lines)
cases=(
  "safe||0|"
  "snprintf in the handler|DIRECT_SNPRINTF|1|snprintf is not async-signal-safe.*on_signal\(int\) -> snprintf"
  "snprintf behind the indirect call|INDIRECT_SNPRINTF|1|snprintf is not async-signal-safe.*on_signal\(int\) -> void \{anonymous\}::report_number\(int\) -> snprintf"
  "an indirect call the rules do not declare|UNDECLARED_CALL|1|an indirect call the rules do not declare, at .*fixture.cpp:[0-9]+:[0-9]+: +undeclared\(n\)"
  "a handler the rules do not name|SECOND_HANDLER|1|second_handler.cpp installs on_alarm as a signal handler, and the rules do not name it"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name macro expected pattern <<<"$entry"
  dir="$work/${macro:-plain}"
  mkdir -p "$dir/src"
  cp "$here/fixture.cpp" "$dir/src/"
  if [ "$macro" = SECOND_HANDLER ]; then
    # A second file that installs a handler of its own.
    printf '%s\n' '#include <csignal>' '#include <unistd.h>' \
      'static void on_alarm(int) { (void)!::write(2, "a", 1); }' \
      'void install_alarm() { struct sigaction a {}; a.sa_handler = on_alarm; sigaction(SIGALRM, &a, nullptr); }' \
      >"$dir/src/second_handler.cpp"
  fi
  for source in "$dir"/src/*.cpp; do
    g++ -std=c++20 -O2 -fcallgraph-info ${macro:+-D$macro} -c "$source" -o "$dir/$(basename "$source" .cpp).o" || exit 2
  done
  report=$("$check" --graph "$dir" --rules "$here/fixture.rules" --source "$dir/src" 2>&1)
  status=$?
  joined=$(printf '%s' "$report" | tr '\n' ' ' | tr -s ' ')
  if [ "$status" -ne "$expected" ] || { [ -n "$pattern" ] && ! grep -Eq "$pattern" <<<"$joined"; }; then
    echo "FAIL: $name: exit $status (expected $expected)"
    printf '%s\n' "$report"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
exit $((failures > 0))
