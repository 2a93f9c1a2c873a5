#!/usr/bin/env bash
# The signal-safety check on a fixture: it passes the safe handlers and
# fails, naming the path, each way of reaching an unsafe call from a
# handler: directly, through a function pointer (declared, re-pointed, or
# set to a function whose namesake is nearer), a virtual call, two indirect
# calls on one line, an indirect call it cannot resolve (a pointer whose
# address escapes), the exempt report reached other than by its one call, a
# handler installed in a form it must still see (a name the rules do not
# hold, a namesake of an allowed one, &f, c ? f : g, from a header, sigset,
# a const struct's initialiser), fork, and the calls only the machine code
# shows (a thread_local in position-independent code, inline assembly, to a
# function or to a label).
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
flags=(-std=c++20 -O2 -Wno-deprecated-declarations -ffunction-sections
  -fdump-tree-optimized-lineno-asmname -fdump-lang-class -fdump-ipa-cgraph)

# name | macro | expected exit | what the report must say (a grep -E pattern over its joined lines)
A='\(anonymous namespace\)::'
unsafe='is not async-signal-safe, in the machine code for native'
cases=(
  "safe||0|native: 2 handlers, [0-9]+ functions reached, every call async-signal-safe"
  "snprintf in the handler|DIRECT_SNPRINTF|1|snprintf $unsafe ${A}on_signal\(int\) -> snprintf"
  "snprintf behind the indirect call|INDIRECT_SNPRINTF|1|snprintf $unsafe ${A}on_signal\(int\) -> ${A}report_number\(int\) -> snprintf"
  "a function pointer re-pointed elsewhere|REPOINTED|1|printf $unsafe ${A}on_signal\(int\) -> ${A}noisy_report\(int\) -> printf"
  "a function pointer set by its initialiser|INITIALISED|1|printf $unsafe ${A}on_signal\(int\) -> ${A}noisy_report\(int\) -> printf"
  "a virtual call that reaches a class that prints|VIRTUAL_CALL|1|printf $unsafe ${A}on_signal\(int\) -> ${A}Loud::put\(int\) -> printf"
  "two indirect calls on one line|TWO_ON_ONE_LINE|1|printf $unsafe ${A}on_signal\(int\) -> ${A}noisy_report\(int\) -> printf"
  "an indirect call the check cannot resolve|UNDECLARED_CALL|1|an indirect call the check cannot resolve, at .*fixture.cpp:[0-9]+:[0-9]+: the check cannot tell what handlers"
  "the pointer set to a namesake's function in another file|NAMESAKE|1|printf $unsafe ${A}on_signal\(int\) -> loud_report\(int\) -> printf"
  "a handler the rules do not name|SECOND_HANDLER|1|second_handler.cpp installs on_alarm\(int\) as a signal handler, and the rules do not name it"
  "a handler of the allowed one's name in another namespace|SECOND_NAMESAKE_HANDLER|1|fixture.cpp installs winch::on_signal\(int\) as a signal handler, and the rules do not name it"
  "a handler installed as &f|ADDRESS_OF|1|fixture.cpp installs ${A}on_alarm\(int\) as a signal handler, and the rules do not name it"
  "a handler installed as c ? f : g|CONDITIONAL|1|fixture.cpp installs ${A}on_alarm\(int\) as a signal handler, and the rules do not name it"
  "a handler installed with sigset|SIGSET|1|fixture.cpp installs ${A}on_alarm\(int\) as a signal handler, and the rules do not name it"
  "a handler installed from a .hpp|HEADER_INSTALL|1|install.hpp installs on_header_alarm\(int\) as a signal handler, and the rules do not name it"
  "a handler in a const struct's initialiser|CONST_INITIALISER|1|fixture.cpp installs ${A}on_alarm\(int\) as a signal handler, and the rules do not name it"
  "the exempt pointer mixed with another|EXEMPT_MIXED|1|printf $unsafe ${A}on_fault\(int\) -> ${A}noisy_report\(int\) -> printf"
  "the exempt pointer called on another path|EXEMPT_ON_ANOTHER_PATH|1|printf $unsafe ${A}on_signal\(int\) -> ${A}noisy_report\(int\) -> printf"
  "a pointer whose address another variable's initialiser holds|ESCAPED_BY_INITIALISER|1|cannot resolve, at .*fixture.cpp:[0-9]+:[0-9]+: the address of report escapes \(report_slot\)"
  "a pointer set through its address|ESCAPED_BY_STATEMENT|1|cannot resolve, at .*fixture.cpp:[0-9]+:[0-9]+: the address of report escapes \(main\)"
  "fork, unsafe since POSIX.1-2024|FORK|1|fork $unsafe ${A}on_signal\(int\) -> fork"
  "a thread_local read in position-independent code|THREAD_LOCAL|1|__tls_get_addr $unsafe ${A}on_signal\(int\) -> __tls_get_addr"
)
# Inline assembly's calls are seen where they have a relocation: x86-64 calls.
[ "$(uname -m)" = x86_64 ] &&
  cases+=("a call made by inline assembly|INLINE_ASM|1|malloc $unsafe ${A}on_signal\(int\) -> malloc"
    "inline assembly calling a label local to another section|LOCAL_LABEL|1|malloc $unsafe ${A}on_signal\(int\) -> the code at .text.fixture_local\+0x0 of fixture.o -> malloc"
    "inline assembly calling a function symbol without a size|SIZELESS_SYMBOL|1|malloc $unsafe ${A}on_signal\(int\) -> fixture_sizeless -> malloc")
for entry in "${cases[@]}"; do
  IFS='|' read -r name macro expected pattern <<<"$entry"
  dir="$work/${macro:-plain}"
  mkdir -p "$dir/src"
  cp "$here/fixture.cpp" "$here/install.hpp" "$dir/src/"
  if [ "$macro" = NAMESAKE ]; then
    # The function the pointer is set to, in a file of its own.
    printf '%s\n' '#include <cstdio>' 'void loud_report(int n) { std::printf("%d\n", n); }' >"$dir/src/elsewhere.cpp"
  fi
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
