"""Functions a class stores ([Prototype], [OnClass]) and bodies several
methods share ([Shared], [StaticInit(shared=...)]): what the library
resolves, the generated tables, initialisers and forwarders, and the
faults it reports."""

import unittest

from libgen.generate import Generated
from libgen.library import Library
from libgen.model import DeclError
from libgen.parser import parse_text
from libgen.tests.test_declarations import PRELUDE

TEXT = """
package {
    [native(cls="BaseClass", instance="BaseObject")]
    public dynamic class Base {
        [Shared("Family_construct")] public function Base(m:* = "");
        TX3 function t():void;
        static {
            [OnClass] function make(...args):*;
            [Prototype] function size():int;
            [Prototype("toLocaleString", "toString")] function toString():String;
        }
    }
    [StaticInit(shared="Family_cinit")]
    public dynamic class Derived extends Base {
        [Shared("Family_construct")] public function Derived(m:* = "");
    }
    [StaticInit]
    public dynamic class Written {
        static {
            [Prototype] function a():*;
            function b():*;
        }
    }
}
"""


def generated(text=TEXT, written=()):
    lib = Library("t", [parse_text(PRELUDE + text, "t.decl")])
    return Generated(lib, set(written))


class InstalledFunctionsTest(unittest.TestCase):
    def setUp(self):
        self.gen = generated()
        self.lib = self.gen.lib
        self.files = self.gen.files()

    def test_names_and_places_in_declaration_order(self):
        base = self.lib.class_by_name("Base")
        stored = [(where, name, rm.name) for where, name, rm in base.cinit.installed_functions]
        self.assertEqual(stored, [("class", "make", "make"), ("prototype", "size", "size"),
                                  ("prototype", "toLocaleString", "toString"),
                                  ("prototype", "toString", "toString")])

    def test_an_initialiser_that_only_installs_is_generated(self):
        self.assertEqual(self.lib.class_by_name("Base").cinit.role, "generated")
        self.assertEqual(self.lib.class_by_name("Written").cinit.role, "body")
        thunks = self.files["TThunks.cpp"]
        self.assertIn("tlib::Base_installFunctions(self, env);", thunks)
        header = self.files["Base.h"]
        self.assertIn("inline constexpr ClassFunctionEntry Base_functions[] = {", header)
        self.assertIn("installClassFunctions(self, env, Base_functions, 4);", header)
        # Aliases of one declaration name one closure, in order.
        closure = self.lib.class_by_name("Base").cinit.installed_functions[2][2].index
        self.assertEqual(header.count("{%d, " % closure), 2)
        self.assertIn("inline void Written_installFunctions(Cls* self, MethodEnv* env)", self.files["Written.h"])
        self.assertIn({"make", "size", "toLocaleString", "toString"} & set(self.gen.pool.strings),
                      [{"make", "size", "toLocaleString", "toString"}])

    def test_shared_bodies_take_the_class_and_the_common_receiver(self):
        shared = self.lib.shared_bodies
        self.assertEqual(sorted(shared), ["Family_cinit", "Family_construct"])
        self.assertIn("void Family_construct(uint32_t classIndex, BaseObject* self, Atom p_m, MethodEnv* env);",
                      self.files["Derived.h"])
        self.assertIn("void Family_cinit(uint32_t classIndex, ClassClosure* self, MethodEnv* env);",
                      self.files["Derived.h"])
        thunks = self.files["TThunks.cpp"]
        derived = self.lib.class_by_name("Derived").index
        self.assertIn("Family_construct(%d, self, p_m, env);" % derived, thunks)
        # Unwritten, it is one stub under its own name, counted once.
        self.assertIn('throwUnwrittenMethod(env, "Family_construct");', thunks)
        # Base.t and Base's three functions, Written's initialiser and a, b; two shared.
        self.assertEqual(self.gen.counts["bodies"], 9)

    def test_faults(self):
        faults = [
            ("package { public class A { public function f():* { [Prototype] function g():*; } } }",
             "static block or static method"),
            ("package { [StaticInit] public class A { static { [Prototype] function g():*; "
             "[Prototype(\"g\")] function h():*; } } }", "both stored as prototype.g"),
            ("package { [StaticInit] public class A { static { [Prototype(\"g\", \"g\")] function g():*; } } }",
             "names a property twice"),
            ("package { public class A { [Shared(\"S\")] public function f(x:int):void; }"
             " public class B { [Shared(\"S\")] public function f(x:String):void; } }", "signatures differ"),
            ("package { public class A { [Shared(\"A_f\")] public function g():void; public function f():void; } }",
             "has the name of"),
            ("package { public class A { [Shared(\"a__b\")] public function g():void; } }", "single underscores"),
        ]
        for text, message in faults:
            with self.subTest(text=text), self.assertRaises(DeclError) as e:
                generated(text)
            self.assertIn(message, str(e.exception))


if __name__ == "__main__":
    unittest.main()
