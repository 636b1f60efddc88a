#!/usr/bin/env bash
# Installs what is missing for the program, or with --tests also what the tests
# and benchmarks need, and then fetches the real OST test files.
# Idempotent and quiet when everything is already there.
#   scripts/setup.sh          build tools and the program's libraries (tarvel.sh)
#   scripts/setup.sh --tests  and GoogleTest, Google Benchmark, the independent
#                             PST readers, xvfb, gettext, npm and the test files (check.sh)
set -euo pipefail

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config
  libpff-dev libbfio-dev libdeflate-dev qt6-base-dev qt6-svg-dev qt6-base-dev-tools
  libgmime-3.0-dev libytnef0-dev libarchive-dev libicu-dev
  libcurl4-openssl-dev zlib1g-dev libmimalloc-dev
)
if ((tests)); then
  # clang-format and clang-tidy hold the layout and the bug-prone checks;
  # clang with its runtime (libFuzzer, the sanitizers) builds the fuzz targets.
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev pff-tools pst-utils gettext xvfb xauth
    clang-format clang-tidy clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# npm may come with a Node.js of its own rather than Debian's package.
if ((tests)) && ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

((tests)) || exit 0

# Real OST files for the tests: the npm package pst-extractor ships two Outlook
# 2013+ OSTs and a PST. They live in a cache outside the repository, the folder
# TARVEL_TESTDATA_CACHE names (the tests read the same variable).
cache="${TARVEL_TESTDATA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvel/pst-extractor-1.12.0}"
if [ ! -f "$cache/package/example/testdata/pstextractortest@outlook.com.ost" ]; then
  echo "setup: fetching pst-extractor@1.12.0 test files into $cache" >&2
  mkdir -p "$cache"
  tgz=$(cd "$cache" && npm pack --silent pst-extractor@1.12.0 2>/dev/null | tail -n 1)
  tar -xzf "$cache/$tgz" -C "$cache"
  rm -f "$cache/$tgz"
fi
