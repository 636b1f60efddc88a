#!/usr/bin/env bash
# The check of the test run for programs left running: it names and ends a
# process of the run (by its marker, or by its program in the build folder
# and its start after the run's) and fails; it leaves alone a process of
# another run (another marker, another build folder) or one of the build
# started before the run, and passes; and it lets halvex end itself within
# its grace, but no longer.
set -uo pipefail
check="$(dirname "$0")/../left_running.sh"
dir="$(mktemp -d)"
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    kill -KILL "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
failures=0
mkdir -p "$dir/build/bin" "$dir/other/bin"
cp "$(command -v sleep)" "$dir/build/bin/tarvel"
cp "$(command -v sleep)" "$dir/other/bin/tarvel"
cp "$(command -v sleep)" "$dir/build/bin/halvex"
# The processes of this test carry no marker of the run that runs the test;
# the markers are this test's own (another copy of it may run beside it).
unset TARVEL_TEST_RUN
this="this-run-$$"
other="other-run-$$"

# start <marker or -> <program> <seconds>: in the background, its pid in $last.
start() {
  if [ "$1" = - ]; then
    "$2" "$3" &
  else
    TARVEL_TEST_RUN="$1" "$2" "$3" &
  fi
  last=$!
  started+=("$last")
}

# expect <case> <status> <pids listed, space-separated> <pids left alive> [check args]
expect() {
  local name="$1" want="$2" listed="$3" alive="$4" out got pid
  shift 4
  out="$(TARVEL_HALVEX_GRACE=4 "$check" "$@" 2>&1)"
  got=$?
  for pid in $listed; do
    if ! grep -qE "^ *$pid " <<<"$out"; then
      echo "FAIL: $name: $pid not listed in: $out" >&2
      failures=$((failures + 1))
    fi
    sleep 0.2
    if [ -d "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; then
      echo "FAIL: $name: $pid still runs" >&2
      failures=$((failures + 1))
    fi
  done
  for pid in $alive; do
    if grep -qE "^ *$pid " <<<"$out" || ! kill -0 "$pid" 2>/dev/null; then
      echo "FAIL: $name: $pid of another run was listed or ended: $out" >&2
      failures=$((failures + 1))
    fi
  done
  if [ "$got" != "$want" ]; then
    echo "FAIL: $name: status $got, expected $want: $out" >&2
    failures=$((failures + 1))
  fi
  if [ "$want" = 1 ] && ! grep -q "check: programs of the build still running after the test run" <<<"$out"; then
    echo "FAIL: $name: no heading: $out" >&2
    failures=$((failures + 1))
  fi
}

# A program of the build started before the run (a wizard the developer
# opened) is not the run's.
start - "$dir/build/bin/tarvel" 300
before_run=$last
sleep 0.1
since="$(cut -d' ' -f22 /proc/self/stat)"
sleep 0.1

start "$other" sleep 300
foreign_marker=$last
start - "$dir/other/bin/tarvel" 300
foreign_build=$last
expect "nothing of the run" 0 "" "$foreign_marker $foreign_build $before_run" "$this" "$since" "$dir/build"

start "$this" sleep 300
marked=$last
start - "$dir/build/bin/tarvel" 300
built=$last
expect "left by the run" 1 "$marked $built" "$foreign_marker $foreign_build $before_run" "$this" "$since" "$dir/build"

start - "$dir/build/bin/halvex" 2
expect "halvex ending itself" 0 "" "$foreign_marker $foreign_build $before_run" "$this" "$since" "$dir/build"
start - "$dir/build/bin/halvex" 300
expect "halvex past its grace" 1 "$last" "$foreign_marker $foreign_build $before_run" "$this" "$since" "$dir/build"

((failures == 0)) && echo "left running check: all cases pass"
exit $((failures != 0))
