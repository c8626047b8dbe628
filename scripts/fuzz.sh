#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang and libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded time, starting from its
# committed seed corpus; the targets run side by side. FUZZ_SECONDS sets the time per target
# (default 60); extra arguments go to every libFuzzer run. Inputs that crash, leak or time out land
# in build-fuzz/findings/<target>/; commit such an input to fuzz/corpus/<target>/ and add a
# regression test. Exits non-zero on a finding.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_targets --parallel "$(nproc)"

# Targets run side by side, at most one per core, so CI's time grows with the longest target rather
# than with their number.
run_target() {
  local program="$1" name seeds work findings log
  shift
  name="$(basename "$program" _fuzz)"
  seeds="$root/fuzz/corpus/$name"
  work="$build_dir/corpus/$name"      # what the run learns grows here, never in the repository
  findings="$build_dir/findings/$name"
  log="$build_dir/$name.log"
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  echo "== $name: ${seconds}s from $(ls "$seeds" | wc -l) seeds"
  # A limit of 1 GB of memory per input and 10 s per input: more of either is a finding.
  "$program" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$work" "$seeds" >"$log" 2>&1
}

jobs_max="$(nproc)"
names=()
pids=()
for program in "$build_dir"/fuzz/*_fuzz; do
  [ -x "$program" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_target "$program" "$@" &
  pids+=("$!")
  names+=("$(basename "$program" _fuzz)")
done

status=0
summary=()
for i in "${!names[@]}"; do
  name="${names[$i]}"
  log="$build_dir/$name.log"
  work="$build_dir/corpus/$name"
  findings="$build_dir/findings/$name"
  if ! wait "${pids[$i]}"; then
    status=1
    echo "!! $name found a problem; see $log and $findings/"
    tail -n 40 "$log"
  fi
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
  coverage="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || echo '?')"
  summary+=("$name: $runs runs, $coverage, corpus $(ls "$work" | wc -l) inputs, findings $(ls "$findings" | wc -l)")
done
echo "== fuzz summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit "$status"
