#!/usr/bin/env bash
# kelvash-rank.exe speaks the language of the user's Windows: under a Chinese locale its help
# and messages are the native program's Chinese ones, under another the English ones, with the
# paths written with backslashes; /? is --help. Usage:
# rank_language.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR (Wine prefix already set).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d /tmp/kelvash-language.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"

# Wine takes the user's interface language from the locale it runs under.
check_language() {
  local locale=$1 usage=$2 complaint=$3
  LANG=$locale LC_ALL=$locale "$native/kelvash-rank" --help > native.txt
  LANG=$locale LC_ALL=$locale wine "$windows/kelvash-rank.exe" --help > windows.txt
  LANG=$locale LC_ALL=$locale wine "$windows/kelvash-rank.exe" '/?' > slash.txt
  grep -qF "$usage" windows.txt || { cat windows.txt; fail "under $locale the help does not begin with \"$usage\""; }
  grep -qF '..\VIZuvida\DB\Qel.DB' windows.txt || { cat windows.txt; fail "the help does not name ..\\VIZuvida\\DB\\Qel.DB"; }
  grep -qxF '  13  恶人排行' windows.txt || { cat windows.txt; fail "the help does not list ranking 13 with its caption"; }
  # Apart from how the paths are written, the same text as the native program's.
  tr '\\' '/' < windows.txt | cmp -s - native.txt || {
    diff <(tr '\\' '/' < windows.txt) native.txt || true
    fail "under $locale the help differs from the native program's"
  }
  cmp -s slash.txt windows.txt || fail "under $locale /? does not give the help"
  local status=0
  LANG=$locale LC_ALL=$locale wine "$windows/kelvash-rank.exe" --max-count x 2> error.txt || status=$?
  [ $status -eq 2 ] || fail "a wrong command line ended with $status under $locale"
  grep -qF -- "$complaint" error.txt || { cat error.txt; fail "under $locale the complaint is not \"$complaint\""; }
  echo "ok: under $locale kelvash-rank.exe --help, /? and its messages are the native $usage text"
}
check_language zh_CN.UTF-8 '用法：kelvash-rank [选项]' '--max-count 需要 0 到 65535 之间的整数，而不是“x”（见 --help）'
check_language C.UTF-8 'Usage: kelvash-rank [options]' '--max-count needs a whole number from 0 to 65535, not "x" (see --help)'
