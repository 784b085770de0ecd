#!/usr/bin/env bash
# The Debian package holds every installed file in Debian's places, carries
# the program's own version, the Maintainer and Homepage it was configured
# with and a Depends computed from the linked libraries, and lintian finds
# no error and no hardening tag in it (its other findings are shown).
#
#   package_test.sh PACKAGE.deb MAINTAINER HOMEPAGE
set -euo pipefail

package=$1
maintainer=$2
homepage=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

[ -f "$package" ] || fail "no package at $package"
dpkg-deb --info "$package" >"$scratch/info"
dpkg-deb --contents "$package" | awk '{ print $NF }' >"$scratch/contents"

packaged=(./usr/games/morvo ./usr/share/morvo/brox.wav "./usr/share/morvo/vok^49.gif"
          ./usr/share/applications/morvo.desktop ./usr/share/man/man6/morvo.6.gz
          ./usr/share/doc/morvo/README.md ./usr/share/doc/morvo/quirks.md
          ./usr/share/doc/morvo/copyright ./usr/share/doc/morvo/changelog.gz)
for size in 48 128 256; do
  packaged+=("./usr/share/icons/hicolor/${size}x${size}/apps/morvo.png")
done
for file in "${packaged[@]}"; do
  grep -qxF "$file" "$scratch/contents" || fail "$file is not in the package"
done

field() {
  sed -n "s/^ $1: //p" "$scratch/info"
}
[ "$(field Package)" = morvo ] || fail "the package is not named morvo"
[ "$(field Section)" = games ] || fail "the package's section is not games"
[ "$(field Maintainer)" = "$maintainer" ] ||
  fail "the package's Maintainer is $(field Maintainer), not $maintainer"
[ "$(field Homepage)" = "$homepage" ] ||
  fail "the package's Homepage is $(field Homepage), not $homepage"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libdeflate0; do
  grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" ||
    fail "Depends has no versioned $library: $depends"
done

dpkg-deb --extract "$package" "$scratch/root"
version=$(field Version)
[ "$("$scratch/root/usr/games/morvo" --version | head -1)" = "morvo $version" ] ||
  fail "morvo --version does not print the package's version $version"

lintian --fail-on error --display-info "$package" | tee "$scratch/lintian" || fail "lintian reports errors"
# The program is built with Debian's hardening flags.
! grep -E "^.: morvo: hardening-" "$scratch/lintian" || fail "lintian finds the hardening incomplete"
