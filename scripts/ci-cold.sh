#!/usr/bin/env bash
# What CI pays on a new machine: a fresh clone of the committed HEAD, no
# compiler cache, and the README's test command (scripts/test.sh: the
# sanitizer build, then every test) on two cores. Prints the build and test
# seconds and the size of the tree they were paid for.
#
#   scripts/ci-cold.sh            cores 0 and 1
#   CI_COLD_CPUS=4,5 scripts/ci-cold.sh
#
# The clone lives in a temporary folder and is removed afterwards
# (CI_COLD_KEEP=1 keeps it). Extra arguments go to ctest.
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

work=$(mktemp -d /tmp/vh-ci-cold.XXXXXX)
if [[ "${CI_COLD_KEEP:-0}" != 1 ]]; then
    trap 'rm -rf "$work"' EXIT
fi
commit=$(git -C "$ROOT" rev-parse HEAD)
git clone -q --no-checkout "$ROOT" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
cd "$work/clone"
lines=$(git ls-files '*.cpp' '*.h' | xargs cat | wc -l)

export CCACHE_DISABLE=1 JOBS="$cores"
start=$(date +%s)
status=0
taskset -c "$CPUS" /usr/bin/time -f "%U %S" -o "$work/cpu" bash scripts/test.sh "$@" 2>&1 | tee "$work/log" ||
    status=$?
total=$(($(date +%s) - start))
# Processor seconds too: on a shared machine the wall figure includes the
# other jobs' share of the two cores.
cpu=$(awk 'END {printf "%d", $1 + $2}' "$work/cpu" 2>/dev/null || echo "?")
build=$(sed -n 's/^build: \([0-9]*\) s$/\1/p' "$work/log" | tail -1)
tests=$(sed -n 's/^tests: \([0-9]*\) s$/\1/p' "$work/log" | tail -1)
echo "ci-cold: $(date -u +%F) commit ${commit:0:7}, $lines lines of C++, $cores cores ($CPUS), no compiler cache"
echo "ci-cold: build ${build:-?} s, tests ${tests:-?} s, total $total s, processor time $cpu s"
exit $status
