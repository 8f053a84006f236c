#!/usr/bin/env bash
# kelvash-rank.exe writing to a console (under Wine, a pseudo-terminal is one) must show the
# Chinese table the native program prints, whatever the console's code page. Usage:
# console_text.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR (Wine prefix already set).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d /tmp/kelvash-console.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/R4" "$work/VIZuvida/DB"
"$native/kelvash-dbgen" --count 300 --seed 7 --out "$work/VIZuvida/DB/Qel.DB"
cd "$work/R4"
"$native/kelvash-rank" --max-count 5 --category 0 > native.txt
# The console draws through terminal control sequences; what is left is the text.
script -qefc "wine '$windows/kelvash-rank.exe' --max-count 5 --category 0" /dev/null </dev/null |
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' > console.txt
grep -q $'\xe5\x85\xa8' native.txt || { echo "FAIL: the native table holds no Chinese"; exit 1; }
missing=0
while IFS= read -r line; do
  if ! grep -qxF -- "$line" console.txt; then
    echo "FAIL: the console lacks the line: $line"
    missing=1
  fi
done < native.txt
if [ $missing -ne 0 ]; then
  echo "--- what the console showed:"
  cat console.txt
  exit 1
fi
echo "ok: the console shows the native table ($(wc -l < native.txt) lines)"
