"""A library's generated block, decoded independently and compared with its
declarations; and the generator's outputs as the build sees them."""

import contextlib
import io
import math
import os
import shutil
import tempfile
import unittest

from libgen import tqb
from libgen.generate import generate, main
from libgen.stub import block_digest
from libgen.tests.tqbreader import qname_text, read_block

FIXTURES = os.path.join(os.path.dirname(__file__), "fixtures")
DECLS = [os.path.join(FIXTURES, "mini.decl"), os.path.join(FIXTURES, "mini_second.decl")]


class GeneratedBlockTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.gen = generate("mini", DECLS)
        cls.b = read_block(cls.gen.block_bytes)
        cls.s = cls.b["strings"]

    def ns(self, index):
        kind, name = self.b["namespaces"][index]
        return kind, self.s[name]

    def trait_name(self, t):
        kind, (ns, name) = self.b["multinames"][t["name"]]
        self.assertEqual(kind, 0x07, "trait names are qualified names")
        return self.ns(ns), self.s[name]

    def type_text(self, index):
        return "*" if index == 0 else qname_text(self.b, index)

    def instance(self, name):
        for i, inst in enumerate(self.b["instances"]):
            if self.s[self.b["multinames"][inst["name"]][1][1]] == name:
                return i, inst
        raise KeyError(name)

    def test_counts_match_the_declarations(self):
        lib = self.gen.lib
        b = self.b
        self.assertEqual(len(b["methods"]), len(lib.methods))
        self.assertEqual(len(b["instances"]), 17)
        self.assertEqual(len(b["classes"]), 17)
        self.assertEqual(len(b["scripts"]), 2)
        with_body = [m.index for m in lib.methods if m.role in ("body", "generated")]
        self.assertEqual([body["method"] for body in b["bodies"]], with_body)
        natives = [i for i, m in enumerate(b["methods"]) if m["flags"] & tqb.METHOD_NATIVE]
        self.assertEqual(natives, [m.index for m in lib.native_methods()])
        self.assertFalse(set(natives) & set(with_body))

    def test_classes_carry_names_bases_flags_and_interfaces(self):
        cases = [
            # name, qualified name, base, flags
            ("Object", "Object", "*", tqb.INSTANCE_PROTECTED_NS),
            ("Number", "Number", "Object", tqb.INSTANCE_PROTECTED_NS | tqb.INSTANCE_SEALED | tqb.INSTANCE_FINAL),
            ("IThing", "IThing", "*", tqb.INSTANCE_PROTECTED_NS | tqb.INSTANCE_SEALED | tqb.INSTANCE_INTERFACE),
            ("IOError", "vexa.errors::IOError", "Error", tqb.INSTANCE_PROTECTED_NS),
            ("Vector$int", "__TX3__.vec::Vector$int", "Object",
             tqb.INSTANCE_PROTECTED_NS | tqb.INSTANCE_SEALED | tqb.INSTANCE_FINAL),
        ]
        for name, qualified, base, flags in cases:
            with self.subTest(name=name):
                _, inst = self.instance(name)
                self.assertEqual(qname_text(self.b, inst["name"]), qualified)
                self.assertEqual(self.type_text(inst["base"]), base)
                self.assertEqual(inst["flags"], flags)
                self.assertEqual(self.ns(inst["protected_ns"])[0], tqb.NS_PROTECTED)
        _, vint = self.instance("Vector$int")
        ns_kind = self.b["namespaces"][self.b["multinames"][vint["name"]][1][0]][0]
        self.assertEqual(ns_kind, tqb.NS_PACKAGE_INTERNAL)
        _, err = self.instance("Error")
        self.assertEqual([self.type_text(i) for i in err["interfaces"]], ["IThing"])

    def test_traits_keep_declaration_order_names_and_kinds(self):
        index, arr = self.instance("Array")
        got = [(self.trait_name(t), t["kind"]) for t in arr["traits"]]
        public, tx3 = (tqb.NS_PACKAGE, ""), (tqb.NS_NAMESPACE, "http://example.test/tx3")
        self.assertEqual(got, [((public, "length"), tqb.TRAIT_GETTER), ((public, "length"), tqb.TRAIT_SETTER),
                               (((tqb.NS_PRIVATE, "Array"), "set_length"), tqb.TRAIT_METHOD),
                               ((tx3, "push"), tqb.TRAIT_METHOD), ((tx3, "join"), tqb.TRAIT_METHOD),
                               ((tx3, "slice"), tqb.TRAIT_METHOD)])
        statics = self.b["classes"][index]["traits"]
        self.assertEqual([(self.trait_name(t)[1], t["kind"]) for t in statics],
                         [("CASEINSENSITIVE", tqb.TRAIT_CONST), ("_pop", tqb.TRAIT_METHOD)])
        const = statics[0]
        self.assertEqual((const["value_kind"], self.b["uints"][const["value_index"]]), (tqb.CK_UINT, 1))
        self.assertEqual(self.type_text(const["type"]), "uint")
        # Error's slots: typed, untyped, with metadata that reaches the block.
        _, err = self.instance("Error")
        slots = {self.trait_name(t)[1]: t for t in err["traits"] if t["kind"] == tqb.TRAIT_SLOT}
        self.assertEqual(self.type_text(slots["name"]["type"]), "String")
        self.assertEqual(slots["message"]["type"], 0)
        self.assertEqual([self.s[self.b["metadata"][m]["name"]] for m in slots["ratio"]["metadata"]], ["Transient"])
        self.assertEqual(self.trait_name(slots["_errorID"])[0][0], tqb.NS_PRIVATE)
        # A final method is marked final; an override is marked override.
        _, rng = self.instance("RangeError")
        over = [t for t in rng["traits"] if t["kind"] == tqb.TRAIT_METHOD][0]
        self.assertTrue(over["override"])

    def test_signatures_types_defaults_and_flags(self):
        lib = self.gen.lib
        m = {x.where(): x.index for x in lib.methods if x.decl is not None and x.kind != "setter"}
        slice_ = self.b["methods"][m["Array.slice"]]
        self.assertEqual([self.type_text(t) for t in slice_["param_types"]], ["*", "*"])
        self.assertEqual(self.type_text(slice_["return_type"]), "Array")
        self.assertEqual(slice_["flags"], tqb.METHOD_HAS_OPTIONAL)
        (a, ka), (b, kb) = slice_["optional"]
        self.assertEqual((ka, self.b["ints"][a]), (tqb.CK_INT, 0))
        self.assertEqual((kb, self.b["uints"][b]), (tqb.CK_UINT, 4294967295))

        mx = self.b["methods"][m["Number.max"]]
        self.assertEqual(mx["flags"], tqb.METHOD_HAS_OPTIONAL | tqb.METHOD_NEED_REST | tqb.METHOD_NATIVE)
        self.assertEqual([(k, self.b["doubles"][i]) for i, k in mx["optional"]],
                         [(tqb.CK_DOUBLE, -math.inf)] * 2)
        index_of = self.b["methods"][m["String.indexOf"]]
        self.assertEqual([(k, self.s[i]) for i, k in index_of["optional"][:1]], [(tqb.CK_UTF8, "undefined")])
        has_own = self.b["methods"][m["Object.hasOwnProperty"]]
        self.assertEqual(has_own["optional"], [(0, tqb.CK_UNDEFINED)])
        self.assertEqual(self.type_text(has_own["return_type"]), "Boolean")
        keys = self.b["methods"][m["vexa.utils.Dictionary.keys"]]
        kind, (base, count, param) = self.b["multinames"][keys["return_type"]]
        self.assertEqual((kind, qname_text(self.b, base), count, qname_text(self.b, param)),
                         (tqb.MN_TYPENAME, "__TX3__.vec::Vector", 1, "String"))
        setter = self.b["methods"][lib.class_by_name("Array").instance_methods[1].index]
        self.assertEqual(self.type_text(setter["return_type"]), "void")
        ctor = self.b["methods"][lib.class_by_name("Error").iinit.index]
        self.assertEqual(len(ctor["param_types"]), 2)

    def test_api_marks_end_the_member_namespace(self):
        lib = self.gen.lib
        for where, mark in (("Object._init", 712), ("Number.max", 680)):
            with self.subTest(where=where):
                rm = next(x for x in lib.methods if x.decl is not None and x.where() == where)
                trait = next(t for c in self.b["classes"] for t in c["traits"]
                             if t["kind"] == tqb.TRAIT_METHOD and t["method"] == rm.index)
                (kind, uri), _ = self.trait_name(trait)
                self.assertEqual((kind, uri), (tqb.NS_PACKAGE, chr(0xE294 + mark - 660)))

    def test_generator_metadata_stays_out_of_the_block(self):
        names = {self.s[md["name"]] for md in self.b["metadata"]}
        self.assertEqual(names, {"Transient"})

    def test_scripts_hold_their_classes_and_the_entry_script_is_last(self):
        first, entry = self.b["scripts"]
        self.assertEqual([self.trait_name(t)[1] for t in first["traits"]], ["Math", "Dictionary"])
        kinds = [(self.trait_name(t)[1], t["kind"]) for t in entry["traits"]]
        self.assertEqual(kinds[0], ("Object", tqb.TRAIT_CLASS))
        self.assertEqual(kinds[-4:], [("NaN", tqb.TRAIT_CONST), ("undefined", tqb.TRAIT_CONST),
                                      ("isNaN", tqb.TRAIT_METHOD), ("parseInt", tqb.TRAIT_METHOD)])
        self.assertEqual([t["class_index"] for t in entry["traits"] if t["kind"] == tqb.TRAIT_CLASS],
                         list(range(15)))
        undefined = [t for t in entry["traits"] if self.trait_name(t)[1] == "undefined"][0]
        self.assertEqual(undefined["value_index"], 0)
        self.assertEqual(self.b["methods"][entry["init"]]["param_types"], [])

    def test_bodies_are_headers_only(self):
        lib = self.gen.lib
        for body in self.b["bodies"]:
            rm = lib.methods[body["method"]]
            self.assertEqual(body["code"], b"")
            self.assertEqual(body["exceptions"], [])
            self.assertEqual(body["local_count"], 1 + len(rm.params) + (1 if rm.rest else 0))
            self.assertLessEqual(body["init_scope_depth"], body["max_scope_depth"])

    def test_digest_and_stub(self):
        self.assertEqual(self.gen.digest, block_digest(self.gen.block_bytes))
        self.assertEqual(self.gen.stub, b"\0\0\0\0" + self.gen.digest)

    def test_generation_is_deterministic(self):
        again = generate("mini", DECLS)
        self.assertEqual(again.block_bytes, self.gen.block_bytes)
        self.assertEqual(again.files(), self.gen.files())


