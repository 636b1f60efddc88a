#!/usr/bin/env bash
# Builds and runs the fuzz targets (cmake/TarvelFuzz.cmake: libFuzzer with
# AddressSanitizer and UBSan, compiled by clang in a build folder of its own).
#   scripts/fuzz.sh                    every target, 60 seconds each, one after another
#   scripts/fuzz.sh TARGET [SECONDS]   one target (xml_parser, ost_store, ...)
#   scripts/fuzz.sh --list             the targets
#   scripts/fuzz.sh --build            configures and builds them only (check.sh)
# A target's corpus grows run by run in <build>/corpus/<target>, from its
# committed corpus (<folder>/fuzz/corpus/<target>) and its seed folders (the
# real stores, where the tests find them); what it finds lands in
# <build>/findings/<target>/ (crash-*, leak-*, timeout-*), and the figures of
# the run (executions, coverage, corpus, findings) are printed at its end.
# Reproduce a finding: <build>/fuzz/<target>_fuzz FILE. A finding is mended
# with a unit test of its own in the folder's tests, and its input goes into
# the committed corpus, which the test run replays (label fuzz).
# TARVEL_FUZZ_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TARVEL_FUZZ_BUILD:-build/fuzz}"

configure() {
  command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (Debian: clang, libclang-rt-14-dev)" >&2; exit 2; }
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DTARVEL_FUZZ=ON -DTARVEL_SANITIZE=ON -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  fi
  # Runs started side by side build one at a time.
  flock "$build/.build.lock" cmake --build "$build" --target "${1:-fuzz_targets}" --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}"
}

targets() {
  find "$build/fuzz" -maxdepth 1 -name '*.seeds' -printf '%f\n' | sed 's/\.seeds$//' | sort
}

# run <target> <seconds>
run() {
  local target="$1" seconds="$2"
  local exe="$build/fuzz/${target}_fuzz"
  if [ ! -x "$exe" ]; then
    echo "fuzz: no target $target (scripts/fuzz.sh --list)" >&2
    exit 2
  fi
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  local log="$build/findings/$target.log"
  read -r -a seeds <"$build/fuzz/$target.seeds"
  read -r -a options <"$build/fuzz/$target.options"
  local before
  before=$(find "$findings" -type f | wc -l)
  echo "fuzz: $target for ${seconds}s (log: $log)" >&2
  local status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/testing/lsan.supp}" \
    QT_QPA_PLATFORM=offscreen \
    "$exe" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  local execs cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+' || true)
  local after
  after=$(find "$findings" -type f | wc -l)
  echo "$target: ${seconds}s, ${execs:-?} executions, ${cov:-no coverage line}, $((after - before)) new findings (status $status)"
  if ((status != 0)); then
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -n 5 >&2 || true
  fi
  return "$status"
}

case "${1:-}" in
  --build)
    configure
    exit 0
    ;;
  --list)
    configure >/dev/null
    targets
    exit 0
    ;;
esac
if (($#)); then
  configure "$1_fuzz" >/dev/null
  run "$1" "${2:-60}"
else
  configure >/dev/null
  status=0
  for t in $(targets); do
    run "$t" 60 || status=1
  done
  exit "$status"
fi
