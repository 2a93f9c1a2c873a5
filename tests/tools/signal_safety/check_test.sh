#!/usr/bin/env bash
# The signal-safety check on a fixture: it passes the safe handler and
# fails, naming the path, each way of reaching an unsafe call from a
# handler: directly, through a function pointer (declared or re-pointed),
# a virtual call, two indirect calls on one line, an indirect call it cannot
# resolve, a handler installed in a form it must still see (a name the
# rules do not hold, &f, c ? f : g, from a header, sigset), and the calls
# only the machine code shows (a thread_local in position-independent code,
# inline assembly).
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
flags=(-std=c++20 -O2 -Wno-deprecated-declarations -fcallgraph-info -fdump-tree-optimized-lineno -fdump-lang-class -fdump-ipa-cgraph)

# name | macro | expected exit | what the report must say (a grep -E pattern over its joined lines)
cases=(
  "safe||0|every call async-signal-safe.*native: [0-9]+ functions' machine code"
  "snprintf in the handler|DIRECT_SNPRINTF|1|snprintf is not async-signal-safe.*on_signal\(int\) -> snprintf"
  "snprintf behind the indirect call|INDIRECT_SNPRINTF|1|snprintf is not async-signal-safe.*on_signal\(int\) -> void \{anonymous\}::report_number\(int\) -> snprintf"
  "a function pointer re-pointed elsewhere|REPOINTED|1|printf is not async-signal-safe.*on_signal\(int\) -> void \{anonymous\}::noisy_report\(int\) -> printf"
  "a function pointer set by its initialiser|INITIALISED|1|printf is not async-signal-safe.*on_signal\(int\) -> void \{anonymous\}::noisy_report\(int\) -> printf"
  "a virtual call that reaches a class that prints|VIRTUAL_CALL|1|printf is not async-signal-safe.*on_signal\(int\) -> virtual void \{anonymous\}::Loud::put\(int\) -> printf"
  "two indirect calls on one line|TWO_ON_ONE_LINE|1|printf is not async-signal-safe.*on_signal\(int\) -> void \{anonymous\}::noisy_report\(int\) -> printf"
  "an indirect call the check cannot resolve|UNDECLARED_CALL|1|an indirect call the check cannot resolve, at .*fixture.cpp:[0-9]+:[0-9]+: the check cannot tell what handlers"
  "a handler the rules do not name|SECOND_HANDLER|1|second_handler.cpp installs on_alarm as a signal handler, and the rules do not name it"
  "a handler installed as &f|ADDRESS_OF|1|fixture.cpp installs on_alarm as a signal handler, and the rules do not name it"
  "a handler installed as c ? f : g|CONDITIONAL|1|fixture.cpp installs on_alarm as a signal handler, and the rules do not name it"
  "a handler installed with sigset|SIGSET|1|fixture.cpp installs on_alarm as a signal handler, and the rules do not name it"
  "a handler installed from a .hpp|HEADER_INSTALL|1|install.hpp installs on_header_alarm as a signal handler, and the rules do not name it"
  "a thread_local read in position-independent code|THREAD_LOCAL|1|__tls_get_addr is not async-signal-safe, in the machine code for native.*on_signal -> __tls_get_addr"
)
# Inline assembly's calls are seen where they have a relocation: an x86-64 call.
[ "$(uname -m)" = x86_64 ] &&
  cases+=("a call made by inline assembly|INLINE_ASM|1|malloc is not async-signal-safe, in the machine code for native.*on_signal -> malloc")
for entry in "${cases[@]}"; do
  IFS='|' read -r name macro expected pattern <<<"$entry"
  dir="$work/${macro:-plain}"
  mkdir -p "$dir/src"
  cp "$here/fixture.cpp" "$here/install.hpp" "$dir/src/"
  if [ "$macro" = SECOND_HANDLER ]; then
    # A second file that installs a handler of its own.
    printf '%s\n' '#include <csignal>' '#include <unistd.h>' \
      'static void on_alarm(int) { (void)!::write(2, "a", 1); }' \
      'void install_alarm() { struct sigaction a {}; a.sa_handler = on_alarm; sigaction(SIGALRM, &a, nullptr); }' \
      >"$dir/src/second_handler.cpp"
  fi
  extra=()
  [ "$macro" = THREAD_LOCAL ] && extra=(-fPIC)
  for source in "$dir"/src/*.cpp; do
    g++ "${flags[@]}" "${extra[@]}" ${macro:+-D$macro} -c "$source" -o "$dir/$(basename "$source" .cpp).o" || exit 2
  done
  g++ "${extra[@]}" "$dir"/*.o -o "$dir/adequacy" || exit 2
  report=$("$check" --graph "$dir" --rules "$here/fixture.rules" --source "$dir/src" --objects "native=$dir" 2>&1)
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
