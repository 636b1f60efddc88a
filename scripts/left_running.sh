#!/usr/bin/env bash
# The programs a test run left running, listed, ended, and the run failed:
#   scripts/left_running.sh MARKER SINCE FOLDER...
# A process is the run's when its environment holds TARVEL_TEST_RUN=MARKER
# (check.sh gives it to ctest alone, so every test and what a test starts
# carries it: an X server too) or when its program lies in one of the
# build FOLDERs (a program that cleared its environment) and it started
# after SINCE (the run's start as /proc/PID/stat gives a start: a wizard the
# developer opened from the build before the run is not the run's). Other
# runs on the same machine, with other markers and other build folders,
# are left alone.
#
# halvex ends itself a while after its last request (60 s, by design: a
# tarvel killed in the middle of a run leaves its server to that), so it
# counts as left only after TARVEL_HALVEX_GRACE seconds (70); anything
# else after a few seconds, for a process in the middle of its end.
# Status 0 when nothing is left, 1 when something was (and is now ended).
set -uo pipefail
if (($# < 3)); then
  echo "usage: $0 MARKER SINCE FOLDER..." >&2
  exit 2
fi
marker="$1"
since="$2"
shift 2
folders=()
for folder in "$@"; do
  folders+=("$(realpath -m "$folder")")
done
halvex_grace="${TARVEL_HALVEX_GRACE:-70}"
ending_grace=3

# started PID: the process's start, in clock ticks since boot (the 22nd
# field of its stat; its name, the 2nd, may hold spaces and ends at the last
# ")").
started() {
  local stat fields
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  # Fields from the 3rd on: the start is the 20th of them.
  read -r -a fields <<<"$stat"
  echo "${fields[19]}"
}

# ours PID: true when the process is of this run.
ours() {
  local pid="$1" exe folder start
  [ "$pid" = "$$" ] && return 1
  exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || return 1
  for folder in "${folders[@]}"; do
    if [[ "$exe" == "$folder"/* ]]; then
      start="$(started "$pid")" || return 1
      ((start >= since)) && return 0
    fi
  done
  grep -qzxF "TARVEL_TEST_RUN=$marker" "/proc/$pid/environ" 2>/dev/null
}

running() {
  local dir
  for dir in /proc/[0-9]*; do
    ours "${dir#/proc/}" && echo "${dir#/proc/}"
  done
}

# Seconds since the first look (a look over every process takes a while
# on a busy machine, so passes of the loop are no clock).
first_look=$SECONDS
told=0
while :; do
  waited=$((SECONDS - first_look))
  mapfile -t found < <(running)
  left=()
  pending=0
  for pid in "${found[@]}"; do
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || continue  # ended meanwhile
    left+=("$pid")
    if [ "${exe##*/}" = halvex ]; then
      ((waited < halvex_grace)) && pending=1
    else
      ((waited < ending_grace)) && pending=1
    fi
  done
  ((pending)) || break
  if ((waited >= ending_grace && !told)); then
    echo "check: waiting up to ${halvex_grace} s for halvex to end itself: ${left[*]}" >&2
    told=1
  fi
  sleep 1
done
((${#left[@]} == 0)) && exit 0

echo "check: programs of the build still running after the test run:" >&2
for pid in "${left[@]}"; do
  ps -o pid=,etime=,args= -p "$pid" >&2 || true
done
for pid in "${left[@]}"; do
  ours "$pid" && kill -TERM "$pid" 2>/dev/null
done
for _ in 1 2 3 4 5; do
  mapfile -t still < <(for pid in "${left[@]}"; do ours "$pid" && echo "$pid"; done)
  ((${#still[@]} == 0)) && break
  sleep 1
done
for pid in "${still[@]}"; do
  ours "$pid" && kill -KILL "$pid" 2>/dev/null
done
echo "check: ended them (${#left[@]}); a test must end what it starts" >&2
exit 1
