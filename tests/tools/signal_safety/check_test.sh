#!/usr/bin/env bash
# The signal-safety check on a fixture: it passes the safe handlers, and
# fails each way of reaching an unsafe call or installing a handler that
# the rules do not name, with its path; rules that do not fit, or objects
# it cannot read, end with statuses of their own.
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
A='\{anonymous\}::'
unsafe='is not async-signal-safe, in the machine code for native'
taken="which the rules name as no call's target"
installer="and the rules do not name it as an installer"
other='which the rules do not name'
# name | macro | expected exit | what the report must say (grep -E over its joined lines)
cases=(
  "safe||0|native: 2 handlers, [0-9]+ functions reached, every call async-signal-safe"
  "snprintf in the handler|DIRECT_SNPRINTF|1|snprintf $unsafe ${A}on_signal -> snprintf"
  "snprintf behind the indirect call|INDIRECT_SNPRINTF|1|snprintf $unsafe ${A}on_signal -> ${A}report_number -> snprintf"
  "a function pointer re-pointed elsewhere|REPOINTED|1|main takes the address of ${A}noisy_report, $taken"
  "a function pointer set by its initialiser|INITIALISED|1|${A}on_signal makes 2 indirect calls"
  "a virtual call|VIRTUAL_CALL|1|${A}on_signal makes 2 indirect calls, and the rules name 1 there"
  "two indirect calls on one line|TWO_ON_ONE_LINE|1|${A}on_signal makes 3 indirect calls"
  "an indirect call through an array|UNDECLARED_CALL|1|${A}on_signal makes 2 indirect calls"
  "the pointer set to a namesake's function in another file|NAMESAKE|1|main takes the address of loud_report, $taken"
  "a handler installed in another file|SECOND_HANDLER|1|install_alarm uses sigaction, $installer"
  "a handler of the allowed one's name in another namespace|SECOND_NAMESAKE_HANDLER|1|signal 28 goes to fixture.cpp:winch::on_signal with flags 0x0, $other"
  "a handler installed as &f|ADDRESS_OF|1|signal 14 goes to fixture.cpp:${A}on_alarm"
  "a handler installed as c ? f : g|CONDITIONAL|1|main takes the address of ${A}on_alarm, $taken.*signal 14 goes to fixture.cpp:${A}on_signal"
  "a handler installed with sigset|SIGSET|1|signal 14 goes to fixture.cpp:${A}on_alarm"
  "a handler installed from a .hpp|HEADER_INSTALL|1|signal 14 goes to install.hpp:on_header_alarm"
  "a handler in a const struct's initialiser|CONST_INITIALISER|1|signal 14 goes to fixture.cpp:${A}on_alarm"
  "the exempt pointer mixed with another|EXEMPT_MIXED|1|main takes the address of ${A}write_digit, $taken"
  "the exempt pointer called on another path|EXEMPT_ON_ANOTHER_PATH|1|${A}on_signal makes 2 indirect calls"
  "a pointer set through another variable|ESCAPED_BY_INITIALISER|1|main takes the address of ${A}noisy_report"
  "a pointer set through its address|ESCAPED_BY_STATEMENT|1|main takes the address of ${A}noisy_report"
  "fork, unsafe since POSIX.1-2024|FORK|1|fork $unsafe ${A}on_signal -> fork"
  "a thread_local read in position-independent code|THREAD_LOCAL|1|__tls_get_addr $unsafe ${A}on_signal -> __tls_get_addr"
  "signal() through a function pointer|SIGNAL_THROUGH_POINTER|1|install_elsewhere uses signal, $installer.*signal 28 goes to fixture.cpp:${A}on_winch"
  "a handler copied in and installed by a raw system call|RAW_SYSTEM_CALL|1|install_elsewhere uses syscall, $installer.*signal 28 goes to fixture.cpp:${A}on_winch"
  "a handler's address taken outside an installer|HANDLER_ADDRESS_ELSEWHERE|1|install_elsewhere uses ${A}on_signal, $installer"
  "a target-clones function no handler reaches|IFUNC_UNREACHED|0|every call async-signal-safe"
  "a target-clones function a handler reaches|IFUNC_REACHED|1|clone_sum is an ifunc, whose code is chosen at start-up ${A}on_signal -> clone_sum"
  "printf, fortified|FORTIFIED_PRINTF|1|__printf_chk $unsafe ${A}on_signal -> __printf_chk"
  "a rule that allows a call nobody makes|UNUSED_RULE|2|the rules allow what no handler calls: nobody_calls_this"
  "objects the check cannot read|UNREADABLE|3|could not read .*no objects below"
)
# Inline assembly's calls, on x86-64.
[ "$(uname -m)" = x86_64 ] &&
  cases+=("a call made by inline assembly|INLINE_ASM|1|malloc $unsafe ${A}on_signal -> malloc"
    "an indirect call made by inline assembly|INDIRECT_ASM|1|${A}on_signal makes 2 indirect calls"
    "inline assembly calling a label inside a section|LOCAL_LABEL|1|malloc $unsafe ${A}on_signal -> fixture_labelled -> malloc"
    "inline assembly calling a function symbol without a size|SIZELESS_SYMBOL|1|malloc $unsafe ${A}on_signal -> fixture_sizeless -> malloc")
for entry in "${cases[@]}"; do
  IFS='|' read -r name macro expected pattern <<<"$entry"
  dir="$work/${macro:-safe}"
  mkdir -p "$dir/src"
  cp "$here/fixture.cpp" "$here/install.hpp" "$dir/src/"
  cp "$here/fixture.rules" "$dir/rules"
  case "$macro" in
    NAMESAKE) printf '%s\n' '#include <cstdio>' 'void loud_report(int n) { std::printf("%d\n", n); }' >"$dir/src/elsewhere.cpp" ;;
    SECOND_HANDLER) printf '%s\n' '#include <csignal>' '#include <unistd.h>' \
      'static void on_alarm(int) { (void)!::write(2, "a", 1); }' \
      'void install_alarm() { struct sigaction a {}; a.sa_handler = on_alarm; sigaction(SIGALRM, &a, nullptr); }' \
      >"$dir/src/second_handler.cpp" ;;
    UNUSED_RULE) echo "allow nobody_calls_this : a reason for a call that is never made" >>"$dir/rules" ;;
  esac
  extra=()
  [ -n "$macro" ] && extra=(-D"$macro" -DFIXTURE_CASE="\"$macro\"")
  [ "$macro" = THREAD_LOCAL ] && extra+=(-fPIC)
  [ "$macro" = FORTIFIED_PRINTF ] && extra+=(-D_FORTIFY_SOURCE=2)
  for source in "$dir"/src/*.cpp; do
    g++ -std=c++20 -O2 -g -Wno-deprecated-declarations -I "$here/../../support" "${extra[@]}" -c "$source" \
      -o "$dir/$(basename "$source").o" || exit 2
  done
  g++ "${extra[@]}" "$dir"/*.o -o "$dir/adequacy" || exit 2
  [ "$macro" = UNREADABLE ] && rm "$dir"/*.o
  report=$("$check" --objects "native=$dir" --rules "$dir/rules" 2>&1)
  status=$?
  report+=$'\n'$("$check" --dispositions "$dir/adequacy" --rules "$dir/rules" 2>&1)
  other=$?
  [ "$other" -gt "$status" ] && status=$other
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
