"""The builtin library's declarations: the class numbers other code relies on,
and the shape the loader and the builtin Traits table expect."""

import os
import unittest

from libgen.generate import generate
from libgen.tests.tqbreader import read_block

DECL_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "..", "runtime", "builtins", "decl")

# The builtin class numbers, with the package (or namespace) of each class.
EXPECTED = [
    "Object", "Class", "Function", "Namespace", "Boolean", "Number", "int", "uint", "String", "Array",
    "__TX3__.vec:Vector", "__TX3__.vec:Vector$object", "__TX3__.vec:Vector$int", "__TX3__.vec:Vector$uint",
    "__TX3__.vec:Vector$double", "MethodClosure", "Math", "Error", "DefinitionError", "EvalError", "RangeError",
    "ReferenceError", "SecurityError", "SyntaxError", "TypeError", "URIError", "VerifyError",
    "UninitializedError", "ArgumentError", "vexa.errors:IOError", "vexa.errors:MemoryError",
    "vexa.errors:IllegalOperationError", "vexa.errors:EOFError", "Date", "RegExp", "JSON", "Walker", "XML",
    "XMLList", "QName", "vexa.utils:IDataInput", "vexa.utils:IDataOutput", "vexa.utils:Proxy",
    "vexa.utils:Dictionary", "vexa.net:IDynamicPropertyOutput", "vexa.net:IDynamicPropertyWriter",
    "vexa.utils:IExternalizable", "vexa.net:ObjectEncoding", "vexa.concurrent:Mutex", "vexa.concurrent:Condition",
    "vexa.utils:ObjectInput", "vexa.utils:CompressionAlgorithm", "vexa.utils:IDataInput2",
    "vexa.utils:IDataOutput2", "vexa.utils:ByteArray", "vexa.utils:ObjectOutput", "vexa.net:DynamicPropertyOutput",
]


def builtin_scripts():
    with open(os.path.join(DECL_DIR, "scripts.txt")) as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    return [os.path.join(DECL_DIR, n) for n in names]


class BuiltinLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gen = generate("builtin", builtin_scripts())
        cls.lib = cls.gen.lib

    def test_class_numbers_follow_the_builtin_table(self):
        self.assertEqual([c.decl.qualified() for c in self.lib.classes], EXPECTED)

    def test_namespaces_of_the_special_classes(self):
        from libgen import tqb
        kinds = {c.decl.name: c.ns.kind for c in self.lib.classes}
        self.assertEqual(kinds["MethodClosure"], tqb.NS_PRIVATE)
        self.assertEqual(kinds["Walker"], tqb.NS_PACKAGE_INTERNAL)
        for v in ("Vector$object", "Vector$int", "Vector$uint", "Vector$double"):
            self.assertEqual(kinds[v], tqb.NS_PACKAGE_INTERNAL)
        self.assertEqual(kinds["Vector"], tqb.NS_PACKAGE)
        # JSON's name carries the API mark 674.
        json = self.lib.class_by_name("JSON")
        self.assertEqual(json.ns.uri, chr(0xE294 + 674 - 660))

    def test_construct_kinds_of_the_native_declarations(self):
        construct = {c.decl.name: (c.native or {}).get("construct") for c in self.lib.classes}
        for name in ("Object", "Namespace", "Boolean", "Number", "int", "uint", "String", "Vector",
                     "Vector$object", "Vector$int", "Vector$uint", "Vector$double", "Math", "Date", "RegExp",
                     "XML", "XMLList", "QName"):
            self.assertEqual(construct[name], "override", name)
        for name in ("Class", "Function", "MethodClosure"):
            self.assertEqual(construct[name], "instance", name)
        self.assertEqual((construct["JSON"], construct["ObjectEncoding"]), ("none", "none"))
        for name in ("ObjectInput", "ObjectOutput", "DynamicPropertyOutput"):
            self.assertEqual(construct[name], "native", name)
        for name in ("IOError", "MemoryError", "IllegalOperationError", "EOFError", "Walker",
                     "CompressionAlgorithm"):
            self.assertIsNone(self.lib.class_by_name(self.qualified_dotted(name)).native, name)

    def qualified_dotted(self, name):
        return next(c.decl.dotted() for c in self.lib.classes if c.decl.name == name)

    def test_the_block_decodes_and_the_entry_script_is_last(self):
        b = read_block(self.gen.block_bytes)
        self.assertEqual(len(b["instances"]), 57)
        entry = b["scripts"][-1]
        class_traits = [t["class_index"] for t in entry["traits"] if t["kind"] == 4]
        self.assertEqual(class_traits, list(range(16)))
        # Error's slots as its native half lays them out: _errorID, then message and name.
        err = self.lib.class_by_name("Error")
        self.assertEqual([(s.name, s.offset) for s in sorted(err.slots, key=lambda s: s.offset)],
                         [("_errorID", 0), ("message", 8), ("name", 16)])

    def test_counts_are_reported(self):
        c = self.gen.counts
        self.assertEqual(c["natives"], len(self.lib.native_methods()))
        self.assertGreater(c["natives"], 400)
        self.assertIn("declared but not written", self.gen.status_line())


if __name__ == "__main__":
    unittest.main()
