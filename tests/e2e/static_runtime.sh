#!/usr/bin/env bash
# The Windows programs must run from a bare folder: they may import only DLLs that every
# Windows has, none of MinGW's runtime.
set -euo pipefail
status=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|msvcrt.dll|user32.dll|gdi32.dll|comctl32.dll|advapi32.dll|shell32.dll|ole32.dll|uxtheme.dll|comdlg32.dll) ;;
      *) echo "FAIL: $exe imports $dll"; status=1 ;;
    esac
  done
done
[ $status -eq 0 ] && echo "ok: $* import only system DLLs"
exit $status
