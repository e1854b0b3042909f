"""Function expressions: the blocks after a method's signature and a class's
`static { }`, the closure methods they become in the block, their C++ names,
prototypes and index constants, and the creation order CreatedAfter sets."""

import unittest

from libgen import tqb
from libgen.emit_natives import emit_class_header
from libgen.generate import Generated
from libgen.library import Library
from libgen.model import DeclError
from libgen.parser import parse_text
from libgen.tests.test_declarations import PRELUDE
from libgen.tests.tqbreader import read_block

TEXT = """
package {
    public dynamic class Function { }
    [StaticInit]
    public dynamic class Thing {
        TX3 function size(n:int = 1):int;
        [ScriptInit] public static final function _init():* {
            function hasOwnProperty(V:* = undefined):Boolean;
            function setFlag(name:String, flag:Boolean):void;
        }
        static {
            function toString():String;
            [Forward(coerce="Thing")] function size(n:int = 1):int;
            [Forward(convert="Thing", method="size")] function at(...rest):*;
        }
    }
    [CreatedAfter("Function")]
    public final class Late extends Function { }
    public dynamic class Other { }
}
"""


def library(text=TEXT):
    return Library("t", [parse_text(PRELUDE + text, "t.decl")])


class ClosureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = library()
        cls.gen = Generated(cls.lib, set())
        cls.block = read_block(cls.gen.block_bytes)

    def closures(self):
        return [m for m in self.lib.methods if m.kind == "closure"]

    def test_closures_follow_their_method_without_traits(self):
        thing = self.lib.class_by_name("Thing")
        init = next(m for m in thing.static_methods if m.name == "_init")
        got = [(m.name, m.role, m.cpp_name, m.index) for m in self.closures()]
        cinit = thing.cinit.index
        self.assertEqual(got, [
            ("toString", "body", "Thing_cinit_toString", cinit + 1),
            ("size", "generated", "Thing_cinit_size", cinit + 2),
            ("at", "generated", "Thing_cinit_at", cinit + 3),
            ("hasOwnProperty", "body", "Thing_init_hasOwnProperty", init.index + 1),
            ("setFlag", "body", "Thing_init_setFlag", init.index + 2),
        ])
        self.assertEqual(thing.cinit.role, "body")
        # Named by their own names in the block; no class or script trait
        # refers to them; the enclosing methods need an activation.
        methods = self.block["methods"]
        strings = self.block["strings"]
        for m in self.closures():
            self.assertEqual(strings[methods[m.index]["name"]], m.name)
            self.assertFalse(methods[m.index]["flags"] & tqb.METHOD_NEED_ACTIVATION)
        for m in (init, thing.cinit):
            self.assertTrue(methods[m.index]["flags"] & tqb.METHOD_NEED_ACTIVATION)
        self.assertFalse(methods[thing.instance_methods[0].index]["flags"] & tqb.METHOD_NEED_ACTIVATION)
        referenced = set()
        for c in self.block["instances"] + self.block["classes"] + self.block["scripts"]:
            for t in c["traits"]:
                if "method" in t:
                    referenced.add(t["method"])
        self.assertFalse(referenced & {m.index for m in self.closures()})
        bodies = {b["method"] for b in self.block["bodies"]}
        self.assertLessEqual({m.index for m in self.closures()}, bodies)

    def test_forwarders_name_their_class_and_method(self):
        fwd = {m.name: (m.forward[0], m.forward[1].name, m.forward[2]) for m in self.closures() if m.forward}
        self.assertEqual(fwd, {"size": ("coerce", "Thing", "size"), "at": ("convert", "Thing", "size")})

    def test_prototypes_and_index_constants(self):
        header = emit_class_header(self.lib, self.lib.class_by_name("Thing"), set(), self.gen.pool_index_of)
        for line in ["bool Thing_init_hasOwnProperty(Atom self, Atom p_V, MethodEnv* env);",
                     "void Thing_init_setFlag(Atom self, String* p_name, bool p_flag, MethodEnv* env);",
                     "String* Thing_cinit_toString(Atom self, MethodEnv* env);"]:
            self.assertIn(line, header)
        for m in self.closures():
            self.assertIn("inline constexpr uint32_t kClosure_%s = %d;" % (m.cpp_name, m.index), header)
        # Forwarders are generated, not written: no prototype among the bodies.
        self.assertNotIn("int32_t Thing_cinit_size(Atom self, int32_t p_n, MethodEnv* env);", header)

    def test_created_after_moves_creation_not_the_class_number(self):
        script = self.lib.scripts[-1]
        names = [c.name for c in script.creation_order]
        self.assertEqual(names.index("Late"), names.index("Function") + 1)
        self.assertEqual([c.name for c in script.classes][-2:], ["Late", "Other"])
        self.assertEqual(self.lib.class_by_name("Late").index, self.lib.class_by_name("Other").index - 1)

    FAULTS = [
        ("package { public interface I { function f():void { function g():void; } } }",
         "needs a body written in C++"),
        ("package { public class A { function f():void { function g():void; function g():int; } } }",
         "two functions named g"),
        ("package { public class A { function f():void { static function g():void; } } }",
         "takes no attributes"),
        ("package { public class A { function f():void { function get g():int; } } }",
         "plain function"),
        ("package { public class A { function f():void { function g():void { function h(); } } } }",
         "plain function"),
        ("package { public class A { function f():void { [Forward(coerce=\"A\", convert=\"A\")] function g(); } } }",
         "Forward takes"),
        ("package { public class A { function f():void { [Forward(coerce=\"Nope\")] function g(); } } }",
         "unknown type Nope"),
        ("package { public class A { static { function g(); } static { function h(); } } }",
         "two static blocks"),
        ("package { [CreatedAfter(\"Nope\")] public class A { } }", "no class Nope"),
        ("package { public class A { public function size():int; function f():void "
         "{ [Forward(coerce=\"A\")] function size():int; } } }", "A has no TX3 method size"),
        ("package { public class A { function f():void { [API(700)] function g(); } } }",
         "does not apply to a function expression"),
    ]

    def test_faults(self):
        for text, message in self.FAULTS:
            with self.subTest(text=text):
                with self.assertRaises(DeclError) as e:
                    library(text)
                self.assertIn(message, str(e.exception))


if __name__ == "__main__":
    unittest.main()
