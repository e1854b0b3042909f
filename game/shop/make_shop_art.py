#!/usr/bin/env python3
"""Makes the shop's stand-in art rows from the catalogue's tables.

    make_shop_art.py --months months.tsv --upgrades upgrades.tsv --out shop-art.tsv
                     --bitmaps-out shop-bitmaps.txt

The shop goes to frames by label: the details' and the purchase box's theme
icon to the theme tag of a furniture piece (the months' tags, frames 1 to
12, then "g" for the pieces sold all year on 13), the upgrade picture to the
upgrade's tag. Those labels come from the catalogue's month and upgrade
tables, so the art follows them. The rows are in the format of
game/content/symbols.tsv. The file is rewritten only when its content
changes.
"""

import argparse
import csv
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402


def read_rows(path):
    """The table's rows (after its '#' header line) as dicts."""
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    header = None
    rows = []
    for line in lines:
        if line.startswith("#"):
            header = line[1:].split("\t")
            continue
        if not line.strip():
            continue
        if header is None:
            raise SystemExit(f"{path}: no header line")
        rows.append(dict(zip(header, next(csv.reader([line], delimiter="\t", quoting=csv.QUOTE_NONE)))))
    return rows


def row(name, frames, labels, children, bounds, colour, stops="-"):
    label_cell = ",".join(f"{i}:{label}" for i, label in labels) if labels else "-"
    return "\t".join([name, str(frames), label_cell, children or "-", bounds, colour, stops]) + "\n"


def every_frame(frames):
    return ",".join(str(i) for i in range(1, frames + 1))


def children(*items):
    return ";".join(items)


