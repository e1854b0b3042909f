#!/usr/bin/env python3
"""Makes the badge manager's catalogue and the album's sticker art from data/.

    make_badges.py --data DIR --decls DIR --cpp BadgeCatalogue.cpp --symbols sticker-symbols.tsv

badges.tsv (a row a badge, in badge order), toppings.tsv (the topping lists
rows name as @T1...) and stickers.tsv (a row a sticker, page by page) become:
- ChallengeManager's constructor (BadgeCatalogue.cpp): each badge built as
  `new Challenge(kind, params)` from its row's parameter object, each sticker
  as `new StickerData(sku, x, y, page)`, in row order;
- the "stix_" + SKU symbol rows of the content tool (frame 1 earned, 2 not,
  the outline child `lines`).

A kind that Challenge does not declare, a FoodData or GameData constant that
is not declared, an unknown topping list, a sticker no row of stickers.tsv
has, two badges naming one sticker or a sticker no badge names prints
"FILE:LINE: message" and exits 1.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402


class TableError(Exception):
    pass


WHERE = ["", 0]  # the table and line being read, for the message


def read_constants(path, kind):
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.search(r'static const (\w+):' + kind + r' = ("?)([^";]*)\2;', line)
            if m:
                found[m.group(1)] = m.group(3)
    return found


def rows(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            yield number, line.split("\t")


def cpp_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Catalogue:
    def __init__(self, data, decls):
        self.data = data
        self.kinds = read_constants(os.path.join(decls, "progress/decl/Challenge.decl"), "String")
        self.food = read_constants(os.path.join(decls, "orders/decl/FoodData.decl"), "String")
        self.months = read_constants(os.path.join(decls, "catalog/decl/GameData.decl"), "Number")
        self.lists = {}
        for number, cells in rows(os.path.join(data, "toppings.tsv")):
            WHERE[:] = ("toppings.tsv", number)
            if len(cells) != 2:
                raise TableError("a list row is: name, keys")
            self.lists[cells[0]] = [self.food_value(k) for k in cells[1].split(",")]
        self.stickers = []
        for number, cells in rows(os.path.join(data, "stickers.tsv")):
            WHERE[:] = ("stickers.tsv", number)
            if len(cells) != 4:
                raise TableError("a sticker row is: sku, x, y, page")
            sku, x, y, page = cells
            if any(s[0] == sku for s in self.stickers):
                raise TableError(f"sticker {sku!r} is listed twice")
            self.stickers.append((sku, int(x), int(y), int(page)))
        self.badges = []
        used = {}
        for number, cells in rows(os.path.join(data, "badges.tsv")):
            WHERE[:] = ("badges.tsv", number)
            if len(cells) != 8:
                raise TableError("a badge row is: kind, target, quest, tally, title, description, sticker, params")
            kind, target, quest, tally, title, description, sticker, params = cells
            if kind not in self.kinds:
                raise TableError(f"unknown badge kind {kind!r}")
            if not any(s[0] == sticker for s in self.stickers):
                raise TableError(f"unknown sticker {sticker!r}")
            if sticker in used:
                raise TableError(f"sticker {sticker!r} is named by badge {used[sticker]} already")
            used[sticker] = len(self.badges)
            entries = [("targetAmount", ("number", float(target))), ("title", ("text", title)),
                       ("description", ("text", description)), ("sticker", ("text", sticker))]
            if quest == "yes":
                entries.append(("isQuest", ("bool", True)))
            if tally == "yes":
                entries.append(("showTally", ("bool", True)))
            if params != "-":
                for part in params.split(";"):
                    key, _, value = part.partition("=")
                    entries.append((key, self.value(value)))
            self.badges.append((self.kinds[kind], entries))
        unused = [s[0] for s in self.stickers if s[0] not in used]
        if unused:
            WHERE[:] = ("stickers.tsv", 0)
            raise TableError("stickers no badge names: " + ", ".join(unused))

    def food_value(self, name):
        if not name.startswith("FoodData.") or name[9:] not in self.food:
            raise TableError(f"unknown FoodData constant {name!r}")
        return self.food[name[9:]]

    def value(self, cell):
        if cell.startswith('"') and cell.endswith('"'):
            return ("text", cell[1:-1])
        if cell.startswith("@"):
            if cell[1:] not in self.lists:
                raise TableError(f"unknown topping list {cell!r}")
            return ("list", self.lists[cell[1:]])
        if cell.startswith("[") and cell.endswith("]"):
            items = []
            for item in cell[1:-1].split(","):
                items.append(item[1:-1] if item.startswith('"') else self.food_value(item))
            return ("list", items)
        if cell.startswith("GameData."):
            if cell[9:] not in self.months:
                raise TableError(f"unknown GameData constant {cell!r}")
            return ("number", float(self.months[cell[9:]]))
        try:
            return ("number", float(cell))
        except ValueError:
            raise TableError(f"{cell!r} is no text, number, list or constant") from None


def write_cpp(cat, path):
    out = ["// Made by game/progress/make_badges.py from game/progress/data; do not edit.",
           "// ChallengeManager's constructor: the badges and the album's stickers in",
           "// catalogue order (a badge's place is its index in the save slot).",
           '#include "game/core/ScriptCalls.h"',
           '#include "game/progress/BadgeParts.h"',
           '#include "gen/game/ChallengeManager.h"',
           '#include "player/display/natives/MovieClipObject.h"',
           '#include "runtime/builtins/classes/ArrayClass.h"',
           '#include "runtime/builtins/classes/ArrayObject.h"',
           '#include "runtime/builtins/classes/ClassClosure.h"',
           '#include "runtime/vm/core/ScriptObject.h"',
           '#include "runtime/vm/core/Toplevel.h"',
           "",
           "namespace tvmplus {",
           "",
           "void ChallengeManager_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)",
           "{",
           "    Toplevel* t = self->toplevel();",
           "    badgeparts::CatalogueMaker make(t);",
           "    ArrayObject* badges = arrayClassOf(t)->newArray();"]
    for kind, entries in cat.badges:
        out.append("    {")
        out.append("        const Atom p = make.params();")
        for key, (vtype, value) in entries:
            if vtype == "text":
                out.append(f"        make.put(p, {cpp_text(key)}, {cpp_text(value)});")
            elif vtype == "number":
                out.append(f"        make.put(p, {cpp_text(key)}, {value!r});")
            elif vtype == "bool":
                out.append(f"        make.putTrue(p, {cpp_text(key)});")
            else:
                items = ", ".join(cpp_text(v) for v in value)
                out.append(f"        make.putList(p, {cpp_text(key)}, {{ {items} }});")
        out.append(f"        badges->push(make.badge({cpp_text(kind)}, p));")
        out.append("    }")
    out.append("    ArrayObject* stickers = arrayClassOf(t)->newArray();")
    for sku, x, y, page in cat.stickers:
        out.append(f"    stickers->push(make.sticker({cpp_text(sku)}, {x}, {y}, {page}));")
    out += ["    badgeparts::finishManager(self, p_gameObj, badges, stickers, env);",
            "}",
            "",
            "} // namespace tvmplus",
            ""]
    write_if_changed(path, "\n".join(out))


def write_symbols(cat, path):
    out = ["# Made by game/progress/make_badges.py from game/progress/data/stickers.tsv.",
           "# The album's stickers: frame 1 earned, frame 2 not yet; `lines` outlines it."]
    shades = ["#F0A040", "#E06080", "#60A0E0", "#80C060", "#C080E0", "#E0C040", "#40C0B0", "#E08050", "#A0A0F0"]
    for sku, x, y, page in cat.stickers:
        out.append(f"stix_{sku}\t2\t1:earned,2:locked\tlines=use:sticker_lines@-22,-22,44,44\t-20,-20,40,40\t{shades[page % 9]}\t1,2")
    write_if_changed(path, "\n".join(out) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--decls", required=True)
    ap.add_argument("--cpp", required=True)
    ap.add_argument("--symbols", required=True)
    args = ap.parse_args()
    try:
        cat = Catalogue(args.data, args.decls)
    except TableError as e:
        sys.stderr.write(f"{WHERE[0]}:{WHERE[1]}: {e}\n")
        sys.exit(1)
    write_cpp(cat, args.cpp)
    write_symbols(cat, args.symbols)


if __name__ == "__main__":
    main()
