#!/usr/bin/env bash
# Sets up and runs the whole test suite: a normal build, the fuzz targets
# (built with clang's libFuzzer and run briefly), and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, all tests in both; then a
# ThreadSanitizer build that runs the real-time tests.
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
# ThreadSanitizer over the threads of the sound devices and of the real
# window: the real-time tests. The suppressions are the window's and the
# sound server's libraries' own internals.
"$root/tools/build.sh" build-tsan -DSONOVIA_TSAN=ON -DSONOVIA_BENCH=OFF
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tools/tsan.supp" ctest -j "$jobs" -L realtime --output-on-failure) || status=1
exit $status
