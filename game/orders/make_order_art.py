#!/usr/bin/env python3
"""Makes the stand-in art rows of order taking from the ingredient catalogue.

    make_order_art.py --food-decl FoodData.decl --out order-art.tsv

The ticket's panels and the take-order bubble show an ingredient by going to
the frame labelled with its name, so each of them has one frame per
ingredient constant of FoodData (read from its declaration), in declaration
order; the bubble has one more, "speciallogo". The rows are in the format of
game/content/symbols.tsv and are read after it (they use its sky and blur
symbols). The file is rewritten only when its content changes.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

# The constant prefixes that name ingredients (the others are sizes and kinds).
INGREDIENT_PREFIXES = ("DOUGH_", "MIXABLE_", "ICECREAM_", "SYRUP_", "SHAKER_", "DROP_")

# The six panel symbols: name, size (stage units) and fill.
PANELS = [
    ("ticket_panel_cookie", (40, 36), "#E0B080"),
    ("ticket_panel_mixable", (16, 12), "#806040"),
    ("ticket_panel_icecream", (40, 36), "#F0D0E8"),
    ("ticket_panel_placeable", (40, 36), "#F07070"),
    ("ticket_panel_syrup", (72, 30), "#C04080"),
    ("ticket_panel_topping", (72, 30), "#60A0C0"),
]

# Fixed rows: the ticket's two faces, the order-taking scenes (the counter
# scene's customer_holder takes the customer's body, behind the counter top),
# the counter top they share with serving, the sound of a grabbed ticket,
# and the sundae's plate (a frame a size: 1, 7 and 13 for one, two and three
# cookies) with the ticket holder it grows. Columns as in symbols.tsv.
FIXED_ROWS = """\
bake_plates	13	1:small,7:medium,13:large	-	20,60,260,50	#F4F4F4	1,2,3,4,5,6,7,8,9,10,11,12,13
ticketHolderMC	1	-	-	0,0,68,160	#B0B0B8	-
ticketMC	1	-	number_txt=text@-40,-106,30,14	fit:-44,-110,88,220	#FFFFF0	-
hud_smallticket_num	1	-	number_txt=text@0,0,18,14	0,0,18,14	line:#404040	-
hud_smallticket	1	-	holder=clip@0,0,1,1;num=use:hud_smallticket_num@1,1,18,14	0,0,20,40	#FFFFF0	-
takeorder_star	4	1:empty,2:star,3:silver,4:gold	-	0,0,20,20	#F0D040	1,2,3,4
takeorder_seal	3	1:seal1,2:seal2,3:seal3	-	0,0,24,24	#A04040	1,2,3
takeorder_envelope	12	-	-	0,0,40,28	#F0F0D0	12
takeorder_bubble	2	1:normal,2:closer	clip=use:takeorder_bubble_clip@20,10,120,70;bg=clip@0,0,8,8;bg2=clip@8,0,8,8	0,0,160,90	#FFFFFF	1,2
giveorder_countertop	1	-	-	0,0,1040,84	#FFFFFF	-
grabticket.wav	sound	wav	800	100
takeOrderMC	1	-	bg=use:orderScreen_sky@0,0,480,150;backdrop_holder=clip@0,0,1,1;customer_holder=clip@0,0,1,1;countertop=clip@0,236,1,1;envelope=use:takeorder_envelope@300,150,40,28;customername_txt=text@140,236,200,24;star1=use:takeorder_star@180,262,20,20;star2=use:takeorder_star@202,262,20,20;star3=use:takeorder_star@224,262,20,20;star4=use:takeorder_star@246,262,20,20;star5=use:takeorder_star@268,262,20,20;currentseal=use:takeorder_seal@296,260,24,24;bubble=use:takeorder_bubble@70,16,160,90	0,0,480,320	line:#705030	-
takeorder_ribbon	1	-	customername_txt=text@10,2,160,24;star1=use:takeorder_star@20,28,20,20;star2=use:takeorder_star@42,28,20,20;star3=use:takeorder_star@64,28,20,20;star4=use:takeorder_star@86,28,20,20;star5=use:takeorder_star@108,28,20,20;currentseal=use:takeorder_seal@136,26,24,24	0,0,180,56	#D03050	-
takeorder_counter	1	-	worker_holder=clip@0,0,1,1	-120,0,240,120	#A07040	-
takeOrderDeliveryMC	1	-	bg=clip@0,0,520,320;bluebg=clip@0,0,520,200;jaggedline=clip@0,0,12,320;customerholder=clip@0,0,1,1;counter=use:takeorder_counter@585,200,240,120;ribbon=use:takeorder_ribbon@1,250,180,56;envelope=use:takeorder_envelope@300,150,40,28;bubble=use:takeorder_bubble@160,16,160,90	0,0,480,320	line:#305070	-
"""


def read_ingredients(path):
    """The ingredient names of FoodData's String constants, in declaration order."""
    names = []
    pattern = re.compile(r'static const ([A-Z0-9_]+):String = "([^"]+)";')
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.search(line)
            if m and m.group(1).startswith(INGREDIENT_PREFIXES) and m.group(2) not in names:
                names.append(m.group(2))
    if not names:
        raise SystemExit(f"{path}: no ingredient constants found")
    return names


def labelled_row(name, labels, size, colour, children="-", bounds=""):
    frames = len(labels)
    label_cell = ",".join(f"{i}:{label}" for i, label in enumerate(labels, 1))
    stops = ",".join(str(i) for i in range(1, frames + 1))
    return f"{name}\t{frames}\t{label_cell}\t{children}\t{bounds}0,0,{size[0]},{size[1]}\t{colour}\t{stops}\n"


def make_rows(ingredients):
    out = ["# Made by game/orders/make_order_art.py from FoodData's declaration.\n",
           "#class\tframes\tlabels\tchildren\tbounds\tcolour\tstops\n"]
    # A panel's caption stays inside it (smaller where the name is long):
    # past it, the hung ticket reached beyond the screen's right edge.
    for name, size, colour in PANELS:
        out.append(labelled_row(name, ingredients, size, colour, bounds="fit:"))
    mixables = [n for n in ingredients if n.startswith("mix_")]
    out.append(labelled_row("takeorder_bubble_mixable", mixables, (24, 24), "#806040"))
    out.append(labelled_row("takeorder_bubble_clip", ingredients + ["speciallogo"], (120, 70), "#F8F8FF",
                            "mixable=use:takeorder_bubble_mixable@90,40,24,24"))
    out.append(FIXED_ROWS)
    return "".join(out)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--food-decl", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    write_if_changed(args.out, make_rows(read_ingredients(args.food_decl)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
