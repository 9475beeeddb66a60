#!/bin/sh
# The manual page renders, and without a warning from the formatter.
#   man_page_test.sh Zelvorn.1
set -eu
page=$1
if command -v man >/dev/null 2>&1; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
elif command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  # Plain text, without the backspaces that make bold and underlined letters
  # on a terminal.
  rendered=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
else
  echo "skipped: neither man nor groff is installed"
  exit 77
fi
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES; do
  echo "$rendered" | grep -q "^$section" || { echo "no $section section"; exit 1; }
done
echo "1 passed, 0 failed"
