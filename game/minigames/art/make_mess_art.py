#!/usr/bin/env python3
"""Makes Dazuz's Mess's stand-in bitmaps, which must agree with each other
and with the game: the object pictures (mess_thumbimage, 37 x 2 tiles of
72 px), the objects' key colours (mess_thumbcolor, 37 x 2 tiles of 45 px,
each tile filled with its object's own colour, read at (2, 2)), and the
scene's colour map (mess_maincolor, 640 x 480: each object's square in its
key colour, and the four cookies in the cookie colours), as pixel bitmaps
for the content tool.

    make_mess_art.py --out mess-bitmaps.txt
"""
import argparse
import os
import sys

COLUMNS, ROWS = 37, 2
OBJECTS = COLUMNS * ROWS
COLOUR_TILE, PICTURE_TILE = 45, 72
SCENE = (640, 480)
BACKGROUND = "#FFFFFF"
# The cookies' colours, which the game looks for on a miss.
COOKIES = ("#009900", "#660000", "#333366", "#669999")
# The scene's layout: object k's 20-px square at a 12-column grid of 50 by
# 60 px from (20, 20); the cookies on a row of their own below.
OBJECT_SIDE = 20
COOKIE_SIDE = 20
COOKIE_PLACES = ((100, 440), (250, 440), (400, 440), (550, 440))


def key_colour(k):
    """Object k's own key colour: unique, and none of the cookies' or the
    background's."""
    return f"#C8{10 + 3 * k:02X}32"


def object_place(k):
    return 20 + (k % 12) * 50, 20 + (k // 12) * 60


def sheet(tile, colour_of):
    width, height = COLUMNS * tile, ROWS * tile
    lines = []
    for y in range(height):
        row = y // tile
        lines.append(" ".join(colour_of(row * COLUMNS + x // tile) for x in range(width)))
    return width, height, lines


def scene():
    width, height = SCENE
    pixels = [[BACKGROUND] * width for _ in range(height)]

    def square(x0, y0, side, colour):
        for y in range(y0, y0 + side):
            for x in range(x0, x0 + side):
                pixels[y][x] = colour

    for k in range(OBJECTS):
        square(*object_place(k), OBJECT_SIDE, key_colour(k))
    for (x, y), colour in zip(COOKIE_PLACES, COOKIES):
        square(x, y, COOKIE_SIDE, colour)
    return width, height, [" ".join(row) for row in pixels]


def picture_colour(k):
    return f"#{40 + 2 * k:02X}{200 - 2 * k:02X}A0"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    out = []
    for name, (width, height, lines) in (
        ("mess_thumbimage", sheet(PICTURE_TILE, picture_colour)),
        ("mess_thumbcolor", sheet(COLOUR_TILE, key_colour)),
        ("mess_maincolor", scene()),
    ):
        out.append(f"bitmap {name} {width} {height}")
        out += lines
    text = "\n".join(out) + "\n"
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
