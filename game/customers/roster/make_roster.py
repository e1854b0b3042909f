#!/usr/bin/env python3
"""Makes the customer roster's classes from its two tables.

    make_roster.py --customers customers.tsv --orders orders.tsv
                   --base-decl CustomerDataFile.decl --food-decl FoodData.decl
                   --months-decl GameData.decl --colours colours.tsv
                   --decl CustomerRoster.decl --cpp CustomerRoster.cpp --parts customer-parts.tsv

Writes the declarations of the roster classes (package
verodIred.data.customers, each derived from CustomerDataFile) and one C++
file holding the table of their rows and their bodies: each constructor runs
the base's, each initCustomerData and setupOrder hands its class's row to the
one routine of game/customers/roster/RosterBuild.cpp that serves every
class. It also writes the registry's colour table (from the registry's
colours.tsv) into that file, and the customers' stand-in part art as rows
of the content tool's symbol table. Fields are checked against the base's declaration, ingredients
against FoodData's constants and months against GameData's, so a slip in a
table stops the build with "TABLE:LINE: message" (exit 1). Each file is
rewritten only when its content changes.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

PACKAGE = "verodIred.data.customers"
BASE = "CustomerDataFile"
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]
SECTION_KINDS = ["DOUGH_", "MIXABLE_", "ICECREAM_", "DROP_"]
KIND_PREFIXES = SECTION_KINDS + ["SHAKER_", "SYRUP_"]
MAX_TOPPINGS = 8  # RosterRows.h's OrderRow holds this many
STICKER_COUNT = 3


class TableError(Exception):
    pass


def declared(path, pattern):
    with open(path, encoding="utf-8") as f:
        return re.findall(pattern, f.read())


def read_rows(path, columns):
    """(line number, fields) of each row that is not blank or a comment."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                raise TableError(f"{path}:{number}: a row has {columns} columns, this one {len(fields)}")
            rows.append((number, [field.strip() for field in fields]))
    return rows


def items(text):
    return [] if text == "-" else [item.strip() for item in text.split(",")]


