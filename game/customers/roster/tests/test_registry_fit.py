"""The roster's rows fit the game catalogue's customer unlocks: the registry
finds a customer by the first index whose name or clip is the tag, so each
tag must be the name or clip of the row at its own index and of no row
before it. The catalogue's table lives in game/catalog/data; until that
folder has it, the check is skipped."""

import os
import unittest

ROSTER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.path.dirname(os.path.dirname(ROSTER))
UNLOCKS = os.path.join(GAME, "catalog", "data", "customer-unlocks.tsv")


def table(path):
    """(column names, rows as dicts) of a tab-separated table whose last
    "#" line before the rows names the columns."""
    header, rows = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            if line.startswith("#"):
                if not rows:
                    header = line[1:].split("\t")
                continue
            rows.append(dict(zip(header, (field.strip() for field in line.split("\t")))))
    return header, rows


class RegistryFitTest(unittest.TestCase):
    def setUp(self):
        _, rows = table(os.path.join(ROSTER, "customers.tsv"))
        self.names = {int(row["index"]): (row["name"], row["clip"]) for row in rows}

    def test_the_roster_fills_the_registry(self):
        self.assertEqual(sorted(self.names), list(range(1, 117)))

    @unittest.skipUnless(os.path.exists(UNLOCKS), "the catalogue's customer unlocks are not in the tree yet")
    def test_each_unlock_tag_finds_the_customer_at_its_index(self):
        header, rows = table(UNLOCKS)
        self.assertIn("index", header)
        self.assertIn("tag", header)
        self.assertEqual(len(rows), 116)
        for row in rows:
            index, tag = int(row["index"]), row["tag"]
            with self.subTest(index=index, tag=tag):
                self.assertIn(tag, self.names[index])
                first = next(k for k in sorted(self.names) if tag in self.names[k])
                self.assertEqual(first, index, f"{tag!r} is found at {first} first")


if __name__ == "__main__":
    unittest.main()
