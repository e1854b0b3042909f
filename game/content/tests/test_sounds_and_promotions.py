"""The content tool's sound rows, and the promotion maker's tables and images.

Run from game/: python3 -m unittest discover -s content/tests -p "test_*.py"
"""

import contextlib
import glob
import io
import os
import re
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import make_content  # noqa: E402
import make_promotions  # noqa: E402

CONTENT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Tables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="content-sounds-")

    def tearDown(self):
        self.dir.cleanup()

    def table(self, name, lines):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def quietly(self, tool, args):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            return tool.main(args), err.getvalue()

    def test_sound_rows_become_tone_sounds_and_classes_of_their_packages(self):
        symbols = self.table("s.tsv", ["title_music\tsound\tmp3\t262\t2000", "buttonclick.wav\tsound\twav\t1200\t60"])
        out = os.path.join(self.dir.name, "out")
        status, _ = self.quietly(make_content, ["--symbols", symbols, "--movie", out + ".qmvd", "--decl",
                                                out + ".decl", "--bodies", out + ".cpp"])
        self.assertEqual(status, 0)
        with open(out + ".qmvd") as m, open(out + ".decl") as d:
            movie, decl = m.read(), d.read()
        self.assertIn("format=mp3 rate=44100 tone=262,2000", movie)
        self.assertIn("format=pcm rate=44100 bits=16 tone=1200,60", movie)
        self.assertIn('"buttonclick.wav"', movie)
        self.assertIn("public dynamic class title_music extends Sound", decl)
        self.assertIn("package buttonclick {\n    public dynamic class wav extends Sound", decl)

    def test_faulty_sound_rows_are_refused_with_their_line(self):
        for row, fault in (("a\tsound\togg\t440\t100", "sound format"), ("a\tsound\tmp3\t5\t100", "tone"),
                           ("a\tsound\tmp3\t440\t0", "length"), ("a.\tsound\tmp3\t440\t10", "class name"),
                           ("a\tsound\tmp3\t440", "5 columns")):
            symbols = self.table("s.tsv", [row])
            status, err = self.quietly(make_content, ["--symbols", symbols])
            self.assertEqual(status, 1, row)
            self.assertIn("s.tsv:1:", err)
            self.assertIn(fault, err)

    def test_every_effect_the_game_plays_by_name_is_a_sound_of_the_content(self):
        # A name missing from the table plays nothing and logs an error each
        # time, as the phone's ring did on every day with a phone order.
        game = os.path.dirname(CONTENT)
        # The content's table and the rows the art generators add to it.
        sounds = set()
        for path in [os.path.join(CONTENT, "symbols.tsv")] + glob.glob(os.path.join(game, "*", "make_*.py")):
            with open(path, encoding="utf-8") as f:
                sounds |= set(re.findall(r"^([a-z0-9_]+\.wav)\tsound\t", f.read(), re.M))
        played = set()
        for path in glob.glob(os.path.join(game, "**", "*.cpp"), recursive=True):
            if os.sep + "tests" + os.sep not in os.path.relpath(path, game):
                with open(path, encoding="utf-8") as f:
                    played |= set(re.findall(r'"([a-z0-9_]+\.wav)"', f.read()))
        self.assertIn("lobby_phone.wav", played)
        self.assertEqual(sorted(played - sounds), [])

    def test_the_images_carry_their_links_in_the_tables_colours(self):
        colours = os.path.join(CONTENT, "promo_colours.tsv")
        table = make_promotions.read_colours(colours)
        promotions = self.table("p.tsv", ["server\t-\thttps://p.example/", "one.png\t#102030\tab c"])
        folder = os.path.join(self.dir.name, "img")
        status, _ = self.quietly(make_promotions, ["--colours", colours, "--promotions", promotions,
                                                   "--images", folder])
        self.assertEqual(status, 0)
        with open(os.path.join(folder, "one.png"), "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"\x89PNG\r\n\x1a\n"))
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual(height, make_promotions.LINK_ROW + 1)
        idat = data.index(b"IDAT")
        raw = zlib.decompress(data[idat + 4:idat + 4 + struct.unpack(">I", data[idat - 4:idat])[0]])
        row = raw[(1 + 3 * width) * make_promotions.LINK_ROW + 1:][:3 * width]
        pixels = [int.from_bytes(row[i:i + 3], "big") for i in range(0, 3 * width, 3)]
        colour_of = dict(table)
        self.assertEqual(pixels[:4], [colour_of["a"], colour_of["b"], colour_of[" "], colour_of["c"]])
        self.assertEqual(set(pixels[4:]), {0})

    def test_faulty_promotion_tables_are_refused(self):
        colours = os.path.join(CONTENT, "promo_colours.tsv")
        cases = (
            (["server\t-\thttps://p.example/", "one.png\t#102030\tnot\u00e9"], "has no colour"),
            (["one.png\t#102030\tab"], "server row"),
        )
        for rows, fault in cases:
            status, err = self.quietly(make_promotions, ["--colours", colours, "--promotions",
                                                         self.table("p.tsv", rows)])
            self.assertEqual(status, 1, rows)
            self.assertIn(fault, err)
        short = self.table("c.tsv", ["a\t#010101", "b\t#010101"])
        status, err = self.quietly(make_promotions, ["--colours", short, "--promotions",
                                                     self.table("p.tsv", ["server\t-\tx"])])
        self.assertEqual(status, 1)
        self.assertIn("c.tsv:2:", err)

    def test_the_coded_address_holds_each_character_in_its_group(self):
        coded = make_promotions.coded("ab")
        self.assertEqual(coded, "12" + "%03d%03d" % (ord("a") - make_promotions.OFFSET, ord("b") - make_promotions.OFFSET))


if __name__ == "__main__":
    unittest.main()