class Roster:
    def __init__(self, args):
        self.fields = dict(declared(args.base_decl, r"public var (\w+):([\w.<>]+)"))
        self.food = set(declared(args.food_decl, r"public static const (\w+):String"))
        months = set(declared(args.months_decl, r"public static const (MONTH_\w+):Number"))
        self.months = {name: f"MONTH_{name.upper()}" for name in MONTHS if f"MONTH_{name.upper()}" in months}
        if len(self.months) != 12 or not self.fields or not self.food:
            raise TableError("the base, FoodData or GameData declarations lack what the tables name")
        self.entries = []
        self.orders = {BASE: []}
        self.read_customers(args.customers)
        self.read_orders(args.orders)

    # ---- customers.tsv

    def read_customers(self, path):
        indexes, names = set(), set()
        for number, fields in read_rows(path, 9):
            try:
                entry = self.customer(fields)
                if entry["index"] in indexes:
                    raise TableError(f"index {entry['index']} is listed twice")
                if entry["class"] in names:
                    raise TableError(f"{entry['class']} is listed twice")
            except TableError as e:
                raise TableError(f"{path}:{number}: {e}") from None
            indexes.add(entry["index"])
            names.add(entry["class"])
            self.entries.append(entry)
            self.orders[entry["class"]] = []
        self.entries.sort(key=lambda e: e["index"])

    def customer(self, fields):
        index, cls, name, clip, debut, colour, stickers, card, settings = fields
        if not index.isdigit() or int(index) < 1:
            raise TableError(f"index {index!r} is not a customer index (1 or more)")
        if not re.fullmatch(r"Customer[A-Z][A-Za-z0-9]*", cls):
            raise TableError(f"{cls!r} is not a roster class name (Customer...)")
        if not clip or " " in clip or clip == "-":
            raise TableError(f"clip name {clip!r} must be given and hold no blank")
        tags = items(stickers)
        if len(tags) != STICKER_COUNT or not all(tags):
            raise TableError(f"stickers needs {STICKER_COUNT} tags, not {stickers!r}")
        assignments = [("customerName", "text", name), ("customerClipName", "text", clip)]
        if debut != "-":
            assignments.append(("customerFirstGame", "text", debut))
        assignments.append(("thumbColor", "text", colour))
        assignments.append(("stickers", "texts", tags))
        if card != "-":
            if not card.isdigit():
                raise TableError(f"card {card!r} is not a whole number")
            assignments.append(("quilldeckNumber", "number", card))
        for item in items(settings):
            assignments.append(self.setting(item))
        seen = set()
        for field, _, _ in assignments:
            if field in seen:
                raise TableError(f"{field} is set twice")
            seen.add(field)
        flags = {field for field, kind, value in assignments if kind == "boolean" and value == "true"}
        return {"index": int(index), "class": cls, "clip": clip, "colour": colour, "flags": flags,
                "assignments": assignments}

    def setting(self, item):
        field, has_value, value = item.partition("=")
        kind = self.fields.get(field)
        if kind is None or field in ("customerOrders", "stickers"):
            raise TableError(f"{field!r} is no field a class sets here")
        if kind == "Boolean":
            if has_value and value != "false":
                raise TableError(f"{field} takes no value or =false, not {value!r}")
            return (field, "boolean", "false" if has_value else "true")
        if not has_value or not value:
            raise TableError(f"{field} needs =value")
        if kind == "Number":
            if value in self.months:
                return (field, "month", self.months[value])
            if not re.fullmatch(r"-?\d+", value):
                raise TableError(f"{field} needs a whole number or a month name, not {value!r}")
            return (field, "number", value)
        if kind == "String":
            return (field, "text", value)
        raise TableError(f"{field} is a {kind}, which a setting cannot give")

    # ---- orders.tsv

    def read_orders(self, path):
        for number, fields in read_rows(path, 7):
            try:
                cls = fields[0]
                if cls not in self.orders:
                    raise TableError(f"{cls} is not a class of the roster")
                self.orders[cls].append(self.order(fields[1:]))
            except TableError as e:
                raise TableError(f"{path}:{number}: {e}") from None

    def ingredient(self, text, prefix):
        if text == "-":
            return None
        name = text if any(text.startswith(p) for p in KIND_PREFIXES) else prefix + text
        if name not in self.food:
            raise TableError(f"FoodData has no constant {name}")
        return name

    def order(self, fields):
        month, *sections, toppings, long_drop = fields
        if month != "any" and month not in self.months:
            raise TableError(f"month {month!r} is neither \"any\" nor a month name")
        parsed = []
        for section in sections:
            parts = [p.strip() for p in section.split("/")]
            if len(parts) != 4:
                raise TableError(f"a section is dough / mixable / ice cream / drop, not {section!r}")
            parsed.append([self.ingredient(p, prefix) for p, prefix in zip(parts, SECTION_KINDS)])
        tops = [self.ingredient(t, "") for t in items(toppings)]
        if len(tops) > MAX_TOPPINGS or None in tops:
            raise TableError(f"toppings needs full names, at most {MAX_TOPPINGS}")
        return {"month": None if month == "any" else self.months[month], "sections": parsed, "toppings": tops,
                "longDrop": self.ingredient(long_drop, "")}


# ---- colours.tsv and the stand-in part art


def read_colours(path):
    """(label, 0xRRGGBB) in table order."""
    colours = []
    for number, (label, rgb) in read_rows(path, 2):
        if not re.fullmatch(r"[0-9A-Fa-f]{6}", rgb):
            raise TableError(f"{path}:{number}: {rgb!r} is no RRGGBB value")
        if any(label == known for known, _ in colours):
            raise TableError(f"{path}:{number}: {label} is listed twice")
        colours.append((label, int(rgb, 16)))
    if not colours:
        raise TableError(f"{path}: the colour table is empty")
    return colours


def check_colours(roster, colours, path):
    labels = {label for label, _ in colours}
    for entry in roster.entries:
        for field, _, value in entry["assignments"]:
            if field in ("thumbColor", "houseColor") and value not in labels:
                raise TableError(f"{path}: {entry['class']}'s {field} {value!r} is no label of the colour table")


# The parts every customer's art has: plain parts show the outfit by frame
# (1 regular, 2 alternate, 3 holiday); posed parts have a frame a pose of the
# body's frame scripts and change with the outfit by symbol. Sizes in stage
# units, drawn from the holder's origin.
PLAIN_PARTS = [("body", 20, 40), ("head", 28, 28), ("neck", 8, 8), ("upperarm", 10, 16), ("forearm", 10, 16),
               ("hair", 30, 10), ("back_hair", 30, 22)]
POSED_PARTS = [("eyes", 10, 18, 8, "Eyes"), ("mouth", 22, 14, 8, "Mouth"), ("foot", 3, 20, 8, "Shoes"),
               ("hand", 11, 12, 12, "Hands"), ("hand2", 11, 12, 12, "Hands")]
# The customers drawn without back hair.
NO_BACK_HAIR = {"BigPauly", "Hank", "Chuck", "Georgito", "Kahuna"}


