#!/usr/bin/env bash
# The demo: a sample game-server folder with a generated character database, ranked by
# kelvash-rank as the plug-in would rank it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
source scripts/build.sh
build_targets native "kelvash-rank kelvash-dbgen" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

demo=$ROOT/out/demo
rm -rf "$demo"
mkdir -p "$demo/R4" "$demo/VIZuvida/DB"
build/native/bin/kelvash-dbgen --count 500 --seed 2026 --out "$demo/VIZuvida/DB/Qel.DB"
echo "Sample game-server folder: $demo/R4 (database: ../VIZuvida/DB/Qel.DB, 500 character slots)"
echo

# Run from the game server's folder, where the plug-in runs; the database path is its default.
cd "$demo/R4"
"$ROOT/build/native/bin/kelvash-rank" --max-count 10
"$ROOT/build/native/bin/kelvash-rank" --format blocks --out rankings.bin
echo
echo "The bytes the game server would receive: $demo/R4/rankings.bin ($(stat -c %s rankings.bin) bytes)"