def make_rows(month_tags, upgrade_tags):
    out = ["# Made by game/shop/make_shop_art.py from the catalogue's months and upgrades.\n",
           "#class\tframes\tlabels\tchildren\tbounds\tcolour\tstops\n"]
    themes = [(i, tag) for i, tag in enumerate(month_tags, 1)] + [(len(month_tags) + 1, "g")]
    months = len(month_tags)
    # The month-theme icon of the details and of the purchase box.
    out.append(row("shop_theme", months + 1, themes, None, "0,0,24,24", "#F0C060", every_frame(months + 1)))
    # The cell of the row and what it shows. A cell's caption is fitted
    # inside it (too small to read there, so none is made) and its theme
    # badge shows none: each caption ran under the cells beside it, so every
    # frame the row moved drew nine cells' captions over one another.
    out.append(row("shop_thumb_theme", months, None, None, "bare:0,0,18,18", "#F0A040", every_frame(months)))
    out.append(row("shop_thumb_theme_edge", 4, None, None, "bare:0,0,22,22", "line:#806020", every_frame(4)))
    out.append(row("menu_shop_thumb", 5, [(1, "plain"), (2, "owned"), (3, "selected"), (4, "empty"),
                                          (5, "selectedowned")],
                   children("thumb=holder@0,0,1,1", "theme_edge=use:shop_thumb_theme_edge@58,-2,22,22",
                            "theme=use:shop_thumb_theme@60,0,18,18"),
                   "fit:0,0,80,80", "#F4F4F4/#D8F0D8/#FFF0B0/#E8E8E8/#E0F8A0", every_frame(5)))
    out.append(row("shop_upgrade_thumb", len(upgrade_tags), list(enumerate(upgrade_tags, 1)), None, "0,0,64,64",
                   "#B0D0F0", every_frame(len(upgrade_tags))))
    # The HUD: the section labels, back, left and right, and the panel's holder.
    out.append(row("shop_label", 2, None, None, "0,0,48,26", "#D0D0D0/#40A0F0", "1,2"))
    sections = ["upgrades", "furniture", "posters", "wallpaper", "flooring", "clothing"]
    label_x = [97, 148, 199, 250, 301, 352]
    out.append(row("shop_hud", 1, None,
                   children("holder=holder@0,0,1,1", "back_btn=use:edge_button_left@-39,284,48,32",
                            "left_btn=use:edge_arrow_left@-39,140,40,40",
                            "right_btn=use:edge_arrow_right@519,140,40,40",
                            *[f"label_{s}=use:shop_label@{x},290,48,26" for s, x in zip(sections, label_x)],
                            "section_txt=text@200,262,80,20"),
                   "0,0,480,320", "line:#204060"))
    # The panel's parts.
    out.append(row("shop_tab_back", 2, None, None, "0,0,32,28", "#FFFFFF/#B8B8B8", "1,2"))
    out.append(row("shop_tab_icon_furniture", 3, None, None, "0,0,24,20", "#C8A070/#D8B890/#A88050", every_frame(3)))
    out.append(row("shop_tab_icon_clothing", 10, None, None, "0,0,24,20", "#90A0E0", every_frame(10)))
    for kind in ("furniture", "clothing"):
        out.append(row(f"shop_tab_{kind}", 1, None,
                       children("tab=use:shop_tab_back@0,0,32,28", f"icon=use:shop_tab_icon_{kind}@4,4,24,20"),
                       "0,0,32,28", "line:#808080"))
    out.append(row("shop_tabs_furniture", 1, None,
                   children(*[f"tab_{k}=use:shop_tab_furniture@{k * 34},0,32,28" for k in range(3)]),
                   "0,0,100,28", "line:#A0A0A0"))
    out.append(row("shop_tabs_clothing", 1, None,
                   children(*[f"tab_{k}=use:shop_tab_clothing@{k * 34},0,32,28" for k in range(10)]),
                   "0,0,338,28", "line:#A0A0A0"))
    out.append(row("shop_purchase_btn", 4, [(1, "buy"), (2, "short"), (3, "owned"), (4, "bought")], None,
                   "0,0,80,28", "#60C060/#C0C0C0/#A0A0E0/#F0D040", every_frame(4)))
    out.append(row("shop_gender", 2, [(1, "male"), (2, "female")], None, "0,0,40,40", "#A0C0F0/#F0B0D0", "1,2"))
    out.append(row("shop_theme_btn_icon", months + 1, None, None, "0,0,24,24", "#F0C060", every_frame(months + 1)))
    out.append(row("shop_theme_btn", 1, None,
                   children("icon_base=clip@0,0,24,24", "icon=use:shop_theme_btn_icon@0,0,24,24",
                            "theme_txt=text@26,4,60,16"),
                   "0,0,88,28", "#FFF8E0"))
    out.append(row("shop_swatch_color", 1, None, None, "0,0,32,24", "#FFFFFF"))
    out.append(row("shop_swatch", 1, None, children("color=use:shop_swatch_color@2,2,32,24"), "0,0,36,28",
                   "#404040"))
    out.append(row("shop_swatchpanel", 1, None,
                   children("label_txt=text@0,0,160,14", *[f"color{k}=use:shop_swatch@{2 + (k - 1) * 40},16,36,28"
                                                           for k in range(1, 5)]),
                   "0,0,170,46", "line:#808080"))
    out.append(row("shop_infopanel", 1, None, children("info_txt=text@0,0,270,34"), "0,0,270,34", "#F0F0FF"))
    out.append(row("shop_pointspanel", 1, None,
                   children("bonuslabel=clip@0,0,60,14", "bonus_txt=text@0,16,190,18", "points_txt=text@196,16,74,18"),
                   "0,0,270,34", "#F0FFF0"))
    out.append(row("shop_confirm", 1, None,
                   children("title_txt=text@140,65,200,20", "theme=use:shop_theme@112,64,24,24",
                            "holder=holder@200,90,1,1", "price_txt=text@200,176,80,16", "yes_btn=clip@150,200,70,28",
                            "no_btn=clip@260,200,70,28"),
                   "90,30,300,210", "#FFFFF0"))
    # The theme filter's panel (also the colour palette's background) and its cells.
    out.append(row("shop_clothes_colorbg", 1, None, None, "0,0,480,160", "#FFF8F0"))
    out.append(row("shop_clothes_colorclip", 1, None,
                   children("color=clip@1,1,33,33", "owned=clip@22,2,10,10", "unavailable=clip@2,22,10,10"),
                   "0,0,35,35", "#FFFFFF"))
    out.append(row("shop_clothes_colorclip_empty", 1, None, None, "0,0,35,35", "line:#C0C0C0"))
    out.append(row("shop_clothes_holidaycolortext", 1, None, None, "0,0,40,20", "#F8E0F0"))
    out.append(row("shop_theme_select_icon", months, None, None, "0,0,24,24", "#F0C060", every_frame(months)))
    out.append(row("shop_theme_select", 2, [(1, "normal"), (2, "selected")],
                   children("icon=use:shop_theme_select_icon@2,4,24,24", "anyicon=clip@2,4,24,24",
                            "label_txt=wraptext@28,2,80,32"),
                   "0,0,122,34", "#FFFFFF/#FFE070", "1,2"))
    # The lobby editor's strip cell: 1 with a picture, 2 empty.
    out.append(row("lobby_editor_thumb_theme", months, None, None, "0,0,16,16", "#F0A040", every_frame(months)))
    out.append(row("lobby_editor_thumb_tally", 1, None, children("amount_txt=text@0,0,20,14"), "0,0,20,14",
                   "#FFFFFF"))
    out.append(row("lobby_editor_thumb", 2, [(1, "full"), (2, "empty")],
                   children("thumb=holder@0,0,1,1", "theme=use:lobby_editor_thumb_theme@48,0,16,16",
                            "tally=use:lobby_editor_thumb_tally@44,50,20,14", "checkmark=clip@2,48,14,14"),
                   "0,0,65,65", "#F4F4F4/#505050", "1,2"))
    # The lobby editor: the backdrop's holder, the item layers, the message
    # strip (1 no room, 2 a holiday match), the inventory panel and its tabs,
    # the tray, the palette and the two colour buttons.
    out.append(row("lobby_messagepanel", 2, [(1, "noroom"), (2, "holiday")], None, "0,0,200,40",
                   "#F8D0D0/#FFF0A0", "1,2"))
    out.append(row("lobby_tab", 2, [(1, "normal"), (2, "selected")], children("label_txt=text@4,6,72,16"),
                   "0,0,80,28", "#D0D0D0/#40A0F0", "1,2"))
    tabs = ["furniture_tab", "posters_tab", "wallpaper_tab", "flooring_tab"]
    out.append(row("lobby_inventory_panel", 1, None,
                   children(*[f"{tab}=use:lobby_tab@{8 + 84 * k},4,80,28" for k, tab in enumerate(tabs)],
                            "close_btn=clip@440,4,32,28"),
                   "-120,0,720,110", "#C0C8D8"))
    out.append(row("lobby_palette_holder", 1, None, children("selector=clip@0,0,29,29"), "0,0,1,1", "line:#404040"))
    out.append(row("lobby_palette", 1, None,
                   children("box=clip@0,0,240,100", "holder=use:lobby_palette_holder@0,0,1,1"), "0,0,480,320",
                   "line:#404040"))
    # The colour buttons stand just under the panel's tabs and above the
    # wall's posters, so each takes its own presses.
    out.append(row("lobby_colorbutton", 1, None, children("colorclip=clip@2,2,32,18", "icon=clip@10,3,16,16"),
                   "0,0,36,22", "#FFFFFF"))
    out.append(row("lobbyEditorMC", 1, None,
                   children("bgholder=holder@0,0,1,1", "wall_layer=holder@0,0,1,1", "floor0_layer=holder@0,0,1,1",
                            "floor1_layer=holder@0,0,1,1", "moving_layer=holder@0,0,1,1",
                            "trash_tray=clip@-104,110,100,100", "messagepanel=use:lobby_messagepanel@140,-55,200,40",
                            "panel=use:lobby_inventory_panel@0,330,720,110", "open_btn=clip@366,282,60,32",
                            "palette=use:lobby_palette@0,320,480,320",
                            "countertop_color=use:lobby_colorbutton@84,33,36,22",
                            "trim_color=use:lobby_colorbutton@351,33,36,22"),
                   "0,0,480,320", "line:#202020"))
    out.append(row("shopScreenMC", 1, None,
                   children("tabs_furniture=use:shop_tabs_furniture@140,4,100,28",
                            "tabs_clothing=use:shop_tabs_clothing@70,4,338,28",
                            "title_txt=text@140,41,200,20", "theme=use:shop_theme@112,40,24,24",
                            "tips_txt=text@360,40,110,18", "own_txt=text@150,64,90,16",
                            "price_txt=text@250,64,80,16", "purchase_btn=use:shop_purchase_btn@200,82,80,28",
                            "infopanel=use:shop_infopanel@110,114,270,34",
                            "pointspanel=use:shop_pointspanel@110,114,270,34",
                            "swatchpanel=use:shop_swatchpanel@110,104,170,46",
                            "theme_btn=use:shop_theme_btn@10,100,88,28", "gender=use:shop_gender@407,100,40,40",
                            "scrollholder=holder@0,0,1,1", "arrow_left=clip@20,240,10,10",
                            "arrow_right=clip@461,240,10,10", "scrollball=clip@30,240,10,10",
                            "confirm=use:shop_confirm@0,0,480,320"),
                   "0,0,480,320", "#E8F4FF"))
    return "".join(out)


