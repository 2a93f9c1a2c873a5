#!/usr/bin/env bash
# The signal-safety check on a fixture: it passes the safe handlers and fails
# each way of reaching an unsafe call or installing a handler the rules do
# not name, with its path; unfit rules and unreadable objects have statuses.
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
  "a handler of the allowed one's name in another namespace|SECOND_NAMESAKE_HANDLER|1|signal 28 goes to fixture.cpp:winch::on_signal with flags 0x0, which the rules do not name"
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
  "printf, fortified|FORTIFIED_PRINTF|1|__printf_chk $unsafe ${A}on_signal -> __printf_chk"
  "a rule that allows a call nobody makes|UNUSED_RULE|2|the rules allow what no handler calls: nobody_calls_this"
  "objects the check cannot read|UNREADABLE|3|could not read .*no objects below"
)
# Inline assembly's calls and target clones, on x86-64.
[ "$(uname -m)" = x86_64 ] &&
  cases+=("a call made by inline assembly|INLINE_ASM|1|malloc $unsafe ${A}on_signal -> malloc"
    "a target-clones function no handler reaches|IFUNC_UNREACHED|0|every call async-signal-safe"
    "a target-clones function a handler reaches|IFUNC_REACHED|1|clone_sum is an ifunc, whose code is chosen at start-up ${A}on_signal -> clone_sum"
    "an indirect call made by inline assembly|INDIRECT_ASM|1|${A}on_signal makes 2 indirect calls"
    "inline assembly calling a label inside a section|LOCAL_LABEL|1|malloc $unsafe ${A}on_signal -> fixture_labelled -> malloc"
    "inline assembly calling a function symbol without a size|SIZELESS_SYMBOL|1|malloc $unsafe ${A}on_signal -> fixture_sizeless -> malloc")
# run_case ENTRY: builds the case's fixture and judges the check's report.
run_case() {
  local name macro expected pattern dir extra=() report status other
  IFS='|' read -r name macro expected pattern <<<"$1"
  dir="$work/${macro:-safe}"
  mkdir -p "$dir/src" && cp "$here/fixture.cpp" "$dir/src/" && cp "$here/fixture.rules" "$dir/rules"
  printf '%s\n' '#include <csignal>' '#include <cstdio>' 'inline void on_header_alarm(int n) { std::printf("%d", n); }' \
    'inline void install_alarm() { std::signal(SIGALRM, on_header_alarm); }' >"$dir/src/install.hpp"
  case "$macro" in
    NAMESAKE) printf '%s\n' '#include <cstdio>' 'void loud_report(int n) { std::printf("%d\n", n); }' >"$dir/src/elsewhere.cpp" ;;
    SECOND_HANDLER) printf '%s\n' '#include <csignal>' 'static void on_alarm(int) {}' 'void install_alarm() {' \
      'struct sigaction a {}; a.sa_handler = on_alarm; sigaction(SIGALRM, &a, nullptr); }' >"$dir/src/second_handler.cpp" ;;
    UNUSED_RULE) echo "allow nobody_calls_this : a reason for a call that is never made" >>"$dir/rules" ;;
    THREAD_LOCAL) extra=(-fPIC) ;;
    FORTIFIED_PRINTF) extra=(-D_FORTIFY_SOURCE=2) ;;
  esac
  extra+=(-D"${macro:-SAFE}" -DFIXTURE_CASE="\"$macro\"")
  for source in "$dir"/src/*.cpp; do
    g++ -std=c++20 -O2 -g -Wno-deprecated-declarations -I "$here/../../support" "${extra[@]}" -c "$source" \
      -o "$dir/$(basename "$source").o" || return 2
  done
  g++ "${extra[@]}" "$dir"/*.o -o "$dir/adequacy" || return 2
  [ "$macro" = UNREADABLE ] && rm "$dir"/*.o
  report=$("$check" --objects "native=$dir" --rules "$dir/rules" 2>&1)
  status=$?
  report+=$'\n'$("$check" --dispositions "$dir/adequacy" --rules "$dir/rules" 2>&1)
  other=$?
  [ "$other" -gt "$status" ] && status=$other
  if [ "$status" -ne "$expected" ] || ! grep -Eq "$pattern" <<<"$(tr '\n' ' ' <<<"$report" | tr -s ' ')"; then
    printf 'FAIL: %s: exit %s (expected %s)\n%s\n' "$name" "$status" "$expected" "$report"
    return 1
  fi
  echo "ok: $name"
}
# Every case at once, each in a folder of its own; reported in the table's order.
for i in "${!cases[@]}"; do run_case "${cases[$i]}" >"$work/$i.out" 2>&1 & done
wait
for i in "${!cases[@]}"; do cat "$work/$i.out"; grep -q '^ok: ' "$work/$i.out" || failures=$((failures + 1)); done
exit $((failures > 0))
