#!/usr/bin/env bash
# The Windows programs must run from a bare folder on every Windows from 7 SP1 on: they may
# import only DLLs that every Windows has (none of MinGW's runtime), and no function that
# Windows 7 SP1 lacks, since one such import stops the program at load. Newer functions are
# looked up at run time instead. Checks x86_64 and i686 programs alike.
set -euo pipefail

# Functions that Windows 7 SP1 does not export (Windows 8 and later).
newer_functions=(
  GetSystemTimePreciseAsFileTime GetDpiForWindow GetDpiForSystem AdjustWindowRectExForDpi
  SetThreadDpiAwarenessContext GetThreadDpiAwarenessContext GetWindowDpiAwarenessContext
  SetProcessDpiAwarenessContext AreDpiAwarenessContextsEqual GetAwarenessFromDpiAwarenessContext
  GetDpiForMonitor SetProcessDpiAwareness GetProcessDpiAwareness GetSystemMetricsForDpi
  SystemParametersInfoForDpi EnableNonClientDpiScaling LogicalToPhysicalPointForPerMonitorDPI
  PhysicalToLogicalPointForPerMonitorDPI SetThreadDescription GetThreadDescription CreateFile2
  CopyFile2 WaitOnAddress WakeByAddressSingle WakeByAddressAll GetOverlappedResultEx
  PrefetchVirtualMemory SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory
  InitializeSynchronizationBarrier EnterSynchronizationBarrier DeleteSynchronizationBarrier
  GetCurrentPackageId GetCurrentPackageFullName CreateFileMappingFromApp VirtualAllocFromApp
)

# "DLL function" per imported function, DLL names in lower case.
imports_of() {
  x86_64-w64-mingw32-objdump -p "$1" | awk '
    /^[[:space:]]*DLL Name: / { dll = tolower($3); seen[dll] = 1; next }
    /^[[:space:]]*$/ { dll = "" }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF >= 3 { print dll, $3 }
    END { for (d in seen) print d, "-" }'
}

status=0
for exe in "$@"; do
  if ! listing=$(imports_of "$exe"); then
    echo "FAIL: $exe cannot be read"
    status=1
    continue
  fi
  # Every real program imports kernel32.dll: a list without it was not read right.
  if ! grep -q '^kernel32\.dll ' <<<"$listing"; then
    echo "FAIL: $exe does not import kernel32.dll"
    status=1
  fi
  for dll in $(cut -d' ' -f1 <<<"$listing" | sort -u); do
    case "$dll" in
      kernel32.dll|msvcrt.dll|user32.dll|gdi32.dll|comctl32.dll|advapi32.dll|shell32.dll|ole32.dll|uxtheme.dll|comdlg32.dll) ;;
      *) echo "FAIL: $exe imports $dll"; status=1 ;;
    esac
  done
  for fn in "${newer_functions[@]}"; do
    if grep -q " $fn\$" <<<"$listing"; then
      echo "FAIL: $exe imports $fn, which Windows 7 SP1 lacks"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "ok: $* import only system DLLs and nothing newer than Windows 7 SP1"
exit $status
