#!/usr/bin/env bash
# The Debian packages: morvo holds every installed file but the recording
# module in Debian's places, carries the program's own version, the
# Maintainer and Homepage it was configured with and a Depends computed from
# the linked libraries, none of them FFmpeg's; morvo-record holds the
# module, with the same Maintainer and Homepage and Depends on its own
# version of morvo and on the libraries the module links. Installed
# together, the program records; with the module gone, --record is refused
# with the package's name. lintian finds no error in either and no
# hardening tag in morvo (its other findings are shown).
#
#   package_test.sh PROGRAM.deb RECORD.deb MAINTAINER HOMEPAGE
set -euo pipefail

program=$1
record=$2
maintainer=$3
homepage=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

for package in "$program" "$record"; do
  [ -f "$package" ] || fail "no package at $package"
done

# field PACKAGE NAME: the control field NAME of PACKAGE.
field() {
  dpkg-deb --field "$1" "$2"
}
# has PACKAGE FILE...: every FILE is in PACKAGE.
has() {
  local package=$1
  shift
  dpkg-deb --contents "$package" | awk '{ print $NF }' >"$scratch/contents"
  for file in "$@"; do
    grep -qxF "$file" "$scratch/contents" || fail "$file is not in $(basename "$package")"
  done
}
# versioned DEPENDS LIBRARY...: DEPENDS names every LIBRARY with a version.
versioned() {
  local depends=$1
  shift
  for library in "$@"; do
    grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" ||
      fail "Depends has no versioned $library: $depends"
  done
}

packaged=(./usr/games/morvo ./usr/share/morvo/brox.wav "./usr/share/morvo/vok^49.gif"
          ./usr/share/applications/morvo.desktop ./usr/share/man/man6/morvo.6.gz
          ./usr/share/doc/morvo/README.md ./usr/share/doc/morvo/quirks.md
          ./usr/share/doc/morvo/copyright ./usr/share/doc/morvo/changelog.gz)
for size in 48 128 256; do
  packaged+=("./usr/share/icons/hicolor/${size}x${size}/apps/morvo.png")
done
has "$program" "${packaged[@]}"
grep -q "record\.so" "$scratch/contents" && fail "the recording module is in morvo"
has "$record" ./usr/lib/morvo/record.so ./usr/share/doc/morvo-record/copyright \
  ./usr/share/doc/morvo-record/changelog.gz

[ "$(field "$program" Package)" = morvo ] || fail "the program's package is not named morvo"
[ "$(field "$record" Package)" = morvo-record ] || fail "the module's package is not morvo-record"
version=$(field "$program" Version)
[ "$(field "$record" Version)" = "$version" ] || fail "the packages' versions differ"
for package in "$program" "$record"; do
  [ "$(field "$package" Section)" = games ] || fail "$(basename "$package") is not in games"
  [ "$(field "$package" Maintainer)" = "$maintainer" ] ||
    fail "$(basename "$package")'s Maintainer is $(field "$package" Maintainer), not $maintainer"
  [ "$(field "$package" Homepage)" = "$homepage" ] ||
    fail "$(basename "$package")'s Homepage is $(field "$package" Homepage), not $homepage"
done
depends=$(field "$program" Depends)
versioned "$depends" libc6 libsdl2-2.0-0 libisal2
grep -qE "libav|libsw" <<<"$depends" && fail "morvo depends on FFmpeg's libraries: $depends"
[ "$(field "$program" Recommends)" = morvo-record ] || fail "morvo does not recommend morvo-record"
record_depends=$(field "$record" Depends)
grep -qE "(^|, )morvo \(= $version\)" <<<"$record_depends" ||
  fail "morvo-record does not depend on morvo $version: $record_depends"
versioned "$record_depends" libavcodec59 libavformat59

root=$scratch/root
dpkg-deb --extract "$program" "$root"
dpkg-deb --extract "$record" "$root"
[ "$("$root/usr/games/morvo" --version | head -1)" = "morvo $version" ] ||
  fail "morvo --version does not print the package's version $version"
run=(--headless --dir "$root/usr/share/morvo" --keys 0:Esc --record-size 320x240)
"$root/usr/games/morvo" "${run[@]}" --record "$scratch/melt.mkv" 2>"$scratch/errors" ||
  fail "the packaged program did not record: $(cat "$scratch/errors")"
[ -s "$scratch/melt.mkv" ] || fail "the packaged program's recording is empty"
rm "$root/usr/lib/morvo/record.so"
status=0
"$root/usr/games/morvo" "${run[@]}" --record "$scratch/none.mkv" 2>"$scratch/errors" || status=$?
[ "$status" = 64 ] || fail "--record without the module exited with $status, not 64"
grep -q "morvo-record" "$scratch/errors" ||
  fail "--record without the module does not name morvo-record: $(cat "$scratch/errors")"

lintian --fail-on error --display-info "$program" "$record" | tee "$scratch/lintian" ||
  fail "lintian reports errors"
# The program is built with Debian's hardening flags.
! grep -E "^.: morvo: hardening-" "$scratch/lintian" || fail "lintian finds the hardening incomplete"
