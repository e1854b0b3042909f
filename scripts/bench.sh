#!/usr/bin/env bash
# Builds the release configuration and runs one subsystem's benchmarks:
#   scripts/bench.sh gc [--benchmark_filter=...]
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
subsystem="${1:?usage: scripts/bench.sh <subsystem> [benchmark flags]}"; shift
cmake -S . -B build/release -G Ninja -DVH_SANITIZE=OFF -DCMAKE_BUILD_TYPE=None -DVH_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS" --target "bench_$subsystem"
"build/release/bench/bench_$subsystem" "$@"