def shade(rgb, factor, towards):
    channels = [(rgb >> shift) & 0xFF for shift in (16, 8, 0)]
    return "#" + "".join(f"{round(c + (towards - c) * factor):02X}" for c in channels)


def part_rows(roster, colours):
    value_of = dict(colours)
    out = ["# Written by game/customers/roster/make_roster.py from customers.tsv and the",
           "# registry's colours.tsv; edit the tables, not this file. The stand-in part art",
           "# of every customer, in the format of game/content/symbols.tsv.",
           "#class\tframes\tlabels\tchildren\tbounds\tcolour\tstops"]
    for entry in roster.entries:
        clip, flags = entry["clip"], entry["flags"]
        rgb = value_of.get(entry["colour"], colours[0][1])
        # A shade an outfit: regular, alternate darker, holiday lighter.
        outfits = "/".join((shade(rgb, 0, 0), shade(rgb, 0.35, 0), shade(rgb, 0.45, 255)))
        for part, width, height in PLAIN_PARTS:
            if part == "back_hair" and clip in NO_BACK_HAIR:
                continue
            # The body's logo (content/symbols.tsv) turns with the customer.
            children = "logo=use:customer_logo@5,8,10,10" if part == "body" else "-"
            out.append(f"customer_{clip}_{part}\t3\t-\t{children}\t0,0,{width},{height}\t{outfits}\t1")
        for part, frames, width, height, flag in POSED_PARTS:
            variants = [("", shade(rgb, 0.2, 0))]
            if f"hasAlternate{flag}" in flags:
                variants.append(("_alt", shade(rgb, 0.5, 0)))
            if f"hasHoliday{flag}" in flags:
                variants.append(("_holiday", shade(rgb, 0.6, 255)))
            for suffix, fill in variants:
                out.append(f"customer_{clip}_{part}{suffix}\t{frames}\t-\t-\t0,0,{width},{height}\t{fill}\t1")
    # The items the customers' outfits put in their hands, each once.
    items = sorted({value for entry in roster.entries for field, _, value in entry["assignments"]
                    if field in ("holidayHandExtra", "alternateHandExtra")})
    out += [f"handextra_{item}\t1\t-\t-\t0,0,12,14\t#B08850\t-" for item in items]
    out += thumb_rows(colours)
    return "\n".join(out) + "\n"


# The gallery's thumbnail: its background and edge show a frame per colour
# label, and "disabled" for a customer not met yet. Its parts keep their
# captions inside their art (fit): a full caption was some 700 pixels wide
# on a 47-pixel thumbnail, under its neighbours and into the details side,
# so a page change drew 70 of them over a band two thirds of the screen wide.
DISABLED = 0xC8C8C8


def thumb_rows(colours):
    labels = [label for label, _ in colours] + ["disabled"]
    values = [value for _, value in colours] + [DISABLED]
    frames = len(labels)
    named = ",".join(f"{frame}:{label}" for frame, label in enumerate(labels, 1))
    stops = ",".join(str(frame) for frame in range(1, frames + 1))
    fills = "/".join(shade(value, 0.6, 255) for value in values)
    edges = "/".join(shade(value, 0.2, 0) for value in values)
    return [f"menu_customer_thumb_bg\t{frames}\t{named}\t-\tfit:0,0,47,47\t{fills}\t{stops}",
            f"menu_customer_thumb_edge\t{frames}\t{named}\t-\tfit:0,43,47,4\t{edges}\t{stops}",
            "menu_customer_thumb\t1\t-\tbg=use:menu_customer_thumb_bg@0,0,47,47;"
            "edge=use:menu_customer_thumb_edge@0,0,47,47;inside=holder@0,0,1,1;"
            "star=use:menu_customer_thumb_star@33,31,12,12;sticker=use:menu_customer_thumb_sticker@2,31,12,12;"
            "btn=clip@0,0,47,47\tfit:0,0,47,47\tline:#604020\t-"]


def colour_rows(colours):
    out = ["", "// The registry's colour table, in table order.", "constexpr Colour kColours[] = {"]
    out += [f"    {{ {quoted(label)}, 0x{value:06X} }}," for label, value in colours]
    out += ["};"]
    return out


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def declarations(roster):
    out = ["// Written by game/customers/roster/make_roster.py from customers.tsv and orders.tsv;",
           "// edit the tables, not this file. The roster: one class a customer.",
           f"package {PACKAGE} {{"]
    for entry in roster.entries:
        cls = entry["class"]
        out.append(f"    public class {cls} extends {BASE} {{")
        out.append(f"        public function {cls}();")
        out.append("        override public function initCustomerData():void;")
        if roster.orders[cls]:
            out.append("        override public function setupOrder():void;")
        out.append("    }")
    out.append("}")
    return "\n".join(out) + "\n"


