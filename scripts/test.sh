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
# As many tests at once as the cores allow and the memory holds: a game test
# under the sanitizers takes up to some 2 GB, and a machine whose memory runs
# out fails tests at random (a page the collector commits cannot be had).
memory_jobs=$(awk '/^MemTotal:/ { print int($2 / (2 * 1024 * 1024)) }' /proc/meminfo)
TEST_JOBS=$JOBS
if [[ "$memory_jobs" =~ ^[0-9]+$ ]] && ((memory_jobs >= 1 && memory_jobs < TEST_JOBS)); then
    TEST_JOBS=$memory_jobs
fi
status=0
ctest --test-dir "$BUILD" -j "$TEST_JOBS" --output-on-failure --timeout 600 "$@" || status=$?
echo "tests: $(($(date +%s) - built)) s"
exit $status
