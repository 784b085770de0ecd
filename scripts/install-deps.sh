#!/usr/bin/env bash
# Installs the Debian packages that morvo needs: "run" for building,
# installing and running it, "package" for its Debian package, "web" for
# building and serving the page, "test" for the test suites (the page's
# browser tests too), the fuzzers and their fixtures.
set -euo pipefail

run_packages=(build-essential cmake pkg-config libsdl2-dev libasound2-dev libx11-dev libpng-dev
              libisal-dev libcli11-dev console-data help2man)
# The recording writes video through FFmpeg's libraries; its tests read the
# files back with FFmpeg's own tools.
recording_packages=(libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev)
run_packages+=("${recording_packages[@]}")
package_packages=("${run_packages[@]}" dpkg-dev file)
web_packages=(cmake make console-data emscripten nodejs node-terser npm python3)
test_packages=("${package_packages[@]}" "${web_packages[@]}" chromium libgif-dev nlohmann-json3-dev
               libgtest-dev libbenchmark-dev clang libclang-rt-14-dev sox espeak-ng imagemagick
               zlib1g-dev xvfb xdotool x11-utils man-db desktop-file-utils lintian ffmpeg)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 [run|package|web|test]" >&2; exit 64 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  # A Node.js from outside Debian brings its own npm, which Debian's npm
  # package would conflict with.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
