#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs them all at once, each for
# KELLIB_FUZZ_SECONDS seconds (default 60), starting from its seed corpus in
# fuzz/corpus/<target>/. New inputs go to a scratch corpus under build/fuzz/;
# the seeds in the repository are only read. A failing target leaves its
# crash-* input in build/fuzz/work/<target>/; turn it into a unit test.
# The mutations follow a fixed seed (KELLIB_FUZZ_SEED, default 1), so that a
# run retraces the inputs an earlier run on this machine tried and passed;
# KELLIB_FUZZ_SEED=0 takes a fresh random seed, for exploring longer runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${KELLIB_FUZZ_SECONDS:-60}"
seed="${KELLIB_FUZZ_SEED:-1}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work="$root/build/fuzz/work"
rm -rf "$work"
targets=()
for exe in build/fuzz/fuzz/fuzz_*; do
  [ -x "$exe" ] && targets+=("$(basename "$exe")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets were built" >&2
  exit 1
fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus"
  (cd "$work/$t" && exec "$root/build/fuzz/fuzz/$t" -max_total_time="$seconds" -seed="$seed" \
     -print_final_stats=1 corpus "$root/fuzz/corpus/$t" >log.txt 2>&1) &
  pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then status=passed; passed=$((passed + 1)); else status=FAILED; failed=$((failed + 1)); fi
  runs="$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/$t/log.txt" | tail -1)"
  echo "fuzz $t: ${runs:-?} executions in ${seconds} s, $status"
  if [ "$status" = FAILED ]; then
    tail -n 40 "$work/$t/log.txt"
    for crash in "$work/$t"/crash-* "$work/$t"/leak-* "$work/$t"/timeout-*; do
      [ -f "$crash" ] && { echo "input: $crash"; od -An -tx1 "$crash" | head -n 20; }
    done
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
