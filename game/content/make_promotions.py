#!/usr/bin/env python3
"""Makes the cross-promotion data of the game from its tables.

    make_promotions.py --colours promo_colours.tsv --promotions promotions.tsv
                       [--header PromoTables.h] [--images FOLDER]

--header writes the C++ tables the game's promotion loader keeps (the 90
colours and characters, in table order, and the server's base address in
its coded form); --images writes one PNG a promotion row into FOLDER: a
picture of the row's colour, 144 rows high, then the row's link drawn one
pixel a character from row 144 down, left to right, the rest of its last
row black. Each file is rewritten only when its content changes. On a fault
in a table it prints "FILE:LINE: message" and exits 1.
"""

import argparse
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

COUNT = 90
LINK_ROW = 144  # the loader's startReadingAtY
WIDTH = 64
NAMED = {"space": " ", "hash": "#"}
# The coded base address: a width digit, the length, then one group a
# character of GROUP digits holding the character's code less OFFSET.
GROUP = 3
OFFSET = 7


class TableError(Exception):
    pass


def rows_of(path, columns):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != columns:
                raise TableError(f"{path}:{number}: a row has {columns} columns, this one {len(fields)}")
            yield number, fields


def colour_of(text, where):
    if not re.fullmatch(r"#[0-9A-Fa-f]{6}", text):
        raise TableError(f"{where}: colour {text!r} needs #RRGGBB")
    return int(text[1:], 16)


def read_colours(path):
    table = []
    for number, (char, colour) in rows_of(path, 2):
        where = f"{path}:{number}"
        char = NAMED.get(char, char)
        if len(char) != 1 or not 32 <= ord(char) < 127:
            raise TableError(f"{where}: {char!r} is not one printable character")
        value = colour_of(colour, where)
        if value == 0:
            raise TableError(f"{where}: black stands for no character")
        if any(c == char for c, _ in table) or any(v == value for _, v in table):
            raise TableError(f"{where}: {char!r} or its colour is listed twice")
        table.append((char, value))
    if len(table) != COUNT:
        raise TableError(f"{path}: needs {COUNT} characters, has {len(table)}")
    return table


def read_promotions(path):
    server, images = None, []
    for number, (name, colour, link) in rows_of(path, 3):
        if name == "server":
            server = link
        else:
            images.append((name, colour_of(colour, f"{path}:{number}"), link, number))
    if not server:
        raise TableError(f"{path}: needs a server row")
    return server, images


def coded(text):
    length = str(len(text))
    return str(len(length)) + length + "".join("%0*d" % (GROUP, ord(c) - OFFSET) for c in text)


def header(table, server):
    def literal(c):
        return "'\\''" if c == "'" else "'\\\\'" if c == "\\" else f"'{c}'"

    out = [
        "// Written by game/content/make_promotions.py from promo_colours.tsv and promotions.tsv; edit the",
        "// tables, not this file.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace tvmplus::game::promotions {",
        "",
        f"inline constexpr int kCount = {COUNT};",
        "inline constexpr uint32_t kColours[kCount] = {",
    ]
    out += ["    " + ", ".join("0x%06X" % v for _, v in table[i:i + 8]) + "," for i in range(0, COUNT, 8)]
    out += ["};", "inline constexpr char kCharacters[kCount] = {"]
    out += ["    " + ", ".join(literal(c) for c, _ in table[i:i + 12]) + "," for i in range(0, COUNT, 12)]
    out += [
        "};",
        "// The server's base address, coded: a width digit, the length, one group",
        f"// of {GROUP} digits a character holding its code less {OFFSET}.",
        f'inline constexpr const char* kCodedServerURL = "{coded(server)}";',
        f"inline constexpr int kGroupWidth = {GROUP};",
        f"inline constexpr int kGroupOffset = {OFFSET};",
        "",
        "} // namespace tvmplus::game::promotions",
    ]
    return "\n".join(out) + "\n"


def png(width, pixels):
    """An RGB PNG of rows of 0xRRGGBB values."""
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", p)[1:] for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, len(pixels), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def image(table, colour, link, where):
    colour_of_char = dict(table)
    missing = [c for c in link if c not in colour_of_char]
    if missing:
        raise TableError(f"{where}: the link's {missing[0]!r} has no colour")
    pixels = [[colour] * WIDTH for _ in range(LINK_ROW)]
    codes = [colour_of_char[c] for c in link]
    for start in range(0, max(1, len(codes)), WIDTH):
        row = codes[start:start + WIDTH]
        pixels.append(row + [0] * (WIDTH - len(row)))
    return png(WIDTH, pixels)


def write_bytes_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--colours", required=True)
    parser.add_argument("--promotions", required=True)
    parser.add_argument("--header")
    parser.add_argument("--images")
    args = parser.parse_args(argv)
    try:
        table = read_colours(args.colours)
        server, images = read_promotions(args.promotions)
        made = [(name, image(table, colour, link, f"{args.promotions}:{number}"))
                for name, colour, link, number in images]
    except (TableError, OSError, UnicodeDecodeError) as e:
        print(e, file=sys.stderr)
        return 1
    if args.header:
        write_if_changed(args.header, header(table, server))
    if args.images:
        os.makedirs(args.images, exist_ok=True)
        for name, data in made:
            write_bytes_if_changed(os.path.join(args.images, name), data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
