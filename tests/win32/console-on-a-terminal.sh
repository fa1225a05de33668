#!/bin/bash
# The console program on a terminal under Wine: its success and failure
# lines, written to the console with WriteConsoleW, come out as written,
# Cyrillic and all, whatever the console's code page.
# Usage: console-on-a-terminal.sh WINE MORVEKCODEC_CLI
set -euo pipefail
wine=$1 cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
name='Отчёт Ωμέγα.txt'
printf 'Morvek' > "$name"

# `script` gives the program a terminal and keeps what it showed.
script --quiet --return --command "'$wine' '$cli' encrypt '$name' absent" transcript > /dev/null || true
# Wine's console draws the text with terminal sequences: a space as a move
# of the cursor, the rest as moves that show nothing.
shown=$(sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' transcript)

status=0
for line in "Файл $name успешно зашифрован :)!" "morvekcodec-cli: absent: Fatal error: File not found"; do
  if ! grep -qxF "$line" <<< "$shown"; then
    echo "not shown: $line"
    status=1
  fi
done
if [ "$status" != 0 ]; then
  echo "the terminal showed:"
  echo "$shown"
fi
exit "$status"
