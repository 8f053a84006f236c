#!/usr/bin/env bash
# Lighthouse (mobile preset, simulated throttling) on the ranking page of 14 rankings x 2,000
# entries, served over http on 127.0.0.1 with gzip as IIS and nginx serve it. Prints the scores
# and the key timings. A benchmark: it passes or fails nothing.
#
#   bash bench/page_lighthouse.sh [PAGE_FOLDER]
# Without PAGE_FOLDER it builds the page with build/native/bin/make_ranking_pages --count 2000.
# Lighthouse 12.2.3 is installed from npm into build/lighthouse the first time. LIGHTHOUSE_FLAGS
# adds flags (for a slow page: LIGHTHOUSE_FLAGS=--max-wait-for-load=90000); LIGHTHOUSE_REPORT=FILE
# keeps the whole JSON report there (its trace-derived audits say where the main thread's time goes).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

LIGHTHOUSE=build/lighthouse/node_modules/.bin/lighthouse
if [[ ! -x $LIGHTHOUSE ]] || ! grep -q '"version": "12.2.3"' build/lighthouse/node_modules/lighthouse/package.json; then
  if ! command -v npm >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nodejs npm
  fi
  npm install --prefix build/lighthouse --no-audit --no-fund lighthouse@12.2.3 >/dev/null
fi

source bench/page_folder.sh
bench_page_folder "${1:-}"
[[ -f $folder/index.html ]] || { echo "no index.html in $folder" >&2; exit 1; }

out=$(mktemp -d)
python3 bench/page_server.py "$folder" 0 >"$out/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$out"' EXIT
for _ in $(seq 50); do [[ -s $out/port ]] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$out/port")/index.html"

CHROME_PATH=/usr/bin/chromium "$LIGHTHOUSE" "$url" --quiet \
  --chrome-flags="--headless=new --no-sandbox" \
  --only-categories=performance,accessibility,best-practices \
  --output=json --output-path="$out/report.json" ${LIGHTHOUSE_FLAGS:-}

python3 - "$out/report.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
c, a = r["categories"], r["audits"]
print("Lighthouse %s, %s, %s" % (r["lighthouseVersion"], r["configSettings"]["formFactor"], r["finalDisplayedUrl"]))
for key in ("performance", "accessibility", "best-practices"):
    print("  %-15s %3d" % (key, round(c[key]["score"] * 100)))
for key in ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
            "speed-index", "interactive", "cumulative-layout-shift", "dom-size"):
    if key in a:
        print("  %-25s %s" % (a[key]["title"], a[key].get("displayValue", "")))
for task in a.get("long-tasks", {}).get("details", {}).get("items", [])[:5]:
    print("  long task %6.0f ms at %6.0f ms  %s" % (task["duration"], task["startTime"], task["url"]))
# The main thread's time by kind of work, and per script (evaluation, parse and compile).
work = a.get("mainthread-work-breakdown", {}).get("details", {}).get("items", [])
print("  main thread " + ", ".join("%s %.0f" % (w["groupLabel"], w["duration"]) for w in work) + " (ms)")
for item in a.get("bootup-time", {}).get("details", {}).get("items", []):
    print("  script %-40s evaluation %4.0f ms, parse and compile %4.0f ms"
          % (item["url"].rsplit("/", 1)[-1], item["scripting"], item["scriptParseCompile"]))
for key in ("accessibility", "best-practices"):
    for ref in c[key]["auditRefs"]:
        audit = a[ref["id"]]
        if ref["weight"] and audit["score"] is not None and audit["score"] < 1:
            print("  failed %s: %s" % (key, audit["title"]))
PY
[[ -z ${LIGHTHOUSE_REPORT:-} ]] || cp "$out/report.json" "$LIGHTHOUSE_REPORT"
