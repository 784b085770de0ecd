#!/usr/bin/env bash
# The manual page renders without a warning, every option that --help
# lists appears in it, and it names the licences.
#
#   manual_page_test.sh BINARY MANUAL_PAGE
set -euo pipefail

binary=$1
page=$2
fail() {
  echo "manual_page_test: $*" >&2
  exit 1
}

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"

text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page")
options=$("$binary" --help | grep -oP '(?<![\w-])--?[A-Za-z][\w-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no option"
missing=()
for option in $options; do
  grep -qP "(?<![\w-])\Q$option\E(?![\w-])" <<<"$text" || missing+=("$option")
done
[ ${#missing[@]} -eq 0 ] || fail "options of --help missing from the page: ${missing[*]}"

# The copyright section, made from --version, names the program's licence and
# that of the fonts built into it.
wide=$(MANWIDTH=400 LC_ALL=C.UTF-8 man -l "$page" | sed -n '/^COPYRIGHT/,/^SEE ALSO/p')
grep -q "License GPL-2.0-or-later" <<<"$wide" || fail "the page names no GPL-2.0-or-later"
grep -q "console-data's fonts, licensed under the GNU GPL version 2" <<<"$wide" ||
  fail "the page does not name the fonts' licence"
