#!/usr/bin/env python3
"""Makes Dazuz's Mess's stand-in art, whose parts must agree with each other
and with the game: the object pictures (mess_thumbimage, 37 x 2 tiles of
72 px), the objects' key colours (mess_thumbcolor, 37 x 2 tiles of 45 px,
each tile filled with its object's own colour, read at (2, 2)), and the
scene's colour map (mess_maincolor, 640 x 480: each object's square in its
key colour, and the four cookies in the cookie colours), as pixel bitmaps
for the content tool; and the game clip's rows for its symbol table
(minigameMessMC), whose scene shows each object in its picture's colour
where the colour map holds its key, and the cookies where they lie.

    make_mess_art.py --out mess-bitmaps.txt --symbols-out mess-art.tsv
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
# 60 px from (20, 20); the cookies on the last row, clear of its two
# objects. The host shows the game clip from y 28 to 455: the thumbnail
# bar lies below the scene's objects.
OBJECT_SIDE = 20
COOKIE_SIDE = 20
COOKIE_PLACES = ((100, 380), (250, 380), (400, 380), (550, 380))
BAR_Y = 404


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


def symbol_rows():
    """The scene's pieces, the scene and the game clip: strike marks at the
    top right, the six thumbnail slots with their ticks and the timer on the
    bar, the first game's instructions at the bar's right end."""
    rows = ["# Written by game/minigames/art/make_mess_art.py; edit the generator, not this file."]
    scene_kids = []
    for k in range(OBJECTS):
        rows.append(f"minigame_mess_object{k}\t1\t-\t-\tfit:0,0,{OBJECT_SIDE},{OBJECT_SIDE}\t{picture_colour(k)}\t-")
        x, y = object_place(k)
        scene_kids.append(f"object{k}=use:minigame_mess_object{k}@{x},{y},{OBJECT_SIDE},{OBJECT_SIDE}")
    for i, ((x, y), colour) in enumerate(zip(COOKIE_PLACES, COOKIES), 1):
        rows.append(f"minigame_mess_cookie{i}\t1\t-\t-\tfit:0,0,{COOKIE_SIDE},{COOKIE_SIDE}\t{colour}\t-")
        scene_kids.append(f"cookie{i}=use:minigame_mess_cookie{i}@{x},{y},{COOKIE_SIDE},{COOKIE_SIDE}")
    rows.append(f"minigame_mess_scene\t1\t-\t{';'.join(scene_kids)}\t0,0,640,400\t{BACKGROUND}\t-")
    kids = ["scene=use:minigame_mess_scene@0,0,640,400"]
    kids += [f"strike_{i}=use:minigame_mess_strike@{470 + 30 * i},34,24,24" for i in (1, 2, 3)]
    kids += [f"thumb{i}=use:minigame_mess_thumb@{20 + 55 * (i - 1)},{BAR_Y},45,45" for i in range(1, 7)]
    kids += [f"check{i}=use:minigame_mess_check@{20 + 55 * (i - 1)},{BAR_Y},45,45" for i in range(1, 7)]
    kids += [f"trainer=clip@490,{BAR_Y},140,45", f"time_txt=text@360,{BAR_Y + 10},40,20",
             f"cents_txt=text@400,{BAR_Y + 10},40,20"]
    rows.append(f"minigameMessMC\t1\t-\t{';'.join(kids)}\t0,0,640,480\t#F4ECE0\t-")
    return "\n".join(rows) + "\n"


def write(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--symbols-out", required=True)
    args = parser.parse_args(argv)
    out = []
    for name, (width, height, lines) in (
        ("mess_thumbimage", sheet(PICTURE_TILE, picture_colour)),
        ("mess_thumbcolor", sheet(COLOUR_TILE, key_colour)),
        ("mess_maincolor", scene()),
    ):
        out.append(f"bitmap {name} {width} {height}")
        out += lines
    write(args.out, "\n".join(out) + "\n")
    write(args.symbols_out, symbol_rows())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
