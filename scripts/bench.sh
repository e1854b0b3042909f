#!/usr/bin/env bash
# Builds the release configuration and runs one subsystem's benchmarks:
#   scripts/bench.sh gc [--benchmark_filter=...]
# or every bench_* program, each in its own process, one after another:
#   scripts/bench.sh all [benchmark flags]
# (the exit status is the first failing program's).
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
subsystem="${1:?usage: scripts/bench.sh <subsystem>|all [benchmark flags]}"; shift
cmake -S . -B build/release -G Ninja -DVH_SANITIZE=OFF -DCMAKE_BUILD_TYPE=None -DVH_BUILD_TESTS=OFF >/dev/null
if [ "$subsystem" != all ]; then
    cmake --build build/release -j "$JOBS" --target "bench_$subsystem"
    exec "build/release/bench/bench_$subsystem" "$@"
fi
mapfile -t programs < <(cmake --build build/release --target help | sed -n 's/^\(bench_[A-Za-z0-9_]*\):.*/\1/p' | sort)
cmake --build build/release -j "$JOBS" --target "${programs[@]}"
status=0
for program in "${programs[@]}"; do
    echo "=== $program"
    rc=0
    "build/release/bench/$program" "$@" || rc=$?
    echo "=== $program exit $rc"
    [ "$rc" -eq 0 ] || [ "$status" -ne 0 ] || status=$rc
done
exit $status
