#!/usr/bin/env bash
# The manual page against the README and the Windows page: every exit status their tables
# list (the numbers, and the statuses a shell shows for a signal) must stand
# in the page's EXIT STATUS section, so the two cannot drift apart; and the
# page must lint clean.
#
#   manual_page_test.sh README PAGE WINDOWS_PAGE
set -euo pipefail
readme=$1
page=$2
windows=$3
failed=0

# The section of the page from .SH "EXIT STATUS" to the next .SH, as text.
section=$(awk '/^\.SH "?EXIT STATUS"?/ { on = 1; next } /^\.SH/ { on = 0 } on' "$page")
[ -n "$section" ] || { echo "FAILED: $page has no EXIT STATUS section"; exit 1; }

# The README's "## Exit status" table: the first column of each row, with
# the signals' statuses the shell shows in parentheses.
statuses=$(awk '/^## Exit status/ { on = 1; next } /^## / { on = 0 } on && /^\| / { print }' "$readme" |
           awk -F'|' 'NR > 1 { print $2 }' | grep -oE '[0-9]+' | sort -un)
[ -n "$statuses" ] || { echo "FAILED: no exit status found in $readme"; exit 1; }
count=0
for status in $statuses; do
  count=$((count + 1))
  if ! grep -qE "(^|[^0-9])$status([^0-9]|$)" <<<"$section"; then
    echo "FAILED: exit status $status of the README is not in the manual page"
    failed=1
  fi
done
# The Windows statuses, written as condition codes anywhere in the README or
# the Windows page.
for code in $(cat "$readme" "$windows" | grep -oE '0x[0-9A-F]{8}' | sort -u); do
  count=$((count + 1))
  grep -q "$code" <<<"$section" || { echo "FAILED: Windows exit status $code is not in the manual page"; failed=1; }
done
echo "$count exit statuses of the README checked in the manual page"

# And back: every status the page's EXIT STATUS section lists as a tag (the
# line after .TP) stands in the README's table.
page_statuses=$(awk '/^\.TP/ { tag = 1; next } tag { print; tag = 0 }' <<<"$section" | grep -oE '\b[0-9]+\b' | sort -un)
back=0
for status in $page_statuses; do
  back=$((back + 1))
  if ! grep -qxF "$status" <<<"$statuses"; then
    echo "FAILED: exit status $status of the manual page is not in the README's table"
    failed=1
  fi
done
echo "$back exit statuses of the manual page checked in the README"

if command -v mandoc >/dev/null; then
  if ! out=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$out" ]; then
    echo "FAILED: mandoc -T lint: $out"; failed=1
  else
    echo "mandoc -T lint: nothing to report"
  fi
fi
# On an 80-column terminal (what `MANWIDTH=80 man` asks of groff) no line is
# wider, and the digest lines show whole, to be copied.
wide=$(groff -man -Tascii -rLL=78n -P-cbou "$page" 2>/dev/null | awk 'length > 80')
if [ -n "$wide" ]; then
  echo "FAILED: wider than 80 columns: $wide"; failed=1
elif [ "$(groff -man -Tascii -rLL=78n -P-cbou "$page" 2>/dev/null | grep -cE '^[0-9a-f]{64}  (ZAVPU|report)\.TXT$|^[0-9a-f]{64}  report\.txt$')" != 2 ]; then
  echo "FAILED: the digest lines do not show whole at the margin"; failed=1
else
  echo "80 columns: no line wider, the digest lines whole"
fi
if out=$(groff -ww -z -man "$page" 2>&1) && [ -z "$out" ]; then
  echo "groff -ww: nothing to report"
else
  echo "FAILED: groff -ww: $out"; failed=1
fi
exit $failed
