#!/usr/bin/env bash
# Builds the fuzz configuration (clang, sanitizers, libFuzzer) and runs fuzz
# targets for a while (default 300 s each):
#   scripts/fuzz.sh TqbParser [seconds] [libFuzzer flags]
#   scripts/fuzz.sh all [seconds] [libFuzzer flags]   every target in turn
#   scripts/fuzz.sh            lists the targets
# Corpus inputs collect outside the tree, in $VH_FUZZ_CORPUS/<Name> (default
# ~/.cache/vh-fuzz-corpus), so every clone and run on the machine grows one
# corpus; an input that finds a fault is written to build/fuzz/artifacts/<Name>/.
# Once the fault is mended, copy the input into the target's regressions/
# folder, so the replay test keeps it.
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

run_target() {
    local target="$1"
    shift
    [[ -f "$BUILD/fuzz/$target.seeds" ]] || { echo "no fuzz target $target (scripts/fuzz.sh lists them)" >&2; return 2; }
    cmake --build "$BUILD" -j "$JOBS" --target "${target}Fuzz"
    local program corpus artifacts seeds=()
    program=$(find "$BUILD" -name "${target}Fuzz" -type f -perm -u+x | head -n 1)
    corpus="$CORPUS_ROOT/$target"
    artifacts="$BUILD/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    while IFS= read -r dir; do
        [[ -n "$dir" && -d "$dir" ]] && seeds+=("$dir")
    done <"$BUILD/fuzz/$target.seeds"
    "$program" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$artifacts/" "$@" "$corpus" "${seeds[@]}"
}

if [[ "$name" == all ]]; then
    status=0
    for f in "$BUILD"/fuzz/*.seeds; do
        target=$(basename "$f" .seeds)
        echo "== $target ($seconds s)"
        run_target "$target" "$@" || status=1
    done
    exit $status
fi
run_target "$name" "$@"
