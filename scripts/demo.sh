#!/usr/bin/env bash
# The demo: the whole system on a sample game-server folder. A generated character database of
# 10,000 slots lies in the database server's sibling folder, the stand-in game server runs as
# R4Server.exe and the settings switch automatic computation on. The stand-in host console starts
# the plug-in under Wine (inside Xvfb when there is no display); the schedule computes and the
# next heartbeat publishes; then the host saves a screenshot and closes the plug-in. The settings
# also name a web export folder: the plug-in runs twice, with the characters a day older the
# second time, and the ranking page shows who moved.
source "$(dirname "$0")/common.sh"

echo "Building..."
build_targets native "kelvash-rank kelvash-dbgen" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build_targets win64 "kelvash kelvash-host kelvash-gameserver" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release -DKELVASH_UNITY=ON >/dev/null

demo=$ROOT/out/demo
rm -rf "$demo"
mkdir -p "$demo/R4" "$demo/VIZuvida/DB"
build/native/bin/kelvash-dbgen --count 10000 --seed 2026 --out "$demo/VIZuvida/DB/Qel.DB"
cp build/win64/bin/kelvash-gameserver.exe "$demo/R4/R4Server.exe"
# Automatic computation on, every 0 hours 0 minutes: due at the first heartbeat.
printf '[Setup]\r\nMinLevel=1\r\nMaxLevel=150\r\nMaxCount=100\r\nAutoRun=1\r\nRunMode=0\r\nHour2=0\r\nMinute2=0\r\n[Export]\r\nFolder=web\r\n' \
  > "$demo/R4/VurIzavu.ini"
echo "Sample game-server folder: $demo/R4"
echo "  ../VIZuvida/DB/Qel.DB  $(stat -c %s "$demo/VIZuvida/DB/Qel.DB") bytes, 10000 character slots"
echo "  R4Server.exe           the stand-in game server"
echo "  VurIzavu.ini           automatic computation on, 100 entries per ranking, web export to web\\"
echo

echo "kelvash-rank in the same folder, the warriors' ranking:"
(cd "$demo/R4" && "$ROOT/build/native/bin/kelvash-rank" --category 1 --max-count 5)
echo

echo "Starting the plug-in under Wine through the stand-in host console..."
xvfb_start
wine_start
mkdir -p "$ROOT/docs"
run_plugin() {
  rm -f "$demo/R4/R4Server-rankings.txt"
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "$ROOT/build/win64/bin/kelvash-host.exe" \
    --plugin "$(winepath -w "$ROOT/build/win64/bin/kelvash.exe")" --folder "$(winepath -w "$demo/R4")" \
    --server "$(winepath -w "$demo/R4/R4Server.exe")" \
    --wait-file "$(winepath -w "$demo/R4/R4Server-rankings.txt")" "$@" --close 0x07D00000
}
run_plugin
echo
echo "A day later: the same characters, some higher, some lower. This time the schedule waits an hour"
echo "and the host clicks the refresh button, so the plug-in computes exactly once..."
build/native/bin/kelvash-dbgen --count 10000 --seed 2026 --later 1 --out "$demo/VIZuvida/DB/Qel.DB"
sed -i 's/^Hour2=0/Hour2=1/' "$demo/R4/VurIzavu.ini"
run_plugin --refresh --tab 4 --screenshot "$(winepath -w "$ROOT/docs/screenshot.png")"
echo
echo "What the game server received first (the top five of every ranking):"
awk '/\(category 0\)/ { seen++ } seen == 1' "$demo/R4/R4Server-rankings.txt"
echo "Every message, byte for byte: $demo/R4/R4Server.log"
echo "Screenshot: $ROOT/docs/screenshot.png"
echo
echo "The ranking page, with each row's movement since the first computation:"
echo "  $demo/R4/web/index.html"
echo "  $demo/R4/web/rankings.json"
grep -o '"movement": "[a-z]*"' "$demo/R4/web/rankings.json" | sort | uniq -c | sed 's/^/  /'
