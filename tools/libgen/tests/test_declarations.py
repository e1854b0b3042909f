"""Parsing and resolution of declarations: what the language accepts, the
faults it reports with their place, and the numbering it derives."""

import os
import unittest

from libgen.library import Library
from libgen.model import DeclError
from libgen.parser import parse_script, parse_text

FIXTURES = os.path.join(os.path.dirname(__file__), "fixtures")

# The least a library needs for the names the cases below use.
PRELUDE = """
package {
    public namespace TX3 = "urn:tx3";
    public dynamic class Object { }
    public dynamic class Class { }
    public final class int { }
    public final class uint { }
    public final class Number { }
    public final class Boolean { }
    public final class String { }
    public final class Namespace { }
    public dynamic class Array { }
}
"""


def library(text):
    return Library("t", [parse_text(PRELUDE + text, "t.decl")])


def mini():
    return Library("mini", [parse_script(os.path.join(FIXTURES, "mini.decl")),
                            parse_script(os.path.join(FIXTURES, "mini_second.decl"))])


class ParserTest(unittest.TestCase):
    def test_members_keep_their_attributes_and_signatures(self):
        s = parse_text("""
            package a.b {
                [native(cls="XClass", instance="XObject")] [Meta(k="v", "pos")]
                public final class X extends Base implements I, J {
                    public function X(a:int, b:String = "s\\u0041", ...rest);
                    TX3 native function get size():uint;
                    override protected function f(v:Vector.<Vector.<int>> = null):void;
                    public static const K:Number = -1.5e3;
                    private var p;
                }
            }""")
        x = s.classes[0]
        self.assertEqual((x.package, x.name, x.extends.name, [t.name for t in x.implements]),
                         ("a.b", "X", "Base", ["I", "J"]))
        self.assertTrue(x.attrs.is_final)
        self.assertEqual(x.metadata[1].items, [("k", "v"), (None, "pos")])
        ctor, size, f, k, p = x.members
        self.assertEqual(ctor.kind, "constructor")
        self.assertEqual([(q.name, q.type.name) for q in ctor.params], [("a", "int"), ("b", "String")])
        self.assertEqual(ctor.params[1].default.value, "sA")
        self.assertEqual(ctor.rest, "rest")
        self.assertEqual((size.kind, size.attrs.access, size.attrs.is_native), ("getter", "TX3", True))
        self.assertEqual(f.params[0].type.text(), "Vector.<Vector.<int>>")
        self.assertEqual((f.attrs.access, f.attrs.is_override, f.return_type.name), ("protected", True, "void"))
        self.assertEqual((k.is_const, k.attrs.is_static, k.value.value), (True, True, -1500.0))
        self.assertEqual((p.type.name, p.attrs.access), ("*", "private"))

    def test_constants_of_every_kind(self):
        s = parse_text("""package { public const a = 0x1F; public const b = -Infinity; public const c = NaN;
                          public const d = void 0; public const e = null; public const f = TX3;
                          public const g = 'q\\'s'; public const h = true; }""")
        got = [(m.value.kind, m.value.value) for m in s.members]
        self.assertEqual(got[:2], [("number", 31), ("number", float("-inf"))])
        self.assertNotEqual(got[2][1], got[2][1])  # NaN
        self.assertEqual(got[3:], [("undefined", None), ("null", None), ("namespace", "TX3"),
                                   ("string", "q's"), ("true", None)])

    FAULTS = [
        ("package { public class A { function f() { } } }", 1, "no bodies"),
        ("package { public class A { function f(a = 1, b); } }", 1, "needs a default"),
        ("package { public class A { function f(...r, a); } }", 1, "rest parameter must come last"),
        ("package { public class A {\n function f():void }", 2, "expected ';'"),
        ("package {\n public class A { var s = \"open; } }", 2, "not closed"),
        ("package { /* open", 1, "comment is not closed"),
        ("public class A { }", 1, "expected 'package'"),
        ("package { public public class A { } }", 1, "two access attributes"),
        ("package { public class A { function f(...r:Object); } }", 1, "rest parameter is an Array"),
    ]

    def test_syntax_faults_name_their_line(self):
        for text, line, message in self.FAULTS:
            with self.subTest(text=text):
                with self.assertRaises(DeclError) as e:
                    parse_text(text, "f.decl")
                self.assertIn(message, str(e.exception))
                self.assertEqual(e.exception.loc.line, line)

    def test_includes_join_one_script_and_cycles_are_refused(self):
        s = parse_script(os.path.join(FIXTURES, "mini.decl"))
        self.assertIn("IOError", [c.name for c in s.classes])
        self.assertEqual(s.classes[-1].name, "Vector$int")
        with self.assertRaisesRegex(DeclError, "includes itself"):
            parse_script(os.path.join(FIXTURES, "self_include.decl"))


