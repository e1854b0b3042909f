#!/usr/bin/env bash
# Keeps the clang fuzz configuration from breaking unseen: compiles every
# source it builds (each library's, the generated tables and every fuzz
# entry point) with clang under -Werror, one unit per file, as that
# configuration does, so a missing include that gcc's unity batches or
# precompiled headers supply fails here. A real compile (code generated
# and dropped), without the sanitizers' and the fuzzer's instrumentation,
# debug information or optimisation: those change no diagnostic and cost
# most of the time. No program is linked; scripts/fuzz.sh builds and runs
# the targets.
# --entry-points: only the fuzz entry points (what the check once was: some
# 60 units, against some 1,500; docs/architecture.md, Build speed II).
# A unit that passed is compiled again only when its command or a file it
# includes changed since (build/fuzzcheck/passed.json keeps each one's
# command and included files), so a second run compiles what changed.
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
ONLY_ENTRY_POINTS=0
[[ "${1:-}" == --entry-points ]] && ONLY_ENTRY_POINTS=1
python3 - "$BUILD" "$JOBS" "$ONLY_ENTRY_POINTS" <<'PY'
import json, os, shlex, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

build, jobs, only_entry_points = os.path.abspath(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == "1"
entries = [e for e in json.load(open(f"{build}/compile_commands.json"))
           if not only_entry_points or ("/fuzz/" in e["file"] and e["file"].endswith("Fuzz.cpp"))]

# Flags that change no diagnostic: instrumentation, optimisation, debug
# information.
def dropped(arg):
    return arg.startswith("-fsanitize") or arg.startswith("-fno-sanitize") or arg.startswith("-O") \
        or arg.startswith("-g")

passed_file = f"{build}/passed.json"
try:
    passed = json.load(open(passed_file))
except (OSError, ValueError):
    passed = {}

def unchanged(entry, args):
    record = passed.get(entry["file"])
    if not record or record["args"] != args:
        return False
    try:
        return all(os.stat(path).st_mtime_ns < record["checked"] for path in record["inputs"])
    except OSError:
        return False

def check(entry):
    args = shlex.split(entry["command"])
    if args[0].endswith("ccache"):
        args = args[1:]
    if "-o" in args:
        i = args.index("-o")
        del args[i:i + 2]
    args = [a for a in args if not dropped(a)] + ["-O0"]
    if unchanged(entry, args):
        return entry["file"], 0, "", None
    depfile = f"{build}/fuzzcheck-{os.getpid()}-{abs(hash(entry['file']))}.d"
    started = time.time_ns()
    result = subprocess.run(args + ["-c", "-o", os.devnull, "-MD", "-MF", depfile], cwd=entry["directory"],
                            capture_output=True, text=True)
    record = None
    if result.returncode == 0:
        with open(depfile) as deps:
            words = deps.read().replace("\\\n", " ").split()[1:]
        inputs = [os.path.normpath(os.path.join(entry["directory"], w)) for w in words]
        record = {"args": args, "inputs": inputs, "checked": started}
    if os.path.exists(depfile):
        os.remove(depfile)
    return entry["file"], result.returncode, result.stderr, record

failed = 0
skipped = 0
with ThreadPoolExecutor(jobs) as pool:
    for path, code, errors, record in pool.map(check, entries):
        if code:
            failed += 1
            passed.pop(path, None)
            print(f"does not compile under clang: {path}\n{errors}")
        elif record:
            passed[path] = record
        else:
            skipped += 1
with open(passed_file, "w") as out:
    json.dump(passed, out)
print(f"check-fuzz-build: {len(entries)} units, {failed} failed, {skipped} unchanged since they passed")
sys.exit(1 if failed or not entries else 0)
PY
