#!/usr/bin/env bash
# The source tree carries the GPL version 2's text as LICENSE, and its
# machine-readable copyright file gives the program GPL-2+ and the fonts
# built into it GPL-2, each licence with its own paragraph.
#
#   licence_test.sh SOURCE_DIR
set -euo pipefail

source=$1
fail() {
  echo "licence_test: $*" >&2
  exit 1
}

[ -f "$source/LICENSE" ] || fail "no LICENSE"
if [ -f /usr/share/common-licenses/GPL-2 ]; then
  cmp -s "$source/LICENSE" /usr/share/common-licenses/GPL-2 ||
    fail "LICENSE is not the text of the GPL version 2"
fi
grep -q "^ *GNU GENERAL PUBLIC LICENSE$" "$source/LICENSE" &&
  grep -q "^ *Version 2, June 1991$" "$source/LICENSE" || fail "LICENSE is not the GPL version 2"

copyright=$source/packaging/copyright
head -1 "$copyright" |
  grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "packaging/copyright is not in the machine-readable format"
# Each Files paragraph's licence, as "FILES=LICENSE" lines.
licences=$(awk '/^Files:/ { files = $0; sub(/^Files: */, "", files) }
  /^License:/ && files != "" { sub(/^License: */, ""); print files "=" $0; files = "" }' "$copyright")
grep -qx '\*=GPL-2+' <<<"$licences" || fail "the program's files are not GPL-2+: $licences"
grep -q 'bios_font_data.cpp=GPL-2$' <<<"$licences" || fail "the fonts are not GPL-2: $licences"
for licence in GPL-2+ GPL-2; do
  grep -qx "License: $licence" "$copyright" || fail "no stand-alone paragraph for $licence"
done
