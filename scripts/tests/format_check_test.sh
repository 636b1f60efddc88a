#!/usr/bin/env bash
# The format check of the test run: it passes a file laid out as .clang-format
# says, names each file that is not (and only those), holds a file outside the
# tree to the repository's settings rather than clang-format's defaults, and
# fails loudly on a file it cannot read.
set -uo pipefail
format="$(dirname "$0")/../format.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0
expect() {  # expect <status> <listed files, space-separated> <file>...
  local want="$1" listed="$2" got out
  shift 2
  out="$("$format" --check "$@" 2>/dev/null)"
  got=$?
  out="$(tr '\n' ' ' <<<"$out" | sed 's/ $//')"
  if [ "$got" != "$want" ] || [ "$out" != "$listed" ]; then
    echo "FAIL: --check $*: status $got listing '$out', expected status $want listing '$listed'" >&2
    failures=$((failures + 1))
  fi
}
printf 'int f()\n{\n    return 1;\n}\n' >"$dir/tidy.cpp"
printf 'int  f( ){return 1;}\n' >"$dir/drift.cpp"
# Laid out by LLVM's defaults (two-space indent, braces on the line): right
# for clang-format without the repository's settings, wrong for this project.
printf 'int f() {\n  return 1;\n}\n' >"$dir/llvm.cpp"
expect 0 "" "$dir/tidy.cpp"
expect 1 "$dir/drift.cpp" "$dir/drift.cpp"
expect 1 "$dir/drift.cpp $dir/llvm.cpp" "$dir/tidy.cpp" "$dir/drift.cpp" "$dir/llvm.cpp"
expect 2 "" "$dir/missing.cpp"
((failures == 0)) && echo "format check: all cases pass"
exit $((failures != 0))
