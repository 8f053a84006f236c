#!/usr/bin/env bash
# The ranking on slow disks: kelvash-rank (native, and the Windows build under Wine) against
# `dd bs=51589`, cold and warm, over kelvash-slowdisk, for the current build and an older
# commit. Run as root (FUSE mounts, dropping a file from the cache).
#
#   bash bench/slow_disk.sh [--records N] [--reps R] [--old COMMIT] [--before COMMIT] [--models LIST]
#                           [--no-wine] [--native-new PATH --win-new PATH] [--smoke]
#
# Database: N records (default 20000, about 1 GB) written to /dev/shm, served through the FUSE
# passthrough. Each model is mounted afresh; before each cold run the file is dropped from the
# cache (`dd iflag=nocache count=0`: POSIX_FADV_DONTNEED on the whole file; drop_caches may be
# refused in a container). Times are wall-clock seconds of the whole process, median of R runs.
# Wine's own start is timed alone (`--version`) and shown beside the Wine rows.
# The older commit (default e2a367a, the whole-record reader) is built from `git archive` into
# /tmp, natively and for Windows; --before adds the rows of one more commit, built the same way.
# dd's time on each model is checked against the model's
# prediction from the requests it made.
#
# --smoke: mount, one cold read of a small file, unmount; fails when any step does.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${KELVASH_NATIVE_BIN:-$ROOT/build/native/bin}
SLOWDISK=$BIN/kelvash-slowdisk
records=20000
reps=3
old=e2a367a
before=""
wine=1
smoke=0
models="none lat200 lat1000 lat2000 iops3000 iops500bw60 spinning"
native_new=$BIN/kelvash-rank
win_new=$ROOT/build/win64/bin/kelvash-rank.exe
while (($#)); do
  case $1 in
    --records) records=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --no-wine) wine=0; shift ;;
    --native-new) native_new=$2; shift 2 ;;
    --win-new) win_new=$2; shift 2 ;;
    --smoke) smoke=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

WORK=$(mktemp -d /dev/shm/kelvash-slowdisk.XXXXXX)
BACK=$WORK/back
MNT=$WORK/mnt
mkdir -p "$BACK" "$MNT"
FS_PID=""
unmount() {
  if [ -n "$FS_PID" ]; then
    fusermount3 -u "$MNT" 2>/dev/null || true
    wait "$FS_PID" 2>/dev/null || true
    FS_PID=""
  fi
}
cleanup() {
  unmount
  if [ "$wine" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then wine_stop; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Model name -> kelvash-slowdisk options.
model_options() {
  case $1 in
    none) echo "" ;;
    lat200) echo "--latency-us 200" ;;
    lat1000) echo "--latency-us 1000" ;;
    lat2000) echo "--latency-us 2000" ;;
    iops3000) echo "--latency-us 1000 --iops 3000" ;;
    iops500bw60) echo "--latency-us 1000 --iops 500 --mbps 60" ;;
    spinning) echo "--spinning" ;;
    *) echo "unknown model $1" >&2; exit 2 ;;
  esac
}

mount_model() {
  # shellcheck disable=SC2046
  "$SLOWDISK" "$BACK" "$MNT" $(model_options "$1") >"$WORK/fs.log" 2>&1 &
  FS_PID=$!
  for _ in $(seq 1 100); do
    [ -e "$MNT/.slowdisk-stats" ] && return 0
    sleep 0.05
  done
  echo "kelvash-slowdisk did not mount:" >&2
  cat "$WORK/fs.log" >&2
  exit 1
}

stats() { cat "$MNT/.slowdisk-stats"; }  # "requests R bytes B"
evict() { dd if="$1" iflag=nocache count=0 status=none; }
cached_percent() { fincore --bytes --noheadings --output RES "$1" | awk -v size="$(stat -c %s "$1")" '{ printf "%.1f", 100 * $1 / size }'; }
now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }

