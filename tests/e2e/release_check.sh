#!/usr/bin/env bash
# The release archive as an operator gets it: built by scripts/release.sh, checked file by file,
# built a second time from a copy of the sources in another folder (same bytes expected), then
# unpacked into a fresh folder whose x64 programs run under Wine. The x86 programs cannot run
# on this machine (no 32-bit execution), so their headers and version resources are checked.
#
#   release_check.sh NATIVE_BIN WIN64_BIN
#
# NATIVE_BIN holds the native kelvash-rank and kelvash-dbgen, WIN64_BIN the stand-in host
# kelvash-host.exe. Uses the running Wine prefix and display when there are, else its own.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native_bin=$(cd "$1" && pwd)
win64_bin=$(cd "$2" && pwd)
cd "$ROOT"

work=$(mktemp -d /tmp/kelvash-release.XXXXXX)
own_wine=0
cleanup() {
  if [ $own_wine -eq 1 ]; then wine_stop; xvfb_stop; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${WINEPREFIX:-}" ]; then
  source scripts/wine-env.sh
  own_wine=1
  xvfb_start
  wine_start
fi

fail() { echo "FAIL: $*"; exit 1; }

version=$(sed -n 's/^project(Kelvash VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
archive_name="kelvash-$version-windows.zip"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}

# The archive as the release command makes it.
bash scripts/release.sh
archive="$ROOT/out/$archive_name"
python3 tests/e2e/check_release_archive.py "$archive" "$version" "$ROOT"

# The same sources in another folder, built into their own trees: the same bytes, so no path
# of either place is in them.
copy="$work/elsewhere/kelvash-sources"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$copy"
bash "$copy/scripts/release.sh" "$work/second" >/dev/null
cmp "$archive" "$work/second/$archive_name" || fail "a second build from $copy gave other bytes"
echo "ok: a second build in another folder gave the same bytes ($(sha256sum "$archive" | cut -c1-16)...)"

# Unpacked by an unzipper other than the one that wrote it.
fresh="$work/unpacked"
LANG=C.UTF-8 unzip -q "$archive" -d "$fresh"
[ -f "$fresh/使用说明.txt" ] || fail "unzip did not give 使用说明.txt: $(ls "$fresh")"
(cd "$fresh" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS failed on the unpacked files"
echo "ok: unzip gives every file under its name, and sha256sum -c agrees"

programs=("$fresh"/x64/kelvash.exe "$fresh"/x64/kelvash-rank.exe "$fresh"/x86/kelvash.exe "$fresh"/x86/kelvash-rank.exe)
bash tests/e2e/static_runtime.sh "${programs[@]}"

# No path of this machine (the sources, the build trees, the toolchain), as 8-bit or UTF-16 text.
python3 - "${programs[@]}" <<PY || fail "a program holds a path of the build machine"
import sys
paths = ["$ROOT", "$copy", "$work", "${HOME:-/root}/", "/usr/lib/gcc", "/usr/share/mingw-w64",
         "/usr/x86_64-w64-mingw32", "/usr/i686-w64-mingw32", "/tmp/"]
bad = 0
for exe in sys.argv[1:]:
    data = open(exe, "rb").read()
    for path in paths:
        for encoding in ("utf-8", "utf-16-le"):
            if path.encode(encoding) in data:
                print(f"{exe} holds {path} ({encoding})")
                bad = 1
sys.exit(bad)
PY
echo "ok: no build path in the programs"

# Headers and version resources, x86 and x64 alike.
check_header() {
  local exe=$1 format=$2 subsystem=$3
  local name=${exe#"$fresh"/}
  local header
  header=$(x86_64-w64-mingw32-objdump -f -p "$exe")
  grep -q "file format $format" <<<"$header" || fail "$name is not $format"
  grep -Eq "^Subsystem\s+0+$subsystem\s" <<<"$header" || fail "$name's subsystem is not $subsystem"
  local versions
  versions=$(python3 tests/e2e/pe_version.py "$exe")
  [ "$versions" = "$version.0 $version.0 $version.0 $version.0" ] || fail "$name's version resource reads $versions"
  echo "ok: $name is $format, subsystem $subsystem, version $version.0"
}
check_header "$fresh/x64/kelvash.exe" pei-x86-64 2
check_header "$fresh/x64/kelvash-rank.exe" pei-x86-64 3
check_header "$fresh/x86/kelvash.exe" pei-i386 2
check_header "$fresh/x86/kelvash-rank.exe" pei-i386 3

# A game server's folder beside a generated database, run from the unpacked folder.
server="$work/server/R4"
mkdir -p "$server" "$work/server/VIZuvida/DB"
"$native_bin/kelvash-dbgen" --count 400 --seed 11 --out "$work/server/VIZuvida/DB/Qel.DB"
rank_exe="$fresh/x64/kelvash-rank.exe"

said=$(cd "$server" && wine "$rank_exe" --version | tr -d '\r')
[ "$said" = "kelvash-rank $version" ] || fail "kelvash-rank.exe --version printed \"$said\""
echo "ok: kelvash-rank.exe --version prints \"$said\""

(cd "$server" && wine "$rank_exe" --format blocks --out blocks.bin)
(cd "$server" && "$native_bin/kelvash-rank" --format blocks --out expected.bin)
[ -s "$server/expected.bin" ] || fail "the generated database gave no rankings"
cmp "$server/blocks.bin" "$server/expected.bin" || fail "kelvash-rank.exe ranked the database differently"
echo "ok: kelvash-rank.exe ranks the generated database as the native build does ($(stat -c %s "$server/blocks.bin") bytes)"

# The plug-in, started in the game server's folder by the stand-in host console, which then
# presses the refresh button and sends the close command.
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "$win64_bin/kelvash-host.exe" \
  --plugin "$(winepath -w "$fresh/x64/kelvash.exe")" --folder "$(winepath -w "$server")" \
  --refresh --close 0x07D00000 | tr -d '\r' > "$work/host.txt" || { cat "$work/host.txt"; fail "the host run failed"; }
received=$(grep '^received' "$work/host.txt")
handle=$(sed -n '1s/^received code 1000 tag 9 cbData [0-9]*: \([0-9]*\)$/\1/p' <<<"$received")
expected="received code 1000 tag 9 cbData $((${#handle} + 1)): $handle
received code 1000 tag 9 cbData $((${#handle} + 1)): $handle
received code 1001 tag 9 cbData 22: 排行榜插件正在启动...
received code 1002 tag 9 cbData 22: 排行榜插件启动成功..."
[ -n "$handle" ] && [ "$received" = "$expected" ] || { cat "$work/host.txt"; fail "the host did not receive the four notices"; }
grep -q '^status line: 上次计算时间' "$work/host.txt" || { cat "$work/host.txt"; fail "the refresh did not complete"; }
grep -qx 'the plug-in closed' "$work/host.txt" || { cat "$work/host.txt"; fail "the plug-in did not close"; }
[ -f "$server/VurIzavu.ini" ] || fail "the plug-in wrote no settings file in the game server's folder"
echo "ok: kelvash.exe from the archive sent the host its four notices, computed, wrote its settings and closed on command"

echo "ok: $archive"