class DependenciesTest(unittest.TestCase):
    def test_dependencies_fill_the_descriptors_list(self):
        tables = generate("mini", DECLS, dependencies=["builtin"]).files()["MiniTables.cpp"]
        self.assertIn('#include "gen/builtin/BuiltinBlock.h"', tables)
        self.assertIn("&builtinlib::descriptor,", tables)
        self.assertIn("    dependencies,\n    1,", tables)
        plain = generate("mini", DECLS).files()["MiniTables.cpp"]
        self.assertIn("nullptr,  // no dependencies", plain)


class WrittenMethodsTest(unittest.TestCase):
    SOURCE = """
        // Array_slice(...) { is only a comment
        String* Array_join(ArrayObject* self, Atom sep, MethodEnv* env)
        {
            return nullptr;
        }
        uint32_t ArrayObject::push(const Atom* argv, uint32_t argc) { return argc; }
        class StringClass;
        class String {
        public:
            String* charAt(double i) const { return nullptr; }
            int32_t getLength() const;  // declared only
        };
        void Error_run(ErrorObject* self, int32_t n, MethodEnv* env);
    """

    def test_definitions_count_as_written_and_declarations_do_not(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        path = os.path.join(tmp, "bodies.cpp")
        with open(path, "w") as f:
            f.write(self.SOURCE)
        gen = generate("mini", DECLS, sources=[path])
        written = {gen.lib.methods[i].where() for i in gen.written}
        self.assertEqual(written, {"Array.join", "Array.push", "String.charAt"})
        base = generate("mini", DECLS)
        self.assertEqual(gen.counts["unwritten_bodies"], base.counts["unwritten_bodies"] - 1)
        self.assertEqual(gen.counts["unwritten_natives"], base.counts["unwritten_natives"] - 2)
        tables = gen.files()["MiniTables.cpp"]
        self.assertIn("VH_LIBGEN_FN(CompiledMethodProc, Array_join)", tables)
        # An unwritten body's stub takes its name, so a body the scan missed
        # is a second definition and fails the link.
        self.assertIn("VH_LIBGEN_FN(CompiledMethodProc, Array_slice)", tables)
        thunks = gen.files()["MiniThunks.cpp"]
        self.assertIn("Array_slice(", thunks)
        self.assertNotIn("Array_join(", thunks)
        self.assertIn("static_assert(!checks::Array_pop_<", thunks)
        self.assertIn("static_assert(checks::Array_push<", thunks)


class CommandLineTest(unittest.TestCase):
    def test_only_changed_outputs_are_rewritten(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        decl = os.path.join(tmp, "lib.decl")
        out = os.path.join(tmp, "out")

        def run(text):
            with open(decl, "w") as f:
                f.write(text)
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(main(["--name", "x", "--decls", decl, "--out", out]), 0)
            return {n: os.stat(os.path.join(out, n)).st_mtime_ns for n in os.listdir(out)}

        text = "package { public class Object { public function f():void; } }"
        first = run(text)
        os.utime(os.path.join(out, "XBlock.h"), ns=(1, 1))
        os.utime(os.path.join(out, "XLayouts.h"), ns=(1, 1))
        second = run(text)
        self.assertEqual(second["XBlock.h"], 1, "an unchanged file keeps its time")
        third = run(text.replace("f()", "g()"))
        self.assertNotEqual(third["XBlock.h"], 1, "a changed declaration rewrites the block header")
        self.assertNotEqual(third["XLayouts.h"], 1)
        self.assertEqual(set(first), {"X.tqb", "X.stub", "XBlock.h", "XTables.cpp", "XLayouts.h", "XCommon.h",
                                      "XScripts.h", "XEntries.h", "XShells.h", "XMembers.h", "XDeclaredFunctions.h",
                                      "Object.h", "XThunks.cpp", "XStatus.txt"})
        fourth = run(text.replace("class Object", "class Object { } public class Thing"))
        self.assertIn("Thing.h", fourth)
        fifth = run(text)
        self.assertNotIn("Thing.h", fifth, "the header of a class no longer declared is removed")

    def run_generator(self, content):
        """Runs the generator on one declaration file of the given bytes:
        its exit status, what it printed and whether it wrote anything."""
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        decl = os.path.join(tmp, "bad.decl")
        with open(decl, "wb") as f:
            f.write(content)
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            status = main(["--name", "x", "--decls", decl, "--out", os.path.join(tmp, "out")])
        return status, err.getvalue(), os.path.exists(os.path.join(tmp, "out"))

    # Declaration files the generator must refuse with a message naming the
    # place, never with a Python error or a block the loader refuses.
    FAULTS = [
        (b"package { public class A extends Nowhere { } }", "bad.decl:1:34: error: unknown type Nowhere"),
        (b"package { public class A extends A { } }", "bad.decl:1:34: error: A inherits from itself"),
        (b"package { public interface I extends I { } }", "bad.decl:1:38: error: I inherits from itself"),
        (b"package { public dynamic class Object { } public final class int { }\n"
         b" public class A {\n public var x:int;\n public var x:int; } }",
         "bad.decl:4:2: error: A.x is declared twice (first at "),
        (b"package {\n// caf\xc3\xa9 \xe9\n}", "bad.decl:2:9: error: the file is not UTF-8 text (byte 0xE9)"),
        (b"package { public class A { public var v:" + b"Vector.<" * 3000 + b"int" + b">" * 3000 + b"; } }",
         "error: type arguments nest deeper than 32"),
    ]

    def test_faults_are_reported_and_nothing_is_written(self):
        for content, message in self.FAULTS:
            with self.subTest(message=message):
                status, printed, wrote = self.run_generator(content)
                self.assertEqual(status, 1)
                self.assertIn(message, printed)
                self.assertFalse(wrote)

    # A declared TX3 namespace has its pool index for the generated code
    # whether or not a declaration uses it.
    def test_an_unused_tx3_namespace_is_still_in_the_pool(self):
        status, printed, wrote = self.run_generator(
            b'package { public namespace TX3 = "urn:tx3"; public dynamic class Object { } }')
        self.assertEqual((status, printed), (0, ""))
        self.assertTrue(wrote)


if __name__ == "__main__":
    unittest.main()
