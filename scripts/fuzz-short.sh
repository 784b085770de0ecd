#!/usr/bin/env bash
# A short fuzz run of every target in fuzz/: builds them with clang and
# libFuzzer in their own build directory, gives each a small seed corpus and
# runs each for a fixed time. Fails when a target finds a crash, a hang or a
# sanitizer report.
#
#   scripts/fuzz-short.sh                 # 20 s per target
#   FUZZ_SECONDS=120 scripts/fuzz-short.sh
#   FUZZ_BUILD_DIR=/tmp/morvo-fuzz scripts/fuzz-short.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)

targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  [ -e "$source" ] || continue
  targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-short: no fuzz targets in $root/fuzz" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DMORVO_FUZZ=ON -DMORVO_TESTS=OFF \
  -DMORVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# Seeds: the shipped data files, a few small files made here, and files cut
# short, so that the fuzzer starts from inputs that reach deep.
make_gif_seeds() {
  local dir=$1
  cp "$root/assets/vok^49.gif" "$dir/shipped.gif"
  head -c 200 "$root/assets/vok^49.gif" >"$dir/shipped-cut.gif"
  # 1x1, two colours, clear / pixel 1 / end.
  printf 'GIF87a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00;' \
    >"$dir/tiny.gif"
  # An extension before the image, no global map.
  printf 'GIF87a\x02\x00\x02\x00\x01\x05\x00!\xfe\x03abc\x00,\x00\x00\x00\x00\x02\x00\x02\x00\x40\x02\x03\x8c\x06\x05\x00;' \
    >"$dir/extension.gif"
  if command -v convert >/dev/null 2>&1; then
    convert -size 24x16 gradient:red-blue -colors 16 +repage "GIF87:$dir/gradient.gif" 2>/dev/null || true
    convert -size 33x9 pattern:checkerboard -colors 2 -interlace GIF +repage \
      "GIF87:$dir/interlaced.gif" 2>/dev/null || true
  fi
}

make_wav_seeds() {
  local dir=$1
  if [ -e "$root/assets/brox.wav" ]; then
    cp "$root/assets/brox.wav" "$dir/shipped.wav"
    head -c 300 "$root/assets/brox.wav" >"$dir/shipped-cut.wav"
  fi
}

status=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  seeds="$build/fuzz-seeds/$target"
  corpus="$build/fuzz-corpus/$target"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  case "$target" in
    *gif*) make_gif_seeds "$seeds" ;;
    *wav*) make_wav_seeds "$seeds" ;;
  esac
  echo "fuzz-short: $target for ${seconds}s"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts-$target-" "$corpus" "$seeds"; then
    echo "fuzz-short: $target failed; see $build/fuzz-artifacts-$target-*" >&2
    status=1
  fi
done
exit $status
