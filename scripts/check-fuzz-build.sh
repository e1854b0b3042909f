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
#
#   check-fuzz-build.sh                what CI runs: the units that may have
#                                      changed since the recorded check
#   check-fuzz-build.sh --record       every unit, then writes the record
#                                      (a clean tree only; commit it)
#   check-fuzz-build.sh --all          every unit, no record written
#   check-fuzz-build.sh --entry-points the fuzz entry points alone
#
# The record (scripts/fuzzcheck-record.json) names the commit checked and a
# digest of each unit's command. CI's run compiles every unit whose command
# differs or is not recorded, whose own file or any file it includes differs
# from that commit's (the included files taken from the sanitizer build's
# dependency records, so that build must have run first; a unit they do not
# cover is compiled; a generated file differs when its generator's code or
# data does), the entry points as any other unit (the test build compiles
# each as its replay program, so its includes are recorded alike); every
# unit when the record cannot be used.
# A unit that passed here is compiled again only when its command or a file
# it includes changed since (build/fuzzcheck/passed.json).
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
MODE="${1:-}"
case "$MODE" in
    "" | --record | --all | --entry-points) ;;
    *) echo "usage: $0 [--record|--all|--entry-points]" >&2 && exit 2 ;;
esac
if [[ "$MODE" == --record && -n "$(git status --porcelain)" ]]; then
    echo "check-fuzz-build: --record needs a clean tree (the record names its commit)" >&2
    exit 2
fi
bash scripts/setup.sh fuzz >/dev/null

BUILD=build/fuzzcheck
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVH_SANITIZE=ON -DVH_FUZZ=ON -DCMAKE_BUILD_TYPE=None \
    -DVH_BUILD_TESTS=OFF -DVH_BUILD_BENCHMARKS=OFF >/dev/null
# The generated headers and tables the entry points include.
mapfile -t generated < <(ninja -C "$BUILD" -t targets all | awk -F: '$2 ~ /CUSTOM_COMMAND/ && $1 ~ /^gen\// { print $1 }')
ninja -C "$BUILD" -j "$JOBS" "${generated[@]}" >/dev/null
python3 - "$BUILD" "$JOBS" "$MODE" <<'PY'
import hashlib, json, os, re, shlex, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

