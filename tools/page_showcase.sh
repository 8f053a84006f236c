#!/usr/bin/env bash
# The ranking page as an operator's server gives it, for the README's screenshots: a game-server
# folder with its settings file and a generated database of 2,000 characters, ranked by
# kelvash-rank --export once a day at 20:00 for 16 days, the characters a day older each time, so
# that the page has its 上次, 1天 and 7天 baselines, climbers and a history of 16 days.
#
# Usage: tools/page_showcase.sh FOLDER [BIN]
# FOLDER is made anew: FOLDER/R4 (the game server's folder, with VurIzavu.ini),
# FOLDER/VIZuvida/DB/Qel.DB and the page in FOLDER/web. BIN holds kelvash-rank and kelvash-dbgen
# (default build/native/bin).
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Usage: $0 FOLDER [BIN]" >&2
  exit 2
fi
folder=$1
bin=$(cd "${2:-$(dirname "$0")/../build/native/bin}" && pwd)
days=16
first_day=2026-06-01

rm -rf "$folder"
mkdir -p "$folder/R4" "$folder/VIZuvida/DB"
folder=$(cd "$folder" && pwd)
# The settings as an operator leaves them: levels 1 to 150, 1,000 rows per ranking, the server's
# name as the page's title (GBK, like the rest of the file).
printf '[Setup]\r\nMinLevel=1\r\nMaxLevel=150\r\nMaxCount=1000\r\n[Export]\r\nTitle=%s\r\n' \
  "$(printf '龙城一区' | iconv -f UTF-8 -t GBK)" > "$folder/R4/VurIzavu.ini"

# The times are the server's, in China's zone, whatever the machine's.
export TZ=Asia/Shanghai
for ((day = 0; day < days; day++)); do
  "$bin/kelvash-dbgen" --count 2000 --seed 2026 --later "$day" --common-names --out "$folder/VIZuvida/DB/Qel.DB"
  (cd "$folder/R4" && "$bin/kelvash-rank" --export ../web --time "$(date -d "$first_day + $day days" +%F) 20:00" >/dev/null)
done
echo "$folder/web"
