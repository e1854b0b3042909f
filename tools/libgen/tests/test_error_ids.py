"""The error-id constants written from the message table."""

import unittest

from libgen.error_ids import header, rows


class ErrorIdsTest(unittest.TestCase):
    TABLE = '''constexpr ErrorMessage kErrorMessages[3] = {
    {1000, "The system is out of memory."},
    {1028, nullptr},
    {1034, "Type Coercion failed: cannot convert %1 to \\"%2\\"."},
};'''

    def test_every_row_becomes_a_constant(self):
        text = header(rows(self.TABLE))
        self.assertIn("inline constexpr int32_t kError1000 = 1000;  // The system is out of memory.", text)
        self.assertIn("inline constexpr int32_t kError1028 = 1028;  // (no text)", text)
        self.assertIn("kError1034 = 1034;", text)

    def test_a_table_out_of_order_or_empty_is_refused(self):
        for table in ["kErrorMessages = { {1001, nullptr}, {1000, nullptr} };",
                      "kErrorMessages = { {1000, nullptr}, {1000, nullptr} };",
                      "kErrorMessages = { };", "no table here"]:
            with self.subTest(table=table), self.assertRaises(ValueError):
                rows(table)


if __name__ == "__main__":
    unittest.main()
