#!/usr/bin/env bash
# Builds the fuzz configuration (clang, sanitizers, libFuzzer) and runs fuzz
# targets for a while (default 300 s each):
#   scripts/fuzz.sh TqbParser [seconds] [libFuzzer flags]
#   scripts/fuzz.sh all [seconds] [libFuzzer flags]   every target, FUZZ_JOBS
#                                                    (default 1) at a time
#   scripts/fuzz.sh            lists the targets
# Corpus inputs collect outside the tree, in $VH_FUZZ_CORPUS/<Name> (default
# ~/.cache/vh-fuzz-corpus), so every clone and run on the machine grows one
# corpus; an input that finds a fault is written to build/fuzz/artifacts/<Name>/.
# Once the fault is mended, copy the input into the target's regressions/
# folder, so the replay test keeps it. Each target's output is also kept in
# build/fuzz/logs/<Name>.log; `all` ends with a line a target (its end, runs,
# coverage and runs a second), and with FUZZ_JOBS above 1 prints each
# target's whole output when it ends, so outputs run side by side do not mix.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh fuzz

BUILD=build/fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVH_SANITIZE=ON -DVH_FUZZ=ON -DCMAKE_BUILD_TYPE=None \
    -DVH_BUILD_TESTS=OFF -DVH_BUILD_BENCHMARKS=OFF >/dev/null
if (($# == 0)); then
    echo "fuzz targets:"
    for f in "$BUILD"/fuzz/*.seeds; do basename "$f" .seeds; done
    exit 0
fi
name="$1"
seconds="${2:-300}"
shift $(($# < 2 ? $# : 2))
CORPUS_ROOT="${VH_FUZZ_CORPUS:-$HOME/.cache/vh-fuzz-corpus}"

# The collector scans stacks conservatively: fake stack frames would hide
# references.
export ASAN_OPTIONS="detect_stack_use_after_return=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The GL driver's and fontconfig's own allocations live to the process's
# end, as in the tests (a target that opens a movie meets both).
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-driver.supp:print_suppressions=0"

build_targets() {
    local target names=()
    for target in "$@"; do
        [[ -f "$BUILD/fuzz/$target.seeds" ]] || { echo "no fuzz target $target (scripts/fuzz.sh lists them)" >&2; return 2; }
        names+=("${target}Fuzz")
    done
    cmake --build "$BUILD" -j "$JOBS" --target "${names[@]}"
}

# Flags of single targets. A movie's header declares the length of the one
# buffer its intake makes (untouched until the bytes arrive, and a failed
# allocation is the stream's out-of-memory status), up to 2^31 - 1 bytes and
# a little slack: above the fuzzer's default 2,048 MB a malloc.
declare -A TARGET_FLAGS=([HostMovie]=-malloc_limit_mb=2049)

# Runs one built target; its output goes to stdout and its log.
run_target() {
    local target="$1"
    shift
    local program corpus artifacts seeds=()
    program=$(find "$BUILD" -name "${target}Fuzz" -type f -perm -u+x | head -n 1)
    corpus="$CORPUS_ROOT/$target"
    artifacts="$BUILD/artifacts/$target"
    mkdir -p "$corpus" "$artifacts" "$BUILD/logs"
    while IFS= read -r dir; do
        [[ -n "$dir" && -d "$dir" ]] && seeds+=("$dir")
    done <"$BUILD/fuzz/$target.seeds"
    "$program" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$artifacts/" ${TARGET_FLAGS[$target]:-} "$@" \
        "$corpus" "${seeds[@]}" \
        2>&1 | tee "$BUILD/logs/$target.log"
    return "${PIPESTATUS[0]}"
}

# One line from a target's log: how it ended, its runs, coverage and rate.
summary() {
    local target="$1" status="$2" log="$BUILD/logs/$1.log" done stats
    done=$(grep -a '^Done ' "$log" | tail -n 1 || true)
    stats=$(grep -aE '^#[0-9]+' "$log" | tail -n 1 || true)
    local cov rate
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$stats")
    rate=$(sed -nE 's/.* exec\/s: ([0-9]+).*/\1/p' <<<"$stats")
    if ((status == 0)); then
        echo "$target: clean, ${done:-no end line}, coverage ${cov:-?}, ${rate:-?} a second"
    else
        echo "$target: STOPPED (status $status; $BUILD/artifacts/$target/), ${stats:-no runs}"
    fi
}

if [[ "$name" == all ]]; then
    targets=()
    for f in "$BUILD"/fuzz/*.seeds; do targets+=("$(basename "$f" .seeds)"); done
    build_targets "${targets[@]}"
    fuzz_jobs="${FUZZ_JOBS:-1}"
    statuses="$BUILD/logs/status"
    rm -rf "$statuses"
    mkdir -p "$statuses"
    if ((fuzz_jobs <= 1)); then
        for target in "${targets[@]}"; do
            echo "== $target ($seconds s)"
            code=0
            run_target "$target" "$@" || code=$?
            echo "$code" >"$statuses/$target"
        done
    else
        # Each target in the background, its output to its log alone; each
        # log is printed whole as its target ends.
        printed=()
        print_ended() {
            local target
            for target in "${targets[@]}"; do
                [[ -f "$statuses/$target" && ! " ${printed[*]} " =~ " $target " ]] || continue
                echo "== $target ($seconds s)"
                cat "$BUILD/logs/$target.log"
                printed+=("$target")
            done
        }
        running=0
        for target in "${targets[@]}"; do
            if ((running >= fuzz_jobs)); then
                wait -n || true
                running=$((running - 1))
                print_ended
            fi
            ( code=0; run_target "$target" "$@" >/dev/null || code=$?; echo "$code" >"$statuses/$target" ) &
            running=$((running + 1))
        done
        while ((running > 0)); do
            wait -n || true
            running=$((running - 1))
            print_ended
        done
    fi
    echo "== every target ($seconds s each, $fuzz_jobs at a time)"
    status=0
    for target in "${targets[@]}"; do
        code=$(cat "$statuses/$target" 2>/dev/null || echo 1)
        summary "$target" "$code"
        ((code == 0)) || status=1
    done
    exit $status
fi
build_targets "$name"
run_target "$name" "$@"
