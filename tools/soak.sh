#!/usr/bin/env bash
# The soak test for as long as you like: soak.sh SEED MINUTES runs the soak
# of the test suite (tests/e2e/soak_test.cpp) with that seed for MINUTES of
# device time, under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan, built first if needed), and says what it checked and how it
# ended. The same seed gives the same run.
set -euo pipefail
if [[ $# -ne 2 || ! $1 =~ ^[0-9]+$ || ! $2 =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "usage: soak.sh SEED MINUTES   (MINUTES of device time)" >&2
  exit 2
fi
seed=$1
minutes=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
if [[ ! -f $build/CMakeCache.txt ]]; then
  "$root/tools/build.sh" build-asan -DSONOVIA_SANITIZE=ON -DSONOVIA_BENCH=OFF
fi
cmake --build "$build" --target test_e2e -j "$(nproc)" >/dev/null

pictures=${TMPDIR:-/tmp}/sonovia-soak-$seed
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%.0f", m * 60 }')
cat <<EOF
soak: seed $seed, $minutes minutes ($seconds s) of device time, under ASan and UBSan
soak: random keys, clicks, drags and resizes on the headless program; it checks
  - no crash, no sanitizer report, no leak at the end
  - the far heap whole (heapcheck) at every event of the main loop
  - the far heap back to its level (its blocks and coreleft) whenever the
    main frame is the only window open, every window opened since closed
  - at checkpoints, the screen equal to a repaint of the open windows (the
    insides of canvases left out) and
    each window's saved picture what lies beneath it
  - the program running until the soak ends it, and ending as asked
EOF
rm -rf -- "$pictures"
started=$(date +%s.%N)
status=0
log=${TMPDIR:-/tmp}/sonovia-soak-$seed.log
(cd "$build" && SONOVIA_SOAK_SEED=$seed SONOVIA_SOAK_SECONDS=$seconds \
  SONOVIA_SOAK_PICTURES=$pictures ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./test_e2e --gtest_filter='Soak.*' >"$log" 2>&1) || status=$?
ended=$(date +%s.%N)
grep '^soak:' "$log" || true
if [[ $status -eq 0 ]]; then
  result=clean
else
  grep -v '^soak:' "$log" | grep -v '^\[\|^Running main\|^Note: ' | head -120 || true
  result="FAILED (exit status $status); seed $seed repeats it; the whole output in $log"
  [[ -d $pictures ]] && result+="; pictures of the screen in $pictures"
fi
awk -v a="$started" -v b="$ended" 'BEGIN { printf "soak: host time %.1f s\n", b - a }'
echo "soak: result: $result"
exit $status
