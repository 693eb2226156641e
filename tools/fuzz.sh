#!/bin/bash
# A fuzzing campaign: every libFuzzer target (fuzz/*.cpp) side by side for
# SECONDS each, JOBS processes a target (default 1), each growing its own
# working corpus in fuzz-campaign/NAME from the seeds in fuzz/corpus/NAME, so
# a later campaign goes on where this one stopped. Prints the executions each
# target reached and what it found; a finding is kept as
# fuzz-campaign/NAME-crash-... (or -leak-, -timeout-, -oom-) and makes the
# exit status 1. With --merge the inputs that found new coverage are folded
# into the seeds in fuzz/corpus/NAME.
#
#   tools/fuzz.sh [--merge] SECONDS [JOBS] [TARGET...]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
seconds=${1:?usage: tools/fuzz.sh [--merge] SECONDS [JOBS] [TARGET...]}
jobs=${2:-1}
shift $(($# >= 2 ? 2 : 1))

build="$root/build-fuzz"
if [ ! -x "$build/fuzz_load" ]; then
  CC=clang CXX=clang++ "$root/tools/build.sh" build-fuzz -DSONOVIA_FUZZ=ON -DSONOVIA_BENCH=OFF ||
    exit 1
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# A target's own options: its dictionary (fuzz/NAME.dict) and the flags in
# fuzz/NAME.options (one a line, # for comments), which the test suite's
# short runs take too.
target_options() {
  options=()
  [ -f "$root/fuzz/$1.dict" ] && options+=(-dict="$root/fuzz/$1.dict")
  [ -f "$root/fuzz/$1.options" ] && mapfile -t -O ${#options[@]} options < <(grep '^-' "$root/fuzz/$1.options")
  return 0
}

campaign="$root/fuzz-campaign"
mkdir -p "$campaign"
pids=()
for name in "${targets[@]}"; do
  [ -x "$build/fuzz_$name" ] || { echo "no target fuzz_$name"; exit 1; }
  mkdir -p "$campaign/$name"
  [ -d "$root/fuzz/corpus/$name" ] && cp -n "$root/fuzz/corpus/$name"/* "$campaign/$name/" 2>/dev/null
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  target_options "$name"
  "$build/fuzz_$name" "${fork[@]}" "${options[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$campaign/$name-" "$campaign/$name" \
    >"$campaign/$name.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
printf '%-12s %14s %10s  %s\n' target executions corpus findings
for name in "${targets[@]}"; do
  log="$campaign/$name.log"
  # The final stats, or in fork mode the last progress line's count: the
  # parent's own stats, printed when it is interrupted, count none.
  if [ "$jobs" -gt 1 ]; then
    runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -1)
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  fi
  found=$(find "$campaign" -maxdepth 1 -name "$name-*" -type f | wc -l)
  [ "$found" -gt 0 ] && status=1
  printf '%-12s %14s %10s  %s\n' "$name" "${runs:-?}" "$(ls "$campaign/$name" | wc -l)" \
    "$([ "$found" -gt 0 ] && echo "$found in $campaign/$name-*" || echo none)"
  if [ "$merge" = 1 ] && [ -d "$root/fuzz/corpus/$name" ]; then
    "$build/fuzz_$name" -merge=1 -rss_limit_mb=2048 "$root/fuzz/corpus/$name" "$campaign/$name" \
      >"$campaign/$name.merge.log" 2>&1
  fi
done
exit $status
