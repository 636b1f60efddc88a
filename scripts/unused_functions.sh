#!/usr/bin/env bash
# Lists the project's functions that no program runs: every program is linked
# with --gc-sections, so a function is kept only when a program can reach it;
# what the libraries define and no program keeps is printed, one per line:
#   KIND<TAB>function<TAB>object
# KIND is "tests" when the function's name occurs in a test file (it is likely
# reached only from tests) and "none" when it occurs nowhere else. Virtual
# functions of classes no program makes count as unused too. Names the
# framework needs (Qt meta-object code, destructors, assignments) are left out;
# an operator counts as "none" because tests use it by its sign, not its name.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARVEL_UNUSED_BUILD:-$here/build/unused}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-O0 -ffunction-sections -fdata-sections" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--gc-sections" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
live="$(mktemp)"
defined="$(mktemp)"
trap 'rm -f "$live" "$defined"' EXIT
for program in "$build"/bin/*; do
  nm -C --defined-only "$program" | awk '$2 ~ /^[TtWw]$/' | cut -d' ' -f3-
done | sort -u >"$live"
find "$build" -path '*/CMakeFiles/*' -name '*.o' ! -path '*autogen*' | while read -r object; do
  nm -C --defined-only "$object" 2>/dev/null | awk '$2 ~ /^[TW]$/' | cut -d' ' -f3- |
    sed "s|^|${object#"$build"/}\t|"
done >"$defined"
python3 - "$here" "$live" "$defined" <<'PY'
import os, re, sys
here, live_file, defined_file = sys.argv[1:]
live = set(open(live_file).read().splitlines())
# The project's own names: its namespaces and the tools' prefixes (a name
# missing here hides its whole layer from the list), and the T/E/I classes.
own_namespaces = ['app', 'engine', 'options', 'foundation', 'body', 'halvex', 'rdo', 'pst', 'sys', 'ipc', 'mapi',
                  'pstdiff', 'pstcheck', 'pstfill', 'ostlist', 'pstdump']
own = re.compile(r'^(' + '|'.join(own_namespaces) + r'|[TEI][A-Z])')
framework = re.compile(r'(std::|qt_|staticMetaObject|metaObject|typeinfo|vtable|guard variable|thunk|~|operator=$)')
unused = {}
for line in open(defined_file):
    obj, sym = line.rstrip('\n').split('\t', 1)
    name = sym.split('(')[0]
    if sym in live or not own.match(sym) or framework.search(name):
        continue
    unused.setdefault(sym, obj)
tests = []
for root, dirs, files in os.walk(here):
    dirs[:] = [d for d in dirs if d not in ('build', '.git')]
    for f in files:
        path = os.path.join(root, f)
        if f.endswith(('.cpp', '.h')) and ('/tests/' in path or '/testing/' in path or '/bench/' in path):
            tests.append(open(path, errors='ignore').read())
corpus = '\n'.join(tests)
for sym in sorted(unused):
    short = sym.split('(')[0].split('::')[-1]
    kind = 'tests' if re.search(r'\b' + re.escape(short) + r'\b', corpus) else 'none'
    print(f"{kind}\t{sym}\t{unused[sym]}")
PY
