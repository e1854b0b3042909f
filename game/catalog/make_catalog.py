#!/usr/bin/env python3
"""Makes the catalogue's lists and its stand-in art rows from the tables in data/.

    make_catalog.py --data DIR --decls DIR --cpp CatalogueLists.cpp
                    --header CatalogueLists.h --symbols catalogue-symbols.tsv
                    --bitmaps catalogue-bitmaps.tsv

Each table is read once, checked and turned into:
- C++ row arrays and one maker a list (CatalogueLists.cpp/.h), which builds
  the list's records by their script constructors in row order, so that
  GameData's constructor only calls the makers in its order;
- rows of the symbol table (make_content.py's format) for the art the lists
  name: a symbol per lobby piece and poster, the wallpaper and flooring
  thumbnails and the lobby backdrop's parts (a frame a number), the
  new-topping labels (a frame a topping tag), and the digit-sheet bitmaps.

Names are checked against the declarations (FoodData's ingredient constants,
FurniData's kinds and specials) and the month table; an unknown name, a row
index out of order or a repeated key prints "FILE:LINE: message" and exits 1.
A new table is a new entry of TABLES (its columns, its record's constructor
arguments, its key) and, when it makes a list, of LISTS.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

NO_BOUND = 2147483647  # UnlockData.maxRank of every row but a topping filler
TILE = 32  # stage units a tile of a lobby piece's footprint
PRIZE_THEMES = ("g", "mgb", "mgs", "mgg")  # the general items and the three prize themes


class TableError(Exception):
    pass


def read_decl_constants(path):
    """NAME -> value of the `static const NAME:String = "value"` lines of a declaration file."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.search(r'static const (\w+):String = "([^"\\]*)";', line)
            if m:
                found[m.group(1)] = m.group(2)
    if not found:
        raise TableError(f"{path}: no String constants")
    return found


def read_whipped_pieces(path):
    """The pieces the whipped toppings pour, as the topping records name them."""
    with open(path, encoding="utf-8") as f:
        found = sorted(set(re.findall(r'"(topping_[a-z]+_chunk)"', f.read())) - {"topping_sauce_chunk"})
    if not found:
        raise TableError(f"{path}: no whipped topping pieces")
    return found


class Names:
    """What the tables may name: read from the declarations and the month table."""

    def __init__(self, decls):
        self.food = read_decl_constants(os.path.join(decls, "orders/decl/FoodData.decl"))
        self.whipped_pieces = read_whipped_pieces(os.path.join(decls, "orders/ToppingData.cpp"))
        furni = read_decl_constants(os.path.join(decls, "catalog/decl/FurniData.decl"))
        self.furni_types = {v for k, v in furni.items() if k.startswith("TYPE_")}
        self.specials = {"none"} | {v for k, v in furni.items() if k.startswith("SPECIAL_")}
        self.themes = set(PRIZE_THEMES)
        self.clothing = read_clothing_constants(os.path.join(decls, "catalog/decl/ClothingItem.decl"))
        minigames = read_decl_constants(os.path.join(decls, "minigames/decl/MiniGame.decl"))
        self.minigames = {v for k, v in minigames.items() if k.startswith("TYPE_")}


# ---- Column kinds: each turns a cell into a Python value or raises TableError.

def text(cell, names):
    return cell


def number(cell, names):
    try:
        value = float(cell)
    except ValueError:
        raise TableError(f"{cell!r} is not a number") from None
    if value != value or value in (float("inf"), float("-inf")):
        raise TableError(f"{cell!r} is not a finite number")
    return value


def optional_number(cell, names):
    return None if cell == "-" else number(cell, names)


def boolean(cell, names):
    if cell not in ("true", "false"):
        raise TableError(f"{cell!r} is neither true nor false")
    return cell == "true"


def one_of(choices_of):
    def check(cell, names):
        choices = choices_of(names)
        if cell not in choices:
            raise TableError(f"{cell!r} is not one of {', '.join(sorted(choices))}")
        return cell
    return check


def food(cell, names):
    if cell not in names.food:
        raise TableError(f"{cell!r} is no FoodData ingredient constant")
    return names.food[cell]


def food_or_none(cell, names):
    return "none" if cell == "none" else food(cell, names)


def theme_tag(cell, names):
    return one_of(lambda n: n.themes)(cell, names)


# ---- Kinds of the clothing tables: constants of ClothingItem by name.

def read_clothing_constants(path):
    """NAME -> value of ClothingItem's String and uint constants."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.search(r'static const (\w+):(?:String = "([^"\\]*)"|uint = (0x[0-9A-Fa-f]+|[0-9]+));', line)
            if m:
                found[m.group(1)] = m.group(2) if m.group(2) is not None else int(m.group(3), 0)
    if not found:
        raise TableError(f"{path}: no constants")
    return found


def tint(cell, names):
    value = names.clothing.get(cell) if cell.startswith("TINT_") else None
    if value is None:
        raise TableError(f"{cell!r} is no ClothingItem TINT_ colour")
    return value


def tint_or_rgb(cell, names):
    if re.fullmatch(r"0x[0-9A-Fa-f]{6}", cell):
        return int(cell, 16)
    return tint(cell, names)


def clothing_constant(prefix):
    def check(cell, names):
        value = names.clothing.get(cell) if cell.startswith(prefix) else None
        if not isinstance(value, str):
            raise TableError(f"{cell!r} is no ClothingItem {prefix} constant")
        return value
    return check


def clothing_options(cell, names):
    """0, or option constants joined by "|": their bits together."""
    if cell == "0":
        return 0
    bits = 0
    for name in cell.split("|"):
        value = names.clothing.get(name)
        if not isinstance(value, int) or name.startswith("TINT_"):
            raise TableError(f"{name!r} is no ClothingItem option constant")
        bits |= value
    return bits


def text_or_null(cell, names):
    return None if cell == "-" else cell


def list_element(cell, names):
    """A TINT_ colour, a number, or (anything else) a text."""
    if cell.startswith("TINT_"):
        return tint(cell, names)
    try:
        return number(cell, names)
    except TableError:
        return cell


def palette_elements(cell, names):
    """Colours or numbers joined by ","; "-" none."""
    if cell == "-":
        return []
    values = [list_element(e, names) for e in cell.split(",")]
    for e, value in zip(cell.split(","), values):
        if isinstance(value, str):
            raise TableError(f"{e!r} is neither a TINT_ colour nor a number")
    return values


# The lists items share with the catalogue, by its field: a cell naming one
# passes the catalogue's very list.
SHARED_LISTS = ("metalPalette", "denimPalette", "denimStitchSwitchColors")


def clothing_list(cell, names):
    """None ("-"), ("shared", field), or a fresh literal: a list of elements,
    or of rows ("rows", [...]) when ";" joins them."""
    if cell == "-":
        return None
    if cell in SHARED_LISTS:
        return ("shared", cell)
    if ";" in cell:
        return ("rows", [[list_element(e, names) for e in row.split(",")] for row in cell.split(";")])
    return ("elements", [list_element(e, names) for e in cell.split(",")])
DECAL_PARTS = ("body", "upperarm")


def decal_parts(cell, names):
    parts = cell.split(",")
    for part in parts:
        if part not in DECAL_PARTS:
            raise TableError(f"{part!r} is no decal part ({', '.join(DECAL_PARTS)})")
    return parts


# A special's sections, by value: three of dough, mixable, ice cream and drop,
# each written without its kind prefix; a section of three has no drop ("").
SECTION_KINDS = ("DOUGH_", "MIXABLE_", "ICECREAM_", "DROP_")
SPECIAL_TYPES = ("points", "tips", "tickets", "stars")  # GameData.specialTypes, in its order


def special_sections(cell, names):
    sections = cell.split(";")
    if len(sections) != 3:
        raise TableError(f"a recipe has three sections, this one {len(sections)}")
    out = []
    for section in sections:
        parts = section.split("+")
        if len(parts) not in (3, 4):
            raise TableError(f"{section!r} is not dough+mixable+ice cream(+drop)")
        values = [food(kind + part, names) for kind, part in zip(SECTION_KINDS, parts)]
        out.append(values + [""] * (4 - len(values)))
    return out


def food_names(cell, names):
    """One to four FoodData constants split by ",", as (constant, value) pairs."""
    parts = cell.split(",")
    if not 1 <= len(parts) <= 4:
        raise TableError(f"one to four names, not {len(parts)}")
    return [(part, food(part, names)) for part in parts]


# A topping row: a syrup, a shaker, peanuts as a shaker, or a long drop.
def special_toppings(cell, names):
    toppings = food_names(cell, names)
    for constant, _ in toppings:
        if not constant.startswith(("SYRUP_", "SHAKER_")) and constant not in ("MIXABLE_PEANUTS", "DROP_BANANA"):
            raise TableError(f"{constant} is no topping")
    return toppings


# ---- The tables. columns: (name, kind) in file order. record: the script class
# and its constructor arguments, each (kind, column) or (kind, (name, value of
# the parsed row)). keys: (column, group): no two rows of the tables sharing a
# group repeat a value.

TABLES = {
    "months": {
        "file": "months.tsv",
        "columns": [("month", number), ("name", text), ("themeTag", text), ("themeName", text)],
        "index": "month", "from": 0,
    },
    "digit-sheets": {
        "file": "digit-sheets.tsv",
        "columns": [("widths", text), ("sheet", text), ("symbol", text), ("height", number),
                    ("cellWidths", text)],
        "keys": [("symbol", "digit-sheets")],
    },
    "lobby": {
        "file": "lobby.tsv",
        "columns": [
            ("theme", theme_tag), ("tag", text), ("title", text), ("price", number), ("effect", text),
            ("description", text), ("type", one_of(lambda n: n.furni_types)), ("width", number),
            ("depth", number), ("waitingOffset", number), ("special", one_of(lambda n: n.specials)),
            ("scoreType", text), ("toppingType", food_or_none), ("inStore", boolean),
        ],
        "record": ("verodIred.data.FurniData", "FurniData", [
            ("text", "theme"), ("text", "tag"), ("text", "title"), ("number", "price"), ("text", "effect"),
            ("text", "description"), ("text", "type"), ("number", "width"), ("number", "depth"),
            ("number", "waitingOffset"), ("text", "special"), ("text", "scoreType"),
            ("text", "toppingType"), ("bool", "inStore"),
        ]),
        "keys": [("tag", "lobby")],
    },
    "toppings": {
        "file": "toppings.tsv",
        "columns": [("constant", food), ("title", text), ("rank", number), ("maxRank", optional_number)],
        "record": ("verodIred.data.UnlockData", "UnlockData", [
            ("number", "rank"),
            ("text", ("type", lambda r: "topping" if r["maxRank"] is None else "toppingfiller")),
            ("text", ("tag", lambda r: r["constant"])), ("text", "title"),
            ("number", ("maxRank", lambda r: NO_BOUND if r["maxRank"] is None else r["maxRank"])),
        ]),
        "keys": [("constant", "unlock tags"), ("title", "topping titles")],
    },
    "customer-unlocks": {
        "file": "customer-unlocks.tsv",
        "columns": [("index", number), ("kind", one_of(lambda n: {"customer", "filler"})), ("rank", number),
                    ("tag", text)],
        # Three arguments: the title falls back to the tag, maxRank has no bound.
        "record": ("verodIred.data.UnlockData", "UnlockData", [
            ("number", "rank"), ("text", "kind"), ("text", "tag"),
        ]),
        "index": "index", "from": 1,
        "keys": [("tag", "unlock tags")],
    },
    # The clothing catalogue's tables: its colour codes, its palettes, its
    # items; ClothingData's constructor makes them (see "The clothing catalogue").
    "colorcodes": {
        "file": "colorcodes.tsv",
        "columns": [("colour", tint), ("code", text), ("notMain", boolean)],
        "keys": [("code", "colour codes"), ("colour", "coded colours")],
    },
    "palettes": {
        "file": "palettes.tsv",
        "columns": [("field", text), ("index", optional_number), ("elements", palette_elements)],
    },
    "clothing": {
        "file": "clothing.tsv",
        "columns": [
            ("tag", text), ("title", text), ("description", text), ("type", clothing_constant("TYPE_")),
            ("price", number), ("gender", clothing_constant("GENDER_")), ("options", clothing_options),
            ("inStore", boolean), ("addToDefaultInventory", boolean), ("holidayBonus", number),
            ("tintSKU", text_or_null), ("tintColor1", boolean), ("tintColor2", boolean), ("tintColor3", boolean),
            ("tintDecal", text_or_null), ("tintDecalColor", boolean), ("limitColor1", clothing_list),
            ("limitColor2", clothing_list), ("limitColor3", clothing_list), ("limitDecalColor", clothing_list),
            ("decalSwap", clothing_list), ("decalMatchColor", number), ("tintHolidayBonus", number),
            ("colorForceMatch", clothing_list), ("minorColors", clothing_list),
        ],
        "keys": [("tag", "clothing tags")],
    },
    # The colours createColorTransform shades by hand, in match order.
    "shading": {
        "file": "shading.tsv",
        "columns": [("colour", tint_or_rgb)] + [(n, number) for n in (
            "redMultiplier", "greenMultiplier", "blueMultiplier", "redOffset", "greenOffset", "blueOffset")],
        "keys": [("colour", "shaded colours")],
    },
    # The decals whose art is not on the parts their kind's decals have.
    "decals": {
        "file": "decals.tsv",
        "columns": [("decal", text), ("parts", decal_parts)],
        "keys": [("decal", "decals")],
    },
    "upgrades": {
        "file": "upgrades.tsv",
        "columns": [("tag", text), ("title", text), ("price", number), ("effect", text), ("description", text)],
        # Five arguments: the other four (waitingOffset 0, inLobby false,
        # lobbyClipName and toppingType null) are the constructor's defaults,
        # the same for every upgrade.
        "record": ("verodIred.data.Upgrade", "Upgrade", [
            ("text", "tag"), ("text", "title"), ("number", "price"), ("text", "effect"), ("text", "description"),
        ]),
        "keys": [("tag", "upgrades")],
    },
    "specials": {
        "file": "specials.tsv",
        "columns": [
            ("index", number), ("title", text), ("tag", text), ("bonusType", one_of(lambda n: set(SPECIAL_TYPES))),
            ("bonusAmount", number), ("rank", number), ("prizeSKU", text), ("sections", special_sections),
            ("toppings", special_toppings), ("dominantIngredients", food_names),
        ],
        "index": "index", "from": 0,
        "keys": [("tag", "special tags"), ("title", "special titles")],
    },
    "prizes": {
        "file": "prizes.tsv",
        "columns": [("board", number), ("minigame", one_of(lambda n: n.minigames))]
                   + [(f"slot{j}", text) for j in range(16)],
        "index": "board", "from": 0,
        "keys": [("minigame", "minigames")],
    },
}

# The lists GameData's constructor stores: maker name -> the tables whose
# records it holds, in order; or a column of one table.
LISTS = [
    ("makeFurniItems", {"records": ["lobby"]}),
    ("makeUnlockArray", {"records": ["toppings", "customer-unlocks"]}),
    ("makeMonthNames", {"column": ("months", "name")}),
    ("makeThemeTagsPerMonth", {"column": ("months", "themeTag")}),
    ("makeThemeTagNames", {"column": ("months", "themeName")}),
    ("makeShopItems", {"records": ["upgrades"]}),
    ("makeMinigamePrizes", {"records": ["prizes"], "body": lambda tables: prize_boards_body(tables["prizes"])}),
    ("makeSpecials", {"records": ["specials"], "body": lambda tables: specials_body(tables["specials"])}),
    ("makeSpecialTypes", {"records": ["specials"], "body": lambda tables: special_types_body()}),
]


def read_table(path, spec, names):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number_, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            try:
                if len(cells) != len(spec["columns"]):
                    raise TableError(f"a row has {len(spec['columns'])} columns, this one {len(cells)}")
                row = {"line": number_}
                for (name, kind), cell in zip(spec["columns"], cells):
                    try:
                        row[name] = kind(cell, names)
                    except TableError as e:
                        raise TableError(f"{name}: {e}") from None
                if "index" in spec and row[spec["index"]] != spec["from"] + len(rows):
                    raise TableError(f"{spec['index']} {cell_text(row[spec['index']])} is not "
                                     f"{spec['from'] + len(rows)}, the row's place")
            except TableError as e:
                raise TableError(f"{path}:{number_}: {e}") from None
            rows.append(row)
    if not rows:
        raise TableError(f"{path}: no rows")
    return rows


def cell_text(value):
    return str(int(value)) if isinstance(value, float) and value.is_integer() else str(value)


def check_keys(tables, paths):
    seen = {}
    for name, spec in TABLES.items():
        for column, group in spec.get("keys", []):
            taken = seen.setdefault(group, {})
            for row in tables[name]:
                value = row[column]
                if value in taken:
                    raise TableError(f"{paths[name]}:{row['line']}: {column} {value!r} repeats "
                                     f"{taken[value]}")
                taken[value] = f"{paths[name]}:{row['line']}"


def check_digit_sheets(rows, path):
    for row in rows:
        try:
            widths = [int(w) for w in row["cellWidths"].split(",")]
        except ValueError:
            raise TableError(f"{path}:{row['line']}: cellWidths needs whole numbers") from None
        if len(widths) != 11 or min(widths) < 0 or sum(widths) == 0 or row["height"] < 1:
            raise TableError(f"{path}:{row['line']}: a sheet has 11 cells of width 0 or more and a height")
        row["cells"] = widths


TINTED_SKU = re.compile(r"([a-z][a-z0-9_]*):([A-Z0-9]+(?:-[A-Z0-9]+){0,3})")
RARE_THEMES = ("mgb", "mgs", "mgg")  # slots 13, 14 and 15 of every board


def check_prizes(tables, paths):
    """A special's tag is its title's letters; its dominant ingredients are its own; every prize names
    a lobby item or is a clothing SKU (a special's never furniture), the rare slots hold a prize-theme
    piece each, and no item is a prize twice (a tinted SKU counts by its tag)."""
    lobby = {row["tag"]: row for row in tables["lobby"]}
    prized = {}

    def prize(sku, where, may_be_furniture):
        tinted = TINTED_SKU.fullmatch(sku)
        if sku in lobby and not may_be_furniture:
            raise TableError(f"{where}: {sku!r} is furniture")
        if not tinted and sku not in lobby and (may_be_furniture or not re.fullmatch(r"[a-z][a-z0-9_]*", sku)):
            raise TableError(f"{where}: {sku!r} is neither a lobby item nor a clothing SKU")
        base = tinted.group(1) if tinted else sku
        if base in prized:
            raise TableError(f"{where}: {base!r} is a prize at {prized[base]} too")
        prized[base] = where
        return lobby.get(sku)

    for row in tables["prizes"]:
        for j in range(16):
            item = prize(row[f"slot{j}"], f"{paths['prizes']}:{row['line']}", True)
            if j >= 13 and (not item or item["theme"] != RARE_THEMES[j - 13]):
                raise TableError(f"{paths['prizes']}:{row['line']}: slot {j} holds a {RARE_THEMES[j - 13]!r} piece")
    for row in tables["specials"]:
        where = f"{paths['specials']}:{row['line']}"
        if row["tag"] != re.sub(r"[^a-z]", "", row["title"].lower()):
            raise TableError(f"{where}: the tag of {row['title']!r} is its letters a to z in lower case")
        own = {value for section in row["sections"] for value in section} | {v for _, v in row["toppings"]}
        for constant, value in row["dominantIngredients"]:
            if value not in own:
                raise TableError(f"{where}: {constant} is not in the recipe")
        prize(row["prizeSKU"], where, False)


# ---- C++

def cpp_string(value):
    out = []
    for ch in value:
        if ch in '\\"':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            # UTF-8 bytes as octal escapes, which never run into a following digit as hex would.
            out.extend(f"\\{b:03o}" for b in ch.encode("utf-8"))
    return '"' + "".join(out) + '"'


def cpp_number(value):
    return repr(float(value))


def arg_value(row, source):
    return source[1](row) if isinstance(source, tuple) else row[source]


def arg_name(source):
    return source[0] if isinstance(source, tuple) else source


def record_rows(name, spec, rows):
    _, short, args = spec["record"]
    fields = []
    for kind, source in args:
        fields.append({"text": "const char*", "number": "double", "bool": "bool"}[kind] + f" {arg_name(source)};")
    out = [f"// {short} rows of {spec['file']}.", f"struct {row_struct(name)} {{", "    " + " ".join(fields), "};",
           f"const {row_struct(name)} k{camel(name)}Rows[] = {{"]
    for row in rows:
        values = []
        for kind, source in args:
            value = arg_value(row, source)
            values.append(cpp_string(value) if kind == "text" else
                          ("true" if value else "false") if kind == "bool" else cpp_number(value))
        out.append("    { " + ", ".join(values) + " },")
    out.append("};")
    return out


def camel(name):
    return "".join(part.capitalize() for part in name.split("-"))


def row_struct(name):
    return camel(name) + "Row"


def append_records(name, spec):
    cls, short, args = spec["record"]
    values = []
    for kind, source in args:
        field = f"row.{arg_name(source)}"
        values.append({"text": f"textAtom(t, {field})", "number": f"number(t, {field})",
                       "bool": f"{field} ? kTrueAtom : kFalseAtom"}[kind])
    # Classes are found by name, as script finds them.
    return [
        "    {",
        f"        const Atom cls = definition(t, {cpp_string(cls)});",
        f"        for (const {row_struct(name)}& row : k{camel(name)}Rows)",
        f"            list->push(construct(cls, {{ {', '.join(values)} }}));",
        "    }",
    ]


def cpp_source(tables):
    out = [
        "// Written by game/catalog/make_catalog.py from game/catalog/data; edit the tables, not this file.",
        '#include "gen/catalog/CatalogueLists.h"',
        '#include "game/core/ScriptCalls.h"',
    ]
    out += ['#include "runtime/builtins/classes/ArrayClass.h"', '#include "runtime/builtins/classes/ArrayObject.h"', "", "namespace tvmplus::catalog {", "",
            "using namespace game;", "", "namespace {", ""]
    for name, spec in TABLES.items():
        if "record" in spec:
            out += record_rows(name, spec, tables[name]) + [""]
    for list_name, what in LISTS:
        if "column" in what:
            table, column = what["column"]
            out.append(f"const std::string_view k{list_name[4:]}[] = {{")
            out += [f"    {cpp_string(row[column])}," for row in tables[table]]
            out += ["};", ""]
    out += ["} // namespace", ""]
    for list_name, what in LISTS:
        out.append(f"ArrayObject* {list_name}(Toplevel* t)")
        out.append("{")
        if "column" in what:
            out.append(f"    return texts(t, k{list_name[4:]});")
        elif "body" in what:
            out += what["body"](tables)
        else:
            count = sum(len(tables[name]) for name in what["records"])
            # Each record is pushed as it is made: the array keeps it.
            out.append(f"    ArrayObject* list = arrayClassOf(t)->newArray({count});")
            for name in what["records"]:
                out += append_records(name, TABLES[name])
            out.append("    return list;")
        out += ["}", ""]
    sheets = tables["digit-sheets"]
    out.append(f"const DigitSheet kDigitSheets[{len(sheets)}] = {{")
    for row in sheets:
        cells = ", ".join(str(w) for w in row["cells"])
        out.append(f"    {{ {cpp_string(row['widths'])}, {cpp_string(row['sheet'])}, {cpp_string(row['symbol'])}, "
                   f"{sum(row['cells'])}, {int(row['height'])}, {{ {cells} }} }},")
    out += ["};", ""]
    out += clothing_cpp(tables)
    out += ["} // namespace tvmplus::catalog"]
    return "\n".join(out) + "\n"


def prize_boards_body(rows):
    # The boards' SKUs, a board a row, each made an Array of 16 Strings.
    out = ["    static constexpr std::string_view kBoards[][16] = {"]
    for row in rows:
        out.append("        { " + ", ".join(cpp_string(row[f"slot{j}"]) for j in range(16)) + " },")
    out += [
        "    };",
        f"    ArrayObject* list = arrayClassOf(t)->newArray({len(rows)});",
        "    for (const auto& board : kBoards)",
        "        list->push(texts(t, board)->toAtom());",
        "    return list;",
    ]
    return out


def special_types_body():
    # The bonus kinds a special may have, in the order the cookbook sorts them by kind.
    kinds = ", ".join(cpp_string(k) for k in SPECIAL_TYPES)
    return [f"    static constexpr std::string_view kTypes[] = {{ {kinds} }};", "    return texts(t, kTypes);"]


def specials_body(rows):
    # A recipe is its three sections (four values each, "" for no drop), then
    # a row a topping; the record keeps the Arrays it is given.
    out = [
        "    struct Row {",
        "        double index;",
        "        const char *title, *tag, *bonusType;",
        "        double bonusAmount, rank;",
        "        std::string_view sections[3][4], toppings[4];",
        "        size_t toppingCount;",
        "        std::string_view dominant[4];",
        "        size_t dominantCount;",
        "        const char* prizeSKU;",
        "    };",
        "    static constexpr Row kRows[] = {",
    ]

    def names(values):
        return "{ " + ", ".join(cpp_string(v) for v in values) + " }"

    for row in rows:
        sections = "{ " + ", ".join(names(section) for section in row["sections"]) + " }"
        toppings = [v for _, v in row["toppings"]]
        dominant = [v for _, v in row["dominantIngredients"]]
        out.append(f"        {{ {cpp_number(row['index'])}, {cpp_string(row['title'])}, {cpp_string(row['tag'])}, "
                   f"{cpp_string(row['bonusType'])}, {cpp_number(row['bonusAmount'])}, {cpp_number(row['rank'])}, "
                   f"{sections}, {names(toppings)}, {len(toppings)}, {names(dominant)}, {len(dominant)}, "
                   f"{cpp_string(row['prizeSKU'])} }},")
    out += [
        "    };",
        f"    ArrayObject* list = arrayClassOf(t)->newArray({len(rows)});",
        '    const Atom cls = definition(t, "verodIred.data.SpecialItem");',
        "    for (const Row& row : kRows) {",
        "        ArrayObject* ingredients = arrayClassOf(t)->newArray(uint32_t(3 + row.toppingCount));",
        "        for (const auto& section : row.sections)",
        "            ingredients->push(texts(t, section)->toAtom());",
        "        for (size_t i = 0; i < row.toppingCount; ++i)",
        "            ingredients->push(texts(t, { row.toppings + i, 1 })->toAtom());",
        "        ArrayObject* dominant = texts(t, { row.dominant, row.dominantCount });",
        "        list->push(construct(cls, { number(t, row.index), textAtom(t, row.title), textAtom(t, row.tag),",
        "            textAtom(t, row.bonusType), number(t, row.bonusAmount), number(t, row.rank),",
        "            ingredients->toAtom(), dominant->toAtom(), textAtom(t, row.prizeSKU), kTrueAtom }));",
        "    }",
        "    return list;",
    ]
    return out


def cpp_header(tables):
    out = [
        "// Written by game/catalog/make_catalog.py from game/catalog/data; edit the tables, not this file.",
        "// The catalogue's lists, each made whole from its table's rows, records by their constructors.",
        "#pragma once", "", "namespace tvmplus {", "", "class ArrayObject;", "class Toplevel;", "",
        "namespace catalog {", "",
    ]
    for list_name, what in LISTS:
        source = ", ".join(what["records"]) if "records" in what else "{}.{}".format(*what["column"])
        out.append(f"ArrayObject* {list_name}(Toplevel* t); // {source}")
    out += [
        "",
        "// A digit sheet: its widths and sheet fields of GameData, its library bitmap and size, its cells.",
        "struct DigitSheet {",
        "    const char* widthsField;",
        "    const char* sheetField;",
        "    const char* symbol;",
        "    int width, height;",
        "    double cells[11];",
        "};",
        f"extern const DigitSheet kDigitSheets[{len(tables['digit-sheets'])}];",
        "",
    ]
    out += clothing_header(tables)
    out += ["", "} // namespace catalog", "} // namespace tvmplus"]
    return "\n".join(out) + "\n"


# ---- Art rows (make_content.py's symbol table and bitmap table)

COLOURS = {"furni": "#C8A070", "poster": "#A0C8E8"}
# Floor pieces of one, two and three frames: frame 2 is a piece's lobby
# drawing, frame 3 a layer kept live behind it. Medium tables have two,
# large ones three, the rest one.
LOBBY_FRAMES = {"_table_medium": ["#C8A070", "#B88C58"], "_table_large": ["#C8A070", "#B88C58", "#906840"]}


def symbol_rows(tables):
    out = ["# Written by game/catalog/make_catalog.py from game/catalog/data; edit the tables, not this file."]
    lobby = tables["lobby"]
    numbered = {"wallpaper": ("wall", "wallpaper_holder"), "flooring": ("floor", "flooring_chunk")}
    highest = {}
    for row in lobby:
        if row["type"] in numbered:
            stem, holder = numbered[row["type"]]
            if not re.fullmatch(stem + r"[1-9][0-9]*", row["tag"]):
                raise TableError(f"lobby.tsv:{row['line']}: a {row['type']} tag is {stem!r} and a number")
            highest[holder] = max(highest.get(holder, 0), int(row["tag"][len(stem):]))
            continue
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", row["tag"]):
            raise TableError(f"lobby.tsv:{row['line']}: {row['tag']!r} is not a class name")
        w, h = int(row["width"]) * TILE, int(row["depth"]) * TILE
        # A window's trim takes the lobby's trim colour.
        children = f"trim=clip@0,0,{w},{max(4, h // 8)}" if row["tag"].startswith("poster_window") else "-"
        shades = next((v for k, v in LOBBY_FRAMES.items() if row["type"] == "furni" and row["tag"].endswith(k)),
                      [COLOURS[row["type"]]])
        # A window is only its frame, so that its pane or what lies behind
        # the lobby shows through.
        if row["tag"].startswith("poster_window"):
            shades = ["line:" + COLOURS[row["type"]]]
        frames = len(shades)
        stops = ",".join(str(i) for i in range(1, frames + 1)) if frames > 1 else "-"
        out.append("\t".join([row["tag"], str(frames), "-", children, f"0,0,{w},{h}", "/".join(shades), stops]))
    for holder, frames in sorted(highest.items()):
        out.append("\t".join([holder, str(frames), "-", "-", f"0,0,{TILE * 2},{TILE * 2}", "#D0B0D8", "1"]))
    out += backdrop_rows(highest["wallpaper_holder"], highest["flooring_chunk"])
    toppings = tables["toppings"]
    labels = ",".join(f"{i}:{row['constant']}" for i, row in enumerate(toppings, 1))
    out.append("\t".join(["newtopping_topping", str(len(toppings)), labels, "-", "0,0,64,64", "#F0D090", "1"]))
    out += clothing_symbol_rows(tables)
    out += special_logo_rows(tables["specials"])
    out += food_art_rows(tables["food"], tables["whipped_pieces"])
    return "\n".join(out) + "\n"


# The dough station's food art, one set per ingredient constant: a dough d is
# the symbol d (18 frames of doneness, 11 the baked look, the dough bin's sign)
# with its bin's back and front rims; a mixable m is the symbol m (the same
# frames, the mix-in dots over a cookie), its bin's contents "bin_" + m and its
# lid m + "_lid". A syrup s is also its bottle s in a topping bin; a shaker t
# (and a mixable, which pours as one) its shaker "shake_" + t and its pieces
# "shaker_" + t + "_pieces"; plain sauce falls as "topping_sauce_chunk". An
# ice cream's art is described with its colours below.
DONENESS = ["#F8E8C8", "#F4E0BC", "#F0D8B0", "#ECD0A4", "#E8C898", "#E4C08C", "#E0B880", "#DCB074", "#D8A868",
            "#D4A05C", "#C89050", "#BC8448", "#B07840", "#A46C38", "#986030", "#8C5428", "#804820", "#743C18"]
MIX_DOTS = ["#803018"] * 10 + ["#602410"] * 8
# An ice cream i is its bins' picture i + "_inside" and its darid i + "_plop"
# (the ball over its foot), in a colour of its own: the three first flavours
# look like themselves, the others take one of the list by their name.
ICECREAM_LOOKS = {"icecream_vanilla": "#F8F0D0", "icecream_chocolate": "#8C5A3C", "icecream_strawberry": "#F4B8C8"}
ICECREAM_COLOURS = ["#F8F0D0", "#8C5A3C", "#F4B8C8", "#88B8E8", "#E890A8", "#B8D890", "#E8D0A8", "#C8E8D0",
                    "#D0C8C0", "#A08070", "#F0A060", "#F06070", "#C0A0E0"]
# A drop d is its piece d, drawn into the day's placeable bitmaps and
# dropped on the sundae: the cherry red, the others a colour of the list by
# their name; the long drop (a banana) twice as wide. Its caption stays
# inside it, as the bitmap is as large as the piece.
DROP_LOOKS = {"drop_cherry": "#C01830"}
LONG_DROPS = ("DROP_BANANA",)


def food_art_rows(food, whipped_pieces):
    out = []
    for constant, value in sorted(food.items()):
        if constant.startswith("DOUGH_"):
            # The dough ball's caption, like its mix's, stays inside it.
            out.append("\t".join([value, "18", "-", "-", "fit:-40,-40,80,80", "/".join(DONENESS), "1"]))
            out.append("\t".join([value + "_doughbin_back", "1", "-", "-", "0,0,226,50", "#E8C898", "-"]))
            out.append("\t".join([value + "_doughbin_front", "1", "-", "-", "0,40,226,16", "#C8A070", "-"]))
        elif constant.startswith("MIXABLE_"):
            # The mix's caption stays inside its dots: past them it made the
            # ball's extent reach beyond its art, and its centre miss it.
            out.append("\t".join([value, "18", "-", "-", "fit:-16,-16,32,32", "/".join(MIX_DOTS), "1"]))
            out.append("\t".join(["bin_" + value, "1", "-", "-", "0,0,48,40", "#A05030", "-"]))
            out.append("\t".join([value + "_lid", "1", "-", "-", "0,0,48,40", "#B0B8C0", "-"]))
        elif constant.startswith("ICECREAM_"):
            colour = ICECREAM_LOOKS.get(value, ICECREAM_COLOURS[sum(map(ord, value)) % len(ICECREAM_COLOURS)])
            out.append("\t".join([value + "_inside", "1", "-", "-", "0,0,300,200", colour, "-"]))
            out.append("\t".join([value + "_plop", "1", "-", "ball=holder@0,-40,1,1;base=holder@0,0,1,1",
                                   "-42,-80,84,84", colour, "-"]))
        elif constant.startswith("DROP_"):
            colour = DROP_LOOKS.get(value, ICECREAM_COLOURS[sum(map(ord, value)) % len(ICECREAM_COLOURS)])
            bounds = "fit:-24,-10,48,20" if constant in LONG_DROPS else "fit:-12,-12,24,24"
            out.append("\t".join([value, "1", "-", "-", bounds, colour, "-"]))
        if constant.startswith("SYRUP_"):
            out.append("\t".join([value, "1", "-", POUR_PARTS, "fit:0,0,56,52", "#C06048", "-"]))
        elif constant.startswith(("SHAKER_", "MIXABLE_")):
            out.append("\t".join(["shake_" + value, "1", "-", POUR_PARTS, "fit:0,0,56,52", "#8090C0", "-"]))
            out.append("\t".join(["shaker_" + value + "_pieces", "4", "-", "-", "-3,-3,6,6",
                                   "#E04040/#40A040/#4060E0/#E0C040", "1,2,3,4"]))
    out.append("\t".join(["topping_sauce_chunk", "1", "-", "-", "-2,-2,4,4", "#603018", "-"]))
    # A whipped topping falls as its record's piece.
    out += ["\t".join([piece, "1", "-", "-", "-3,-3,6,6", "#F8F4EC", "-"]) for piece in whipped_pieces]
    return out


# A syrup's bottle and a shaker in their bins: the hidden backing and the
# nozzle that extends over the spout. Their captions fit inside them: a bin
# is as wide as what it holds, and the spout pours at the bin's middle.
POUR_PARTS = "bg=clip@0,0,56,52;nozzle=clip@20,38,16,14"


# A special's logo, "specials_" + tag + "_logo", shows its title as its
# frame's label.
def special_logo_rows(rows):
    return ["\t".join([f"specials_{row['tag']}_logo", "1", f"1:{row['title']}", "-", "0,0,120,90", "#F8D8A8", "-"])
            for row in rows]


# The lobby backdrop (nowindowBackdropMC): its holder's wall parts "wall1" to
# "wall13" and floor parts "floor1" to "floor10" show the shown wallpaper's and
# flooring's numbers as frames, under a trim strip, each side with its mask.
BACKDROP_WALLS, BACKDROP_FLOORS = 13, 10
WALL_PART, FLOOR_PART = (40, 200), (52, 120)
# The whole backdrop is as large as the bitmap the game draws it into (its
# largest width by its art height, 480), filled like the counter's lobby, so
# that no screen shows black round the parts.
BACKDROP_EXTENT = (1040, 480)


def backdrop_rows(wall_frames, floor_frames):
    wide = BACKDROP_WALLS * WALL_PART[0]
    walls = ";".join(f"wall{i}=use:lobby_wallpart@{(i - 1) * WALL_PART[0]},0,{WALL_PART[0]},{WALL_PART[1]}"
                     for i in range(1, BACKDROP_WALLS + 1))
    floors = ";".join(f"floor{j}=use:lobby_floorpart@{(j - 1) * FLOOR_PART[0]},{WALL_PART[1]},"
                      f"{FLOOR_PART[0]},{FLOOR_PART[1]}" for j in range(1, BACKDROP_FLOORS + 1))
    high = WALL_PART[1] + FLOOR_PART[1]
    holder = (f"wallparts=use:lobby_wallparts@0,0,{wide},{WALL_PART[1]};"
              f"floorparts=use:lobby_floorparts@0,0,{wide},{high};"
              f"trim=clip@0,{WALL_PART[1] - 4},{wide},8;wallmask=clip@0,0,{wide},{WALL_PART[1]};"
              f"floormask=clip@0,{WALL_PART[1]},{wide},{FLOOR_PART[1]}")
    rows = [
        ["lobby_wallpart", str(wall_frames), "-", "-", f"0,0,{WALL_PART[0]},{WALL_PART[1]}", "#E0C8E8", "1"],
        ["lobby_floorpart", str(floor_frames), "-", "-", f"0,0,{FLOOR_PART[0]},{FLOOR_PART[1]}", "#C8B090", "1"],
        ["lobby_wallparts", "1", "-", walls, f"0,0,{wide},{WALL_PART[1]}", "line:#806080", "-"],
        ["lobby_floorparts", "1", "-", floors, f"0,{WALL_PART[1]},{wide},{FLOOR_PART[1]}", "line:#806040", "-"],
        ["lobby_backdrop_holder", "1", "-", holder, f"0,0,{wide},{high}", "line:#404040", "-"],
        ["nowindowBackdropMC", "1", "-", f"holder=use:lobby_backdrop_holder@0,0,{wide},{high}",
         f"0,0,{BACKDROP_EXTENT[0]},{BACKDROP_EXTENT[1]}", "#F0E0D0", "-"],
    ]
    return ["\t".join(row) for row in rows]


def bitmap_rows(tables):
    out = ["# Written by game/catalog/make_catalog.py from game/catalog/data; edit the tables, not this file.",
           "#class\theight\tcellWidths"]
    for row in tables["digit-sheets"]:
        out.append("\t".join([row["symbol"], str(int(row["height"])), ",".join(str(w) for w in row["cells"])]))
    return "\n".join(out) + "\n"


# ---- The clothing catalogue: its colour codes, palettes and items, and the art
# of its head pieces. ClothingData's constructor stores the colour codes, then
# the palettes in palettes.tsv's order, each under its field, then the items;
# an item's list argument is null, the catalogue's own list it names (the very
# object), or a fresh list of its own made for that item.

# The avatar's layers carry their names as tags (tag bounds): inside the art,
# for they lie over one another and over its body, and a layer is drawn into
# a bitmap at its bounds, which a caption running past them widened. A layer's colour
# parts show no caption (a figure's parts lie over one another; the figure is named
# once): each is a strip of the layer's top, a quarter of its width, whose tinted fill
# shows its slot's colour on the screen, clear of the tag below it.
HEAD_PIECE = "tag:0,0,48,44"  # a hair or bangs piece: its "hair" part over its "notint" strip
HEAD_PARTS = "hair=use:worker_hairpart_hair@0,0,48,36;notint=use:worker_hairpart_notint@0,36,48,8"
ART_GREY = "#808080"  # the mid grey the tints act on
TINT_PART = "worker_tintpart"  # a garment's "color1"-"color4" part, one a tinted slot
TINT_W, TINT_H = 8, 4  # its size: four side by side span a layer's top, above its tag

# The layers the drawing asks for, by garment kind: a suffix and the options that call
# for it (None: always). A GENDER_SWAP item has each in an "_M" and an "_F"
# form (after the base, before the suffix); shoes have frames 1-4, the rest 2.
LAYERS = {
    "TYPE_SHIRT": [("_body", None), ("_body_alternate", "OPTIONS_HAS_ALTERNATEBODY"), ("_neck", "OPTIONS_HAS_NECK"),
                   ("_neck_alternate", "OPTIONS_HAS_NECK|OPTIONS_HAS_ALTERNATECOLLAR"),
                   ("_upperarm", "OPTIONS_HAS_BICEP"), ("_forearm", "OPTIONS_HAS_FOREARM"),
                   ("_cuff", "OPTIONS_HAS_CUFF")],
    "TYPE_JACKET": [("_body", None), ("_neck", "OPTIONS_HAS_NECK"), ("_upperarm", "OPTIONS_HAS_BICEP"),
                    ("_forearm", "OPTIONS_HAS_FOREARM"), ("_cuff", "OPTIONS_HAS_CUFF")],
    "TYPE_PANTS": [("", None), ("_alternate", "OPTIONS_IS_HIGHSKIRT|OPTIONS_HAS_ALTERNATEBODY")],
    "TYPE_SHOES": [("", None)],
    "TYPE_HAT": [("", None), ("_back", "OPTIONS_HAT_INCLUDESBACK")],
    "TYPE_ACC_BODY": [("_front", "OPTIONS_HAS_FRONTBODY"), ("_back", "OPTIONS_HAS_BACKBODY"),
                      ("_neck", "OPTIONS_HAS_NECK"), ("_neck_behind", "OPTIONS_HAS_NECK|OPTIONS_ACC_NECKHASBEHIND")],
    "TYPE_ACC_BELT": [("", None), ("_high", None)],
    "TYPE_ACC_ARMS": [("_forearm", "SHIRT_LONG"), ("_upperarm", "SHIRT_LONG"), ("", "!SHIRT_LONG"),
                      ("_alternate", "OPTIONS_HAS_ALTERNATEGLOVE"), ("_cuff", "OPTIONS_HAS_CUFF"),
                      ("_hand", "OPTIONS_HAS_HAND"), ("_hand2", "OPTIONS_HAS_HAND")],
    "TYPE_ACC_FACE": [("", None), ("_back", None)],
}


def check_clothing(tables, paths, names):
    for row in tables["colorcodes"]:
        if row["code"] in ("", "0") or row["code"].isdigit():
            raise TableError(f"{paths['colorcodes']}:{row['line']}: a code is never empty nor digits only")
    # The palettes: a field's rows together, either one whole list or its
    # elements numbered from 0.
    made = []
    for row in tables["palettes"]:
        where = f"{paths['palettes']}:{row['line']}"
        if made and made[-1]["field"] == row["field"]:
            palette = made[-1]
        elif any(p["field"] == row["field"] for p in made):
            raise TableError(f"{where}: the rows of {row['field']} are not together")
        else:
            palette = {"field": row["field"], "rows": None if row["index"] is None else [], "elements": None}
            made.append(palette)
        if row["index"] is None:
            if palette["rows"] is not None or palette["elements"] is not None:
                raise TableError(f"{where}: {row['field']} is a whole list in one row")
            palette["elements"] = row["elements"]
        elif palette["rows"] is None or row["index"] != len(palette["rows"]):
            raise TableError(f"{where}: index {cell_text(row['index'])} of {row['field']} is not its place")
        else:
            palette["rows"].append(row["elements"])
    tables["palette-lists"] = made
    fields = [p["field"] for p in made]
    bit = names.clothing
    for row in tables["clothing"]:
        where = f"{paths['clothing']}:{row['line']}"
        for name, _ in TABLES["clothing"]["columns"]:
            value = row[name]
            if isinstance(value, tuple) and value[0] == "shared" and value[1] not in fields:
                raise TableError(f"{where}: {name}: {value[1]} is not in {paths['palettes']}")
            if isinstance(value, tuple) and value[0] == "rows" and len({len(r) for r in value[1]}) != 1:
                raise TableError(f"{where}: {name}: its rows differ in length")
        # The head pieces the drawing makes by name, as their options say.
        pieces = []
        if row["type"] in (bit["TYPE_HAIR"], bit["TYPE_BANGS"]):
            pieces.append(("_fg", 2, True))
            if row["options"] & bit["OPTIONS_HAS_BACK_HAIR"]:
                pieces.append(("_bg", 2, True))
        elif row["type"] == bit["TYPE_FACIALHAIR"]:
            if row["options"] & bit["OPTIONS_HAS_BASE_FACIALHAIR"]:
                pieces.append(("_base", 2, False))
            if row["options"] & bit["OPTIONS_HAS_MOUTH_FACIALHAIR"]:
                pieces.append(("_mouth", 23, False))  # a frame a mouth frame, 23 seen from behind
        if pieces and not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", row["tag"]):
            raise TableError(f"{where}: {row['tag']!r} is not a class name")
        row["art"] = [("worker_" + row["tag"] + suffix, frames, HEAD_PARTS if parts else ())
                      for suffix, frames, parts in pieces]
        kind = next((k for k in LAYERS if bit[k] == row["type"]), None)
        if kind:
            row["art"] = garment_art(row, kind, bit, {d["decal"]: d["parts"] for d in tables["decals"]}, where)


def holds(options, condition, bit):
    """Whether options have every bit of the constants in condition ("A|B"; "!A": not all of A's)."""
    wanted = condition.lstrip("!")
    mask = 0
    for name in wanted.split("|"):
        mask |= bit[name]
    return ((options & mask) == mask) != condition.startswith("!")


def garment_art(row, kind, bit, decal_exceptions, where):
    """The symbols a garment's drawing asks for: (name, frames, its tinted slots) each."""
    base = "worker_" + (row["tintSKU"] or row["tag"])
    genders = ("_M", "_F") if row["gender"] == bit["GENDER_SWAP"] else ("",)
    slots = tuple(k for k, column in enumerate(("tintColor1", "tintColor2", "tintColor3", "tintDecalColor"), 1)
                  if row[column])
    frames = 4 if kind == "TYPE_SHOES" else 2
    art = [(base + g + suffix, frames, slots)
           for suffix, condition in LAYERS[kind] if condition is None or holds(row["options"], condition, bit)
           for g in genders]
    decals = [row["tintDecal"]] if row["tintDecal"] else []
    swap = row["decalSwap"]
    if swap and swap[0] == "rows":
        decals += [r[-1] for r in swap[1] if r[-1] not in decals]
    for decal in decals:
        if kind == "TYPE_HAT":
            art.append((decal, 2, ()))  # laid on the hat layer as it is
            continue
        parts = decal_exceptions.get(decal) or (["body", "upperarm"] if kind == "TYPE_JACKET" and holds(
            row["options"], "OPTIONS_HAS_BICEP", bit) else ["body"])
        art += [(decal + g + "_" + part, 2, ()) for g in ("_M", "_F") for part in parts]
    for name, _, _ in art:
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            raise TableError(f"{where}: {name!r} is not a class name")
    return art


def clothing_cpp(tables):
    elements, rows_, literals = [], [], []

    def span(values):
        elements.extend(values)
        return len(elements) - len(values), len(values)

    def literal(values, of_rows):
        if of_rows:
            first = len(rows_)
            rows_.extend(span(r) for r in values)
            literals.append((first, len(values), True))
        else:
            literals.append(span(values) + (False,))
        return len(literals)  # 1 the first literal; 0 is null

    palette_of = {}
    for i, p in enumerate(tables["palette-lists"]):
        literal(p["rows"] if p["rows"] is not None else p["elements"], p["rows"] is not None)
        palette_of[p["field"]] = i

    def list_arg(value):
        if value is None:
            return "0"
        if value[0] == "shared":
            return str(-1 - palette_of[value[1]])
        return str(literal(value[1], value[0] == "rows"))

    def text_or_null(value):
        return "nullptr" if value is None else cpp_string(value)

    def flag(value):
        return "true" if value else "false"

    items = []
    for r in tables["clothing"]:
        values = [cpp_string(r["tag"]), cpp_string(r["title"]), cpp_string(r["description"]), cpp_string(r["type"]),
                  cpp_number(r["price"]), cpp_string(r["gender"]), f"{r['options']}u", flag(r["inStore"]),
                  flag(r["addToDefaultInventory"]), cpp_number(r["holidayBonus"]), text_or_null(r["tintSKU"]),
                  flag(r["tintColor1"]), flag(r["tintColor2"]), flag(r["tintColor3"]), text_or_null(r["tintDecal"]),
                  flag(r["tintDecalColor"])]
        values += [list_arg(r[c]) for c in ("limitColor1", "limitColor2", "limitColor3", "limitDecalColor",
                                             "decalSwap")]
        values += [cpp_number(r["decalMatchColor"]), cpp_number(r["tintHolidayBonus"]),
                   list_arg(r["colorForceMatch"]), list_arg(r["minorColors"])]
        items.append("    { " + ", ".join(values) + " },")

    def element(value):
        return f"{{ 0.0, {cpp_string(value)} }}" if isinstance(value, str) else f"{{ {cpp_number(value)}, nullptr }}"

    out = ["// ---- The clothing catalogue (clothing.tsv, colorcodes.tsv, palettes.tsv).", "", "namespace {", "",
           "struct ColorCodeRow { double colour; const char* code; bool notMain; };",
           "const ColorCodeRow kColorCodeRows[] = {"]
    out += [f"    {{ {cpp_number(r['colour'])}, {cpp_string(r['code'])}, {flag(r['notMain'])} }},"
            for r in tables["colorcodes"]]
    out += ["};", "",
            "// The elements of the lists made fresh; a text element has its text.",
            "struct ListElement { double number; const char* text; };",
            f"const ListElement kListElements[{max(1, len(elements))}] = {{"]
    out += [f"    {element(v)}," for v in elements] or ["    { 0.0, nullptr },"]
    out += ["};", "struct ListSpan { uint32_t first, count; };",
            "// The rows of lists of lists, each a span of kListElements.",
            f"const ListSpan kListRows[{max(1, len(rows_))}] = {{"]
    out += [f"    {{ {a}, {b} }}," for a, b in rows_] or ["    { 0, 0 },"]
    out += ["};", "// A list: a span of kListElements, or of kListRows when ofRows.",
            "struct ListLiteral { uint32_t first, count; bool ofRows; };",
            "const ListLiteral kListLiterals[] = {"]
    out += [f"    {{ {a}, {b}, {flag(c)} }}," for a, b, c in literals]
    out += ["};", "",
            "// One item's 25 constructor arguments in order. A list argument is 0 for",
            "// null, -1 - i for the catalogue's palette i itself, else 1 + its literal.",
            "struct ClothingRow {",
            "    const char *tag, *title, *description, *type;",
            "    double price;",
            "    const char* gender;",
            "    uint32_t options;",
            "    bool inStore, addToDefaultInventory;",
            "    double holidayBonus;",
            "    const char* tintSKU;",
            "    bool tintColor1, tintColor2, tintColor3;",
            "    const char* tintDecal;",
            "    bool tintDecalColor;",
            "    int limitColor1, limitColor2, limitColor3, limitDecalColor, decalSwap;",
            "    double decalMatchColor, tintHolidayBonus;",
            "    int colorForceMatch, minorColors;",
            "};",
            "const ClothingRow kClothingRows[] = {"]
    out += items
    out += ["};", "",
            "ArrayObject* elementsOf(Toplevel* t, const ListSpan& span)",
            "{",
            "    ArrayObject* list = arrayClassOf(t)->newArray(span.count);",
            "    for (uint32_t i = span.first; i < span.first + span.count; ++i) {",
            "        const ListElement& e = kListElements[i];",
            "        list->push(e.text ? textAtom(t, e.text) : number(t, e.number));",
            "    }",
            "    return list;",
            "}", "",
            "ArrayObject* literalList(Toplevel* t, const ListLiteral& literal)",
            "{",
            "    if (!literal.ofRows)",
            "        return elementsOf(t, { literal.first, literal.count });",
            "    ArrayObject* rows = arrayClassOf(t)->newArray(literal.count);",
            "    for (uint32_t i = literal.first; i < literal.first + literal.count; ++i)",
            "        rows->push(elementsOf(t, kListRows[i])->toAtom());",
            "    return rows;",
            "}", "",
            "Atom listArgument(Toplevel* t, int list, ArrayObject* const* palettes)",
            "{",
            "    if (list == 0)",
            "        return kNullAtom;",
            "    return (list < 0 ? palettes[-1 - list] : literalList(t, kListLiterals[list - 1]))->toAtom();",
            "}", "",
            "Atom textOrNull(Toplevel* t, const char* value)",
            "{",
            "    return value ? textAtom(t, value) : kNullAtom;",
            "}", "",
            "Atom flag(bool value)",
            "{",
            "    return value ? kTrueAtom : kFalseAtom;",
            "}", "",
            "} // namespace", "",
            "ArrayObject* makeColorCodes(Toplevel* t)",
            "{",
            "    ArrayObject* list = arrayClassOf(t)->newArray(std::size(kColorCodeRows));",
            "    for (const ColorCodeRow& row : kColorCodeRows) {",
            "        ArrayObject* code = arrayClassOf(t)->newArray(3);",
            "        list->push(code->toAtom());",
            "        code->push(number(t, row.colour));",
            "        code->push(textAtom(t, row.code));",
            "        if (row.notMain)",
            "            code->push(kTrueAtom);",
            "    }",
            "    return list;",
            "}", "",
            "const ShadingRow kShadingRows[kShadingCount] = {"]
    out += [f"    {{ {cpp_number(r['colour'])}, {{ " + ", ".join(cpp_number(r[c]) for c in SHADING_FIELDS) + " } },"
            for r in tables["shading"]]
    out += ["};", "",
            f"const char* const kPaletteFields[kPaletteCount] = {{ "
            + ", ".join(cpp_string(p["field"]) for p in tables["palette-lists"]) + " };", "",
            "ArrayObject* makePalette(Toplevel* t, int index)",
            "{",
            "    return literalList(t, kListLiterals[index]);",
            "}", "",
            "ArrayObject* makeClothing(Toplevel* t, ArrayObject* const* palettes)",
            "{",
            "    const Atom cls = definition(t, \"verodIred.data.ClothingItem\");",
            "    ArrayObject* list = arrayClassOf(t)->newArray(std::size(kClothingRows));",
            "    for (const ClothingRow& r : kClothingRows)",
            "        list->push(construct(cls,",
            "            { textAtom(t, r.tag), textAtom(t, r.title), textAtom(t, r.description), textAtom(t, r.type),",
            "                number(t, r.price), textAtom(t, r.gender), number(t, r.options), flag(r.inStore),",
            "                flag(r.addToDefaultInventory), number(t, r.holidayBonus), textOrNull(t, r.tintSKU),",
            "                flag(r.tintColor1), flag(r.tintColor2), flag(r.tintColor3), textOrNull(t, r.tintDecal),",
            "                flag(r.tintDecalColor), listArgument(t, r.limitColor1, palettes),",
            "                listArgument(t, r.limitColor2, palettes), listArgument(t, r.limitColor3, palettes),",
            "                listArgument(t, r.limitDecalColor, palettes), listArgument(t, r.decalSwap, palettes),",
            "                number(t, r.decalMatchColor), number(t, r.tintHolidayBonus),",
            "                listArgument(t, r.colorForceMatch, palettes), listArgument(t, r.minorColors, palettes) }));",
            "    return list;",
            "}", ""]
    # The tags in the byte order of their UTF-8 texts, each with the position of its
    # first item, for the look-up by tag.
    first = {}
    for i, r in enumerate(tables["clothing"]):
        first.setdefault(r["tag"], i)
    out += ["const ClothingTagRow kClothingTags[kClothingTagCount] = {"]
    out += [f"    {{ {cpp_string(tag)}, {first[tag]} }}," for tag in sorted(first, key=lambda t: t.encode("utf-8"))]
    out += ["};", ""]
    return out


SHADING_FIELDS = ("redMultiplier", "greenMultiplier", "blueMultiplier", "redOffset", "greenOffset", "blueOffset")


def clothing_header(tables):
    return [
        "// The clothing catalogue (clothing.tsv, colorcodes.tsv, palettes.tsv).",
        "// The colour-code rows: [colour, code], [colour, code, true] outside the main palette.",
        "ArrayObject* makeColorCodes(Toplevel* t);",
        "// The palettes in their construction order, each stored under its ClothingData field.",
        f"constexpr int kPaletteCount = {len(tables['palette-lists'])};",
        "extern const char* const kPaletteFields[kPaletteCount];",
        "ArrayObject* makePalette(Toplevel* t, int index);",
        "// The items in catalogue order; an item naming a palette holds palettes[i] itself.",
        "ArrayObject* makeClothing(Toplevel* t, ArrayObject* const* palettes);",
        "// The colours shaded by hand (shading.tsv) in match order: the red, green and blue",
        "// multipliers, then the red, green and blue offsets.",
        "struct ShadingRow { double colour; double transform[6]; };",
        f"constexpr int kShadingCount = {len(tables['shading'])};",
        "extern const ShadingRow kShadingRows[kShadingCount];",
        "// The items' tags in the byte order of their UTF-8 texts, each with the position of the first",
        "// item of that tag in the list makeClothing makes of its kClothingCount items.",
        "struct ClothingTagRow { const char* tag; int position; };",
        f"constexpr int kClothingCount = {len(tables['clothing'])};",
        f"constexpr int kClothingTagCount = {len({r['tag'] for r in tables['clothing']})};",
        "extern const ClothingTagRow kClothingTags[kClothingTagCount];",
    ]


def clothing_symbol_rows(tables):
    out = ["\t".join([TINT_PART, "1", "-", "-", f"0,0,{TINT_W},{TINT_H}", ART_GREY, "1"])]
    # Items sharing art name each symbol once, with the colour parts of all of them.
    symbols = {}
    for row in tables["clothing"]:
        for name, frames, parts in row["art"]:
            _, had = symbols.get(name, (frames, ()))
            symbols[name] = (frames, parts if parts == HEAD_PARTS else tuple(sorted(set(had) | set(parts))))
    for name, (frames, parts) in symbols.items():
        if parts == HEAD_PARTS:
            # Hair and bangs pieces: a "hair" part the hair colour tints over a "notint" one.
            out.append("\t".join([name, str(frames), "-", HEAD_PARTS, HEAD_PIECE, "line:" + ART_GREY, "1"]))
        else:
            children = ";".join(f"color{k}=use:{TINT_PART}@{TINT_W * (k - 1)},0,{TINT_W},{TINT_H}"
                                for k in parts) or "-"
            out.append("\t".join([name, str(frames), "-", children, "tag:0,0,32,20", ART_GREY, "1"]))
    return out




def load(data, decls):
    names = Names(decls)
    tables, paths = {}, {}
    # The months first: their theme tags are names the lobby may use.
    for name, spec in TABLES.items():
        paths[name] = os.path.join(data, spec["file"])
        tables[name] = read_table(paths[name], spec, names)
        if name == "months":
            names.themes |= {row["themeTag"] for row in tables[name] if row["themeTag"]}
    check_keys(tables, paths)
    check_digit_sheets(tables["digit-sheets"], paths["digit-sheets"])
    check_clothing(tables, paths, names)
    check_prizes(tables, paths)
    # The ingredient constants name the stations' food art.
    tables["food"] = names.food
    tables["whipped_pieces"] = names.whipped_pieces
    return tables


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", required=True)
    parser.add_argument("--decls", required=True, help="the game folder, whose */decl files name things")
    parser.add_argument("--cpp")
    parser.add_argument("--header")
    parser.add_argument("--symbols")
    parser.add_argument("--bitmaps")
    args = parser.parse_args(argv)
    try:
        tables = load(args.data, args.decls)
        outputs = [(args.cpp, cpp_source), (args.header, cpp_header), (args.symbols, symbol_rows),
                   (args.bitmaps, bitmap_rows)]
        made = [(path, make(tables)) for path, make in outputs if path]
    except (TableError, OSError, UnicodeDecodeError) as e:
        print(e, file=sys.stderr)
        return 1
    for path, content in made:
        write_if_changed(path, content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
