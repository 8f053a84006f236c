#!/usr/bin/env bash
# Runs each fuzz target with libFuzzer (clang, AddressSanitizer + UndefinedBehaviorSanitizer) for
# the given number of seconds, two at a time, and prints the executions and any findings. Not part
# of the test command: findings are added to tests/fuzz/corpus/<target>/, where every build then
# runs them as regression tests.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     (default 600 seconds; database settings messages)
# FUZZ_JOBS sets how many run at once (default: one per core).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(database settings messages)

bash scripts/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p"
done

CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVASH_FUZZ=ON -DKELVASH_SANITIZE=ON \
  -DKELVASH_TESTS=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

run() {
  local t=$1 work=build/fuzz/work-$1
  mkdir -p "$work/corpus" "$work/findings"
  cp -n tests/fuzz/corpus/"$t"/* "$work/corpus/" 2>/dev/null || true
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 "$ROOT/build/fuzz/bin/fuzz_$t" -max_total_time="$seconds" \
    -max_len=8192 -print_final_stats=1 -artifact_prefix=findings/ corpus > log.txt 2>&1) || true
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$' || echo "?")
  local found
  found=$(ls "$work/findings" | wc -l)
  echo "fuzz_$t: $runs executions in ${seconds}s, $found finding(s)"
  for f in "$work/findings"/*; do
    [ -e "$f" ] || continue
    echo "  finding: $f"
    cp "$f" "tests/fuzz/corpus/$t/"
  done
}

pids=()
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "${FUZZ_JOBS:-$(nproc)}" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
