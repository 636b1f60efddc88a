#!/usr/bin/env bash
# Builds the benchmarks (Release, in a build folder of their own) and runs every
# one of them, printing the figures. Arguments go to each benchmark program
# (for example --benchmark_filter=Xml or --benchmark_repetitions=5).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" --tests
build="${TARVEL_BENCH_BUILD:-$here/build/bench}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
shopt -s nullglob
programs=("$build"/bench/*_bench)
if ((${#programs[@]} == 0)); then
  echo "bench: no benchmark programs in $build/bench" >&2
  exit 1
fi
status=0
for program in "${programs[@]}"; do
  echo "== $(basename "$program")"
  "$program" "$@" || status=$?
done
exit "$status"