if [ "$smoke" = 1 ]; then
  head -c 4000000 /dev/urandom >"$BACK/small.bin"
  mount_model lat1000
  evict "$MNT/small.bin"
  start=$(now)
  cmp -s "$BACK/small.bin" "$MNT/small.bin" || { echo "slow disk: the file read back differs" >&2; exit 1; }
  read -r _ reqs _ bytes < <(stats)
  secs=$(minus "$(now)" "$start")
  unmount
  # 4 MB in requests of at most 1 MiB at 1 ms each: never under 4 ms.
  if [ "$reqs" -lt 4 ] || [ "$bytes" -lt 4000000 ] || awk -v s="$secs" 'BEGIN { exit !(s < 0.004) }'; then
    echo "slow disk: $reqs requests, $bytes bytes, $secs s: not what a cold read of 4 MB at 1 ms costs" >&2
    exit 1
  fi
  printf 'slow disk smoke test: cold read of 4 MB, %d requests, %.3f s\n' "$reqs" "$secs"
  exit 0
fi

# An older commit's programs, natively and (with Wine) for Windows.
build_commit() {
  local commit=$1 src=/tmp/kelvash-src-$1 out=/tmp/kelvash-build-$1
  # Built already (a Windows build left out is left out: its rows are not shown).
  [ -x "$out/native/bin/kelvash-rank" ] && return
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$ROOT" archive "$commit" | tar -x -C "$src"
  cmake -S "$src" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=OFF >/dev/null
  cmake --build "$out/native" -j2 --target kelvash-rank >/dev/null
  if [ "$wine" = 1 ]; then
    cmake -S "$src" -B "$out/mingw64" -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-x86_64.cmake" >/dev/null
    cmake --build "$out/mingw64" -j2 --target kelvash-rank >/dev/null
  fi
}
build_commit "$old"
[ -n "$before" ] && build_commit "$before"

echo "writing $records records ..."
"$BIN/kelvash-dbgen" --count "$records" --out "$BACK/Qel.DB" >/dev/null
DB=$MNT/Qel.DB
size=$(stat -c %s "$BACK/Qel.DB")

if [ "$wine" = 1 ]; then
  # shellcheck source=../scripts/wine-env.sh
  source "$ROOT/scripts/wine-env.sh"
  wine_start
fi

declare -A program
program[dd]="dd if=$DB of=/dev/null bs=51589 status=none"
program[native_old]="/tmp/kelvash-build-$old/native/bin/kelvash-rank --db $DB --no-ini"
program[native_before]="/tmp/kelvash-build-$before/native/bin/kelvash-rank --db $DB --no-ini"
program[native_new]="$native_new --db $DB --no-ini"
program[wine_old]="wine /tmp/kelvash-build-$old/mingw64/bin/kelvash-rank.exe --db Z:$DB --no-ini"
program[wine_before]="wine /tmp/kelvash-build-$before/mingw64/bin/kelvash-rank.exe --db Z:$DB --no-ini"
program[wine_new]="wine $win_new --db Z:$DB --no-ini"
rows="dd native_old${before:+ native_before} native_new"
if [ "$wine" = 1 ]; then
  rows="$rows wine_old"
  [ -n "$before" ] && [ -f "/tmp/kelvash-build-$before/mingw64/bin/kelvash-rank.exe" ] && rows="$rows wine_before"
  rows="$rows wine_new"
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run: prints "seconds requests bytes cached%".
run_once() {
  local cold=$1 cmd=$2
  [ "$cold" = 1 ] && evict "$DB"
  local r0 b0 r1 b1 start end
  read -r _ r0 _ b0 < <(stats)
  start=$(now)
  # shellcheck disable=SC2086
  $cmd >/dev/null 2>&1 </dev/null
  end=$(now)
  read -r _ r1 _ b1 < <(stats)
  echo "$(minus "$end" "$start") $((r1 - r0)) $((b1 - b0)) $(cached_percent "$DB")"
}

