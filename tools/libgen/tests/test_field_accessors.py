"""Accessors generated over a slot of their class ([Field("m_x")]): their
bodies read or store the slot, they get no prototype among the written
bodies, and a mark that names no field, or sits on anything but an
instance accessor with a body, is refused."""

import unittest

from libgen.emit_natives import emit_class_header, emit_thunks_source
from libgen.generate import Generated
from libgen.library import Library
from libgen.model import DeclError
from libgen.parser import parse_text
from libgen.tests.test_declarations import PRELUDE

TEXT = """
package p {
    public class Point {
        public function Point();
        private var m_x:Number;
        private var m_name:String;
        [Field("m_x")] public function get x():Number;
        [Field("m_x")] public function set x(value:Number):void;
        [Field("m_name")] public function get name():String;
        public function get doubled():Number;
    }
}
"""


def library(text=TEXT):
    return Library("t", [parse_text(PRELUDE + text, "t.decl")])


class FieldAccessorTest(unittest.TestCase):
    def test_bodies_read_and_store_the_slot(self):
        lib = library()
        gen = Generated(lib, set())
        thunks = emit_thunks_source(lib, gen.pool_index_of, set(), "Classes.h")
        self.assertIn("return tlib::PointSlotsAccess<>(self).m_x();", thunks)
        self.assertIn("tlib::PointSlotsAccess<>(self).setM_x(p_value);", thunks)
        self.assertIn("return tlib::PointSlotsAccess<>(self).m_name();", thunks)
        header = emit_class_header(lib, lib.class_by_name("p.Point"), set(), gen.pool_index_of)
        self.assertNotIn("Point_get_x(", header.split("// Bodies")[-1])
        self.assertIn("double Point_get_doubled(", header)

    def test_faults(self):
        for text, message in [
            ("package { public class A { [Field(\"m_y\")] public function get y():int; } }",
             "declares no instance field m_y"),
            ("package { public class A { private var m_f:int;"
             " [Field(\"m_f\")] public function f():int; } }", "Field marks an instance getter or setter"),
            ("package { public class A { private static var m_s:int;"
             " [Field(\"m_s\")] public static function get s():int; } }",
             "Field marks an instance getter or setter"),
            ("package { public class A { private var m_f:int;"
             " [Field(\"m_f\", \"m_g\")] public function get f():int; } }", "Field names one slot"),
        ]:
            with self.subTest(text=text), self.assertRaises(DeclError) as e:
                library(text)
            self.assertIn(message, str(e.exception))


if __name__ == "__main__":
    unittest.main()


class AfterMemberTest(unittest.TestCase):
    TEXT = """
package p {
    [native(cls="CounterClass", instance="CounterObject", methods="auto", after="settle")]
    public class Counter {
        public function Counter();
        public native function bump(by:int):void;
        public native function get count():int;
        public static native function reset():void;
    }
}
"""

    def test_instance_natives_return_through_it(self):
        lib = library(self.TEXT)
        gen = Generated(lib, set())
        written = {rm.index for rm in lib.native_methods()}
        thunks = emit_thunks_source(lib, gen.pool_index_of, written, "Classes.h")
        self.assertIn("    self->bump(p_by);\n    self->settle();\n", thunks)
        self.assertIn("    int32_t result = self->getCount();\n    self->settle();\n    return result;\n", thunks)
        self.assertIn("    self->reset();\n}", thunks)

    def test_faults(self):
        for meta, message in [
            ('cls="C", instance="O", after="a b"', "after must be a C++ member name"),
            ('cls="C", after="settle"', "after needs an instance class"),
        ]:
            text = "package { [native(%s)] public class A { } }" % meta
            with self.subTest(meta=meta), self.assertRaises(DeclError) as e:
                library(text)
            self.assertIn(message, str(e.exception))
