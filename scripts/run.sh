#!/usr/bin/env bash
# Sets up and builds the release configuration, then runs the main program:
# headless on the game's movie by default, writing PNG frames to frames/
# (any arguments go to the program: --window, --frames N, --out DIR, --help).
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DVH_SANITIZE=OFF -DCMAKE_BUILD_TYPE=None -DVH_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS" --target parlour
exec build/release/platform/linux/parlour "$@"
