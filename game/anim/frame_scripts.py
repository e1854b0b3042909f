#!/usr/bin/env python3
"""Makes a timeline class of the game from its frame-script table.

    frame_scripts.py --data game/anim/data --class customerMC
                     --decl customerMC.decl --bodies customerMCFrames.cpp

Reads data/<class>.tsv (a row a scripted frame; its header names the posed
holders in the posing order, or, as name=, the numbers its scripts set on
the instance) and data/<class>-holders.tsv (the class's part holders in
declaration order, each with the part symbol that fills it, if any), and
writes the class's declaration (a slot a holder, the constructor and a frame
method a row) and the C++ of its constructor and frame bodies: each body is
one call of the kit's routine for its row's kind (game/anim/FrameScripts.h). A row marked "later" is declared
but gets no body, so it raises the generated "not written" error. The stand-in
movie (game/content/make_content.py) reads the same tables for the class's
symbol. Each file is rewritten only when its content changes. On a fault in a
table it prints "FILE:LINE: message" and exits 1.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

MAX_POSED = 6  # the kit's Poses holds this many cells
JUMP = re.compile(r'jump "([^"\\]+)"')
TRACE = re.compile(r'trace "([^"\\]+)"')
STEP = re.compile(r"(.+)@(\d)")


class TableError(Exception):
    pass


def _lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            yield number, line.rstrip("\n")


def read_holders(path, parts=None):
    """[(name, (x, y))] in declaration order; parts, when given, gets the
    part symbol of each holder that names one."""
    holders = []
    for number, line in _lines(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        try:
            if len(fields) not in (2, 3) or not re.fullmatch(r"[A-Za-z_]\w*", fields[0]):
                raise TableError("a row is holder<TAB>x,y, then the part symbol if any")
            if len(fields) == 3 and not re.fullmatch(r"[A-Za-z_]\w*", fields[2]):
                raise TableError(f"{fields[0]}'s part {fields[2]!r} is not a class name")
            at = fields[1].split(",")
            if len(at) != 2 or not all(re.fullmatch(r"-?\d+", v) for v in at):
                raise TableError(f"{fields[0]} needs x,y in whole stage units, not {fields[1]!r}")
            if any(name == fields[0] for name, _ in holders):
                raise TableError(f"{fields[0]} is listed twice")
        except TableError as e:
            raise TableError(f"{path}:{number}: {e}") from None
        holders.append((fields[0], (int(at[0]), int(at[1]))))
        if len(fields) == 3 and parts is not None:
            parts[fields[0]] = fields[2]
    return holders


def read_labels(path):
    """{frame: label}, each label on one frame."""
    labels = {}
    for number, line in _lines(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        try:
            if len(fields) != 2 or not fields[0].isdigit() or int(fields[0]) < 1 or not fields[1]:
                raise TableError("a row is frame<TAB>label")
            if int(fields[0]) in labels:
                raise TableError(f"frame {fields[0]} has two labels")
            if fields[1] in labels.values():
                raise TableError(f"label {fields[1]!r} stands on two frames")
        except TableError as e:
            raise TableError(f"{path}:{number}: {e}") from None
        labels[int(fields[0])] = fields[1]
    return labels


def parse_then(text):
    """(kind, text) of a Then cell: kind is "", "jump" (text the label),
    "trace" (text what the poses' catch traces), "stop", "empty" or "later"."""
    if text in ("", "stop", "empty", "later"):
        return text, None
    for kind, pattern in (("jump", JUMP), ("trace", TRACE)):
        m = pattern.fullmatch(text)
        if m:
            return kind, m.group(1)
    raise TableError(f'then must be empty, jump "label", trace "text", stop, empty or later, not {text!r}')


def parse_cell(name, cell):
    """(pose, step) of a holder cell: pose None (untouched), a frame or
    "flag"; step the cell's place in the row's posing when it is given."""
    step = None
    m = STEP.fullmatch(cell)
    if m:
        cell, step = m.group(1), int(m.group(2))
    if cell == "":
        if step is not None:
            raise TableError(f"{name}: a step needs a pose")
        return None, None
    if cell == "6/1":
        if name != "fronthand":
            raise TableError("6/1 is the front hand's flag pose")
        return "flag", step
    if cell.isdigit() and 1 <= int(cell) <= 127:
        return int(cell), step
    raise TableError(f"{name} needs a frame from 1 to 127, 6/1 or nothing, not {cell!r}")


def read_scripts(path, holder_names):
    """(posing order, rows); a row is {frame, poses: [cell], steps, then,
    label}, a cell being None (untouched), a frame number or "flag"; steps
    the posed cells' indexes in the order they run, when the row gives one."""
    order, rows, numbers = None, [], None
    for number, line in _lines(path):
        if not line.strip():
            continue
        fields = line.split("\t")
        try:
            if line.startswith("#"):
                if fields[0] == "#frame":
                    order = fields[1:-1]
                    if fields[-1] != "then" or not order or len(order) > MAX_POSED:
                        raise TableError(f"the header is #frame, up to {MAX_POSED} holders or numbers, then")
                    numbers = [name[:-1] for name in order if name.endswith("=")]
                    if numbers:
                        if len(numbers) != len(order) or not all(re.fullmatch(r"[A-Za-z_]\w*", n) for n in numbers):
                            raise TableError("a table that sets numbers heads every column name=")
                        order = numbers
                        continue
                    for name in order:
                        if name not in holder_names:
                            raise TableError(f"{name} is no holder of the class")
                continue
            if order is None:
                raise TableError("the #frame header comes before the rows")
            if len(fields) != len(order) + 2:
                raise TableError(f"a row has {len(order) + 2} columns, this one {len(fields)}")
            if not fields[0].isdigit() or int(fields[0]) < 1:
                raise TableError(f"frame must be a frame number, not {fields[0]!r}")
            frame = int(fields[0])
            if rows and frame <= rows[-1]["frame"]:
                raise TableError(f"frame {frame} comes after {rows[-1]['frame']}: rows go in ascending order")
            if numbers:
                rows.append(number_row(frame, order, fields, number))
                continue
            cells = [parse_cell(name, cell) for name, cell in zip(order, fields[1:-1])]
            poses = [pose for pose, _ in cells]
            steps = None
            given = {i: step for i, (pose, step) in enumerate(cells) if step is not None}
            if given:
                posed_at = [i for i, pose in enumerate(poses) if pose is not None]
                if sorted(given) != posed_at or sorted(given.values()) != list(range(1, len(posed_at) + 1)):
                    raise TableError("a row with steps numbers each posed cell once, from 1")
                steps = sorted(posed_at, key=lambda i: given[i])
            then, label = parse_then(fields[-1])
            posed = any(p is not None for p in poses)
            if then in ("empty", "later") and posed:
                raise TableError(f"a row marked {then} poses nothing")
            if then == "" and not posed:
                raise TableError("a row without poses needs a then")
            if then == "trace" and not posed:
                raise TableError("a row that traces its catch needs poses")
        except TableError as e:
            raise TableError(f"{path}:{number}: {e}") from None
        rows.append({"frame": frame, "poses": poses, "steps": steps, "then": then, "label": label, "line": number})
    if order is None:
        raise TableError(f"{path}: no #frame header")
    return order, rows


def number_row(frame, names, fields, line):
    """A row of a table that sets numbers: {frame, numbers: [value or None],
    then, label}; a row sets numbers, ends its run with a jump or a stop, or
    both (the numbers first)."""
    values = []
    for name, cell in zip(names, fields[1:-1]):
        if cell == "":
            values.append(None)
        elif cell.isdigit() and int(cell) <= 127:
            values.append(int(cell))
        else:
            raise TableError(f"{name} needs a number from 0 to 127 or nothing, not {cell!r}")
    then, label = parse_then(fields[-1])
    if then not in ("", "jump", "stop"):
        raise TableError(f"a row that sets numbers ends with nothing, a jump or a stop, not {then}")
    if then == "" and all(v is None for v in values):
        raise TableError("a row without numbers needs a then")
    return {"frame": frame, "numbers": values, "poses": [], "steps": None, "then": then, "label": label,
            "line": line}


def read_class(data_dir, cls):
    parts = {}
    holders = read_holders(os.path.join(data_dir, f"{cls}-holders.tsv"), parts)
    scripts = os.path.join(data_dir, f"{cls}.tsv")
    order, rows = read_scripts(scripts, [name for name, _ in holders])
    sets_numbers = any("numbers" in row for row in rows)
    return {"class": cls, "holders": holders, "parts": parts, "order": order, "rows": rows, "path": scripts,
            "numbers": sets_numbers}


def check_jumps(body, labels, frames):
    """The content's side of the scripts: a jump names a label of the
    timeline, which is not on the jump's own frame (that would replay the
    jump for ever), and every scripted frame is a frame of the timeline."""
    at = {label: frame for frame, label in labels.items()}
    for row in body["rows"]:
        where = f"{body['path']}:{row['line']}"
        if row["frame"] > frames:
            raise TableError(f"{where}: frame {row['frame']} is past the timeline's {frames} frames")
        if row["then"] != "jump":
            continue
        if row["label"] not in at:
            raise TableError(f"{where}: the timeline has no label {row['label']!r}")
        if at[row["label"]] == row["frame"]:
            raise TableError(f"{where}: label {row['label']!r} stands on its own jump's frame")


def kind_of(row):
    if "numbers" in row:
        sets = any(v is not None for v in row["numbers"])
        if row["then"] == "jump":
            return "numbersThenJump" if sets else "loopJump"
        if row["then"] == "stop":
            return "numbersThenStop" if sets else "stopScript"
        return "numberScript"
    posed = any(p is not None for p in row["poses"])
    flag = "flag" in row["poses"]
    if row["then"] == "jump":
        return "poseThenJump" if posed else "loopJump"
    if row["then"] == "stop":
        return "poseThenStop" if posed else "stopScript"
    if row["then"] == "empty":
        return "emptyScript"
    if row["then"] == "trace":
        return "poseTracingErrors"
    return "handFlagPoseScript" if flag else "poseScript"


def passes_table(row):
    """Whether the row's routine is given the class's table of holders or numbers."""
    return kind_of(row) not in ("loopJump", "stopScript", "emptyScript")


def declaration(body):
    cls = body["class"]
    out = [
        f"// Written by game/anim/frame_scripts.py from data/{cls}.tsv; edit the tables, not this file.",
        "package {",
        f"    public dynamic class {cls} extends MovieClip {{",
    ]
    out += [f"        public var {name}:MovieClip;" for name, _ in body["holders"]]
    out.append(f"        public function {cls}();")
    out += [f"        internal function frame{row['frame']}():*;" for row in body["rows"]]
    out += ["    }", "}"]
    return "\n".join(out) + "\n"


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def bodies(body):
    cls = body["class"]
    order = body["order"]
    out = [
        f"// Written by game/anim/frame_scripts.py from data/{cls}.tsv; edit the tables, not this file.",
        f"// {cls}'s constructor and frame bodies: each body the kit's routine of its row's kind.",
        '#include "game/anim/FrameScripts.h"',
        f'#include "gen/game/{cls}.h"',
        '#include "player/display/natives/MovieClipObject.h"',
        "",
        "#include <iterator>",
        "",
        "namespace tvmplus {",
        "",
        "using namespace anim;",
        "",
        "namespace {",
        "",
    ]
    # A table no frame reads is left out (an unused constant fails the
    # clang build under -Werror).
    read = any(row["then"] != "later" and passes_table(row) for row in body["rows"])
    if read and body["numbers"]:
        out += [
            "// The numbers the scripts set, in the table's column order.",
            "const char* const kNames[] = { " + ", ".join(cpp_string(name) for name in order) + " };",
            "const NumberSet kSet { kNames };",
            "",
        ]
    elif read:
        out += [
            f"using Slots = gamelib::{cls}SlotsAccess<>;",
            "",
            "// The posed holders, in the posing order.",
            "const HolderRead kHolders[] = {",
        ]
        out += [f"    [](ScriptObject* self) {{ return Slots(self).{name}(); }}," for name in order]
        out += [
            "};",
            "const Body kBody { kHolders };",
            "",
        ]
    out += [
        "// Every scripted frame's index (frame - 1) with its method, in ascending order.",
        "constexpr FrameMethod kFrameMethods[] = {",
    ]
    out += [f"    {{ {row['frame'] - 1}, gamelib::{cls}Dispatch::frame{row['frame']} }}," for row in body["rows"]]
    out += [
        "};",
        "",
        "} // namespace",
        "",
        f"void {cls}_construct(MovieClipObject* self, MethodEnv* env)",
        "{",
        "    Atom args[1 + 2 * std::size(kFrameMethods)];",
        "    constructWithFrameScripts(self, env, kFrameMethods, args);",
        "}",
    ]
    for row in body["rows"]:
        if row["then"] == "later":
            continue
        kind = kind_of(row)
        cells = ", ".join("kHandFlag" if p == "flag" else "kUntouched" if p is None else str(p)
                          for p in row["poses"])
        args = ["self"]
        if passes_table(row) and "numbers" in row:
            values = ", ".join("kUnset" if v is None else str(v) for v in row["numbers"])
            args += ["kSet", f"Numbers {{ {{ {values} }} }}"]
        elif passes_table(row):
            steps = ""
            if row["steps"] is not None:
                steps = ", { " + ", ".join(str(i + 1) for i in row["steps"]) + " }"
            args += ["kBody", f"Poses {{ {{ {cells} }}{steps} }}"]
        if row["label"] is not None:
            args.append(cpp_string(row["label"]))
        out += [
            "",
            f"Atom {cls}_frame{row['frame']}(MovieClipObject* self, MethodEnv*)",
            "{",
            f"    return {kind}({', '.join(args)});",
            "}",
        ]
    out += ["", "} // namespace tvmplus"]
    return "\n".join(out) + "\n"




def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", required=True)
    parser.add_argument("--class", dest="cls", required=True)
    parser.add_argument("--decl")
    parser.add_argument("--bodies")
    args = parser.parse_args(argv)
    try:
        body = read_class(args.data, args.cls)
    except (TableError, OSError, UnicodeDecodeError) as e:
        print(e, file=sys.stderr)
        return 1
    if args.decl:
        write_if_changed(args.decl, declaration(body))
    if args.bodies:
        write_if_changed(args.bodies, bodies(body))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
