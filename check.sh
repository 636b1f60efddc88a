#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors, with
# AddressSanitizer and UBSan) and runs all tests. Arguments go to ctest
# (for example -L data, -LE scale, -R engine).
#   ./check.sh --quick [ctest args]   only the unit tests: not those of the real
#                                     Outlook files (label data) nor the large
#                                     stores (label scale), nor the fuzz build
# The fuzz targets are built with clang in a build folder of their own
# (<build>-fuzz, scripts/fuzz.sh); the run replays each one's corpus and
# fuzzes each for a few seconds (label fuzz).
set -euo pipefail
cd "$(dirname "$0")"
selection=()
fuzz=1
if [ "${1:-}" = "--quick" ]; then
  shift
  selection=(-LE 'data|scale')
  fuzz=0
fi
./scripts/setup.sh --tests
build="${TARVEL_CHECK_BUILD:-build/check}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEL_WERROR=ON -DTARVEL_SANITIZE=ON \
  -DTARVEL_BUILD_TESTS=ON -DTARVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
fuzz_build="$build-fuzz"
if ((fuzz)); then
  TARVEL_FUZZ_BUILD="$fuzz_build" ./scripts/fuzz.sh --build
fi
# Leak detection is on: a test program that ends with memory of ours never
# freed fails. testing/lsan.supp names the few blocks Qt and the libraries
# below it keep for the process's life, by function or by library; the
# default fast unwinder sees enough of their stacks to match them.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/testing/lsan.supp}"

# Tests write only to temporary folders: anything new in the source tree after
# the run is a test that wrote where it should not.
untracked() { git status --porcelain --untracked-files=all 2>/dev/null | grep '^??' || true; }
before="$(untracked)"
# Every process the tests start carries this run's marker (given to ctest
# alone, not to this script): what still runs after them is listed, ended,
# and fails the run.
marker="$$-$(date +%s%N)"
# The run's start as the kernel counts a process's: what a test started from
# the build is younger, a wizard the developer opened before the run older.
since="$(cut -d' ' -f22 /proc/self/stat)"
status=0
TARVEL_TEST_RUN="$marker" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "${selection[@]}" "$@" ||
  status=$?
if ((fuzz)); then
  TARVEL_TEST_RUN="$marker" ctest --test-dir "$fuzz_build" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
fi
./scripts/left_running.sh "$marker" "$since" "$build" "$fuzz_build" || status=1
left="$(comm -13 <(echo "$before") <(untracked))"
if [ -n "$left" ]; then
  echo "check: the test run left files in the source tree:" >&2
  echo "$left" >&2
  status=1
fi
exit "$status"
