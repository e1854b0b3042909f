#!/usr/bin/env python3
"""Makes the game's stand-in content from its symbol table (symbols.tsv).

    make_content.py --symbols symbols.tsv --movie parlour.qmvd
                    --decl Parlourart.decl --bodies ParlourartBodies.cpp

Writes the root movie's description (for the movie tool), the declarations
of the parlourart library (one dynamic MovieClip class a symbol, so that
script makes art by class) and the C++ constructors of the classes whose
timelines stop. --symbols may be given more than once (tables of other
folders in the same format). A row whose stops cell is @<frame-script table>
is a timeline class of the game (game/anim): it gets no parlourart class,
its children are its empty part holders and its labels come from a file;
its jumps are checked against those labels. Each file is rewritten only when
its content changes. On a fault in a table it prints "FILE:LINE: message"
and exits 1.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "anim"))

import frame_scripts  # noqa: E402

TWIPS = 20  # per stage unit
FONT_ID = 1
FONT_CHARS = "".join(chr(c) for c in range(32, 127))
NAME_HEIGHT = 12  # stage units of the symbol's name and frame label
FIELD_HEIGHT = 12
STAGE = (1136, 640)
FRAME_RATE = 30


class TableError(Exception):
    pass


def parse_rect(text, what):
    parts = text.split(",")
    if len(parts) != 4:
        raise TableError(f"{what} needs x,y,w,h, not {text!r}")
    try:
        x, y, w, h = (int(p) for p in parts)
    except ValueError:
        raise TableError(f"{what} needs whole numbers, not {text!r}") from None
    if w <= 0 or h <= 0:
        raise TableError(f"{what} needs a positive width and height")
    return x, y, w, h


def scripted_row(name, frames, labels, children, stops, folder):
    """A timeline class of the game: labels @file, children @holders or -,
    stops @frame-script table."""
    def path_of(cell, what):
        if not cell.startswith("@"):
            raise TableError(f"a class with frame scripts takes its {what} from a file (@path)")
        return os.path.join(folder, cell[1:])

    scripts = path_of(stops, "frame scripts")
    data, cls = os.path.dirname(scripts), os.path.basename(scripts)[: -len(".tsv")]
    if cls != name:
        raise TableError(f"{name}'s frame scripts are {name}.tsv, not {os.path.basename(scripts)}")
    try:
        body = frame_scripts.read_class(data, cls)
        label_of = frame_scripts.read_labels(path_of(labels, "labels"))
        for frame in label_of:
            if frame > frames:
                raise TableError(f"label on frame {frame} is past the symbol's {frames} frames")
        frame_scripts.check_jumps(body, label_of, frames)
    except (frame_scripts.TableError, OSError, UnicodeDecodeError) as e:
        raise TableError(str(e)) from None
    if children != "-":
        raise TableError("a class with frame scripts has its holders as children: leave the cell -")
    return label_of, [(holder, "holder", (x, y, 1, 1)) for holder, (x, y) in body["holders"]]


def parse_row(fields, folder="."):
    if len(fields) != 7:
        raise TableError(f"a row has 7 columns, this one {len(fields)}")
    name, frames, labels, children, bounds, colour, stops = fields
    if stops.startswith("@"):
        if not frames.isdigit() or int(frames) < 1:
            raise TableError(f"frames must be a count of at least 1, not {frames!r}")
        label_of, kids = scripted_row(name, int(frames), labels, children, stops, folder)
        m = re.fullmatch(r"(line:)?#([0-9A-Fa-f]{6})", colour)
        if not m:
            raise TableError(f"colour {colour!r} needs #RRGGBB or line:#RRGGBB")
        return {
            "name": name, "frames": int(frames), "labels": label_of, "children": kids,
            "bounds": parse_rect(bounds, "bounds"), "outline": bool(m.group(1)), "colour": "#" + m.group(2).upper(),
            "stops": [], "scripted": True,
        }
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        raise TableError(f"{name!r} is not a class name")
    if not frames.isdigit() or int(frames) < 1:
        raise TableError(f"frames must be a count of at least 1, not {frames!r}")
    frames = int(frames)
    label_of = {}
    if labels != "-":
        for item in labels.split(","):
            frame, _, label = item.partition(":")
            if not frame.isdigit() or not 1 <= int(frame) <= frames or not label:
                raise TableError(f"label {item!r} needs frame:label with a frame of the symbol")
            if int(frame) in label_of:
                raise TableError(f"frame {frame} has two labels")
            label_of[int(frame)] = label
    kids = []
    if children != "-":
        for item in children.split(";"):
            m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)=(text|clip)@(.+)", item)
            if not m:
                raise TableError(f"child {item!r} needs name=text|clip@x,y,w,h")
            kids.append((m.group(1), m.group(2), parse_rect(m.group(3), f"child {m.group(1)}")))
    m = re.fullmatch(r"(line:)?#([0-9A-Fa-f]{6})", colour)
    if not m:
        raise TableError(f"colour {colour!r} needs #RRGGBB or line:#RRGGBB")
    stop_frames = []
    if stops != "-":
        for item in stops.split(","):
            if not item.isdigit() or not 1 <= int(item) <= frames:
                raise TableError(f"stop {item!r} is not a frame of the symbol")
            stop_frames.append(int(item))
    return {
        "name": name, "frames": frames, "labels": label_of, "children": kids,
        "bounds": parse_rect(bounds, "bounds"), "outline": bool(m.group(1)), "colour": "#" + m.group(2).upper(),
        "stops": sorted(set(stop_frames)), "scripted": False,
    }


def read_table(path, rows=None, seen=None):
    rows = [] if rows is None else rows
    seen = set() if seen is None else seen
    folder = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            try:
                row = parse_row(line.split("\t"), folder)
                if row["name"] in seen:
                    raise TableError(f"{row['name']} is listed twice")
            except TableError as e:
                raise TableError(f"{path}:{number}: {e}") from None
            seen.add(row["name"])
            rows.append(row)
    return rows


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def rectangle_shape(out, shape_id, bounds, colour, outline):
    x, y, w, h = (v * TWIPS for v in bounds)
    out.append(f"shape {shape_id} bounds={x - TWIPS},{y - TWIPS},{x + w + TWIPS},{y + h + TWIPS}")
    if outline:
        out.append(f"  line {2 * TWIPS} {colour}")
        out.append(f"  move {x} {y} line=1")
    else:
        out.append(f"  fill solid {colour}")
        out.append(f"  line {TWIPS} #202020")
        out.append(f"  move {x} {y} fill0=1 line=1")
    out += [f"  edge {w} 0", f"  edge 0 {h}", f"  edge {-w} 0", f"  edge 0 {-h}", "end"]


def text_character(out, text_id, text, height):
    width = max(1, len(text)) * height * TWIPS
    out.append(f"text {text_id} bounds=0,{-height * TWIPS},{width},{height * TWIPS // 4}")
    out.append(f"  run font={FONT_ID} height={height * TWIPS} color=#202020 x=0 y=0 {quoted(text)}")
    out.append("end")


def movie_description(rows):
    out = [
        "# Written by game/content/make_content.py from symbols.tsv; edit the table, not this file.",
        f"movie version=16 size={STAGE[0]}px,{STAGE[1]}px rate={FRAME_RATE}",
        "attributes tx3",
        "background #000000",
        f"font {FONT_ID} \"Parlour Sans\" face=DejaVuSans chars={quoted(FONT_CHARS)}",
    ]
    symbols = []
    next_id = 10
    for row in rows:
        x, y, w, h = row["bounds"]
        shape_id = next_id
        rectangle_shape(out, shape_id, row["bounds"], row["colour"], row["outline"])
        next_id += 1
        caption_ids = []
        for frame in range(1, row["frames"] + 1):
            # A body of thousands of frames shows its name once: its parts
            # show its pose.
            if row["scripted"] and frame > 1:
                caption_ids.append(None)
                continue
            caption = row["name"]
            if frame in row["labels"]:
                caption += " " + row["labels"][frame]
            elif row["frames"] > 1:
                caption += f" {frame}"
            text_character(out, next_id, caption, NAME_HEIGHT)
            caption_ids.append(next_id)
            next_id += 1
        child_ids = []
        for child_name, kind, rect in row["children"]:
            cx, cy, cw, ch = (v * TWIPS for v in rect)
            if kind == "holder":
                # An empty part holder: script puts the art in it.
                out += [f"sprite {next_id}", "  frame", "end"]
                child_ids.append((next_id, child_name, cx, cy))
                next_id += 1
            elif kind == "text":
                out.append(f"edittext {next_id} bounds=0,0,{cw},{ch} font={FONT_ID} height={FIELD_HEIGHT * TWIPS} "
                           f"color=#202020 text=\"\" readonly noselect outlines")
                child_ids.append((next_id, child_name, cx, cy))
                next_id += 1
            else:
                rectangle_shape(out, next_id, (0, 0, rect[2], rect[3]), "#C0C0C0", False)
                out += [f"sprite {next_id + 1}", f"  place 1 id={next_id}", "  frame", "end"]
                child_ids.append((next_id + 1, child_name, cx, cy))
                next_id += 2
        sprite_id = next_id
        next_id += 1
        out.append(f"sprite {sprite_id}")
        out.append(f"  place 1 id={shape_id}")
        for depth, (cid, child_name, cx, cy) in enumerate(child_ids, 3):
            out.append(f"  place {depth} id={cid} name={quoted(child_name)} at={cx},{cy}")
        # Filled art is captioned at its bottom left; outlines (frame art over
        # everything) at their top right, clear of what they frame.
        if row["outline"]:
            longest = max(len(row["name"]) + 1 + len(label) for label in [""] + list(row["labels"].values()))
            caption_at = f"at={int((x + w - 4 - longest * NAME_HEIGHT * 0.6) * TWIPS)},{(y + NAME_HEIGHT + 2) * TWIPS}"
        else:
            caption_at = f"at={(x + 4) * TWIPS},{(y + h - 4) * TWIPS}"
        for frame, caption_id in enumerate(caption_ids, 1):
            if caption_id is not None:
                if frame > 1:
                    out.append("  remove 2")
                out.append(f"  place 2 id={caption_id} {caption_at}")
            if frame in row["labels"]:
                out.append(f"  label {quoted(row['labels'][frame])}")
            out.append("  frame")
        out.append("end")
        symbols.append((sprite_id, row["name"]))
    out += ["block game", "block parlourart", "symbols", '  symbol 0 "Main"']
    out += [f"  symbol {sid} {quoted(name)}" for sid, name in symbols]
    out += ["end", "frame"]
    return "\n".join(out) + "\n"


def declarations(rows):
    out = [
        "// Written by game/content/make_content.py from symbols.tsv; edit the table, not this file.",
        "// The game's art by class: one dynamic MovieClip class a library symbol.",
        "package {",
    ]
    for row in rows:
        if row["scripted"]:
            continue  # the game library declares it (game/anim)
        out.append(f"    public dynamic class {row['name']} extends MovieClip {{")
        if row["stops"]:
            out.append(f"        public function {row['name']}();")
        out.append("    }")
    out.append("}")
    return "\n".join(out) + "\n"


def bodies(rows):
    out = [
        "// Written by game/content/make_content.py from symbols.tsv; edit the table, not this file.",
        "// The constructors of the art classes whose timelines stop: a stop on each such frame.",
        '#include "game/art/TimelineStops.h"',
    ]
    for row in rows:
        if row["stops"]:
            out.append(f'#include "gen/parlourart/{row["name"]}.h"')
    out += ["", "namespace tvmplus {", ""]
    for row in rows:
        if not row["stops"]:
            continue
        frames = ", ".join(str(f) for f in row["stops"])
        out += [
            f"void {row['name']}_construct(MovieClipObject* self, MethodEnv* env)",
            "{",
            f"    constructStoppingAt(self, env, {{ {frames} }});",
            "}",
            "",
        ]
    out.append("} // namespace tvmplus")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--symbols", required=True, action="append")
    parser.add_argument("--movie")
    parser.add_argument("--decl")
    parser.add_argument("--bodies")
    args = parser.parse_args(argv)
    try:
        rows, seen = [], set()
        for path in args.symbols:
            read_table(path, rows, seen)
    except (TableError, OSError, UnicodeDecodeError) as e:
        print(e, file=sys.stderr)
        return 1
    if args.movie:
        write_if_changed(args.movie, movie_description(rows))
    if args.decl:
        write_if_changed(args.decl, declarations(rows))
    if args.bodies:
        write_if_changed(args.bodies, bodies(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
