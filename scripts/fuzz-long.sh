#!/usr/bin/env bash
# A long fuzz run of one target with the address and undefined-behaviour
# sanitizers: WORKERS processes (1 by default) share a corpus that is kept
# from run to run outside the repository ($FUZZ_CORPUS_DIR, by default
# build-fuzz/corpus-TARGET), seeded from fuzz/corpus/TARGET. Prints each
# worker's figures and their sum at the end; fails when a worker found a
# crash, a hang, a leak or a sanitizer report, whose input is kept in
# build-fuzz/fuzz-long-TARGET/ with the workers' logs.
#
#   scripts/fuzz-long.sh fuzz_wav 60 3
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 TARGET MINUTES [WORKERS]" >&2
  exit 64
fi
target=$1
minutes=$2
workers=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
if ! [[ $minutes =~ ^[1-9][0-9]*$ && $workers =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz-long: MINUTES and WORKERS are whole numbers from 1 on" >&2
  exit 64
fi
if [ ! -e "$root/fuzz/$target.cpp" ]; then
  echo "fuzz-long: no fuzz target $target in $root/fuzz" >&2
  exit 64
fi

"$root/scripts/fuzz-build.sh" "$target"

corpus=${FUZZ_CORPUS_DIR:-$build/corpus-$target}
logs="$build/fuzz-long-$target"
rm -rf "$logs"
mkdir -p "$logs" "$corpus"
echo "fuzz-long: $target for $minutes min on $workers workers; corpus $corpus, logs $logs"

# libFuzzer writes each worker's log as fuzz-N.log in its working directory.
(cd "$logs" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/fuzz/$target" -jobs="$workers" -workers="$workers" \
  -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$logs/" "$corpus" "$root/fuzz/corpus/$target" >"$logs/main.log" 2>&1) || true

total=0
for log in "$logs"/fuzz-*.log; do
  [ -e "$log" ] || continue
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  echo "fuzz-long: $(basename "$log" .log): ${runs:-?} executions, ${rate:-?} a second, $coverage"
  total=$((total + ${runs:-0}))
done
echo "fuzz-long: $target: $total executions in all; corpus $(ls "$corpus" | wc -l) files"

findings=$(find "$logs" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
  -o -name 'oom-*' \) | sort)
if [ -n "$findings" ] || grep -qs '^==[0-9]*==ERROR\|runtime error:' "$logs"/fuzz-*.log; then
  echo "fuzz-long: $target found a fault; see $logs:" >&2
  echo "$findings" >&2
  exit 1
fi