class ResolutionTest(unittest.TestCase):
    FAULTS = [
        ("package { public class A extends Missing { } }", "unknown type Missing"),
        ("package { public class A extends B { } public class B { } }", "declared before it is used"),
        ("package { public final class F { } public class G extends F { } }", "cannot extend final"),
        ("package { public interface I { } public class G extends I { } }", "cannot extend interface"),
        ("package { public class G implements Array { } }", "not an interface"),
        ("package { public class A { override public function f():void; } }", "overrides nothing"),
        ("package { public class A { public function f():void; }"
         " public class B extends A { public function f():void; } }", "needs 'override'"),
        ("package { public class A { public final function f():void; }"
         " public class B extends A { override public function f():void; } }", "overrides final"),
        ("package { public class A { public function f(a:int):void; }"
         " public class B extends A { override public function f(a:uint):void; } }", "parameter type"),
        ("package { public class A { public function f():int; }"
         " public class B extends A { override public function f():uint; } }", "returns uint"),
        ("package { public class A { public function f():void; public function f():void; } }", "declared twice"),
        ("package { public class A { public function get f():int; public function f():void; } }",
         "declared twice"),
        ("package { public class A { public function get f(x:int):int; } }", "getter takes no parameters"),
        ("package { public class A { public function set f(x:int):int; } }", "setter returns void"),
        ("package { public class A { public var x:int = 1.5; } }", "does not fit int"),
        ("package { public class A { public var x:uint = -1; } }", "does not fit uint"),
        ("package { public class A { public var x:String = 3; } }", "does not fit type String"),
        ("package { public class A { public var x:Boolean = null; } }", "null does not fit"),
        ("package { public class A { public native function f():void; } }", "no native metadata"),
        ("package { [native(cls=\"C\", methods=\"manual\")] public class A { } }", "methods=\"auto\""),
        ("package { [native(instance=\"C\")] public class A { } }", "needs cls"),
        ("package { public interface I { public function f():void; } }", "no access attribute"),
        ("package { public interface I { var x:int; } }", "can only contain methods"),
        ("package { public class A { [API(800)] public function f():void; } }", "outside 660..736"),
        ("package { public class A { nope function f():void; } }", "unknown namespace nope"),
        ("package { public class A { public function g():void; } public class A { } }", "declared twice"),
        ("package { public class A { public var x:int; public function get x():int; } }", "A.x is declared twice"),
        ("package { public class A { public static const x:int = 1; public static var x:int; } }",
         "A.x is declared twice"),
        ("package { public var g:int; public function g():void; }", "g is declared twice"),
        ("package { public class A { public static var x:int; public var x:int; private var y:int;"
         " public var y:int; } }", None),
        ("package { public interface I { } public interface J extends I { } public interface K extends J, I { } }",
         None),
        ("package a { public class X { } } package b { public class X { } }"
         " package { public class U { public function f(x:X):void; } }", "write its package"),
        ("package a { public class X { } } package b { public class X { } }"
         " package { public class U { public function f(x:a.X):void; } }", None),
        ("package { public class A { public function A_f():void; }"
         " public class B_ { } }", None),
    ]

    def test_faults_are_reported_before_the_loader_would_refuse_them(self):
        for text, message in self.FAULTS:
            with self.subTest(text=text):
                if message is None:
                    library(text)
                    continue
                with self.assertRaises(DeclError) as e:
                    library(text)
                self.assertIn(message, str(e.exception))

    def test_clashing_cpp_names_are_refused(self):
        for text in ["package { public class A { public function b_c():void; }"
                     " public class A_b { public function c():void; } }",
                     # Generated names never double an underscore, so these meet.
                     "package { public class A { } public class A_ { } }"]:
            with self.subTest(text=text), self.assertRaisesRegex(DeclError, "same C\\+\\+ name"):
                library(text)

    def test_no_generated_identifier_doubles_an_underscore(self):
        lib = library("package { public class A { private function _f():void; public var _v:int;"
                      " public function get _g():int; private function __h():void; } }")
        names = [rm.cpp_name for rm in lib.methods if rm.cpp_name]
        self.assertIn("A_get_g_", names)
        self.assertIn("A_h_", names)
        self.assertIn("A_f_", names)
        self.assertFalse([n for n in names if "__" in n])

    def test_dispatch_ids_follow_the_vm_numbering(self):
        lib = mini()
        obj, cls, arr, thing, err, rng = (lib.class_by_name(n) for n in
                                          ("Object", "Class", "Array", "IThing", "Error", "RangeError"))
        ids = {(m.name, m.kind): m.disp_id for m in arr.instance_methods}
        # Object's two TX3 methods come first; an accessor pair takes two ids
        # with the setter the higher; later methods follow in order.
        self.assertEqual(obj.method_count, 2)
        self.assertEqual(ids, {("length", "getter"): 2, ("length", "setter"): 3, ("set_length", "method"): 4,
                               ("push", "method"): 5, ("join", "method"): 6, ("slice", "method"): 7})
        # A getter alone still reserves the setter's id.
        err_ids = {(m.name, m.kind): m.disp_id for m in err.instance_methods}
        self.assertEqual(err_ids[("errorID", "getter")], 2)
        self.assertEqual(err_ids[("run", "method")], 4)
        # An override keeps the overridden id and adds none.
        self.assertEqual(rng.instance_methods[0].disp_id, err_ids[("getStackTrace", "method")])
        self.assertEqual(rng.method_count, err.method_count)
        self.assertIs(rng.instance_methods[0].overrides, err.instance_methods[-1])
        # Interfaces number their own members; a class's statics follow Class's ids.
        self.assertEqual([m.disp_id for m in thing.instance_methods], [0, 1])
        self.assertEqual(cls.method_count, 4)
        self.assertEqual([m.disp_id for m in obj.static_methods], [4, 5])
        self.assertEqual([m.disp_id for m in arr.static_methods], [4])

    def test_slots_are_laid_out_by_storage_size(self):
        err = mini().class_by_name("Error")
        got = {s.name: (s.index, s.storage, s.offset) for s in err.slots}
        self.assertEqual(got, {"_errorID": (2, "int", 0), "flag": (4, "boolean", 4), "message": (0, "atom", 8),
                               "name": (1, "string", 16), "thing": (5, "ref", 24), "ratio": (3, "number", 32)})
        self.assertEqual(err.own_area_size, 40)
        rng = mini().class_by_name("RangeError")
        self.assertEqual([(s.name, s.index, s.offset) for s in rng.slots], [("extra", 6, 0)])
        self.assertEqual(rng.own_area_size, 8)

    def test_methods_are_numbered_per_class_then_per_script(self):
        lib = mini()
        arr = lib.class_by_name("Array")
        self.assertEqual((arr.iinit.index, arr.cinit.index), (arr.iinit.index, arr.iinit.index + 1))
        # The class initialiser's function expressions follow it.
        self.assertEqual([m.index for m in arr.cinit.closures],
                         list(range(arr.cinit.index + 1, arr.cinit.index + 1 + len(arr.cinit.closures))))
        self.assertEqual([m.index for m in arr.instance_methods][0], arr.cinit.index + 1 + len(arr.cinit.closures))
        self.assertEqual([m.kind for m in lib.methods[-4:]], ["script-init", "method", "method", "script-init"])
        self.assertEqual([s.decl.name for s in lib.scripts], ["mini_second", "mini"])
        self.assertEqual(lib.methods[-1].cpp_name, "mini_scriptInit")

    def test_roles_and_cpp_names(self):
        lib = mini()
        by_where = {m.where(): m for m in lib.methods if m.decl is not None and m.kind != "setter"}
        cases = [
            ("Array.push", "native", "ArrayObject", "push"),
            ("Array._pop", "native", "ArrayClass", "_pop"),
            ("Array.length", "native", "ArrayObject", "getLength"),
            ("String.charAt", "native", "String", "charAt"),
            ("Class.prototype", "native", "ClassClosure", "getPrototype"),
            ("isNaN", "native", "Toplevel", "isNaN"),
            ("parseInt", "native", "Toplevel", "parseIntFromScript"),
            ("Array.join", "body", "", "Array_join"),
            ("Error.errorID", "body", "", "Error_get_errorID"),
            ("IThing.run", "abstract", "", ""),
        ]
        for where, role, cls, name in cases:
            with self.subTest(where=where):
                m = by_where[where]
                self.assertEqual((m.role, m.native_class, m.cpp_name), (role, cls, name))
        arr = lib.class_by_name("Array")
        self.assertEqual((arr.iinit.cpp_name, arr.cinit.role), ("Array_construct", "body"))
        self.assertEqual(lib.class_by_name("Class").iinit.role, "generated")
        self.assertEqual([m.where() for s in lib.scripts for m in s.script_init_calls], ["Object._init"])


if __name__ == "__main__":
    unittest.main()
