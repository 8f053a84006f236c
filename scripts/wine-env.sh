# Sourced by the scripts that run Windows programs. wine_start makes a private Wine prefix for
# this run (created once up front, so parallel starts do not race to create it), set up for the
# Chinese texts; xvfb_start gives the window tests an X server when there is no display. Call
# xvfb_start first: the Wine session starts within wine_start and keeps the display it found.
# wine_stop and xvfb_stop undo them (the scripts call them from an EXIT trap).

KELVASH_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wine_start() {
  WINEPREFIX=$(mktemp -d /tmp/kelvash-wine.XXXXXX)
  export WINEPREFIX
  export WINEDEBUG=-all
  # No Mono or Gecko install prompts: nothing here needs .NET or HTML.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Made under a Chinese locale, the prefix's caption and dialog fonts have the CJK glyphs.
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wineboot --init >/dev/null 2>&1
  iconv -f UTF-8 -t UTF-16 "$KELVASH_SCRIPTS/wine-prefix.reg.txt" > "$WINEPREFIX/kelvash.reg"
  wine regedit /S "$(winepath -w "$WINEPREFIX/kelvash.reg" 2>/dev/null)" >/dev/null 2>&1
  wineserver -w
  wine_server_persist
}

# A wineserver left to itself exits a few seconds after its last program; a program started
# just then connects to a server on its way out and dies with "recvmsg: Connection reset by
# peer". One persistent server for the whole run closes that window; wine_stop ends it.
# The session's own processes (services.exe and the rest) then live as long as the server, so
# they are started here, away from any caller's output: started by the first test, they would
# hold its output pipe open, and ctest would wait for its end for ever.
wine_server_persist() {
  wineserver -p >/dev/null 2>&1 </dev/null
  wineboot >/dev/null 2>&1 </dev/null
}

# Settings such as the DPI apply only to a fresh session.
wine_restart() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wine_server_persist
}

wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
}

KELVASH_XVFB_PID=""
xvfb_start() {
  if [ -n "${DISPLAY:-}" ]; then return; fi
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  KELVASH_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  export DISPLAY=":$n"
}

xvfb_stop() {
  if [ -n "$KELVASH_XVFB_PID" ]; then
    kill "$KELVASH_XVFB_PID" 2>/dev/null || true
    wait "$KELVASH_XVFB_PID" 2>/dev/null || true
    KELVASH_XVFB_PID=""
  fi
}
