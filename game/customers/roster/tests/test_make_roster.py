"""make_roster.py refuses a table fault with the table's name and line, and
writes nothing then; the tree's own tables pass."""

import os
import subprocess
import sys
import tempfile
import unittest

ROSTER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.path.dirname(os.path.dirname(ROSTER))
SCRIPT = os.path.join(ROSTER, "make_roster.py")

CUSTOMER = "10\tCustomerIvy\tIvy\tIvy\tZumpa's Glacimo\tyelloworange\tcoconuts, coolada, chilifeather\t129\t-"
ORDER = ("CustomerIvy\tany\tREGULAR / CITRUSZEST / STRAWBERRY / SWIZZLE\tOATMEAL / TOFFEE / VANILLA / WAFFLECONE\t"
         "REGULAR / BLUEBERRIES / MOONMIST / SWIZZLE\tSYRUP_STRAWBERRY, MIXABLE_PEANUTS\tDROP_BANANA")


def run(customers, orders, folder):
    paths = {}
    for name, rows in (("customers.tsv", customers), ("orders.tsv", orders)):
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "w", encoding="utf-8") as f:
            f.write("# a comment\n\n" + "\n".join(rows) + "\n")
    return subprocess.run(
        [sys.executable, "-B", SCRIPT, "--customers", paths["customers.tsv"], "--orders", paths["orders.tsv"],
         "--base-decl", os.path.join(ROSTER, "decl", "CustomerDataFile.decl"),
         "--food-decl", os.path.join(GAME, "orders", "decl", "FoodData.decl"),
         "--months-decl", os.path.join(GAME, "catalog", "decl", "GameData.decl"),
         "--colours", os.path.join(GAME, "customers", "registry", "colours.tsv"),
         "--decl", os.path.join(folder, "out.decl"), "--cpp", os.path.join(folder, "out.cpp"),
         "--parts", os.path.join(folder, "parts.tsv")],
        capture_output=True, text=True)


class MakeRosterTest(unittest.TestCase):
    def test_a_fault_names_its_table_and_line(self):
        cases = [
            ("a short row", [CUSTOMER.rsplit("\t", 1)[0]], [ORDER], "customers.tsv:3: a row has 9 columns"),
            ("an index twice", [CUSTOMER, CUSTOMER.replace("CustomerIvy", "CustomerIvo")], [ORDER],
             "customers.tsv:4: index 10 is listed twice"),
            ("a clip with a blank", [CUSTOMER.replace("\tIvy\tZumpa", "\tI vy\tZumpa")], [ORDER],
             "clip name 'I vy'"),
            ("two stickers", [CUSTOMER.replace("coconuts, ", "")], [ORDER], "stickers needs 3 tags"),
            ("no such field", [CUSTOMER[:-1] + "isHug"], [ORDER], "'isHug' is no field"),
            ("a value on a flag", [CUSTOMER[:-1] + "isHuge=yes"], [ORDER], "isHuge takes no value or =false"),
            ("a month that is none", [CUSTOMER[:-1] + "holidayOutfit=Smarch"], [ORDER], "holidayOutfit needs"),
            ("an unknown ingredient", [CUSTOMER], [ORDER.replace("TOFFEE", "TOFU")],
             "orders.tsv:3: FoodData has no constant MIXABLE_TOFU"),
            ("an unknown class", [CUSTOMER], [ORDER.replace("CustomerIvy", "CustomerIvo")],
             "CustomerIvo is not a class of the roster"),
            ("a section of three", [CUSTOMER], [ORDER.replace("REGULAR / CITRUSZEST / ", "CITRUSZEST / ")],
             "a section is dough / mixable / ice cream / drop"),
            ("a month name misspelt", [CUSTOMER], [ORDER.replace("\tany\t", "\tOctobre\t")], "month 'Octobre'"),
            ("a colour the registry lacks", [CUSTOMER.replace("yelloworange", "mauve")], [ORDER],
             "CustomerIvy's thumbColor 'mauve' is no label of the colour table"),
        ]
        for name, customers, orders, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                result = run(customers, orders, folder)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "out.cpp")))

    def test_the_trees_tables_make_every_class(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(ROSTER, "customers.tsv"), encoding="utf-8") as f:
                customers = f.read().splitlines()
            with open(os.path.join(ROSTER, "orders.tsv"), encoding="utf-8") as f:
                orders = f.read().splitlines()
            result = run(customers, orders, folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "out.decl"), encoding="utf-8") as f:
                decl = f.read()
            classes = [row.split("\t")[1] for row in customers if row and not row.startswith("#")]
            for cls in classes:
                self.assertIn(f"public class {cls} extends CustomerDataFile", decl)
            # A class without rows of its own keeps the base's setupOrder.
            result = run([CUSTOMER], [], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "out.decl"), encoding="utf-8") as f:
                self.assertNotIn("setupOrder", f.read())

    def test_every_customer_gets_its_part_art(self):
        with tempfile.TemporaryDirectory() as folder:
            flagged = CUSTOMER[:-1] + "hasAlternateEyes, hasHolidayHands"
            result = run([flagged, CUSTOMER.replace("10\tCustomerIvy\tIvy\tIvy", "11\tCustomerHank\tHank\tHank")],
                         [], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "parts.tsv"), encoding="utf-8") as f:
                rows = {r.split("\t")[0]: r.split("\t") for r in f.read().splitlines() if r and r[0] != "#"}
            # Plain parts: a shade an outfit (yelloworange D6BB66, darker, lighter).
            self.assertEqual(rows["customer_Ivy_head"][1], "3")
            self.assertEqual(rows["customer_Ivy_head"][5], "#D6BB66/#8B7A42/#E8DAAB")
            # Posed parts keep the body's pose counts; variants only where flagged.
            self.assertEqual([rows[f"customer_Ivy_{p}"][1] for p in ("mouth", "eyes", "hand", "hand2", "foot")],
                             ["22", "10", "11", "11", "3"])
            for name in ("customer_Ivy_eyes_alt", "customer_Ivy_hand_holiday", "customer_Ivy_hand2_holiday"):
                self.assertIn(name, rows)
            for name in ("customer_Ivy_mouth_alt", "customer_Ivy_eyes_holiday", "customer_Hank_eyes_alt"):
                self.assertNotIn(name, rows)
            # A few are drawn without back hair.
            self.assertIn("customer_Ivy_back_hair", rows)
            self.assertNotIn("customer_Hank_back_hair", rows)


if __name__ == "__main__":
    unittest.main()
