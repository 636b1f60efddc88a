#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and runs it with the
# arguments given: ./tarvel.sh mailbox.ost mailbox.pst
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target tarvel >/dev/null
exec "$build/bin/tarvel" "$@"
