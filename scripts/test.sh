#!/usr/bin/env bash
# Sets up, builds the sanitizer configuration (tests and benchmarks) and runs
# every test. Extra arguments go to ctest, e.g. scripts/test.sh -R '^gc\.'.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh

BUILD=build/test
start=$(date +%s)
cmake -S . -B "$BUILD" -G Ninja -DVH_SANITIZE=ON -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$BUILD" -j "$JOBS"
built=$(date +%s)
echo "build: $((built - start)) s"

export ASAN_OPTIONS="detect_stack_use_after_return=0"
status=0
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 "$@" || status=$?
echo "tests: $(($(date +%s) - built)) s"
exit $status
