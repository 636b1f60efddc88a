#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors, with
# AddressSanitizer and UBSan) and runs all tests.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
build="${TARVEL_CHECK_BUILD:-build/check}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEL_WERROR=ON -DTARVEL_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
