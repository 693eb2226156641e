#!/usr/bin/env bash
# Sets up and runs the whole test suite: a normal build and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, all tests in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)
status=0
"$root/tools/build.sh" build
(cd "$root/build" && ctest -j "$jobs" --output-on-failure) || status=1
"$root/tools/build.sh" build-asan -DSONOVIA_SANITIZE=ON -DSONOVIA_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --output-on-failure) || status=1
exit $status
