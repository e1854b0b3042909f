#!/usr/bin/env python3
"""Makes the README's "What it does not do" from docs/waits.md and the build's status lines.

Each line of docs/waits.md names a step that waits and, after its dash, what it waits for (a folder, or a
caller or rule no part gives yet). The section groups those lines by the folder waited for, most first, with
the classes that wait, and says how many declared natives and bodies of the shipped libraries are unwritten
(the generator's `gen/<lib>/<Lib>Status.txt` in the build folder).

    readme_limits.py --check [--build DIR]   fail when the README's section differs from what this makes
    readme_limits.py --write [--build DIR]   rewrite the README's section
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADING = "## What it does not do"
# The libraries the main program carries; test libraries are left out.
SHIPPED = ("builtin", "platform", "gestures", "letterbox", "game", "parlourart")
# Waited-for phrases that name no folder, by the folder that will build them.
PHRASE_FOLDERS = (
    ("legacy", "legacy/objects"),
    ("debugger", "tools/debug"),
    ("telemetry", "tools/telemetry"),
    ("sampler", "tools/telemetry"),
    ("device fonts", "platform/ios/text"),
    ("shader compiler", "render/3d"),
)
OTHER = "no folder"
MAX_NAMES = 3
MAX_LINE = 118


def waits_for(text):
    folder = re.search(r"`([a-z0-9_]+(?:/[a-z0-9_]+)+)`", text)
    if folder:
        return folder.group(1)
    top = re.search(r"`([a-z0-9_]+)`", text)
    if top and (ROOT / top.group(1)).is_dir():
        return top.group(1)
    # "a caller", "a reader", "a shader compiler (none in this system)":
    # what no part gives yet, whatever subject the rest of the line names.
    if re.match(r"(a|an|its) ", text):
        return OTHER
    lowered = text.lower()
    for phrase, name in PHRASE_FOLDERS:
        if phrase in lowered:
            return name
    return OTHER


def waiting_name(text):
    name = re.search(r"`([^`]+)`", text)
    if not name:
        return None
    subject = name.group(1).split("(")[0].strip()
    return subject or None


def read_waits(path):
    groups = {}
    for line in path.read_text().splitlines():
        if not line.startswith("- "):
            continue
        body = line[2:]
        left, sep, right = body.rpartition(" — ")
        if not sep:
            left, right = body, ""
        group = groups.setdefault(waits_for(right), [])
        group.append(waiting_name(left))
    return groups


def read_status(build):
    counts = []
    for lib in SHIPPED:
        path = build / "gen" / lib / f"{lib.capitalize()}Status.txt"
        if not path.exists():
            sys.exit(f"readme_limits: {path} is missing: build first ({build})")
        match = re.search(r"(\d+) of (\d+) natives and (\d+) of (\d+) bodies", path.read_text())
        if not match:
            sys.exit(f"readme_limits: {path} has no status line")
        counts.append((lib, *map(int, match.groups())))
    return counts


def names_text(names, shown_count):
    seen = []
    for name in names:
        if name and name not in seen:
            seen.append(name)
    shown = seen[:shown_count]
    text = ", ".join(f"`{n}`" for n in shown)
    if len(seen) > len(shown):
        text += f" and {len(seen) - len(shown)} more" if shown else f"{len(seen)} classes"
    return text


def wrapped(text, indent="  "):
    """Folds a bullet at MAX_LINE, its continuation lines indented as Markdown reads them."""
    lines, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > MAX_LINE:
            lines.append(line)
            line = indent + word
        else:
            line = f"{line} {word}" if line else word
    return lines + [line]


def section(groups, counts):
    lines = [HEADING, "",
             "Made by `scripts/readme_limits.py` from `docs/waits.md`, where each step that waits has its line,",
             "and from the library generator's status lines; CI fails when the two differ.", ""]
    unwritten = [f"{lib} {n:,} of {nt:,} natives and {b:,} of {bt:,} bodies" for lib, n, nt, b, bt in counts]
    lines += wrapped("- Declared but not written, by library: " + "; ".join(unwritten) + ".")
    ordered = sorted(groups.items(), key=lambda kv: (kv[0] == OTHER, -len(kv[1]), kv[0]))
    singles = [folder for folder, names in ordered if len(names) == 1 and folder != OTHER]
    for folder, names in ordered:
        if folder in singles:
            continue
        where = ("wait for a caller or a rule that no part gives yet" if folder == OTHER
                 else f"wait for `{folder}`")
        for shown in range(MAX_NAMES, -1, -1):
            line = f"- {len(names)} steps {where}: {names_text(names, shown)}."
            if len(line) <= MAX_LINE:
                break
        lines.append(line)
    if singles:
        lines += wrapped("- One step each waits for " + ", ".join(f"`{f}` ({names_text(groups[f], 1)})" for f in singles) + ".")
    return lines


def replace_section(readme, made):
    text = readme.read_text().splitlines()
    start = text.index(HEADING)
    end = next((i for i in range(start + 1, len(text)) if text[i].startswith("## ")), len(text))
    return text[:start] + made + ([""] + text[end:] if end < len(text) else []), text[start:end]


def main():
    parser = argparse.ArgumentParser()
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    parser.add_argument("--build", default=str(ROOT / "build" / "test"))
    args = parser.parse_args()
    made = section(read_waits(ROOT / "docs" / "waits.md"), read_status(pathlib.Path(args.build)))
    readme = ROOT / "README.md"
    whole, current = replace_section(readme, made)
    if args.write:
        readme.write_text("\n".join(whole) + "\n")
        return 0
    if [l.rstrip() for l in current if l.strip()] != [l for l in made if l.strip()]:
        print("readme_limits: the README's \"What it does not do\" differs from docs/waits.md and the status lines;")
        print("run: python3 scripts/readme_limits.py --write")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
