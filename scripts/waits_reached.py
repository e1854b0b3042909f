#!/usr/bin/env python3
"""Plays movies in the main program in the three render modes and fails when one reaches a waiting step.

A branch where the code does less than it should, because what it needs waits (a line of docs/waits.md),
carries a mark: `tvmplus::reachedWaitingStep("Name")` (runtime/gc/platform/WaitingSteps.h), Name being a
class or function the ledger line gives in backticks. While VH_WAITS_LOG names a file, the program appends
the name of each mark it passes to it, once.

    waits_reached.py --marks
        checks that every mark in the sources names a step that a line of docs/waits.md gives in
        backticks (a mark without its line, or a line removed while its mark stays, fails)
    waits_reached.py --parlour PROGRAM [--frames N] [--known STEP]... MOVIE...
        plays each movie in software, GPU and direct mode for N frames (default 3), writing its frames
        (a frame not written is not painted), and fails, naming the movie, the mode and the ledger line,
        when a run reaches a marked step or does not end well. A step given with --known is one the
        movies are known to reach while its line stands: reaching it is reported and passes, and no run
        reaching it fails (its step is then connected, and its line and --known go)
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
WAITS = ROOT / "docs" / "waits.md"
SKIP_DIRS = {".git", "build", "Testing", "node_modules", "__pycache__", "tests", "window-tests", "fuzz", "bench"}
SOURCES = {".h", ".cpp", ".mm", ".inc"}
MARK = re.compile(r'reachedWaitingStep\(\s*"([^"]+)"\s*\)')
TICKED = re.compile(r"`([^`(]+)")
MODES = ("cpu", "gpu", "direct")


def ledger():
    """Each backticked name of the ledger's lines, with the first line that gives it."""
    names = {}
    for line in WAITS.read_text().splitlines():
        if not line.startswith("- "):
            continue
        for ticked in TICKED.findall(line):
            names.setdefault(ticked.strip(), line)
    return names


def marks():
    """(name, file, line number) of every mark outside tests."""
    found = []
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        parts = path.relative_to(ROOT).parts
        if any(part in SKIP_DIRS for part in parts[:-1]) or parts[-1].startswith("WaitingSteps."):
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            for name in MARK.findall(text):
                found.append((name, path.relative_to(ROOT), number))
    return found


def check_marks():
    names = ledger()
    bad = [(name, path, number) for name, path, number in marks() if name not in names]
    for name, path, number in bad:
        print(f"{path}:{number}: the mark {name!r} names no step of docs/waits.md")
    return 1 if bad else 0


def descriptor(directory, mode):
    path = pathlib.Path(directory) / f"{mode}.xml"
    path.write_text('<?xml version="1.0" encoding="utf-8"?>\n<application>\n  <initialWindow>\n'
                    f"    <renderMode>{mode}</renderMode>\n  </initialWindow>\n</application>\n")
    return path


def play(program, frames, movies, known):
    names = ledger()
    failures = 0
    seen = set()
    with tempfile.TemporaryDirectory(prefix="vh-waits-") as directory:
        for movie in movies:
            for mode in MODES:
                log = pathlib.Path(directory) / "reached.txt"
                log.unlink(missing_ok=True)
                data = pathlib.Path(directory) / "data"
                env = dict(os.environ, VH_WAITS_LOG=str(log), XDG_DATA_HOME=str(data))
                run = subprocess.run(
                    [program, "--frames", str(frames), "--descriptor",
                     str(descriptor(directory, mode)), "--out", str(pathlib.Path(directory) / "frames"), movie],
                    env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
                what = f"{pathlib.Path(movie).name} in {mode} mode"
                if run.returncode != 0:
                    print(f"{what}: the program ended with status {run.returncode}\n{run.stdout}")
                    failures += 1
                reached = log.read_text().split() if log.exists() else []
                seen.update(reached)
                for step in reached:
                    line = names.get(step, "(no ledger line)")
                    if step in known:
                        print(f"{what} reaches {step}, known to wait: {line}")
                    else:
                        print(f"{what} reaches {step}, which waits: {line}")
                        failures += 1
                if run.returncode == 0 and not reached:
                    print(f"{what}: no waiting step reached")
    for step in sorted(set(known) - seen):
        print(f"{step} is given as known but no movie reaches it: connect its line and drop it from --known")
        failures += 1
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--marks", action="store_true", help="check the marks against the ledger")
    parser.add_argument("--parlour", help="the main program to play the movies with")
    parser.add_argument("--frames", type=int, default=3)
    parser.add_argument("--known", action="append", default=[], help="a step the movies reach while it waits")
    parser.add_argument("movies", nargs="*")
    args = parser.parse_args()
    if args.marks:
        return check_marks()
    if not args.parlour or not args.movies:
        parser.error("--parlour and at least one movie, or --marks")
    status = check_marks()
    return play(args.parlour, args.frames, args.movies, set(args.known)) or status


if __name__ == "__main__":
    sys.exit(main())