build, jobs, mode = os.path.abspath(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
root, test_build, record_file = os.getcwd(), os.path.abspath("build/test"), "scripts/fuzzcheck-record.json"

def entry_point(path):
    return "/fuzz/" in path and path.endswith("Fuzz.cpp")

entries = [e for e in json.load(open(f"{build}/compile_commands.json"))
           if mode != "--entry-points" or entry_point(e["file"])]

# A file's name in every clone: its path in the repository, or "<build>/"
# and its path in the build folder; None for a system header.
def key(path, tree):
    path = os.path.normpath(os.path.join(tree, path))
    if path.startswith(tree + "/"):
        return "<build>/" + path[len(tree) + 1:]
    return path[len(root) + 1:] if path.startswith(root + "/") else None

def digest(data):
    return hashlib.sha256(data.replace(root.encode(), b"@")).hexdigest()[:16]

def ninja(*args):
    return subprocess.run(["ninja", *args], capture_output=True, text=True).stdout

# Flags that change no diagnostic: instrumentation, optimisation, debug
# information.
def dropped(arg):
    return arg.startswith("-fsanitize") or arg.startswith("-fno-sanitize") or arg.startswith("-O") \
        or arg.startswith("-g")

def command(entry):
    args = shlex.split(entry["command"])
    if args[0].endswith("ccache"):
        args = args[1:]
    if "-o" in args:
        i = args.index("-o")
        del args[i:i + 2]
    return [a for a in args if not dropped(a)] + ["-O0"]

units = {key(e["file"], build): e for e in entries}
commands = {name: command(e) for name, e in units.items()}
compiler = subprocess.run([commands[next(iter(units))][0], "--version"], capture_output=True,
                          text=True).stdout.split("\n")[0] if units else ""
def command_digest(name):
    return digest("\0".join(commands[name]).encode())

def mtime(path, cache={}):
    if path not in cache:
        try:
            cache[path] = os.stat(path).st_mtime_ns
        except OSError:
            cache[path] = None
    return cache[path]

# The files a file's include lines name, followed whatever the conditionals
# around them, each resolved beside it, from the root and from the build
# folder: all a compile can read of the tree, and more.
def scanned(name, found={}):
    if name not in found:
        found[name] = set()
        path = f"{build}/{name[len('<build>/'):]}" if name.startswith("<build>/") else name
        try:
            with open(path, errors="replace") as text:
                named = re.findall(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', text.read(), re.M)
        except OSError:
            named = []
        for included in named:
            for tree in (os.path.dirname(os.path.abspath(path)), root, build):
                if os.path.isfile(os.path.join(tree, included)):
                    found[name].add(key(os.path.join(tree, included), build))
    return found[name]

def reached(name):
    seen, pending = {name}, [name]
    while pending:
        for included in scanned(pending.pop()) - seen:
            seen.add(included)
            pending.append(included)
    return seen

# Each unit's included files by the sanitizer build's dependency records: a
# unit compiled in a unity batch takes the whole batch's (narrowed to the
# files its own include lines reach), and an object older
# than one of its inputs (that build would compile it again) covers nothing.
# That build's own files (the unity batches) are left out: this
# configuration does not read them.
def test_build_includes():
    includes = {}
    deps = ninja("-C", test_build, "-t", "deps")
    for block in deps.split("\n\n"):
        head, *lines = block.strip("\n").split("\n")
        built = mtime(os.path.join(test_build, head.split(": #deps")[0]))
        paths = [os.path.normpath(os.path.join(test_build, line.strip())) for line in lines]
        if not head.endswith("(VALID)") or not built or any(not mtime(p) or mtime(p) > built for p in paths):
            continue
        files = {name for name in (key(path, test_build) for path in paths) if name and
                 (not name.startswith("<build>/") or os.path.exists(f"{build}/{name[len('<build>/'):]}"))}
        for name in files & units.keys():
            includes.setdefault(name, set()).update(files & reached(name))
    return includes

# A generated file counts as changed when an input of what makes it did (its
# generator's code and data, ninja -t inputs): the outputs the build names in
# its gen/<name>/ folder, where each generator writes all it makes, or the
# file itself; a file CMake writes (the program blocks' table) goes with the
# configure step's inputs.
def generator_inputs():
    listed = ninja("-C", build, "-t", "targets", "all").splitlines()
    outputs = {line.split(":")[0] for line in listed if line.endswith(": CUSTOM_COMMAND")}
    made = {}
    def inputs(name):
        path = name[len("<build>/"):]
        folder = "/".join(path.split("/")[:2]) + "/" if path.startswith("gen/") else path
        if folder not in made:
            makers = sorted(o for o in outputs if o.startswith(folder)) or ["build.ninja"]
            made[folder] = [key(line, build) for line in ninja("-C", build, "-t", "inputs", *makers).splitlines()]
        return made[folder]
    return inputs

# The units CI compiles, or None for every unit, with the reason.
def changed_units():
    try:
        with open(record_file) as data:
            record = json.load(data)
        if record["compiler"] != compiler:
            return None, "the compiler differs from the recorded check's"
        git = ["git", "diff", "--name-only", "--no-renames", record["commit"]]
        changed = set(subprocess.run(git, capture_output=True, text=True, check=True).stdout.splitlines())
        changed |= set(subprocess.run(["git", "ls-files", "--others", "--exclude-standard"],
                                      capture_output=True, text=True, check=True).stdout.splitlines())
        recorded_units = record["units"]
    except (OSError, ValueError, KeyError, TypeError, subprocess.CalledProcessError):
        return None, f"no usable record of a whole check in {record_file}"
    # A deleted header can let another of its name be found in its stead.
    deleted = {os.path.basename(name) for name in changed if not os.path.exists(name)}
    inputs, generated = generator_inputs(), {}
    def differs(name):
        if name.startswith("<build>/"):
            if name not in generated:
                generated[name] = any(f and not f.startswith("<build>/") and differs(f) for f in inputs(name))
            return generated[name]
        return name in changed or os.path.basename(name) in deleted
    includes = test_build_includes()
    return {name for name in units if recorded_units.get(name) != command_digest(name)
            or name not in includes or any(differs(f) for f in includes[name])}, None

if mode == "":
    selected, reason = changed_units()
    if selected is None:
        print(f"check-fuzz-build: {reason}: every unit is compiled")
        selected = set(units)
else:
    selected = set(units)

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

def check(name):
    entry, args = units[name], commands[name]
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
    for path, code, errors, record in pool.map(check, sorted(selected)):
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
print(f"check-fuzz-build: {len(units)} units, {len(selected)} checked, {failed} failed, "
      f"{skipped} of those unchanged since they passed here")
if mode == "--record" and not failed:
    record = {"commit": subprocess.run(["git", "rev-parse", "HEAD"], capture_output=True, text=True,
                                       check=True).stdout.strip(),
              "compiler": compiler,
              "units": {name: command_digest(name) for name in sorted(units)}}
    with open(record_file, "w") as out:
        json.dump(record, out, indent=0, sort_keys=True)
        out.write("\n")
    print(f"check-fuzz-build: recorded {len(units)} units in {record_file}")
sys.exit(1 if failed or not entries else 0)
PY
