#!/usr/bin/env bash
# Builds the fuzz configuration (clang, sanitizers, libFuzzer) and runs one
# fuzz target for a while (default 300 s):
#   scripts/fuzz.sh TqbParser [seconds] [libFuzzer flags]
#   scripts/fuzz.sh            lists the targets
# New corpus inputs collect in build/fuzz/corpus/<Name>; an input that finds a
# fault is written to build/fuzz/artifacts/<Name>/. Once the fault is mended,
# copy the input into the target's regressions/ folder, so the replay test
# keeps it.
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
[[ -f "$BUILD/fuzz/$name.seeds" ]] || { echo "no fuzz target $name (scripts/fuzz.sh lists them)" >&2; exit 2; }
cmake --build "$BUILD" -j "$JOBS" --target "${name}Fuzz"

program=$(find "$BUILD" -name "${name}Fuzz" -type f -perm -u+x | head -n 1)
corpus="$BUILD/corpus/$name"
artifacts="$BUILD/artifacts/$name"
mkdir -p "$corpus" "$artifacts"
seeds=()
while IFS= read -r dir; do
    [[ -n "$dir" && -d "$dir" ]] && seeds+=("$dir")
done <"$BUILD/fuzz/$name.seeds"

# The collector scans stacks conservatively: fake stack frames would hide
# references.
export ASAN_OPTIONS="detect_stack_use_after_return=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$program" -max_total_time="$seconds" -timeout=20 -artifact_prefix="$artifacts/" "$@" "$corpus" "${seeds[@]}"
