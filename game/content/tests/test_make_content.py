"""The content tool's extra tables: bitmaps bound to classes, and children that are other symbols.

Run from game/: python3 -m unittest discover -s content/tests -p "test_*.py"
"""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import make_content  # noqa: E402


class ExtraTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="content-tables-")

    def tearDown(self):
        self.dir.cleanup()

    def table(self, name, lines):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def run_tool(self, symbols, bitmaps=(), pixels=()):
        out = os.path.join(self.dir.name, "out")
        args = [a for path in symbols for a in ("--symbols", path)]
        args += [a for path in bitmaps for a in ("--bitmaps", path)]
        args += [a for path in pixels for a in ("--pixel-bitmaps", path)]
        status = make_content.main(args + ["--movie", out + ".qmvd", "--decl", out + ".decl",
                                           "--bodies", out + ".cpp"])
        if status:
            return status, None
        with open(out + ".qmvd") as m, open(out + ".decl") as d, open(out + ".cpp") as b:
            return status, (m.read(), d.read(), b.read())

    def test_a_bitmap_row_is_a_bitmap_class_of_its_size(self):
        symbols = self.table("a.tsv", ["part\t2\t-\t-\t0,0,10,10\t#FF0000\t1",
                                       "whole\t1\t-\tleft=use:part@0,0,10,10\t0,0,20,10\tline:#000000\t-"])
        bitmaps = self.table("b.tsv", ["#class\theight\tcellWidths", "digits\t3\t2,1,0,1"])
        status, (movie, decl, bodies) = self.run_tool([symbols], [bitmaps])
        self.assertEqual(status, 0)
        self.assertIn("bitmap", movie)
        lines = movie.splitlines()
        start = [i for i, line in enumerate(lines) if line.startswith("bitmap ")][0]
        self.assertTrue(lines[start].endswith("size=4,3"))
        # Cells shaded in turn; a cell of width 0 draws nothing.
        self.assertEqual(lines[start + 1].split()[1:], ["#E8E8E8", "#E8E8E8", "#B0B0B0", "#B0B0B0"])
        self.assertEqual(lines[start + 4], "end")
        self.assertIn("public dynamic class digits extends BitmapData", decl)
        self.assertIn("public function digits(width:int = 4, height:int = 3);", decl)
        self.assertIn("void digits_construct(BitmapDataObject* self", bodies)
        # The child is the part's own sprite.
        part_id = [line.split()[1] for line in lines if line.startswith("  symbol ") and '"part"' in line][0]
        self.assertTrue(any(f"id={part_id} name=\"left\"" in line for line in lines))

    def test_a_fill_a_frame(self):
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", ["shaded\t3\t-\t-\t0,0,10,10\t#101010/#202020/#303030\t1"])])
        self.assertEqual(status, 0)
        body = movie[movie.index("sprite"):]
        # The first fill from frame 1, each other taking its place on its
        # frame: no shape is removed and placed anew, so a jump to a late
        # frame makes no shape for each frame on the way.
        for fill in ("#101010", "#202020", "#303030"):
            self.assertIn(f"fill solid {fill}", movie)
        self.assertEqual(body.count("  place 1 move id="), 2)
        self.assertNotIn("  remove 1\n", body)

    def test_frame_scripts_written_by_hand_are_declared_not_made(self):
        status, (_, decl, bodies) = self.run_tool(
            [self.table("s.tsv", ["overlay\t20\t-\t-\t0,0,10,10\t#000000\twritten:1,16"])])
        self.assertEqual(status, 0)
        self.assertIn("public function overlay();", decl)
        self.assertIn("internal function frame1():*;", decl)
        self.assertIn("internal function frame16():*;", decl)
        self.assertNotIn("overlay_construct", bodies)
    def test_a_child_placed_anew_on_each_frame(self):
        rows = ["dot\t1\t-\t-\t0,0,4,4\t#FF0000\t-",
                "board\t3\t-\tmark=use:dot@10,20,4,4/10,20/30,40\t0,0,50,50\tline:#000000\t1,2,3"]
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", rows)])
        self.assertEqual(status, 0)
        # Moved on frame 3 only, where its place changes (in twips).
        self.assertEqual(movie.count("  place 3 move at=600,800"), 1)
        self.assertEqual(movie.count(" move at="), 1)

    def test_a_scaled_holder_keeps_its_scale_where_it_moves(self):
        rows = ["street\t3\t-\tworker=holder@10,20,1,1*2.5/10,20/30,40\t0,0,50,50\tline:#000000\t1,2,3"]
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", rows)])
        self.assertEqual(status, 0)
        self.assertIn('name="worker" at=200,400 scale=2.5', movie)
        # A move sets the whole matrix: the scale goes with the new place.
        self.assertEqual(movie.count("  place 3 move at=600,800 scale=2.5"), 1)
        # Only a holder is scaled, by a positive number.
        for child in ("worker=clip@0,0,4,4*2", "worker=use:street@0,0,4,4*2", "worker=holder@0,0,1,1*0",
                      "worker=holder@0,0,1,1*-1", "worker=holder@0,0,1,1*x", "worker=holder@0,0,1,1*"):
            row = f"board\t1\t-\t{child}\t0,0,50,50\t#000000\t-"
            self.assertEqual(self.run_tool([self.table("s.tsv", ["street\t1\t-\t-\t0,0,4,4\t#000000\t-", row])])[0],
                             1, child)

    def test_a_fitted_caption_stays_inside_its_art(self):
        # The caption's bounds (text x plus its width, in twips) end inside
        # the art less its margin, for a filled row and an outline alike,
        # and so does the plain row's, in a smaller type.
        for colour in ("#D8D0C0", "line:#404040"):
            for bounds, inside in (("fit:0,0,103,48", True), ("0,0,103,48", True)):
                status, (movie, _, _) = self.run_tool(
                    [self.table("s.tsv", [f"station_build_bin\t4\t-\t-\t{bounds}\t{colour}\t1,2,3,4"])])
                self.assertEqual(status, 0)
                lines = movie.splitlines()
                width = max(int(line.split("=")[1].split(",")[2]) for line in lines if line.startswith("text "))
                at = [int(line.split("at=")[1].split(",")[0]) for line in lines if line.startswith("  place 2 ")]
                self.assertEqual(len(at), 4)
                self.assertEqual(max(at) + width <= (103 - 4) * 20, inside, (colour, bounds))

    def test_a_fitted_caption_too_small_to_read_is_left_out(self):
        # "station_build_bin 4" is 19 characters: 57 units of width give it a
        # 60-twip type, the smallest kept; a unit less leaves every frame
        # without one. A plain row keeps its captions at any width.
        for bounds, captions in (("fit:0,0,65,48", 4), ("fit:0,0,64,48", 0), ("fit:0,0,20,48", 0),
                                 ("0,0,20,48", 4)):
            status, (movie, _, _) = self.run_tool(
                [self.table("s.tsv", [f"station_build_bin\t4\t-\t-\t{bounds}\t#D8D0C0\t1,2,3,4"])])
            self.assertEqual(status, 0, bounds)
            lines = movie.splitlines()
            self.assertEqual(sum(line.startswith("text ") for line in lines), captions, bounds)
            self.assertEqual(sum(line.startswith("  place 2 ") for line in lines), captions, bounds)
            if captions:
                self.assertTrue(all(" height=" not in line or int(line.split(" height=")[1].split()[0]) >= 60
                                    for line in lines if line.startswith("  run ")), bounds)

    def test_a_long_caption_is_shortened_inside_its_art(self):
        # Too long for the smallest readable type, a plain row's name is cut
        # to what fits at that type; every caption's box lies inside the art.
        status, (movie, _, _) = self.run_tool(
            [self.table("s.tsv", ["splash_failsafe_promo1\t1\t-\t-\t0,0,40,40\t#D8D0C0\t-"])])
        self.assertEqual(status, 0)
        runs = [line for line in movie.splitlines() if line.startswith("  run ")]
        self.assertEqual(len(runs), 1)
        self.assertIn('height=60 color=#202020 x=0 y=0 "splash_fai"', runs[0])

    def test_controls_are_captioned_by_their_names_and_no_caption_lies_over_another(self):
        # A clip child that is a control is captioned with a readable name
        # made from its own ("label_help" reads "Help"); a box leaves its
        # own name out where a child shows one inside it, wherever there
        # (the panel's, under its controls', and the holder's, beside its
        # art's), and keeps it where none does (the plain art, and the hint,
        # whose arrow's name lies below it). A clip that is no
        # control is a captioned outline over a clear fill, so what lies
        # under it shows, its name along its top right; one whose name
        # would lie over a control's shows none. A paint child is a grey box
        # with no caption.
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", [
            "plain_art\t1\t-\t-\t0,0,80,40\t#D0D0F0\t-",
            "panelMC\t1\t-\tlabel_help=clip@10,4,60,28;start_btn=clip@100,200,60,30;"
            "ticket_left_btn=clip@200,4,120,32;art=use:plain_art@0,100,80,40;ok_btn=clip@0,280,100,40;"
            "zoomholder=clip@0,40,480,120;trim=paint@0,160,480,8;shadow=clip@90,200,80,30\t0,0,480,320\t#F0F0F0\t-",
            "holderMC\t1\t-\tart=use:plain_art@300,0,80,40\t0,0,480,320\t#F0F0F0\t-",
            "hintMC\t1\t-\tarrow=use:plain_art@0,40,80,40\t0,0,80,30\t#FFFFE0\t-"])])
        self.assertEqual(status, 0)
        lines = movie.splitlines()
        captions = [line.split('"')[1] for line in lines if line.startswith("  run ")]
        self.assertEqual(sorted(captions), ["Help", "Ok", "Start", "Ticket left", "Zoomholder", "hintMC",
                                            "plain_art"])
        # The zoom holder's name at its top right, inside it (in twips).
        zoom = next(i for i, line in enumerate(lines) if line.endswith('"Zoomholder"')) - 1
        at = next(line for line in lines[zoom:] if line.startswith("  place 2 ")).split("at=")[1]
        x, y = (int(v) for v in at.split(","))
        self.assertTrue(240 * make_content.TWIPS < x < 480 * make_content.TWIPS, x)
        self.assertTrue(0 < y <= 20 * make_content.TWIPS, y)
        fills = [line.split()[-1] for line in lines if line.startswith("  fill solid")]
        self.assertEqual(fills.count("#C0C0C000"), 2)  # the zoom holder's and the shadow's
        self.assertEqual(fills.count("#C0C0C0"), 5)  # four controls and the trim

    def test_controls_sharing_bare_art_each_show_their_own_name(self):
        # Two controls drawn with one bare symbol (art drawn left of its
        # place, two frames) each get a copy of its timeline captioned with
        # their own name, inside the art; the shared symbol keeps none, nor
        # the panel they name, and a child of it that is no control stays
        # its plain instance.
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", [
            "edge_button\t2\t-\t-\tbare:-88,0,48,32\t#60C060/#408040\t1,2",
            "panelMC\t1\t-\tstart_btn=use:edge_button@519,284,48,32;skip_btn=use:edge_button@519,10,48,32;"
            "deco=use:edge_button@0,0,48,32\t0,0,480,320\t#F0F0F0\t-"])])
        self.assertEqual(status, 0)
        lines = movie.splitlines()
        captions = [line.split('"')[1] for line in lines if line.startswith("  run ")]
        self.assertEqual(sorted(captions), ["Skip", "Start"])
        sprites = [int(line.split()[1]) for line in lines if line.startswith("sprite ")]
        self.assertEqual(len(sprites), 4)  # the shared art, its two copies, the panel
        placed = {line.split('name="')[1].split('"')[0]: int(line.split("id=")[1].split()[0])
                  for line in lines if ' name="' in line}
        self.assertEqual(len({placed["start_btn"], placed["skip_btn"], placed["deco"]}), 3)
        self.assertEqual(placed["deco"], sprites[0])
        # Each copy keeps the art's two frames and places its caption on
        # the art, left of the place.
        copy = lines.index(f"sprite {placed['start_btn']}")
        end = lines.index("end", copy)
        self.assertEqual(lines[copy:end].count("  frame"), 2)
        at = next(line for line in lines[copy:end] if line.startswith("  place 2 ")).split("at=")[1]
        x, y = (int(v) for v in at.split(","))
        self.assertTrue(-88 * make_content.TWIPS <= x < -40 * make_content.TWIPS, x)
        self.assertTrue(0 <= y <= 32 * make_content.TWIPS, y)

    def test_art_whose_name_would_lie_over_anothers_shows_none(self):
        # The smaller of two pieces of art whose names meet (an icon's frame
        # number on a tab) gives way everywhere it is used; so does art
        # where a holder stands, under what the code puts there, and a clip
        # spanning its whole box, where the code shows the box's content.
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", [
            "icon\t3\t-\t-\t0,0,12,12\t#E06060/#D46A60/#C87460\t1,2,3",
            "tab\t2\t-\t-\t0,0,40,34\t#F0D8B0/#C8B090\t1,2",
            "tabrow\t1\t-\tback=use:tab@0,0,40,34;mark=use:icon@2,20,12,12\t0,0,40,34\t#FFFFFF\t-",
            "lone\t1\t-\tmark=use:icon@0,0,12,12\t0,0,40,34\t#FFFFFF\t-",
            "pagebg\t1\t-\t-\t0,0,100,80\t#FFF8E8\t-",
            "book\t1\t-\tbg=use:pagebg@10,10,100,80;page=holder@10,10,1,1\t0,0,200,100\tline:#000000\t-",
            "panel\t1\t-\tinside=clip@0,0,200,100;ok_btn=clip@10,60,60,30\t0,0,200,100\tline:#000000\t-"])])
        self.assertEqual(status, 0)
        runs = [line.split('"')[1] for line in movie.splitlines() if line.startswith("  run ")]
        self.assertEqual(sorted(runs), ["Ok", "book", "lone", "tab 1", "tab 2"])

    def test_a_figures_parts_show_no_caption_and_its_layers_their_tags(self):
        # The rows of a part table, and the rows they are built from, lie
        # over one another: none shows its name, one frame or a fill a
        # frame, a layer (its grey art tells it) or not, but a posed part
        # (one fill on each of its frames) shows its frame, which only its
        # caption tells apart, inside its art. The figure that holds them is
        # named once; a box that shows a layer names itself.
        parts = self.table("parts.tsv", [
            "fig_tint\t1\t-\t-\t0,0,4,4\t#808080\t1",
            "fig_foot\t3\t-\t-\t0,0,20,8\t#AB9652\t1",
            "fig_head\t3\t-\t-\t0,0,28,28\t#D6BB66/#8B7A42/#E8DAAB\t1",
            "fig_shirt_body\t2\t-\tcolor1=use:fig_tint@0,0,4,4\ttag:0,0,32,20\t#808080\t1"])
        symbols = self.table("s.tsv", [
            "figureMC\t1\t-\thead=use:fig_head@0,0,28,28;hand=holder@0,0,1,1\t0,0,60,130\tline:#806040\t-",
            "coatMC\t1\t-\tshirt=use:fig_shirt_body@0,20,32,20\t0,0,60,60\tline:#806040\t-"])
        out = os.path.join(self.dir.name, "out")
        status = make_content.main(["--part-symbols", parts, "--symbols", symbols, "--movie", out + ".qmvd",
                                    "--decl", out + ".decl", "--bodies", out + ".cpp"])
        self.assertEqual(status, 0)
        with open(out + ".qmvd") as m:
            runs = [line.split('"')[1] for line in m if line.startswith("  run ")]
        self.assertEqual(runs, ["1", "2", "3", "figu", "coatMC"])
        # A posed part's frame lies inside its own art (20 x 8 units, in twips).
        with open(out + ".qmvd") as m:
            movie = m.read().splitlines()
        bounds = {line.split()[1]: [int(v) for v in line.split("bounds=")[1].split(",")]
                  for line in movie if line.startswith("text ")}
        places = [re.match(r"  place 2 id=(\d+) at=(-?\d+),(-?\d+)$", line) for line in movie]
        for place in [p for p in places if p][:3]:  # the foot's frames, its row the first that shows one
            left, top, right, bottom = bounds[place.group(1)]
            x, y = int(place.group(2)), int(place.group(3))
            self.assertTrue(0 <= x + left and x + right <= 400 and 0 <= y + top and y + bottom <= 160, place.group(0))

    def test_a_bare_row_shows_its_art_without_a_caption(self):
        # No caption on any frame, filled or outlined, where the plain row
        # places one a frame; the art keeps its bounds (in twips).
        for colour in ("#C02010/#D03010/#A01000", "line:#404040"):
            for bounds, captions in (("bare:-30,-30,60,60", 0), ("-30,-30,60,60", 3)):
                status, (movie, _, _) = self.run_tool(
                    [self.table("s.tsv", [f"chilibit\t3\t-\t-\t{bounds}\t{colour}\t1,2,3"])])
                self.assertEqual(status, 0, (colour, bounds))
                lines = movie.splitlines()
                self.assertEqual(sum(line.startswith("text ") for line in lines), captions, (colour, bounds))
                self.assertEqual(sum(line.startswith("  place 2 ") for line in lines), captions, (colour, bounds))
                self.assertIn("shape 10 bounds=-620,-620,620,620", lines)

    def test_a_page_row_shows_each_frames_title_and_body_not_its_name(self):
        self.table("pages.tsv", ["# frame, title, body", "1\tFirst\tone two", "2\tSecond\t" + "word " * 30])
        status, (movie, _, _) = self.run_tool(
            [self.table("s.tsv", ["book\t2\t@pages.tsv\t-\t0,0,200,400\t#FFFFF0/#FFF8F0\t1,2"])])
        self.assertEqual(status, 0)
        lines = movie.splitlines()
        runs = [line for line in lines if line.startswith("  run ")]
        self.assertFalse([run for run in runs if "book" in run])
        self.assertIn('"First"', runs[0])
        self.assertIn('"one two"', runs[1])
        self.assertIn('"Second"', runs[2])
        # The long body wraps inside the page: several lines, none wider.
        body = [line.split(' "', 1)[1] for line in runs[3:]]
        self.assertGreater(len(body), 2)
        self.assertEqual(" ".join(b.rstrip('"') for b in body), " ".join(["word"] * 30))
        self.assertTrue(all(len(b) * 13 * 0.6 <= 200 - 24 for b in body))
        self.assertEqual([line for line in lines if line.startswith("  place 2 ") or line == "  remove 2"],
                         ["  place 2 id=12 at=240,640", "  remove 2", "  place 2 id=13 at=240,640"])
        # A page missing, a frame the symbol lacks, a table that is not there.
        for pages in (["1\tFirst\tone"], ["1\tFirst\tone", "3\tThird\tthree"], ["1\tFirst"]):
            self.table("pages.tsv", pages)
            row = self.table("s.tsv", ["book\t2\t@pages.tsv\t-\t0,0,200,400\t#FFFFF0\t-"])
            self.assertEqual(self.run_tool([row])[0], 1, pages)
        row = self.table("s.tsv", ["book\t2\t@missing.tsv\t-\t0,0,200,400\t#FFFFF0\t-"])
        self.assertEqual(self.run_tool([row])[0], 1)

    def test_a_tag_keeps_the_name_inside_its_art_at_a_readable_size(self):
        # A layer's name wraps at its underscores onto the lines the art
        # holds, a word longer than a line where the line ends; art that
        # holds fewer lines keeps the last, from a word's start; art too
        # small for that shows none. One tag serves every frame.
        cases = [
            ("tag:0,0,48,44", ["worker_hair_", "joypigtails_fg"]),
            ("tag:0,0,40,12", ["joypigtails_", "fg"]),
            ("tag:-5,-5,24,12", ["joypigt", "ails_fg"]),
            ("tag:0,0,24,6", None),
            ("tag:0,0,6,6", None),
        ]
        for bounds, lines in cases:
            status, (movie, _, _) = self.run_tool(
                [self.table("s.tsv", [f"worker_hair_joypigtails_fg\t2\t-\t-\t{bounds}\tline:#808080\t1"])])
            self.assertEqual(status, 0, bounds)
            runs = [line for line in movie.splitlines() if line.startswith("  run ")]
            self.assertEqual([run.split(" ", 8)[8] for run in runs], [f'"{line}"' for line in lines or []], bounds)
            self.assertEqual(movie.count("  place 2 "), 1 if lines else 0, bounds)
            self.assertEqual(movie.count("  frame\n"), 2, bounds)
            if not lines:
                continue
            self.assertTrue(all(" height=60 " in run for run in runs), bounds)
            # The tag's bounds, placed, lie inside the art's (in twips).
            x, y, w, h = (int(v) * 20 for v in bounds[4:].split(","))
            left, top, right, bottom = (int(v) for v in
                                        [line for line in movie.splitlines() if line.startswith("text ")][0]
                                        .split("bounds=")[1].split(","))
            at_x, at_y = (int(v) for v in [line for line in movie.splitlines() if line.startswith("  place 2 ")][0]
                          .split("at=")[1].split(","))
            self.assertTrue(x <= at_x + left and at_x + right <= x + w, bounds)
            self.assertTrue(y <= at_y + top and at_y + bottom <= y + h, bounds)

    def scripted(self, children):
        """A timeline class with frame scripts of six frames, its holder b an
        instance of dot, shown as the children cell says."""
        self.table("panelMC.tsv", ["#frame\ta\tthen", "6\t\tstop"])
        self.table("panelMC-holders.tsv", ["a\t0,0", "b\t5,5\tdot"])
        self.table("panelMC-labels.tsv", ["1\tstart"])
        rows = ["dot\t1\t-\t-\t0,0,4,4\t#FF0000\t-",
                f"panelMC\t6\t@panelMC-labels.tsv\t{children}\t0,0,50,50\t#000000\t@panelMC.tsv"]
        return self.run_tool([self.table("s.tsv", rows)])

    def test_a_scripted_holder_shown_on_some_frames(self):
        status, (movie, _, _) = self.scripted("b:2-3,6-6")
        self.assertEqual(status, 0)
        # Below the stage on frame 1, in place on 2 and 3, away on 4 and 5, back on 6 (in twips).
        self.assertIn('name="b" at=100,40100', movie)
        self.assertEqual(movie.count("  place 4 move at=100,100"), 2)
        self.assertEqual(movie.count("  place 4 move at=100,40100"), 1)
        self.assertEqual(movie.count(" move at="), 3)
        for cell in ("c:1-2", "b:3-2", "b:1-7", "b:x"):
            self.assertEqual(self.scripted(cell)[0], 1, cell)

    def test_a_figure_names_itself_on_its_torso(self):
        # A figure (an outlined timeline class holding a body) is named on
        # its torso, from the body holder across to as far from the other
        # edge and down to its hands: off its face, where its eyes' and
        # mouth's frames lie, and clear of a figure standing close beside it.
        self.table("figMC.tsv", ["#frame\teyes\tthen", "2\t\tstop"])
        self.table("figMC-holders.tsv", ["eyes\t22,14", "body\t20,40", "fronthand\t4,76", "backhand\t38,76"])
        self.table("figMC-labels.tsv", ["2\twave"])
        status, (movie, _, _) = self.run_tool([self.table("s.tsv", [
            "figMC\t2\t@figMC-labels.tsv\t-\t0,0,60,130\tline:#806040\t@figMC.tsv"])])
        self.assertEqual(status, 0)
        lines = movie.splitlines()
        self.assertEqual([line.split('"')[1] for line in lines if line.startswith("  run ")], ["figM 1"])  # cut to the torso's width
        left, top, right, bottom = (int(v) for v in
                                    [line for line in lines if line.startswith("text ")][0].split("bounds=")[1].split(","))
        x, y = (int(v) for v in [line for line in lines if line.startswith("  place 2 ")][0].split("at=")[1].split(","))
        self.assertTrue(20 * 20 <= x + left and x + right <= 40 * 20, (x, left, right))
        self.assertTrue(40 * 20 <= y + top and y + bottom <= 76 * 20, (y, top, bottom))

    def test_pixel_bitmaps_keep_their_pixels(self):
        pixels = self.table("px.txt", ["bitmap keyed 3 2", "#010203 #040506 #070809", "#FFFFFF #000000 #123456"])
        status, (movie, decl, _) = self.run_tool([self.table("s.tsv", ["x\t1\t-\t-\t0,0,1,1\t#000000\t-"])],
                                                 pixels=[pixels])
        self.assertEqual(status, 0)
        self.assertIn("  row #FFFFFF #000000 #123456", movie)
        self.assertIn("public function keyed(width:int = 3, height:int = 2);", decl)

    def test_faults_are_refused(self):
        cases = [
            ["whole\t1\t-\tleft=use:later@0,0,10,10\t0,0,20,10\t#000000\t-",
             "later\t1\t-\t-\t0,0,10,10\t#000000\t-"],
            # A fill a frame: as many fills as frames, each #RRGGBB.
            ["shaded\t3\t-\t-\t0,0,10,10\t#101010/#202020\t-"],
            ["shaded\t2\t-\t-\t0,0,10,10\t#101010/line:#202020\t-"],
            # A hand-written script on a frame the symbol lacks.
            ["overlay\t20\t-\t-\t0,0,10,10\t#000000\twritten:1,21"],
            ["overlay\t20\t-\t-\t0,0,10,10\t#000000\twritten:x"],
        ]
        for rows in cases:
            self.assertEqual(self.run_tool([self.table("s.tsv", rows)])[0], 1)
        plain = self.table("p.tsv", ["digits\t1\t-\t-\t0,0,10,10\t#000000\t-"])
        for bitmap in ("digits\t3\t2,1", "other\t0\t2,1", "other\t3\t2,x", "other\t3\t0,0"):
            self.assertEqual(self.run_tool([plain], [self.table("b.tsv", [bitmap])])[0], 1, bitmap)
        # A child's places: one a frame, each x,y.
        for child in ("mark=clip@0,0,4,4/1,1", "mark=clip@0,0,4,4/1,1/2", "mark=clip@0,0,4,4/1,1/a,b"):
            row = f"board\t3\t-\t{child}\t0,0,50,50\t#000000\t-"
            self.assertEqual(self.run_tool([self.table("s.tsv", [row])])[0], 1, child)
        # Pixel bitmaps: a header, its size and every row's colours.
        for lines in (["keyed 1 1", "#000000"], ["bitmap keyed 2 1", "#000000"], ["bitmap keyed 1 2", "#000000"],
                      ["bitmap digits 1 1", "#000000"]):
            self.assertEqual(self.run_tool([plain], pixels=[self.table("px.txt", lines)])[0], 1, lines)


class GameSymbols(unittest.TestCase):
    def test_a_warning_hidden_again_where_it_rests_stays_hidden(self):
        # Every step of the tutorial plays the warning from "hidden"; one
        # resting there already plays on to the next frame, which must stop
        # still inside "hidden" rather than show the next warning.
        rows = make_content.read_table(os.path.join(os.path.dirname(os.path.dirname(
            os.path.abspath(__file__))), "symbols.tsv"), set())
        warning = next(row for row in rows if row["name"] == "training_warning")
        hidden = next(frame for frame, label in warning["labels"].items() if label == "hidden")
        self.assertIn(hidden, warning["stops"])
        self.assertIn(hidden + 1, warning["stops"])
        self.assertNotIn(hidden + 1, warning["labels"])


if __name__ == "__main__":
    unittest.main()
