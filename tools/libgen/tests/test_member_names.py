"""The public member names of a library's classes as C++ constants: a class's
struct names its own public members once each and derives from its base's
struct within the library, so inherited names resolve through it too."""

import unittest

from libgen.emit_members import emit_members_header
from libgen.library import Library
from libgen.parser import parse_text
from libgen.tests.test_declarations import PRELUDE

TEXT = """
package p {
    public class Base {
        public function Base();
        public function update():void;
    }
    public class Screen extends Base {
        public function Screen();
        public var Screen:int;
        public function get label():String;
        public function set label(value:String):void;
        private var hidden:int;
        protected function guarded():void;
        public static const new:int = 1;
    }
    public interface Shown {
        function show():void;
    }
}
"""


class MemberNamesTest(unittest.TestCase):
    def test_structs_hold_public_names_and_derive_from_their_base(self):
        header = emit_members_header(Library("t", [parse_text(PRELUDE + TEXT, "t.decl")]))
        base = header.index("struct Base : Object {")
        screen = header.index("struct Screen : Base {")
        self.assertLess(base, screen)
        body = header[screen:header.index("\n};", screen)]
        self.assertIn('char Screen_[] = "Screen";', body)
        self.assertEqual(body.count('"label"'), 1)
        self.assertIn('char new_[] = "new";', body)
        self.assertNotIn("hidden", body)
        self.assertNotIn("guarded", body)
        self.assertIn('char show[] = "show";', header)
        # Every public name once, in one namespace, for a receiver of any class.
        every = header[header.index("namespace any {"):header.index("} // namespace any")]
        self.assertEqual(every.count('"label"'), 1)
        self.assertEqual(every.count('"update"'), 1)
        self.assertIn('char new_[] = "new";', every)
        self.assertIn('char Screen[] = "Screen";', every)
        self.assertNotIn("hidden", every)


if __name__ == "__main__":
    unittest.main()
