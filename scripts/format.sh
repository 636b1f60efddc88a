#!/usr/bin/env bash
# Formats the project's C++ sources with clang-format and the repository's
# .clang-format, or checks them.
#   scripts/format.sh            formats every tracked .cpp and .h in place
#   scripts/format.sh --check    lists the files clang-format would change and
#                                ends with status 1 if there are any
#   scripts/format.sh FILE...    formats (or with --check first, checks) these
# The test run holds the --check of the whole tree (CTest entry "format").
set -euo pipefail
cd "$(dirname "$0")/.."
# The repository's settings, named: a file given from outside the tree (the
# check's own test writes its cases to a temporary folder) is held to them too.
style="--style=file:$PWD/.clang-format"
command -v clang-format >/dev/null || { echo "format: clang-format is missing (Debian: clang-format)" >&2; exit 2; }
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if ((check == 0)); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i "$style"
  exit 0
fi
# clang-format names each place that differs (a batch of files a run, side by
# side); each file once. Without --Werror a difference is no failure: a run
# that fails could not read a file or the settings.
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run "$style" 2>"$report"; then
  grep -iE 'error|no such|invalid' "$report" >&2 || true
  echo "format: clang-format failed" >&2
  exit 2
fi
mapfile -t differ < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' "$report" | sort -u)
if ((${#differ[@]})); then
  printf '%s\n' "${differ[@]}"
  echo "format: ${#differ[@]} of ${#files[@]} files differ from their formatted form (scripts/format.sh mends them)" >&2
  exit 1
fi
