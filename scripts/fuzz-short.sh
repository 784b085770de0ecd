#!/usr/bin/env bash
# A short fuzz run of every target in fuzz/, each starting from its small
# corpus in fuzz/corpus/TARGET and running for a fixed time. Fails when a
# target finds a crash, a hang or a sanitizer report. New inputs go to the
# build directory; the repository's corpus is only read.
#
#   scripts/fuzz-short.sh                 # 20 s per target
#   FUZZ_SECONDS=120 scripts/fuzz-short.sh
#   FUZZ_BUILD_DIR=/tmp/morvo-fuzz scripts/fuzz-short.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}

"$root/scripts/fuzz-build.sh"

status=0
for source in "$root"/fuzz/fuzz_*.cpp; do
  target=$(basename "$source" .cpp)
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz-short: $target for ${seconds}s"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts-$target-" \
    "$corpus" "$root/fuzz/corpus/$target"; then
    echo "fuzz-short: $target failed; see $build/fuzz-artifacts-$target-*" >&2
    status=1
  fi
done
exit $status