declare -A cold warm reqs kib cache
checks=""
for model in $models; do
  mount_model "$model"
  for row in $rows; do
    times=()
    for _ in $(seq 1 "$reps"); do
      read -r t r b c < <(run_once 1 "${program[$row]}")
      times+=("$t")
    done
    cold[$model,$row]=$(printf '%s\n' "${times[@]}" | median)
    reqs[$model,$row]=$r
    kib[$model,$row]=$((r > 0 ? b / r / 1024 : 0))
    cache[$model,$row]=$c
    if [ "$row" = dd ]; then
      # The model's prediction for dd's requests: the fixed latency over the requests in flight
      # (sequential read-ahead keeps about one and a half under way: measured, so the check holds
      # the caps and the seek model, and reports the latency model's depth), the operations cap,
      # the bandwidth cap, the spinning disk's transfer rate.
      predicted=$(awk -v m="$model" -v r="$r" -v b="$b" 'BEGIN {
        p = 0
        if (m == "lat200") p = r * 0.0002 / 1.4
        if (m == "lat1000") p = r * 0.001 / 1.4
        if (m == "lat2000") p = r * 0.002 / 1.4
        if (m == "iops3000") { p = r / 3000; if (r * 0.001 / 1.4 > p) p = r * 0.001 / 1.4 }
        if (m == "iops500bw60") { p = r / 500; if (b / 60e6 > p) p = b / 60e6 }
        if (m == "spinning") p = b / 150e6
        print p }')
      verdict=$(awk -v t="${cold[$model,$row]}" -v p="$predicted" 'BEGIN {
        if (p == 0) print "no model"; else if (t >= 0.8 * p && t <= 1.25 * p + 0.3) print "ok"; else print "MISMATCH" }')
      checks+=$(printf '  %-12s dd %d requests, %.0f MB: %.2f s, model predicts %.2f s: %s' "$model" "$r" "$(awk -v b="$b" 'BEGIN { print b / 1e6 }')" "${cold[$model,$row]}" "$predicted" "$verdict")$'\n'
    fi
  done
  unmount
done

# Warm: the file stays cached (the FUSE mount keeps its cache across opens); median of R runs
# after one run that fills the cache.
mount_model none
for row in $rows; do
  # shellcheck disable=SC2086
  ${program[dd]} >/dev/null 2>&1
  times=()
  for _ in $(seq 1 "$reps"); do
    read -r t _ _ _ < <(run_once 0 "${program[$row]}")
    times+=("$t")
  done
  warm[$row]=$(printf '%s\n' "${times[@]}" | median)
done
unmount
wine_start_time=""
if [ "$wine" = 1 ]; then
  times=()
  for _ in $(seq 1 "$reps"); do
    start=$(now); wine "$win_new" --version >/dev/null 2>&1 </dev/null || true; end=$(now)
    times+=("$(minus "$end" "$start")")
  done
  wine_start_time=$(printf '%s\n' "${times[@]}" | median)
fi

label() {
  case $1 in
    dd) echo "dd bs=51589" ;;
    native_old) echo "native, $old" ;;
    native_before) echo "native, $before" ;;
    native_new) echo "native, current" ;;
    wine_before) echo "Windows build under Wine, $before" ;;
    wine_old) echo "Windows build under Wine, $old" ;;
    wine_new) echo "Windows build under Wine, current" ;;
  esac
}

echo
echo "Database: $records records, $size bytes on tmpfs under kelvash-slowdisk (128 threads)."
echo "Cold wall time in seconds, median of $reps (file dropped from the cache before each run);"
echo "requests x average KiB and % of the file left cached are from the last cold run."
printf '| reader | warm |'
for model in $models; do printf ' %s |' "$model"; done
echo
printf '|---|---|'
for _ in $models; do printf -- '---|'; done
echo
for row in $rows; do
  printf '| %s | %.2f |' "$(label "$row")" "${warm[$row]}"
  for model in $models; do printf ' %.2f |' "${cold[$model,$row]}"; done
  echo
done
echo
echo "Requests x KiB, cached after:"
for row in $rows; do
  printf '  %-40s' "$(label "$row")"
  for model in $models; do printf ' %s:%sx%s,%s%%' "$model" "${reqs[$model,$row]}" "${kib[$model,$row]}" "${cache[$model,$row]}"; done
  echo
done
[ -n "$wine_start_time" ] && printf 'Wine start alone (kelvash-rank.exe --version): %.2f s, included in the Wine rows\n' "$wine_start_time"
echo "Self-check, dd against the model:"
printf '%s' "$checks"
