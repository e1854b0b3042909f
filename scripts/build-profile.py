#!/usr/bin/env python3
"""Where a build's time went, from its .ninja_log.

    python3 scripts/build-profile.py build/test [--top N]

Prints the seconds of each kind of step (library, test, benchmark and fuzz
replay units, generated units, precompiled headers, generators, links,
archives), the longest steps, and how long the build ran fewer jobs than its
busiest moment: on two cores that is the time one core waited for a step
another still ran. Each step is counted once however many outputs it has. A
step's seconds are wall seconds of that step; on a loaded machine they
include the other jobs' share of the core.
"""

import argparse
import collections
import pathlib
import re
import sys


def read_steps(build):
    """The last run of each step: (start, end, outputs)."""
    log = pathlib.Path(build) / ".ninja_log"
    lines = log.read_text().splitlines()
    if not lines or not lines[0].startswith("# ninja log v"):
        sys.exit(f"{log}: not a ninja log")
    steps = {}
    for line in lines[1:]:
        fields = line.split("\t")
        if len(fields) != 5:
            continue
        start, end, _, output, command_hash = fields
        key = (int(start), int(end), command_hash)
        steps.setdefault(key, []).append(output)
    return [(start, end, outputs) for (start, end, _), outputs in steps.items()]


# The generators' tables and thunks (not the per-program sanitizer
# defaults, which belong to their program).
GENERATED_UNIT = re.compile(r"/gen/(?!test/SanitizerDefaults)")


def kind(outputs):
    output = outputs[0]
    if output.endswith(".gch") or "cmake_pch" in output:
        return "precompiled headers"
    if output.endswith(".o"):
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        name = target.group(1) if target else ""
        if "/Unity/" not in output and GENERATED_UNIT.search(output):
            return "generated units"
        if name.startswith("bench_"):
            return "benchmark units"
        if "FuzzReplay" in name or name.startswith("vh_fuzz"):
            return "fuzz replay units"
        if name.endswith("_tests") or name.startswith("vh_pch"):
            return "test units"
        if not name.startswith("vh_"):
            return "tool units"
        return "library units"
    if output.endswith(".a"):
        return "archives"
    if output.endswith((".h", ".cpp", ".inc", ".json", ".stamp")) or len(outputs) > 1:
        return "generators"
    return "links"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--top", type=int, default=25)
    args = parser.parse_args()
    steps = read_steps(args.build)
    if not steps:
        sys.exit("no steps")
    total = sum(end - start for start, end, _ in steps) / 1000
    by_kind = collections.Counter()
    count = collections.Counter()
    for start, end, outputs in steps:
        by_kind[kind(outputs)] += (end - start) / 1000
        count[kind(outputs)] += 1
    span = (max(e for _, e, _ in steps) - min(s for s, _, _ in steps)) / 1000
    print(f"{len(steps)} steps, {total:.0f} s of steps, {span:.0f} s from first to last")
    for name, seconds in by_kind.most_common():
        print(f"  {name:20} {seconds:8.0f} s {100 * seconds / total:5.1f} %  {count[name]:5} steps")

    # Jobs running at each moment: the time below the busiest level is a
    # core left waiting (a dependency, or the last long step).
    events = sorted([(s, 1) for s, _, _ in steps] + [(e, -1) for _, e, _ in steps])
    running = 0
    peak = 0
    below = collections.Counter()
    last = events[0][0]
    for time, change in events:
        below[running] += time - last
        running += change
        peak = max(peak, running)
        last = time
    for level in range(peak):
        if below[level]:
            print(f"  {level} jobs running: {below[level] / 1000:.0f} s")

    print(f"longest {args.top} steps:")
    for start, end, outputs in sorted(steps, key=lambda s: s[0] - s[1])[: args.top]:
        more = f" (+{len(outputs) - 1} outputs)" if len(outputs) > 1 else ""
        print(f"  {(end - start) / 1000:7.1f} s  at {start / 1000:6.0f} s  {outputs[0]}{more}")

    # The tail: what ran while fewer than the busiest level did, last first.
    end_all = max(e for _, e, _ in steps)
    print("last steps to end:")
    for start, end, outputs in sorted(steps, key=lambda s: -s[1])[:6]:
        print(f"  ends {(end_all - end) / 1000:5.0f} s before the last, took {(end - start) / 1000:6.1f} s  {outputs[0]}")


if __name__ == "__main__":
    main()
