"""A library that imports another and places its classes by a manifest:
classes at their numbers, reserved classes in the gaps, the faults a
manifest can hold, and the generated code of classes that extend an
imported native class."""

import os
import tempfile
import unittest

from libgen.generate import generate
from libgen.manifest import RESERVED_PACKAGE, parse_manifest_text
from libgen.model import DeclError

FIXTURES = os.path.join(os.path.dirname(__file__), "fixtures")
IMPORTS = [os.path.join(FIXTURES, "mini.decl"), os.path.join(FIXTURES, "mini_second.decl")]

DECLS = """
package ext {
    public class Small {
        public function Small(x:Number = 0);
        public var x:Number;
    }
    public dynamic class Big extends vexa.utils.Dictionary {
        public function Big(weakKeys:Boolean = false);
    }
}
"""


class ManifestTest(unittest.TestCase):
    def generate(self, manifest, decls=DECLS):
        with tempfile.TemporaryDirectory() as tmp:
            decl = os.path.join(tmp, "ext.decl")
            with open(decl, "w") as f:
                f.write(decls)
            path = os.path.join(tmp, "classes.txt")
            with open(path, "w") as f:
                f.write(manifest)
            return generate("ext", [decl], IMPORTS, manifest=path)

    def test_classes_take_their_numbers_and_reserved_classes_fill_the_gaps(self):
        gen = self.generate("count 300\n4 ext.Big  # a comment\n1 ext.Small\n")
        classes = gen.lib.classes
        self.assertEqual(len(classes), 300)
        self.assertEqual((classes[1].decl.dotted(), classes[4].decl.dotted()), ("ext.Small", "ext.Big"))
        for number in (0, 2, 3, 5, 299):
            self.assertEqual(classes[number].decl.dotted(), "%s.Reserved%d" % (RESERVED_PACKAGE, number))
        self.assertEqual([c.index for c in classes], list(range(300)))
        # Reserved classes get no headers of their own and stay out of the
        # entries' includes; their globals stay small (several scripts).
        files = gen.files()
        self.assertIn("Big.h", files)
        self.assertNotIn("Reserved0.h", files)
        self.assertNotIn("Reserved0.h", files["ExtEntries.h"])
        self.assertGreater(len([s for s in gen.lib.scripts if s.decl.name.startswith("reserved")]), 1)

    def test_an_importing_library_names_the_imported_native_classes_and_tx3(self):
        common = self.generate("count 2\n0 ext.Small\n1 ext.Big\n").files()["ExtCommon.h"]
        self.assertIn("class DictionaryObject;", common)
        self.assertIn("kNamespace_TX3", common)

    def test_faults_of_a_manifest_fail_the_build(self):
        cases = [
            ("count 3\n0 ext.Small\n", "ext.Big is not in the class manifest"),
            ("count 3\n0 ext.Small\n0 ext.Big\n", "class number 0 is used twice"),
            ("count 3\n0 ext.Small\n1 ext.Big\n2 ext.Gone\n", "lists ext.Gone, which nothing declares"),
            ("count 2\n0 ext.Small\n2 ext.Big\n", "not below the count 2"),
            ("0 ext.Small\n1 ext.Big\n", "no 'count N' line"),
            ("count 2\n0 ext.Small extra\n", "a manifest line is"),
        ]
        for manifest, message in cases:
            with self.subTest(manifest=manifest):
                with self.assertRaises(DeclError) as caught:
                    self.generate(manifest)
                self.assertIn(message, str(caught.exception))

    def test_content_over_a_placed_library_sees_both_layers(self):
        # Uses extends Big, declared after it: only the manifest's order
        # resolves the upper library, as when it was generated.
        upper = """
package ext {
    public class Uses extends Big {
        public function Uses();
    }
    public dynamic class Big extends vexa.utils.Dictionary {
        public function Big(weakKeys:Boolean = false);
    }
}
"""
        content = """
package {
    public class Game extends Uses {
        public function Game();
    }
}
"""
        with tempfile.TemporaryDirectory() as tmp:
            paths = {}
            for name, text in (("ext.decl", upper), ("game.decl", content), ("classes.txt", "count 2\n0 ext.Big\n1 ext.Uses\n")):
                paths[name] = os.path.join(tmp, name)
                with open(paths[name], "w") as f:
                    f.write(text)
            with self.assertRaises(DeclError):
                generate("game", [paths["game.decl"]], IMPORTS + [paths["ext.decl"]])
            gen = generate("game", [paths["game.decl"]], IMPORTS, upper_imports=[paths["ext.decl"]],
                           upper_manifest=paths["classes.txt"])
        game = gen.lib.classes[0]
        self.assertEqual(game.base.decl.dotted(), "ext.Uses")
        self.assertIn("class DictionaryObject;", gen.files()["GameCommon.h"])

    def test_a_fault_names_its_line(self):
        with self.assertRaises(DeclError) as caught:
            parse_manifest_text("count 2\n\n1 a.B\n1 a.C\n", "m.txt")
        self.assertTrue(str(caught.exception).startswith("m.txt:4:"))


if __name__ == "__main__":
    unittest.main()
