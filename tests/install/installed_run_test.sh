#!/usr/bin/env bash
# An install into a scratch prefix puts every file in its place, and the
# installed program, moved with its prefix and started from an empty
# directory with no --dir, plays the whole presentation from the installed
# data: its trace is the trace of a run that names the source tree's assets.
# The program loads none of FFmpeg's libraries; it records through the
# installed module, and without it refuses --record naming the package.
#
#   installed_run_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "installed_run_test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

installed=(bin/morvo lib/morvo/record.so share/morvo/brox.wav "share/morvo/vok^49.gif"
           share/applications/morvo.desktop share/man/man6/morvo.6
           share/doc/morvo/README.md share/doc/morvo/quirks.md share/doc/morvo/copyright)
for size in 48 128 256; do
  installed+=("share/icons/hicolor/${size}x${size}/apps/morvo.png")
done
for file in "${installed[@]}"; do
  [ -f "$scratch/prefix/$file" ] || fail "$file was not installed"
done
[ -x "$scratch/prefix/bin/morvo" ] || fail "bin/morvo is not executable"
for asset in brox.wav "vok^49.gif"; do
  cmp -s "$source/assets/$asset" "$scratch/prefix/share/morvo/$asset" ||
    fail "share/morvo/$asset differs from the shipped one"
done
for size in 48 128 256; do
  file -b "$scratch/prefix/share/icons/hicolor/${size}x${size}/apps/morvo.png" |
    grep -q "^PNG image data, $size x $size," || fail "the ${size}x${size} icon is not $size pixels"
done

# The program finds its data from its own location, so a moved prefix works.
mv "$scratch/prefix" "$scratch/moved"
mkdir "$scratch/empty"
run=(--headless --start-time 12:00:00 --keys 40:Enter)
(cd "$scratch/empty" &&
  env -u BLASTER "$scratch/moved/bin/morvo" "${run[@]}" --trace "$scratch/installed.jsonl") ||
  fail "the installed program, started with no --dir, failed"
env -u BLASTER "$scratch/moved/bin/morvo" "${run[@]}" --dir "$source/assets" \
  --trace "$scratch/assets.jsonl" || fail "the installed program failed with --dir assets"

[ -z "$(ls -A "$scratch/empty")" ] || fail "the run left files in the directory it started in"
grep -q '"ev":"end","reason":"normal"' "$scratch/assets.jsonl" ||
  fail "the run with --dir assets did not reach its normal end"
diff -q "$scratch/assets.jsonl" "$scratch/installed.jsonl" >/dev/null ||
  fail "the trace with no --dir differs from the trace with --dir assets"

ldd "$scratch/moved/bin/morvo" >"$scratch/libraries"
grep -E "libav|libsw" "$scratch/libraries" && fail "the program loads FFmpeg's libraries"
record=(--headless --dir "$source/assets" --keys 0:Esc --record-size 320x240)
"$scratch/moved/bin/morvo" "${record[@]}" --record "$scratch/melt.mkv" 2>"$scratch/errors" ||
  fail "the installed program did not record: $(cat "$scratch/errors")"
[ -s "$scratch/melt.mkv" ] || fail "the installed program's recording is empty"
rm "$scratch/moved/lib/morvo/record.so"
status=0
"$scratch/moved/bin/morvo" "${record[@]}" --record "$scratch/none.mkv" 2>"$scratch/errors" ||
  status=$?
[ "$status" = 64 ] || fail "--record without the module exited with $status, not 64"
grep -q "lib/morvo/record.so; recording needs the package morvo-record" "$scratch/errors" ||
  fail "--record without the module does not say so: $(cat "$scratch/errors")"
[ -e "$scratch/none.mkv" ] && fail "--record without the module made a file"
exit 0