# The lobby's colour palette: squares of 28.85 palette pixels in 8 columns
# of 3, each of one known colour; black, white and the lobby's first trim
# and countertop colours among them.
SWATCH = 28.85
SWATCH_COLOURS = [
    "#000000", "#FFFFFF", "#FFDBAF", "#C580FF", "#E04040", "#F08030", "#F0D040", "#60C060",
    "#40A0F0", "#3050C0", "#8040C0", "#F080C0", "#804020", "#808080", "#404040", "#C0C0C0",
    "#A0E0D0", "#206040", "#F0F0A0", "#602060", "#FF8000", "#0080FF", "#80FF00", "#FF0080",
]


def pixel_bitmaps():
    columns, rows = 8, 3
    width, height = round(columns * SWATCH), round(rows * SWATCH)
    out = [f"bitmap colorswatches {width} {height}"]
    for y in range(height):
        out.append(" ".join(SWATCH_COLOURS[int(y // SWATCH) * columns + int(x // SWATCH)] for x in range(width)))
    return "\n".join(out) + "\n"


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--months", required=True)
    parser.add_argument("--upgrades", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bitmaps-out", required=True)
    args = parser.parse_args(argv)
    month_tags = [r["themeTag"] for r in read_rows(args.months) if r["month"] != "0"]
    upgrade_tags = [r["tag"] for r in read_rows(args.upgrades)]
    if len(month_tags) != 12 or not upgrade_tags:
        raise SystemExit("make_shop_art.py: the month table needs 12 months and the upgrade table a row")
    write_if_changed(args.out, make_rows(month_tags, upgrade_tags))
    write_if_changed(args.bitmaps_out, pixel_bitmaps())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
