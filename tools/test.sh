#!/usr/bin/env bash
# Sets up and runs the whole test suite: a normal build, the fuzz targets
# (built with clang's libFuzzer and run briefly), and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; all tests in both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
jobs=$(nproc)
status=0
"$root/tools/build.sh" build
(cd "$root/build" && ctest -j "$jobs" --output-on-failure) || status=1
CC=clang CXX=clang++ "$root/tools/build.sh" build-fuzz -DSONOVIA_FUZZ=ON -DSONOVIA_BENCH=OFF
(cd "$root/build-fuzz" && ctest -j "$jobs" --output-on-failure) || status=1
"$root/tools/build.sh" build-asan -DSONOVIA_SANITIZE=ON -DSONOVIA_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --output-on-failure) || status=1
exit $status
