# Sourced by the scripts that run Windows programs: a private Wine prefix for this run, created
# once up front (so parallel starts do not race to create it) and removed at the end.
# Call wine_start once, and wine_stop when done (the scripts do it from an EXIT trap).

wine_start() {
  WINEPREFIX=$(mktemp -d /tmp/kelvash-wine.XXXXXX)
  export WINEPREFIX
  export WINEDEBUG=-all
  # No Mono or Gecko install prompts: nothing here needs .NET or HTML.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot --init >/dev/null 2>&1
  # A crashing test must fail the run, not wait on a dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
}

wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
}
