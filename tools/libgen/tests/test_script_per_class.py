"""A library generated with one script a class: each script declares and
makes its own class alone, the entry script keeps the first class and the
file's package members, and class numbers and C++ names are those of the
library made as one script."""

import os
import tempfile
import unittest

from libgen.generate import generate
from libgen.tqb import TRAIT_CLASS

FIXTURES = os.path.join(os.path.dirname(__file__), "fixtures")
IMPORTS = [os.path.join(FIXTURES, "mini.decl"), os.path.join(FIXTURES, "mini_second.decl")]

# Two classes of one name in two packages, a class over another of the
# file, and a package function of the entry file.
ART = """
package {
    public dynamic class First { }
    public dynamic class Second extends First {
        public function Second(x:Number = 0);
    }
    public function helper():*;
}
package a { public dynamic class wav { } }
package b { public dynamic class wav { } }
"""
LATER = """
package { public dynamic class Later extends Second { } }
"""


class ScriptPerClassTest(unittest.TestCase):
    def generate(self, script_per_class):
        with tempfile.TemporaryDirectory() as tmp:
            paths = []
            for name, text in (("art.decl", ART), ("later.decl", LATER)):
                paths.append(os.path.join(tmp, name))
                with open(paths[-1], "w") as f:
                    f.write(text)
            return generate("art", paths, IMPORTS, script_per_class=script_per_class)

    def test_each_class_is_a_script_of_its_own_made_by_its_own_initialiser(self):
        whole, split = self.generate(False), self.generate(True)
        self.assertEqual([c.decl.dotted() for c in split.lib.classes], [c.decl.dotted() for c in whole.lib.classes])
        self.assertEqual([c.cpp_name for c in split.lib.classes], [c.cpp_name for c in whole.lib.classes])
        self.assertEqual(len(whole.lib.scripts), 2)
        scripts = split.lib.scripts
        self.assertEqual([[c.decl.dotted() for c in s.classes] for s in scripts],
                         [["Second"], ["a.wav"], ["b.wav"], ["Later"], ["First"]])
        # The block's last script is the entry, which the loader runs at once.
        entry = scripts[-1]
        self.assertEqual(([f.name for f in entry.functions], entry.decl.name), (["helper"], "art"))
        self.assertTrue(all(not s.functions for s in scripts[:-1]))
        # Each script's trait table names its class alone.
        for info, s in zip(split.block.scripts, scripts):
            made = [t.class_index for t in info.traits if t.kind == TRAIT_CLASS]
            self.assertEqual(made, [c.index for c in s.classes])
        thunks = split.files()["ArtThunks.cpp"]
        for s in scripts:
            name = "%s_scriptInit" % s.decl.name.replace(".", "_")
            body = thunks.split("void %s(" % name, 1)[1].split("}", 1)[0]
            self.assertEqual(body.count("initScriptClass("), 1, name)
            self.assertIn("initScriptClass(env, self, %d);" % s.classes[0].index, body)


if __name__ == "__main__":
    unittest.main()
