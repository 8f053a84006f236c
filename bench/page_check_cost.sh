#!/usr/bin/env bash
# What an open page's check for newer data costs the server: the page asks for rankings-data.js
# with cache: 'no-cache', so the browser revalidates its copy (If-None-Match / If-Modified-Since).
# Served by nginx (Debian's package, installed the first time) from a private configuration on
# 127.0.0.1, once with nginx's defaults and once with the quick starts' settings (gzip and
# Cache-Control: no-cache). Prints, per setting, the bytes of a first download and of a check
# while the file is unchanged. A benchmark: it passes or fails nothing.
#
#   bash bench/page_check_cost.sh [PAGE_FOLDER]   (default: built with make_ranking_pages --count 2000)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

if ! command -v nginx >/dev/null && [[ ! -x /usr/sbin/nginx ]]; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # RUNLEVEL=1: the package does not start a server of its own on port 80.
  RUNLEVEL=1 "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nginx >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

source bench/page_folder.sh
bench_page_folder "${1:-}"
folder=$(cd "$folder" && pwd)

work=$(mktemp -d)
pid=
cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

measure() {  # NAME EXTRA_SERVER_LINES EXTRA_LOCATION_LINES
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$work/$1/logs"
  cat >"$work/$1/nginx.conf" <<CONF
daemon off;
master_process off;
error_log $work/$1/logs/error.log;
pid $work/$1/nginx.pid;
events {}
http {
  include /etc/nginx/mime.types;
  access_log off;
  client_body_temp_path $work/$1; proxy_temp_path $work/$1; fastcgi_temp_path $work/$1;
  uwsgi_temp_path $work/$1; scgi_temp_path $work/$1;
  server {
    listen 127.0.0.1:$port;
    root $folder;
    $2
    location / { $3 }
  }
}
CONF
  "$NGINX" -p "$work/$1" -c "$work/$1/nginx.conf" &
  pid=$!
  for _ in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
  python3 - "$port" "$1" <<'PY'
import http.client, sys
port, name = int(sys.argv[1]), sys.argv[2]
def get(headers):
    c = http.client.HTTPConnection("127.0.0.1", port)
    c.request("GET", "/rankings-data.js", headers=headers)
    r = c.getresponse()
    body = r.read()
    head = "HTTP/1.1 %d %s\r\n" % (r.status, r.reason) + "".join("%s: %s\r\n" % kv for kv in r.getheaders()) + "\r\n"
    return r, len(head.encode()) + len(body)
browser = {"Accept-Encoding": "gzip, deflate, br", "User-Agent": "check"}
first, full = get(browser)
validators = {}
if first.getheader("ETag"): validators["If-None-Match"] = first.getheader("ETag")
if first.getheader("Last-Modified"): validators["If-Modified-Since"] = first.getheader("Last-Modified")
check, size = get(dict(browser, **validators, **{"Cache-Control": "no-cache"}))
print("%-12s first download %8d bytes (%s, Cache-Control: %s) | a check of the unchanged file: %d, %d bytes"
      % (name, full, first.getheader("Content-Encoding") or "uncompressed", first.getheader("Cache-Control") or "none",
         check.status, size))
PY
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
}

measure defaults "" ""
measure quickstart "charset utf-8; charset_types text/html application/javascript application/json; gzip on; gzip_types application/javascript application/json;" 'add_header Cache-Control "no-cache";'
