#!/bin/sh
# The manual page renders, without a warning from the formatter, with its
# sections, and with the example list's columns aligned at 80 columns.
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
# The example list's lines, as a reader sees them: each one's hours and its
# label start in the same column as the others'.
columns=$(echo "$rendered" | awk '
  /^ +(London|Mumbai|St\. John'"'"'s|Honolulu) +-?[0-9.]+ +[A-Z]+$/ {
    match($0, / -?[0-9.]+ +[A-Z]+$/); hours = RSTART + 1
    match($0, /[A-Z]+$/); print hours, RSTART
  }' | sort | uniq -c)
if [ "$(echo "$columns" | wc -l)" -ne 1 ] || [ "$(echo "$columns" | awk '{print $1}')" -ne 4 ]; then
  echo "the example list's four lines are not aligned (count, hours column, label column):"
  echo "$columns"
  echo "$rendered" | grep -E '^ +(London|Mumbai|St\. John|Honolulu)'
  exit 1
fi
echo "1 passed, 0 failed"
