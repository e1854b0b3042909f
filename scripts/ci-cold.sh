#!/usr/bin/env bash
# What CI pays on a new machine: a fresh clone of the committed HEAD, no
# compiler cache, and every step of .ci/run (layers, format, the README's
# test command, the fuzz build check) on two cores. Prints each step's
# seconds and processor seconds and the size of the tree they were paid for.
#
#   scripts/ci-cold.sh            cores 0 and 1
#   CI_COLD_CPUS=4,5 scripts/ci-cold.sh
#
# The clone lives in a temporary folder under $TMPDIR (else /tmp) and is
# removed afterwards (CI_COLD_KEEP=1 keeps it). Extra arguments go to ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CPUS="${CI_COLD_CPUS:-0,1}"
cores=0
IFS=, read -ra parts <<<"$CPUS"
for part in "${parts[@]}"; do
    if [[ "$part" == *-* ]]; then
        cores=$((cores + ${part#*-} - ${part%-*} + 1))
    else
        cores=$((cores + 1))
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vh-ci-cold.XXXXXX")
if [[ "${CI_COLD_KEEP:-0}" != 1 ]]; then
    trap 'rm -rf "$work"' EXIT
fi
commit=$(git -C "$ROOT" rev-parse HEAD)
git clone -q --no-checkout "$ROOT" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
cd "$work/clone"
lines=$(git ls-files '*.cpp' '*.h' | xargs cat | wc -l)

export CCACHE_DISABLE=1 JOBS="$cores"
# The steps of .ci/run, in its order; each is timed on its own so that a
# regression shows where it came from. Processor seconds are counted too: on
# a shared machine the wall figure includes the other jobs' share of the cores.
steps=(
    "setup:bash scripts/setup.sh"
    "layers:python3 scripts/check_layers.py"
    "format:bash scripts/check-format.sh"
    "test:bash scripts/test.sh"
    "missingdeps:ninja -C build/test -t missingdeps"
    "fuzzcheck:bash scripts/check-fuzz-build.sh"
)
start=$(date +%s)
status=0
report=()
cpu_total=0
for step in "${steps[@]}"; do
    name=${step%%:*}
    command=${step#*:}
    [[ $name == test ]] && command="$command $*"
    step_start=$(date +%s)
    step_status=0
    # shellcheck disable=SC2086  # the command is a word list by design
    taskset -c "$CPUS" /usr/bin/time -f "%U %S" -o "$work/cpu.$name" $command 2>&1 | tee "$work/log.$name" ||
        step_status=$?
    seconds=$(($(date +%s) - step_start))
    cpu=$(awk 'END {printf "%d", $1 + $2}' "$work/cpu.$name" 2>/dev/null || echo 0)
    cpu_total=$((cpu_total + cpu))
    line="ci-cold: $name $seconds s, processor $cpu s"
    if ((step_status)); then
        status=$step_status
        line="$line, FAILED ($step_status)"
    fi
    report+=("$line")
done
total=$(($(date +%s) - start))
build=$(sed -n 's/^build: \([0-9]*\) s$/\1/p' "$work/log.test" | tail -1)
tests=$(sed -n 's/^tests: \([0-9]*\) s$/\1/p' "$work/log.test" | tail -1)
echo "ci-cold: $(date -u +%F) commit ${commit:0:7}, $lines lines of C++, $cores cores ($CPUS), no compiler cache"
printf '%s\n' "${report[@]}"
echo "ci-cold: (test = build ${build:-?} s + tests ${tests:-?} s)"
echo "ci-cold: total $total s, processor time $cpu_total s, $(awk -v c="$cpu_total" -v l="$lines" 'BEGIN {printf "%.2f", c * 1000 / l}') processor s per thousand lines"
exit $status
