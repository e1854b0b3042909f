#!/usr/bin/env bash
# Keeps the libFuzzer build from breaking unseen: compiles every fuzz entry
# point with clang under -Werror, syntax only, as the fuzz configuration
# would build it. Cheap enough for CI; scripts/fuzz.sh builds and runs them.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh fuzz >/dev/null

BUILD=build/fuzzcheck
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVH_SANITIZE=ON -DVH_FUZZ=ON -DCMAKE_BUILD_TYPE=None \
    -DVH_BUILD_TESTS=OFF -DVH_BUILD_BENCHMARKS=OFF >/dev/null
# The generated headers and tables the entry points include.
mapfile -t generated < <(ninja -C "$BUILD" -t targets all | awk -F: '$2 ~ /CUSTOM_COMMAND/ && $1 ~ /^gen\// { print $1 }')
ninja -C "$BUILD" -j "$JOBS" "${generated[@]}" >/dev/null
python3 - "$BUILD" "$JOBS" <<'PY'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

build, jobs = sys.argv[1], int(sys.argv[2])
entries = [e for e in json.load(open(f"{build}/compile_commands.json"))
           if "/fuzz/" in e["file"] and e["file"].endswith("Fuzz.cpp")]

def check(entry):
    args = shlex.split(entry["command"])
    if args[0].endswith("ccache"):
        args = args[1:]
    if "-o" in args:
        i = args.index("-o")
        del args[i:i + 2]
    result = subprocess.run(args + ["-fsyntax-only"], cwd=entry["directory"],
                            capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr

failed = 0
with ThreadPoolExecutor(jobs) as pool:
    for path, code, errors in pool.map(check, entries):
        if code:
            failed += 1
            print(f"fuzz entry point does not compile: {path}\n{errors}")
print(f"check-fuzz-build: {len(entries)} entry points, {failed} failed")
sys.exit(1 if failed or not entries else 0)
PY
