#!/usr/bin/env bash
# Sets up and builds the release configuration, then runs the main program.
# The main program does not exist yet: for now this builds everything.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DVH_SANITIZE=OFF -DCMAKE_BUILD_TYPE=None -DVH_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS"
echo "built build/release (no main program yet)"
