#!/usr/bin/env bash
# Formats the project's C++ sources with clang-format and the repository's
# .clang-format, or checks them.
#   scripts/format.sh            formats every tracked .cpp and .h in place
#   scripts/format.sh --check    lists the files clang-format would change and
#                                ends with status 1 if there are any
#   scripts/format.sh FILE...    formats (or with --check first, checks) these
set -euo pipefail
cd "$(dirname "$0")/.."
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
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi
# One clang-format a file, side by side; each prints its file's name if the
# formatted text differs.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c 'clang-format --style=file "$1" | cmp -s - "$1" || echo "$1"' format | sort)
if ((${#differ[@]})); then
  printf '%s\n' "${differ[@]}"
  echo "format: ${#differ[@]} of ${#files[@]} files differ from their formatted form (scripts/format.sh mends them)" >&2
  exit 1
fi
