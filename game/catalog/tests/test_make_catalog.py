"""The catalogue generator refuses tables it cannot trust, and names the row.

Run from game/: python3 -m unittest discover -s catalog/tests -p "test_*.py"
"""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))

import make_catalog  # noqa: E402


class BrokenTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="catalogue-tables-")
        self.fresh()

    def fresh(self):
        shutil.copytree(os.path.join(GAME, "catalog", "data"), self.dir, dirs_exist_ok=True)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def edit(self, table, old, new):
        path = os.path.join(self.dir, table)
        with open(path, encoding="utf-8") as f:
            content = f.read()
        self.assertIn(old, content)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content.replace(old, new, 1))

    def refused(self):
        with self.assertRaises(make_catalog.TableError) as caught:
            make_catalog.load(self.dir, GAME)
        return str(caught.exception)

    def test_the_tables_as_kept_load(self):
        tables = make_catalog.load(os.path.join(GAME, "catalog", "data"), GAME)
        self.assertEqual(len(tables["lobby"]), 219)
        self.assertEqual(len(tables["toppings"]) + len(tables["customer-unlocks"]), 241)
        # The art rows: a symbol a lobby piece or poster, the two thumbnails, the topping labels,
        # the backdrop's parts; then the head pieces of clothing rows 1-177.
        rows = make_catalog.symbol_rows(tables).splitlines()[1:]
        # Then one tint part and the garments' 1523 layers and decals; and a logo a special; then
        # three rows a dough (8) and a mixable (46) for the dough station; the build station's bin
        # picture and darid an ice cream (33), the piece of a drop (23); then the topping bins'
        # bottle a syrup (19), shaker and pieces a shaker or mixable (6 + 46), the sauce chunk and
        # the three whipped pieces.
        self.assertEqual(len(rows),
                         157 + 3 + 6 + 281 + 1 + 1523 + 40 + 3 * (8 + 46) + 2 * 33 + 23 + 19 + 2 * (6 + 46) + 1
                         + 3)
        frames = {row.split("\t")[0]: int(row.split("\t")[1]) for row in rows}
        self.assertEqual((frames["cookie_regular"], frames["mix_chocolatechips"]), (18, 18))
        for name in ("cookie_regular_doughbin_back", "cookie_regular_doughbin_front", "bin_mix_chocolatechips",
                     "mix_chocolatechips_lid"):
            self.assertEqual(frames[name], 1, name)
        for name in ("topping_whippedcream_chunk", "topping_chocolatevadezi_chunk", "topping_peanutbutterfluff_chunk"):
            self.assertEqual(frames[name], 1, name)
        self.assertEqual((frames["wallpaper_holder"], frames["flooring_chunk"], frames["newtopping_topping"]),
                         (37, 25, 125))
        self.assertEqual((frames["lobby_wallpart"], frames["lobby_floorpart"]), (37, 25))
        for name in ("icecream_vanilla_inside", "icecream_vanilla_plop", "drop_cherry", "drop_gummyonion"):
            self.assertEqual(frames[name], 1, name)
        # 32 units a tile of footprint: the 2 x 4 tall window.
        window = [r.split("\t") for r in rows if r.startswith("poster_window3\t")][0]
        self.assertEqual(window[4], "0,0,64,128")
        self.assertTrue(window[3].startswith("trim=clip@"))

    def test_faults_name_their_table_and_line(self):
        cases = [
            ("toppings.tsv", "MIXABLE_PEANUTS\t", "MIXABLE_NOSUCH\t", "toppings.tsv:", "no FoodData ingredient"),
            ("lobby.tsv", "\tbubblegum\t", "\tbubblegun\t", "lobby.tsv:", "special: 'bubblegun'"),
            ("lobby.tsv", "H\tfurni_holi_powder\t", "Q\tfurni_holi_powder\t", "lobby.tsv:", "theme: 'Q'"),
            ("lobby.tsv", "\tposter\t3\t3\t3\t", "\tpainting\t3\t3\t3\t", "lobby.tsv:", "type: 'painting'"),
            # A repeated tag, in one table and across the two halves of the schedule.
            ("lobby.tsv", "furni_holi_pillows", "furni_holi_powder", "lobby.tsv:", "repeats"),
            ("customer-unlocks.tsv", "\tAmy\n", "\tVuro\n", "customer-unlocks.tsv:", "tag 'Vuro' repeats"),
            ("customer-unlocks.tsv", "14\tfiller\t0\tAmy", "15\tfiller\t0\tAmy", "customer-unlocks.tsv:",
             "index 15 is not 14"),
            ("customer-unlocks.tsv", "1\tcustomer\t0\tVuro", "1\tcustomers\t0\tVuro", "customer-unlocks.tsv:",
             "kind: 'customers'"),
            ("toppings.tsv", "Traditional Cookie\t0", "Traditional Cookie\tzero", "toppings.tsv:", "not a number"),
            ("months.tsv", "3\tMarch\tH\tHoli", "3\tMarch\tH", "months.tsv:", "4 columns"),
            ("digit-sheets.tsv", "27,15,24", "27,15", "digit-sheets.tsv:", "11 cells"),
        ]
        for table, old, new, where, what in cases:
            with self.subTest(what=what):
                self.fresh()
                self.edit(table, old, new)
                message = self.refused()
                self.assertIn(where, message)
                self.assertIn(what, message)

    def test_clothing_faults_name_their_table_and_line(self):
        cases = [
            ("clothing.tsv", "hair_short01\tShort 01\t\tTYPE_HAIR", "hair_short01\tShort 01\t\tTYPE_HAIRS",
             "TYPE_HAIRS"),
            ("clothing.tsv", "\tOPTIONS_HAS_BACK_HAIR|OPTIONS_SUPPORTS_BANGS\t",
             "\tOPTIONS_HAS_BACK_HAIR|OPTIONS_SUPORTS_BANGS\t", "'OPTIONS_SUPORTS_BANGS' is no ClothingItem option"),
            ("clothing.tsv", "\tGENDER_PREMADE\t", "\tGENDER_PREMADES\t", "GENDER_PREMADES"),
            ("clothing.tsv", "hair_short01\tShort 01\t\t", "hair_short01\tShort 01\t", "25 columns, this one 24"),
            ("clothing.tsv", "hair_short01\t", "hair_alt1left\t", "tag 'hair_alt1left' repeats"),
            ("colorcodes.tsv", "TINT_BRASS\t", "TINT_BRAS\t", "'TINT_BRAS' is no ClothingItem TINT_"),
            ("colorcodes.tsv", "TINT_GOLD\tGO\t", "TINT_GOLD\tBS\t", "code 'BS' repeats"),
            ("colorcodes.tsv", "TINT_GOLD\tGO\t", "TINT_GOLD\t12\t", "digits only"),
            ("palettes.tsv", "holidayPalettes\t3\t", "holidayPalettes\t4\t", "index 4 of holidayPalettes"),
            ("palettes.tsv", "TINT_GRAY,TINT_DARKGRAY", "TINT_GRAY,gray", "'gray' is neither"),
            # A garment's art is a class name; a decal's parts are the body's and the upper arm's.
            ("clothing.tsv", "\ttintclothes_hoodie\t", "\ttintclothes-hoodie\t",
             "'worker_tintclothes-hoodie_M_body' is not a class name"),
            ("decals.tsv", "decal_sarge\tbody,upperarm", "decal_sarge\tbody,sleeve", "'sleeve' is no decal part"),
            ("decals.tsv", "decal_creameo\t", "decal_sarge\t", "decal 'decal_sarge' repeats"),
            # A shaded colour is a TINT_ name or six hex digits, and has one row.
            ("shading.tsv", "0xF79E17\t", "0xF79E1\t", "'0xF79E1' is no ClothingItem TINT_"),
            ("shading.tsv", "TINT_PINK\t", "TINT_WHITE\t", "repeats"),
            ("shading.tsv", "TINT_STRAW\t0.95\t", "TINT_STRAW\t-\t", "'-' is not a number"),
        ]
        for table, old, new, what in cases:
            with self.subTest(what=what):
                self.fresh()
                self.edit(table, old, new)
                message = self.refused()
                self.assertIn(table + ":", message)
                self.assertIn(what, message)

    def test_a_named_list_is_the_catalogues_and_a_literal_its_own(self):
        # A belt limiting slot 1 to literal colours, slot 2 to the metal
        # palette, slot 3 to the same colours again, its rules the stitch rules.
        row = ["belt_x", "X", "", "TYPE_ACC_BELT", "4000", "GENDER_SWAP", "0", "true", "false", "0", "tint_x",
               "true", "true", "true", "-", "false", "TINT_RED,TINT_BLUE", "metalPalette", "TINT_RED,TINT_BLUE", "-",
               "TINT_RED,-1,-1,-1,decal_a;-1,TINT_BLUE,-1,-1,decal_b", "-1", "0", "denimStitchSwitchColors", "2"]
        with open(os.path.join(self.dir, "clothing.tsv"), "a", encoding="utf-8") as f:
            f.write("\t".join(row) + "\n")
        cpp = make_catalog.cpp_source(make_catalog.load(self.dir, GAME))
        line = [r for r in cpp.splitlines() if r.startswith('    { "belt_x"')][0]
        lists = [v.strip() for v in line.strip(" {},").split(",")][16:21]
        rules, minor = [v.strip() for v in line.strip(" {},").split(",")][23:25]
        # Palettes are -1 - their place (metal first, the stitch rules fourth); literals 1 + theirs.
        self.assertEqual((lists[1], lists[3], rules), ("-1", "0", "-4"))
        first, third, swap = int(lists[0]), int(lists[2]), int(lists[4])
        self.assertTrue(0 < first < third < swap < int(minor))
        literals = cpp.split("kListLiterals[] = {")[1].split("};")[0].split("\n")[1:-1]
        self.assertIn("false", literals[first - 1])
        self.assertIn("true", literals[swap - 1])  # rows: two decal rules
        self.assertIn('{ 0.0, "decal_b" }', cpp)

    def test_the_head_pieces_follow_the_options(self):
        rows = make_catalog.symbol_rows(make_catalog.load(os.path.join(GAME, "catalog", "data"), GAME))
        frames = {r.split("\t")[0]: int(r.split("\t")[1]) for r in rows.splitlines()[1:]}
        self.assertEqual((frames["worker_hair_vidur_fg"], frames["worker_goatee2_base"],
                          frames["worker_goatee2_mouth"]), (2, 2, 23))
        for present in ("worker_hair_zevivu_bg", "worker_hairparts_b_zevivu_bg", "worker_hairparts_b_clip_fg"):
            self.assertIn(present, frames)
        for absent in ("worker_hair_vidur_bg", "worker_hair_pixie_bg", "worker_stubble_mouth",
                       "worker_mitchee_base"):
            self.assertNotIn(absent, frames)

    def test_a_fault_writes_nothing(self):
        self.edit("toppings.tsv", "MIXABLE_PEANUTS\t", "MIXABLE_NOSUCH\t")
        out = os.path.join(self.dir, "out.cpp")
        self.assertEqual(make_catalog.main(["--data", self.dir, "--decls", GAME, "--cpp", out]), 1)
        self.assertFalse(os.path.exists(out))


    def test_the_boards_follow_the_minigame_screen(self):
        tables = make_catalog.load(os.path.join(GAME, "catalog", "data"), GAME)
        self.assertEqual([row["minigame"] for row in tables["prizes"]],
                         ["hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching"])
        self.assertEqual(len(tables["upgrades"]), 13)
        self.assertEqual(len(tables["specials"]), 40)

    def test_every_clothing_prize_names_a_clothing_item(self):
        path = os.path.join(GAME, "catalog", "data", "clothing.tsv")
        if not os.path.exists(path):
            self.skipTest("the clothing table is not in the tree yet")
        with open(path, encoding="utf-8") as f:
            items = {line.split("\t")[0] for line in f if line.strip() and not line.startswith("#")}
        # Rows 1-177 are the head pieces; the garments the boards name follow them.
        if len(items) <= 177:
            self.skipTest("the clothing table holds no garments yet")
        tables = make_catalog.load(os.path.join(GAME, "catalog", "data"), GAME)
        lobby = {row["tag"] for row in tables["lobby"]}
        prizes = [row[f"slot{j}"] for row in tables["prizes"] for j in range(16)]
        prizes += [row["prizeSKU"] for row in tables["specials"]]
        for sku in prizes:
            if sku not in lobby:
                self.assertIn(sku.split(":")[0], items, sku)

    def test_faults_of_the_specials_and_prizes_name_their_line(self):
        cases = [
            # A recipe of two sections, a name of no ingredient, a topping that is no topping.
            ("specials.tsv", "VANILLA+SALTEDCARAMEL;FUDGE+WHITECHOCOLATECHIPS+CHOCOLATE+CHERRY;",
             "VANILLA+SALTEDCARAMEL;", "specials.tsv:6", "three sections"),
            ("specials.tsv", "+SALTEDCARAMEL;FUDGE", "+SALTEDCARAMAL;FUDGE", "specials.tsv:6", "DROP_SALTEDCARAMAL"),
            ("specials.tsv", "SHAKER_SHAVEDCHOCOLATE,MIXABLE_PEANUTS\t", "SHAKER_SHAVEDCHOCOLATE,MIXABLE_KIWI\t",
             "specials.tsv:6", "MIXABLE_KIWI is no topping"),
            ("specials.tsv", "\tDROP_BANANA,DOUGH_PEANUTBUTTER\n", "\tDROP_BANANA,DOUGH_FUDGE\n", "specials.tsv:10",
             "DOUGH_FUDGE is not in the recipe"),
            ("specials.tsv", "The Nutcracker\tthenutcracker", "The Nutcracker\tnutcracker", "specials.tsv:",
             "letters a to z"),
            ("specials.tsv", "9\tFruit n' Fudge", "10\tFruit n' Fudge", "specials.tsv:", "index 10 is not 9"),
            ("specials.tsv", "\ttips\t1.5\t", "\tcoins\t1.5\t", "specials.tsv:6", "bonusType: 'coins'"),
            # A special's prize that is furniture, or a prize on a board too.
            ("specials.tsv", "\thelmet02\t", "\twall6\t", "specials.tsv:", "'wall6' is furniture"),
            ("specials.tsv", "\thelmet02\t", "\ttint_fleece:B\t", "specials.tsv:", "'tint_fleece' is a prize at"),
            # A board naming no lobby item, twice the same item, a rare slot of the wrong theme.
            ("prizes.tsv", "\twall6\t", "\twall99\t", "prizes.tsv:6", "neither a lobby item"),
            ("prizes.tsv", "\twall12\t", "\twall6\t", "prizes.tsv:7", "'wall6' is a prize at"),
            ("prizes.tsv", "furni_cometcon_table_small\tfurni_cometcon_arcade_hammerlot",
             "furni_cometcon_arcade_hammerlot\tfurni_cometcon_table_small", "prizes.tsv:6", "slot 13"),
            ("prizes.tsv", "\thotshot\t", "\tdarts\t", "prizes.tsv:6", "minigame: 'darts'"),
            ("upgrades.tsv", "coupon\t", "doorbell\t", "upgrades.tsv:", "tag 'doorbell' repeats"),
        ]
        for table, old, new, where, what in cases:
            with self.subTest(what=what):
                self.fresh()
                self.edit(table, old, new)
                message = self.refused()
                self.assertIn(where, message)
                self.assertIn(what, message)


if __name__ == "__main__":
    unittest.main()