def food(name):
    return "nullptr" if name is None else f"&Food::{name}"


def order_rows(name, orders):
    out = [f"constexpr OrderRow {name}[] = {{"]
    for order in orders:
        month = "nullptr" if order["month"] is None else f"&Months::{order['month']}"
        sections = ", ".join("{ " + ", ".join(food(i) for i in s) + " }" for s in order["sections"])
        toppings = ", ".join(food(t) for t in order["toppings"])
        out.append(f"    {{ {month}, {{ {{ {sections} }} }}, {{ {toppings} }}, {len(order['toppings'])},")
        out.append(f"        {food(order['longDrop'])} }},")
    out.append("};")
    return out


def assignment(field, kind, value):
    if kind == "texts":
        return f"    {{ {quoted(field)}, Assigned::kTexts, 0, nullptr, {{ {', '.join(quoted(v) for v in value)} }} }},"
    if kind == "text":
        return f"    {{ {quoted(field)}, Assigned::kText, 0, nullptr, {{ {quoted(value)} }} }},"
    if kind == "boolean":
        return f"    {{ {quoted(field)}, Assigned::kBoolean, {1 if value == 'true' else 0}, nullptr, {{}} }},"
    if kind == "month":
        return f"    {{ {quoted(field)}, Assigned::kMonth, 0, &Months::{value}, {{}} }},"
    return f"    {{ {quoted(field)}, Assigned::kNumber, {value}, nullptr, {{}} }},"


def bodies(roster):
    out = ["// Written by game/customers/roster/make_roster.py from customers.tsv and orders.tsv;",
           "// edit the tables, not this file. The roster's rows, and each class's bodies handing",
           "// its row to the routines that serve every class (RosterBuild.cpp).",
           '#include "game/customers/roster/RosterRows.h"']
    out += [f'#include "gen/game/{e["class"]}.h"' for e in roster.entries]
    out += ['#include "runtime/builtins/classes/ClassClosure.h"', "", "namespace tvmplus {", "namespace roster {",
            "namespace {", ""]
    out += order_rows("kPlaceholderOrders", roster.orders[BASE])
    for entry in roster.entries:
        cls = entry["class"]
        out.append("")
        out.append(f"constexpr Assignment k{cls}Fields[] = {{")
        out += [assignment(*a) for a in entry["assignments"]]
        out.append("};")
        if roster.orders[cls]:
            out += order_rows(f"k{cls}Orders", roster.orders[cls])
    out += colour_rows(roster.colours)
    out += ["", "// In registry order.", "constexpr RosterEntry kEntries[] = {"]
    for entry in roster.entries:
        cls = entry["class"]
        orders = f"k{cls}Orders" if roster.orders[cls] else "{}"
        out.append(f"    {{ {entry['index']}, {quoted(cls)}, k{cls}Fields, {orders} }},")
    out += ["};", "", "} // namespace", "",
            "std::span<const RosterEntry> rosterEntries()", "{", "    return kEntries;", "}", "",
            "std::span<const OrderRow> placeholderOrders()", "{", "    return kPlaceholderOrders;", "}", "",
            "std::span<const Colour> colourTable()", "{", "    return kColours;", "}", "",
            "} // namespace roster", ""]
    for number, entry in enumerate(roster.entries):
        cls = entry["class"]
        out += [f"void {cls}_construct(ScriptObject* self, MethodEnv* env)", "{",
                "    callSuperConstructor(env, self->toAtom(), 0, nullptr);", "}",
                f"void {cls}_initCustomerData(ScriptObject* self, MethodEnv* env)", "{",
                f"    roster::initCustomerData(self, roster::kEntries[{number}], env);", "}"]
        if roster.orders[cls]:
            out += [f"void {cls}_setupOrder(ScriptObject* self, MethodEnv* env)", "{",
                    f"    roster::setupOrder(self, roster::k{cls}Orders, env);", "}"]
    out += ["", "} // namespace tvmplus"]
    return "\n".join(out) + "\n"




def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for option in ("customers", "orders", "base-decl", "food-decl", "months-decl", "colours", "decl", "cpp", "parts"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    try:
        roster = Roster(args)
        roster.colours = read_colours(args.colours)
        check_colours(roster, roster.colours, args.customers)
    except TableError as e:
        print(e, file=sys.stderr)
        return 1
    write_if_changed(args.decl, declarations(roster))
    write_if_changed(args.cpp, bodies(roster))
    write_if_changed(args.parts, part_rows(roster, roster.colours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
