#!/usr/bin/env bash
# Sets up and builds the release configuration, then runs the main program.
# Without arguments it plays day 1 from the title as a person does with the
# mouse (game/content/play/day1.txt), headless, in a data folder of its own
# made afresh: 5250 frames, a PNG every 50th in frames/. Any arguments go to
# the program instead (--window, --frames N, --out DIR, --input FILE, --help).
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DVH_SANITIZE=OFF -DCMAKE_BUILD_TYPE=None -DVH_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$JOBS" --target parlour
if (($# == 0)); then
    rm -rf build/release/day1-data
    set -- --seed 1 --data build/release/day1-data --input game/content/play/day1.txt --frames 5250 \
        --png-every 50 --out frames
fi
exec build/release/platform/linux/parlour "$@"
