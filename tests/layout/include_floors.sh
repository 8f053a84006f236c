#!/usr/bin/env bash
# Each folder of src/ includes only itself and the floors below it, so that a change of the window
# never reaches the logic and the platform knows nothing of what stands on it; and <windows.h>
# stays in the Windows side of the platform, the window and the program entries.
#   include_floors.sh SRC_DIR
set -euo pipefail
src=$1

declare -A allowed=(
  [platform]="platform"
  [ranking]="platform ranking"
  [settings]="platform settings"
  [serverlink]="platform ranking serverlink"
  [export]="platform ranking settings export"
  [app]="platform ranking settings serverlink export app"
  [cli]="platform ranking settings serverlink export cli"
  [win32_window]="platform app win32_window"
)

status=0
for folder in "$src"/*/; do
  floor=$(basename "$folder")
  if [ -z "${allowed[$floor]+set}" ]; then
    echo "src/$floor is on no floor: add it to $0"
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z0-9_]+)\/.*/\1/' <<<"$text")
    case " ${allowed[$floor]} " in
      *" $target "*) ;;
      *) echo "${file#"$src"/}:$line includes $target/, above or beside src/$floor"; status=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z0-9_]+/' "$folder" || true)
done
while IFS=: read -r file line _; do
  case "${file#"$src"/}" in
    platform/win32/* | win32_window/* | cli/kelvash_rank_main.cpp) ;;
    *) echo "${file#"$src"/}:$line includes <windows.h> in portable code"; status=1 ;;
  esac
done < <(grep -rniE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' "$src" || true)
exit $status
