#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's sources
# (or the files given) with the compile commands of the check build, and ends
# with a count per check. Needs a built tree (./check.sh, or at least the
# configure and the moc steps): files that include their moc output read it
# from there.
#   scripts/tidy.sh                  every source file
#   scripts/tidy.sh engine/ost/*.cpp  these files
# TARVEL_CHECK_BUILD names another build folder; TIDY_JOBS the parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TARVEL_CHECK_BUILD:-build/check}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing: run ./check.sh first" >&2
  exit 2
fi
command -v run-clang-tidy >/dev/null || { echo "tidy: run-clang-tidy is missing (Debian: clang-tidy)" >&2; exit 2; }
if (($#)); then
  files=("$@")
else
  # The project's own sources; the build tree's generated files are not ours.
  mapfile -t files < <(git ls-files '*.cpp')
fi
# run-clang-tidy takes regular expressions: each file as an anchored one.
patterns=()
for f in "${files[@]}"; do
  patterns+=("$(realpath "$f" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$")
done
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
run-clang-tidy -quiet -p "$build" -j "${TIDY_JOBS:-$(nproc)}" "${patterns[@]}" 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g' | tee "$out" | grep -E 'warning:|error:' || true
echo "tidy: findings per check" >&2
grep -oE '(warning|error): .* \[[a-z0-9.,-]+\]$' "$out" | grep -oE '\[[a-z0-9.,-]+\]$' | sort | uniq -c | sort -rn >&2 || true
