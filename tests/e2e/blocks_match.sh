#!/usr/bin/env bash
# kelvash-rank.exe under Wine must give the game server's bytes (and the JSON) exactly as the
# native build does, for the same databases and options: the Win32 file and text code against
# the POSIX one. Usage: blocks_match.sh NATIVE_BIN_DIR WINDOWS_BIN_DIR (Wine prefix already set).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d /tmp/kelvash-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Wine reads its command line through the Unix locale: UTF-8, so Chinese names arrive intact.
export LC_ALL=C.UTF-8

mkdir -p "$work/R4" "$work/VIZuvida/DB"
"$native/kelvash-dbgen" --count 800 --seed 7 --out "$work/VIZuvida/DB/Qel.DB"
# A database cut inside record 300 while its header still counts 800.
head -c $((124 + 51589 * 300 + 1000)) "$work/VIZuvida/DB/Qel.DB" > "$work/cut.DB"

cd "$work/R4"
top=$("$native/kelvash-rank" --format json --max-count 1 | grep -m1 -o '"rank": 1, "name": "[^"]*"' | sed 's/.*"name": "//; s/"$//')
case "$top" in *[![:ascii:]]*) ;; *) echo "FAIL: expected a Chinese top name, got '$top'"; exit 1 ;; esac

cases=(
  ""
  "--max-count 20 --min-level 5 --max-level 50"
  "--exclude $top --max-count 50"
  "--db ../cut.DB"
)
failures=0
for options in "${cases[@]}"; do
  # shellcheck disable=SC2086  # the options are words
  "$native/kelvash-rank" $options --format blocks --out native.bin
  wine "$windows/kelvash-rank.exe" $options --format blocks --out windows.bin
  "$native/kelvash-rank" $options --format json > native.json
  wine "$windows/kelvash-rank.exe" $options --format json > windows.json
  if cmp -s native.bin windows.bin && cmp -s native.json windows.json; then
    echo "ok: blocks and json match ($(stat -c %s native.bin) bytes) for: ${options:-default options}"
  else
    echo "FAIL: native and Windows output differ for: ${options:-default options}"
    cmp native.bin windows.bin || true
    diff native.json windows.json | head -5 || true
    failures=$((failures + 1))
  fi
done

# A missing database is an error for both, in every format, and writes nothing.
for format in blocks json; do
  rm -f native.out windows.out
  native_status=0 windows_status=0
  "$native/kelvash-rank" --db ../missing.DB --format $format --out native.out 2>/dev/null || native_status=$?
  wine "$windows/kelvash-rank.exe" --db ../missing.DB --format $format --out windows.out 2>/dev/null || windows_status=$?
  if [ "$native_status" = 1 ] && [ "$windows_status" = 1 ] && [ ! -e native.out ] && [ ! -e windows.out ]; then
    echo "ok: a missing database exits 1 and writes nothing ($format)"
  else
    echo "FAIL: a missing database ($format): native exit $native_status, Windows exit $windows_status"
    failures=$((failures + 1))
  fi
done

# The excluded name really left the rankings.
"$native/kelvash-rank" --format json --max-count 50 --exclude "$top" > excluded.json
if grep -q "\"name\": \"$top\"" excluded.json; then
  echo "FAIL: --exclude '$top' did not leave the rankings"
  failures=$((failures + 1))
fi
exit $failures
