#!/usr/bin/env bash
# Builds the front end's tests with AddressSanitizer in build-asan/ and runs the teardown test:
# pictures decoding, files being stored and a restore under way when the front end goes must
# never touch what is already gone. Kept out of ./test.sh: the instrumented tree is a cold
# build of its own. Set PINORA_BUILD_LOCK to a lock file to build under it.
set -euo pipefail
cd "$(dirname "$0")/.."
lock=()
if [ -n "${PINORA_BUILD_LOCK:-}" ]; then
  lock=(flock "$PINORA_BUILD_LOCK")
fi
# Unoptimised with line tables only: the instrumented tree compiles in about a third of the
# time of an optimised one with full debug information, and reports still name file and line.
"${lock[@]}" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPINORA_ASAN=ON
"${lock[@]}" cmake --build build-asan -j "$(nproc)" --target app_front_end_test
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# Leaks are not what this looks for (the toolkit's caches live until exit).
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  build-asan/tests/app_front_end_test --gtest_filter='FrontEnd.TearsDown*' --gtest_repeat="${1:-3}"
