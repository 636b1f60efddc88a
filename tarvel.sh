#!/usr/bin/env bash
# Installs what the program needs if it is missing, builds the program
# (Release) and runs it with the arguments given: ./tarvel.sh mailbox.ost mailbox.pst
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tarvel >/dev/null
exec "$build/bin/tarvel" "$@"
