#!/usr/bin/env bash
# Builds the named fuzz targets (all of fuzz/ when none is named) with clang,
# libFuzzer and the address and undefined-behaviour sanitizers, in their own
# build directory ($FUZZ_BUILD_DIR, build-fuzz by default).
#
#   scripts/fuzz-build.sh fuzz_gif
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/fuzz_*.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-build: no fuzz targets in $root/fuzz" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DMORVO_FUZZ=ON -DMORVO_TESTS=OFF \
  -DMORVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null
