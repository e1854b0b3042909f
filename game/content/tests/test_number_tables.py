"""Timeline classes whose frame scripts set numbers on the instance, and
holders filled by a part symbol (game/anim/frame_scripts.py, make_content.py).

Run from game/: python3 -m unittest discover -s content/tests -p "test_*.py"
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import frame_scripts  # noqa: E402  (make_content puts game/anim on the path)
import make_content  # noqa: E402


class NumberTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="number-tables-")
        self.write("body-holders.tsv", ["#holder\tat\tpart", "hand\t1,2\tpart_hand", "holder\t3,4"])
        self.write("body-labels.tsv", ["#frame\tlabel", "1\tstand"])

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, lines):
        with open(os.path.join(self.dir.name, name), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def scripts(self, rows, header="#frame\teyeFrame=\tmouthFrame=\tthen"):
        self.write("body.tsv", [header] + rows)
        return frame_scripts.read_class(self.dir.name, "body")

    def test_rows_set_numbers_then_jump_or_stop(self):
        body = self.scripts(["1\t0\t\t", "5\t\t\tjump \"stand\"", "9\t2\t16\tstop"])
        code = frame_scripts.bodies(body)
        self.assertIn('const char* const kNames[] = { "eyeFrame", "mouthFrame" };', code)
        self.assertIn("return numberScript(self, kSet, Numbers { { 0, kUnset } });", code)
        self.assertIn('return loopJump(self, "stand");', code)
        self.assertIn("return numbersThenStop(self, kSet, Numbers { { 2, 16 } });", code)
        self.assertEqual(body["parts"], {"hand": "part_hand"})

    def test_faulty_rows_are_refused_with_their_line(self):
        cases = [
            (["1\tx\t\t"], "body.tsv:2"),
            (["1\t\t\t"], "needs a then"),
            (["1\t1\t\ttrace \"x\""], "ends with nothing, a jump or a stop"),
        ]
        for rows, message in cases:
            with self.assertRaises(frame_scripts.TableError) as caught:
                self.scripts(rows)
            self.assertIn(message, str(caught.exception))
        with self.assertRaises(frame_scripts.TableError) as caught:
            self.scripts(["1\t1\t\t"], header="#frame\teyeFrame=\thand\tthen")
        self.assertIn("heads every column name=", str(caught.exception))

    def test_a_holder_with_a_part_holds_an_instance_of_it(self):
        self.scripts(["1\t0\t0\t"])
        symbols = os.path.join(self.dir.name, "symbols.tsv")
        with open(symbols, "w", encoding="utf-8") as f:
            f.write("part_hand\t2\t-\tgrip=holder@0,0,1,1\t0,0,4,4\t#808080\t1,2\n")
            f.write("body\t9\t@body-labels.tsv\t-\t0,0,20,20\tline:#000000\t@body.tsv\n")
        out = os.path.join(self.dir.name, "out")
        self.assertEqual(make_content.main(["--symbols", symbols, "--movie", out + ".qmvd", "--decl", out + ".decl",
                                            "--bodies", out + ".cpp"]), 0)
        with open(out + ".qmvd") as m:
            lines = m.read().splitlines()
        part_id = [line.split()[1] for line in lines if line.startswith("  symbol ") and '"part_hand"' in line][0]
        self.assertTrue(any(f"id={part_id} name=\"hand\"" in line for line in lines))


if __name__ == "__main__":
    unittest.main()
