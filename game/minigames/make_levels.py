#!/usr/bin/env python3
"""Makes the minigames' level headers from their tables in data/.

    make_levels.py --hotshot data/hotshot_levels.tsv --out HotshotLevels.h
                   --pipes data/vevazuveru_levels.tsv --pipes-out VevazuveruLevels.h

hotshot_levels.tsv: one target a row (level, startTime, duration, type,
action, bg, startX, startY, endX, endY, useRotation, jumpHeight,
jumpPeriod); the header holds them as one constexpr array in level order,
with each level's first row and count, which MiniGameHotshot's constructor
turns into its template targets. A row of an unknown type or action, a
level out of 1 to 14, or levels out of order prints "FILE:LINE: message"
and exits 1.

vevazuveru_levels.tsv: one board a row (level, spigot row, end row,
seconds, then five rows of cells such as "C270L"); the header holds each
level's cells (type, rotation, locked; no type for an empty cell), which
MiniGameVevazUveru's constructor turns into its level table. A short row's
missing cells are empty; an unknown letter or rotation is refused.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

LEVELS = 14
TYPES = ("habandito", "guacamonster", "pinto", "chilifeather")
ACTIONS = ("popup", "walk", "fly", "jump")


class TableError(Exception):
    pass


def read_hotshot(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            where = f"{path}:{number}"
            if len(cells) != 13:
                raise TableError(f"{where}: {len(cells)} cells, 13 expected")
            try:
                level = int(cells[0])
                values = [float(v) for v in cells[1:3] + cells[6:13]]
            except ValueError as error:
                raise TableError(f"{where}: {error}") from None
            if not 1 <= level <= LEVELS:
                raise TableError(f"{where}: level {level} is not 1 to {LEVELS}")
            if rows and level < rows[-1][0]:
                raise TableError(f"{where}: level {level} after level {rows[-1][0]}")
            if cells[3] not in TYPES:
                raise TableError(f"{where}: unknown type {cells[3]!r}")
            if cells[4] not in ACTIONS:
                raise TableError(f"{where}: unknown action {cells[4]!r}")
            if cells[5] not in ("yes", "no"):
                raise TableError(f"{where}: bg is {cells[5]!r}, not yes or no")
            rows.append((level, values, cells[3], cells[4], cells[5] == "yes"))
    return rows


def number(value):
    return str(int(value)) if value == int(value) else repr(value)


def hotshot_header(rows):
    out = [
        "// Made by game/minigames/make_levels.py from data/hotshot_levels.tsv; edit the table.",
        "#pragma once",
        "",
        "namespace tvmplus::game::minigames {",
        "",
        "struct HotshotRecord {",
        "    double startTime, duration;",
        "    const char* type;",
        "    const char* action;",
        "    bool bg;",
        "    double startX, startY, endX, endY, useRotation, jumpHeight, jumpPeriod;",
        "};",
        "",
        "struct HotshotLevel {",
        "    int first, count;",
        "};",
        "",
        "inline constexpr HotshotRecord kHotshotRecords[] = {",
    ]
    for level, v, kind, action, bg in rows:
        cells = [number(v[0]), number(v[1]), f'"{kind}"', f'"{action}"', "true" if bg else "false"]
        cells += [number(x) for x in v[2:]]
        out.append("    { " + ", ".join(cells) + " },")
    out += ["};", "", f"// Level 0 is empty; levels 1 to {LEVELS} follow.",
            f"inline constexpr HotshotLevel kHotshotLevels[{LEVELS + 1}] = {{", "    { 0, 0 },"]
    first = 0
    for level in range(1, LEVELS + 1):
        count = sum(1 for row in rows if row[0] == level)
        out.append(f"    {{ {first}, {count} }},")
        first += count
    out += ["};", "", "} // namespace tvmplus::game::minigames", ""]
    return "\n".join(out)


PIPE_TYPES = {"S": "straight", "C": "curve", "T": "tee", "A": "all", "P": "cap"}


def read_pipes(path):
    levels = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            where = f"{path}:{number}"
            if len(cells) != 9:
                raise TableError(f"{where}: {len(cells)} cells, 9 expected")
            try:
                level, spigot, end, seconds = (int(v) for v in cells[:4])
            except ValueError as error:
                raise TableError(f"{where}: {error}") from None
            if level != len(levels) + 1:
                raise TableError(f"{where}: level {level} where {len(levels) + 1} was due")
            rows = []
            for text in cells[4:]:
                row = []
                for code in text.split():
                    if code == ".":
                        row.append(None)
                        continue
                    locked = code.endswith("L")
                    body = code[:-1] if locked else code
                    if body[:1] not in PIPE_TYPES or body[1:] not in ("0", "90", "180", "270"):
                        raise TableError(f"{where}: cell {code!r} is no type letter and rotation")
                    row.append((PIPE_TYPES[body[0]], int(body[1:]), locked))
                if len(row) > 5:
                    raise TableError(f"{where}: a row of {len(row)} cells")
                rows.append(row + [None] * (5 - len(row)))
            levels.append((spigot, end, seconds, rows))
    if len(levels) != LEVELS:
        raise TableError(f"{path}: {len(levels)} levels, {LEVELS} expected")
    return levels


def pipes_header(levels):
    out = [
        "// Made by game/minigames/make_levels.py from data/vevazuveru_levels.tsv; edit the table.",
        "#pragma once",
        "",
        "namespace tvmplus::game::minigames {",
        "",
        "struct PipeCell {",
        "    const char* type; // null: no tile",
        "    double rot;",
        "    bool locked;",
        "};",
        "",
        "struct PipeLevel {",
        "    double spigot, end, seconds;",
        "    PipeCell cells[5][5];",
        "};",
        "",
        f"inline constexpr PipeLevel kPipeLevels[{LEVELS}] = {{",
    ]
    for spigot, end, seconds, rows in levels:
        out.append(f"    {{ {spigot}, {end}, {seconds}, {{")
        for row in rows:
            cells = ", ".join("{ nullptr, 0, false }" if c is None else
                              f'{{ "{c[0]}", {c[1]}, {"true" if c[2] else "false"} }}' for c in row)
            out.append(f"        {{ {cells} }},")
        out.append("    } },")
    out += ["};", "", "} // namespace tvmplus::game::minigames", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--hotshot", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--pipes", required=True)
    parser.add_argument("--pipes-out", required=True)
    args = parser.parse_args()
    try:
        rows = read_hotshot(args.hotshot)
        boards = read_pipes(args.pipes)
    except TableError as error:
        print(error, file=sys.stderr)
        return 1
    write_if_changed(args.out, hotshot_header(rows))
    write_if_changed(args.pipes_out, pipes_header(boards))
    return 0


if __name__ == "__main__":
    sys.exit(main())
