#!/usr/bin/env bash
# Builds the benchmarks where needed, runs them all and prints each figure as
# a ratio against its anchor (memcpys of the same bytes, the raw chip
# synthesis, real time, the original bus, one core, a picture's PNG
# encoding), with the aims it meets or misses. The quick benchmarks run REPS
# times in a random interleaving and the medians are printed; the long
# real-time ones run once.
#
#   bench/run.sh [BUILD_DIR]     (default: build)
#
# Environment:
#   REPS                    repetitions of the quick benchmarks (default 5)
#   SONOVIA_TONE_SECONDS    fm_realtime's tone (default here 10; its own 60)
#   SONOVIA_LATENCY_TRIALS  shell's key presses per kind (default here 10; its own 20)
#   IDLE_SECONDS            each phase of bench/idle_cost.sh (default 10; 0 skips it)
#   JOBS                    build jobs (default: all processors)
#   OUT                     where the raw results go (default: BUILD_DIR/bench-out)
# Needs jq (Debian package jq); the idle cost needs Xvfb and xdotool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$root/$build
reps=${REPS:-5}
export SONOVIA_TONE_SECONDS=${SONOVIA_TONE_SECONDS:-10}
export SONOVIA_LATENCY_TRIALS=${SONOVIA_LATENCY_TRIALS:-10}
idle_seconds=${IDLE_SECONDS:-10}
out=${OUT:-$build/bench-out}
command -v jq >/dev/null || { echo "run.sh: needs jq (apt-get install jq)" >&2; exit 1; }

names=(analyser digitizer fm fm_realtime graphics platform plot shell sine_fit toolkit)
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(sonovia)
for n in "${names[@]}"; do targets+=("bench_$n"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

mkdir -p "$out"
rm -f "$out"/*.json
results=()
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg); $reps repetitions, medians"
# run NAME PART FILTER REPS: one binary's benchmarks matching FILTER.
run() {
  echo "running $1 $2" >&2
  "$build/bench_$1" --benchmark_filter="$3" --benchmark_repetitions="$4" \
    --benchmark_enable_random_interleaving="$([[ $4 -gt 1 ]] && echo true || echo false)" \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$1-$2.json" --benchmark_out_format=json >"$out/$1-$2.txt" 2>&1 ||
    echo "run.sh: bench_$1 ($2) failed, see $out/$1-$2.txt" >&2
  if [[ -s $out/$1-$2.json ]]; then results+=("$out/$1-$2.json"); fi
}
run analyser all . "$reps"
run digitizer all . "$reps"
run fm all . "$reps"
run fm_realtime all . 1
run graphics all . "$reps"
run platform quick '^BM_PortAccess|^BM_RetraceStatusRead' "$reps"
run platform idle '^BM_IdleCpu' 1
run plot all . "$reps"
run shell quick '^BM_SetFreq|^BM_FrequencyStep' "$reps"
run shell keys '^BM_KeyToSound' 1
run toolkit all . "$reps"

idle=
if [[ $idle_seconds -gt 0 ]]; then
  echo "running idle_cost.sh" >&2
  idle=$(bash "$root/bench/idle_cost.sh" "$build" "$idle_seconds" 2>&1 || true)
  echo "$idle" >"$out/idle_cost.txt"
fi

[[ ${#results[@]} -gt 0 ]] || { echo "run.sh: no results" >&2; exit 1; }
# Each benchmark once: the median of its repetitions, or its one run.
jq -n -r '
  def num: if type == "number" then (if . >= 100 then (. * 10 | round / 10)
    elif . >= 1 then (. * 100 | round / 100) else (. * 1000 | round / 1000) end)
    else . end;
  # Each ratio counter and how it reads.
  def labels: {
    over_memcpy: "x memcpy", over_memset: "x memset", over_raw_synthesis: "x raw synthesis",
    faster_than_real_time: "x real time", realtime_x: "x real time",
    raw_realtime_x: "x real time (raw)", model_realtime_x: "x real time (model)",
    overhead_pct: "% over raw synthesis", faster_than_card: "x the card",
    device_seconds: "x the bus", cpu_percent: "% of one core", over_set_freq: "x SetFreq",
    device_us: "device us", to_device_ms: "ms key to device", to_ring_ms: "ms key to ring",
    underruns: "underruns", dropped: "dropped", skipped: "skipped", stretched: "stretched",
    played_s: "s played",
    seconds: "s of tone", plot_ms: "ms a plot", over_png_encode: "x its PNG encoding" };
  def aims: [
    ["BM_ReferenceSweep", "faster_than_real_time", ">=", 20],
    ["BM_ReferenceSweep", "over_raw_synthesis", "<=", 1.5],
    ["BM_GetAndPutFigure639x335", "over_memcpy", "<=", 3],
    ["BM_KeyToSound", "to_device_ms", "<=", 25],
    ["BM_IdleCpu", "cpu_percent", "<", 2],
    ["BM_PlotPng", "plot_ms", "<=", 250] ];
  def verdict($v; $op; $limit):
    if ($op == ">=" and $v >= $limit) or ($op == "<=" and $v <= $limit)
       or ($op == "<" and $v < $limit) then "met" else "MISSED" end;
  [inputs.benchmarks | sort_by(.family_index, .per_family_instance_index)[]] as $all
  | ($all | map(select(.aggregate_name == "median")) | map(.run_name)) as $with_median
  | $all[]
  | select(.aggregate_name == "median" or
           (.run_type == "iteration" and ((.run_name) as $n | $with_median | index($n) | not)))
  | . as $b
  | (labels | to_entries | map(select($b[.key] != null) | "\($b[.key] | num) \(.value)")
     | join(", ")) as $ratios
  | ([aims[] | select(.[0] as $p | $b.run_name | startswith($p))
      | select($b[.[1]] != null)
      | "aim \(.[1]) \(.[2]) \(.[3]): \(verdict($b[.[1]]; .[2]; .[3]))"] | join("; ")) as $aim
  | if $b.error_occurred then "\($b.run_name): not run: \($b.error_message)"
    else "\($b.run_name)  [\($b.real_time | num) \($b.time_unit)]  "
         + (if $ratios == "" then "(an anchor)" else $ratios end)
         + (if $aim != "" then "  -- \($aim)" else "" end) end
' "${results[@]}"

if [[ -n $idle ]]; then
  echo "idle_cost.sh ($idle_seconds s a phase; aims: tone off < 1 %, tone on < 3 % of one core):"
  echo "$idle" | sed 's/^/  /'
  echo "$idle" | awk '
    /^tone off:/ { printf "  tone off: %s\n", ($3 < 1 ? "met" : "MISSED") }
    /^tone on:/ { printf "  tone on: %s\n", ($3 < 3 ? "met" : "MISSED") }'
fi
echo "raw results: $out"
