"""The badge generator refuses a table naming what does not exist."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRESS = os.path.dirname(HERE)
GAME = os.path.dirname(PROGRESS)


class BadgeTables(unittest.TestCase):
    def run_tool(self, edit):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, "data")
            shutil.copytree(os.path.join(PROGRESS, "data"), data)
            edit(data)
            result = subprocess.run(
                [sys.executable, "-B", os.path.join(PROGRESS, "make_badges.py"), "--data", data, "--decls", GAME,
                 "--cpp", os.path.join(tmp, "out.cpp"), "--symbols", os.path.join(tmp, "out.tsv")],
                capture_output=True, text=True)
            made = os.path.exists(os.path.join(tmp, "out.cpp"))
            symbols = open(os.path.join(tmp, "out.tsv")).read() if made else ""
            return result, made, symbols

    @staticmethod
    def replace(path, old, new):
        with open(path) as f:
            text = f.read()
        assert old in text, old
        with open(path, "w") as f:
            f.write(text.replace(old, new, 1))

    def test_the_tables_make_ninety_stickers(self):
        result, made, symbols = self.run_tool(lambda d: None)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = [line for line in symbols.splitlines() if line.startswith("stix_")]
        self.assertEqual(len(rows), 90)
        self.assertTrue(rows[0].startswith("stix_egg\t2\t"))
        self.assertIn("lines=use:sticker_lines", rows[0])

    def test_refusals_name_the_line(self):
        cases = [
            ("badges.tsv", "UNLOCKSEASON\t1", "UNLOCKSPRING\t1", "badges.tsv:9: unknown badge kind 'UNLOCKSPRING'"),
            ("toppings.tsv", "FoodData.MIXABLE_HOLISUGAR", "FoodData.MIXABLE_NOSUCH",
             "toppings.tsv:4: unknown FoodData constant 'FoodData.MIXABLE_NOSUCH'"),
            ("badges.tsv", "\tturkeys\t", "\tturkey\t", "badges.tsv:9: unknown sticker 'turkey'"),
            ("badges.tsv", "\tsundaesaurus\t", "\tturkeys\t", "named by badge 0 already"),
            ("badges.tsv", "GameData.MONTH_OCTOBER;reqMonth", "GameData.MONTH_OCTOBRE;reqMonth",
             "unknown GameData constant 'GameData.MONTH_OCTOBRE'"),
        ]
        for table, old, new, message in cases:
            with self.subTest(message=message):
                result, made, _ = self.run_tool(lambda d: self.replace(os.path.join(d, table), old, new))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(made)


if __name__ == "__main__":
    unittest.main()
