#!/usr/bin/env bash
# kelvash-rank.exe writing to a console (under Wine, a pseudo-terminal is one) must show the
# Chinese table the native program prints, whatever the console's code page, in the user's
# language, and nothing of its progress line once it is done. Usage:
# console_text.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR (Wine prefix already set).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
native=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d /tmp/kelvash-console.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/R4" "$work/VIZuvida/DB"
"$native/kelvash-dbgen" --count 300 --seed 7 --out "$work/VIZuvida/DB/Qel.DB"
cd "$work/R4"
# In both languages: the table's headings follow the user's language, on each side alike.
for locale in C.UTF-8 zh_CN.UTF-8; do
  export LANG=$locale LC_ALL=$locale
  "$native/kelvash-rank" --max-count 5 --category 0 > native.txt
  # The console draws through terminal control sequences, the progress line among them: what a
  # terminal then shows is the text, and nothing of the progress line.
  script -qefc "wine '$windows/kelvash-rank.exe' --max-count 5 --category 0" /dev/null </dev/null |
    python3 "$here/console_screen.py" > console.txt
  if grep -qE 'Reading characters|正在读取人物' console.txt; then
    echo "FAIL: under $locale the progress line stayed on the console:"
    cat console.txt
    exit 1
  fi
  grep -q $'\xe5\x85\xa8' native.txt || { echo "FAIL: the native table holds no Chinese"; exit 1; }
  missing=0
  while IFS= read -r line; do
    if ! grep -qxF -- "$line" console.txt; then
      echo "FAIL: under $locale the console lacks the line: $line"
      missing=1
    fi
  done < native.txt
  if [ $missing -ne 0 ]; then
    echo "--- what the console showed:"
    cat console.txt
    exit 1
  fi
  echo "ok: under $locale the console shows the native table ($(wc -l < native.txt) lines)"
done
