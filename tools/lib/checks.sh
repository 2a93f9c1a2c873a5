# What the build checks (compare-builds, cross-check) share: running a build
# of the program and of the altered study in fresh directories, and judging
# them against the native build in build/. Sourced, not run.
#
# Needs: $root (the source tree) and $work (a scratch directory).

# The altered study's events: name and status.
events=("overflow 165" "bounds 161" "underflow 74")

# run_in DIR COMMAND...: runs COMMAND in a new DIR with stdout.txt and
# stderr.txt there, and prints its status.
run_in() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local status=0
  (cd "$dir" && "$@" >stdout.txt 2>stderr.txt) || status=$?
  echo "$status"
}

# run_piped DIR COMMAND...: runs COMMAND in a new DIR with its standard
# output through a pipe into stdout.txt (Wine's handles for inherited files
# refuse SetEndOfFile, which a disk file needs), stderr.txt, and its status
# in status.txt.
run_piped() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && { set +e; "$@" 2>stderr.txt </dev/null; echo $? >status.txt; } | cat >stdout.txt)
}

# The traceback frames of a report that name a routine, as "image routine
# line source", innermost first: the frames that must be the same on every
# build (addresses and the frames of libraries differ).
named_frames() {
  grep -a -E '^.{17}  [0-9A-F]{8,}  ' "$1" | tr -d '\r' | awk '$3 != "Unknown" { print $1, $3, $4, $5 }' || true
}

# The native build's normal run and events, once, in $work/native*.
reference_runs() {
  [ -d "$work/native" ] && return 0
  [ -x "$root/build/adequacy" ] && [ -x "$root/build/tests/programs/altered_study" ] || {
    echo "the native build is missing: cmake -S . -B build && cmake --build build --target adequacy altered_study" >&2
    return 1
  }
  run_in "$work/native" "$root/build/adequacy" >/dev/null
  local event name
  for event in "${events[@]}"; do
    read -r name _ <<<"$event"
    run_in "$work/native-$name" "$root/build/tests/programs/altered_study" "$name" >/dev/null
  done
}

# check_build LABEL PROGRAM ALTERED [RUNNER...]: PROGRAM's report and load
# file must be the native build's byte for byte, with status 0 and nothing
# on standard error; each event of ALTERED must end with its status and a
# traceback whose named frames are the native build's, in order, ending
# without "Stack trace terminated abnormally.". Prints one line; returns 1
# on a failure.
check_build() {
  local label=$1 program=$2 altered=$3
  shift 3
  local runner=("$@") dir="$work/$label" failures=() status event name want
  reference_runs || return 1
  status=$(run_in "$dir" "${runner[@]}" "$program")
  [ "$status" = 0 ] || failures+=("normal run ended with status $status")
  [ -s "$dir/stderr.txt" ] && failures+=("normal run wrote to standard error: $(head -2 "$dir/stderr.txt" | tr -d '\r')")
  cmp -s "$work/native/stdout.txt" "$dir/stdout.txt" || failures+=("the report differs from the native build's")
  cmp -s "$work/native/ZAVPU.TXT" "$dir/ZAVPU.TXT" || failures+=("ZAVPU.TXT differs from the native build's")
  for event in "${events[@]}"; do
    read -r name want <<<"$event"
    status=$(run_in "$dir-$name" "${runner[@]}" "$altered" "$name")
    if [ "$status" != "$want" ]; then
      failures+=("$name ended with status $status, not $want: $(head -1 "$dir-$name/stderr.txt" | tr -d '\r')")
      continue
    fi
    if [ "$(named_frames "$dir-$name/stderr.txt")" != "$(named_frames "$work/native-$name/stderr.txt")" ]; then
      failures+=("$name: traceback frames $(named_frames "$dir-$name/stderr.txt" | paste -sd '|'), not $(named_frames "$work/native-$name/stderr.txt" | paste -sd '|')")
    fi
    grep -q -a "terminated abnormally" "$dir-$name/stderr.txt" && failures+=("$name: the stack walk ended abnormally")
  done
  if [ ${#failures[@]} -eq 0 ]; then
    echo "$label: identical report and load file; overflow, bounds and underflow end with 165, 161 and 74 at the native frames"
    return 0
  fi
  local failure
  for failure in "${failures[@]}"; do echo "FAILED ($label): $failure"; done
  return 1
}
