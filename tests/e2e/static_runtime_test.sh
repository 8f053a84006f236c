#!/usr/bin/env bash
# The import check itself: it must reject a program that imports a function newer than
# Windows 7 SP1, or that imports nothing, for both architectures, and accept a plain one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/plain.c" <<'C'
#include <windows.h>
int main(void) { return (int)(GetTickCount() & 1); }
C
cat >"$work/newer.c" <<'C'
#include <windows.h>
int main(void) { FILETIME t; GetSystemTimePreciseAsFileTime(&t); return (int)(t.dwLowDateTime & 1); }
C
cat >"$work/bare.c" <<'C'
int start(void) { return 0; }
C
status=0
expect() {  # expect pass|fail EXE [TEXT]
  local want=$1 exe=$2 text=${3:-} out
  if out=$(bash "$here/static_runtime.sh" "$exe" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: the import check gave '$got' for $(basename "$exe"), expected '$want' ${text:+with \"$text\"}:"
    echo "$out"
    status=1
  fi
}
for arch in x86_64 i686; do
  cc=$arch-w64-mingw32-gcc
  $cc -O2 -o "$work/plain-$arch.exe" "$work/plain.c"
  $cc -O2 -D_WIN32_WINNT=0x0602 -o "$work/newer-$arch.exe" "$work/newer.c"
  $cc -nostdlib -Wl,-e,start -Wl,-e,_start -o "$work/bare-$arch.exe" "$work/bare.c" 2>/dev/null
  expect pass "$work/plain-$arch.exe"
  expect fail "$work/newer-$arch.exe" "imports GetSystemTimePreciseAsFileTime"
  expect fail "$work/bare-$arch.exe" "does not import kernel32.dll"
done
[ $status -eq 0 ] && echo "ok: the import check rejects newer functions and empty import lists"
exit $status
