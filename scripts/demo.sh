#!/usr/bin/env bash
# The demo: a sample game-server folder with a generated character database. kelvash-rank shows
# the rankings on the terminal; then the plug-in's window runs under Wine (inside Xvfb when there
# is no display), started by the stand-in host console, which presses the refresh button, opens
# the attack ranking, saves a screenshot to docs/screenshot.png and closes the plug-in.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
source scripts/build.sh
source scripts/wine-env.sh
trap 'wine_stop; xvfb_stop' EXIT

build_targets native "kelvash-rank kelvash-dbgen" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build_targets win64 "kelvash kelvash-host" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null

demo=$ROOT/out/demo
rm -rf "$demo"
mkdir -p "$demo/R4" "$demo/VIZuvida/DB"
build/native/bin/kelvash-dbgen --count 500 --seed 2026 --out "$demo/VIZuvida/DB/Qel.DB"
echo "Sample game-server folder: $demo/R4 (database: ../VIZuvida/DB/Qel.DB, 500 character slots)"
echo

# From the game server's folder, where the plug-in runs; the database path is its default.
cd "$demo/R4"
"$ROOT/build/native/bin/kelvash-rank" --category 0 --max-count 10
"$ROOT/build/native/bin/kelvash-rank" --format blocks --out rankings.bin
echo
echo "The bytes the game server would receive: $demo/R4/rankings.bin ($(stat -c %s rankings.bin) bytes)"
echo

echo "Starting the plug-in under Wine through the stand-in host console..."
wine_start
xvfb_start
mkdir -p "$ROOT/docs"
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "$ROOT/build/win64/bin/kelvash-host.exe" \
  --plugin "$(winepath -w "$ROOT/build/win64/bin/kelvash.exe")" --folder "$(winepath -w "$demo/R4")" \
  --refresh --tab 4 --screenshot "$(winepath -w "$ROOT/docs/screenshot.png")" --close 0x07D00000
echo "Settings file written by the plug-in ($demo/R4/VurIzavu.ini):"
cat "$demo/R4/VurIzavu.ini"
echo "Screenshot: $ROOT/docs/screenshot.png"
