#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's sources
# (or the files given) with the compile commands of the check build, and ends
# with a count per check. Needs a built tree (./check.sh, or at least the
# configure and the moc steps): files that include their moc output read it
# from there. The check build compiles in unity batches, whose commands name
# the batch, not its files: a file is checked through the batch that
# includes it, and only its own findings are shown.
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
# The translation units that hold the files: the file itself where it is
# compiled alone, else the unity batch that includes it.
mapfile -t batches < <(find "$build" -path '*/Unity/unity_*.cxx' -name '*.cxx')
units=()
wanted=()
for f in "${files[@]}"; do
  path="$(realpath "$f")"
  wanted+=("$path")
  if grep -qF "\"file\": \"$path\"" "$build/compile_commands.json"; then
    units+=("$path")
  elif ((${#batches[@]})) && batch="$(grep -lF "#include \"$path\"" "${batches[@]}")"; then
    units+=($batch)
  else
    echo "tidy: $f is compiled by no target: not checked" >&2
  fi
done
mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u)
((${#units[@]})) || exit 0
# run-clang-tidy takes regular expressions: each unit as an anchored one.
patterns=()
for u in "${units[@]}"; do
  patterns+=("$(sed 's/[.[\*^$+?(){}|]/\\&/g' <<<"$u")\$")
done
out="$(mktemp)"
list="$(mktemp)"
trap 'rm -f "$out" "$list"' EXIT
printf '%s:\n' "${wanted[@]}" >"$list"
# A batch also reports its other files: only the findings in the files asked
# for are kept (in the whole tree's run, all but the batch files' own, which
# include .cpp files by design). The check build's GCC flags clang does not
# know are no finding.
generated="$(realpath "$build")/"
run-clang-tidy -quiet -p "$build" -j "${TIDY_JOBS:-$(nproc)}" -extra-arg=-Wno-unknown-warning-option \
  "${patterns[@]}" 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g' | grep -E 'warning:|error:' |
  if (($#)); then grep -F -f "$list"; else grep -vF "$generated"; fi | sort -u | tee "$out" || true
echo "tidy: findings per check" >&2
grep -oE '\[[a-z0-9.,-]+\]$' "$out" | sort | uniq -c | sort -rn >&2 || true
