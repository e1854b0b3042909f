"""C++ identifiers made from script names."""

import re
import unittest

from libgen.cppnames import identifier

VALID = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class IdentifierTest(unittest.TestCase):
    def test_script_names_become_valid_identifiers(self):
        cases = [
            ("errorID", "errorID"),
            ("_errorID", "errorID_"),
            ("class", "class_"),
            ("EOF", "EOF_"),
            ("a$b", "a_b"),
            # A digit after the leading underscore must not come first.
            ("_2PI", "_2PI_"),
            ("__3d", "_3d_"),
        ]
        for name, want in cases:
            with self.subTest(name=name):
                got = identifier(name)
                self.assertEqual(got, want)
                self.assertRegex(got, VALID)
                self.assertNotIn("__", got)


if __name__ == "__main__":
    unittest.main()
