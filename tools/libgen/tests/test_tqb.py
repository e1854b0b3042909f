"""The block writer against the container format, decoded independently."""

import math
import unittest

from libgen import tqb
from libgen.encoding import ByteWriter, EncodingError
from libgen.stub import block_digest, make_stub, stub_for_block
from libgen.tests.tqbreader import Reader, TqbFormatError, read_block


class EncodingTest(unittest.TestCase):
    # (writer method, value, bytes) - the edges of each group length, the
    # sign of s32, and the u30 limit.
    CASES = [
        ("u30", 0, b"\x00"),
        ("u30", 0x7F, b"\x7f"),
        ("u30", 0x80, b"\x80\x01"),
        ("u30", 0x3FFF, b"\xff\x7f"),
        ("u30", 0x4000, b"\x80\x80\x01"),
        ("u30", (1 << 30) - 1, b"\xff\xff\xff\xff\x03"),
        ("u32", 0xFFFFFFFF, b"\xff\xff\xff\xff\x0f"),
        ("s32", -1, b"\xff\xff\xff\xff\x0f"),
        ("s32", -(1 << 31), b"\x80\x80\x80\x80\x08"),
        ("s32", 1, b"\x01"),
        ("u16", 0x2E, b"\x2e\x00"),
        ("d64", 1.0, b"\x00\x00\x00\x00\x00\x00\xf0\x3f"),
        ("s24", -1, b"\xff\xff\xff"),
    ]

    def test_encodings_match_the_format(self):
        for method, value, expected in self.CASES:
            with self.subTest(method=method, value=value):
                w = ByteWriter()
                getattr(w, method)(value)
                self.assertEqual(w.getvalue(), expected)

    def test_variable_length_values_decode_back(self):
        for value in (0, 1, 127, 128, 300, 1 << 21, (1 << 28) - 1, 1 << 28, (1 << 30) - 1):
            w = ByteWriter()
            w.u30(value)
            r = Reader(w.getvalue())
            self.assertEqual(r.u30(), value)
            self.assertEqual(r.left(), 0)

    def test_out_of_range_values_are_refused(self):
        for method, value in (("u30", 1 << 30), ("u30", -1), ("u32", 1 << 32), ("s32", 1 << 31),
                              ("u8", 256), ("u16", 0x10000), ("s24", 1 << 23)):
            with self.subTest(method=method, value=value), self.assertRaises(EncodingError):
                getattr(ByteWriter(), method)(value)

    def test_non_strict_u30_writes_the_over_long_form(self):
        # 2^30 as five bytes with a top byte of 0x04: the loader must refuse
        # it as a u30, and the test reader does too.
        w = ByteWriter()
        w.u30(1 << 30, strict=False)
        self.assertEqual(w.getvalue(), b"\x80\x80\x80\x80\x04")
        with self.assertRaises(TqbFormatError):
            Reader(w.getvalue()).u30()
        self.assertEqual(Reader(w.getvalue()).s32(), 1 << 30)


def small_block():
    """One class with a slot, a const, a method with defaults, a getter and
    metadata; one script; a real bytecode body with a handler."""
    b = tqb.Block()
    p = b.pool
    public = p.namespace(tqb.NS_PACKAGE, "")
    pkg = p.namespace(tqb.NS_PACKAGE, "demo.pkg")
    priv = p.namespace(tqb.NS_PRIVATE, "Point")
    int_t = p.qname(public, p.string("int"))
    num_t = p.qname(public, p.string("Number"))
    obj_t = p.qname(public, p.string("Object"))
    name = p.qname(pkg, p.string("Point"))

    iinit = b.add_method(tqb.MethodInfo([int_t], 0, p.string("Point"), tqb.METHOD_HAS_OPTIONAL,
                                        optional=[(p.int_(-5), tqb.CK_INT)]))
    scale = b.add_method(tqb.MethodInfo([num_t, 0], num_t, p.string("scale"),
                                        tqb.METHOD_HAS_OPTIONAL | tqb.METHOD_NEED_REST,
                                        optional=[(p.double(0.5), tqb.CK_DOUBLE), (tqb.CK_NULL, tqb.CK_NULL)]))
    getx = b.add_method(tqb.MethodInfo([], int_t, p.string("x"), tqb.METHOD_NATIVE))
    cinit = b.add_method(tqb.MethodInfo([], 0, p.string("Point$cinit")))
    sinit = b.add_method(tqb.MethodInfo([], 0, p.string("script0$init")))
    transient = b.add_metadata("Transient")
    policy = b.add_metadata("ExecPolicy", [("OSR", "7")])

    inst = tqb.InstanceInfo(name, obj_t, tqb.INSTANCE_SEALED | tqb.INSTANCE_PROTECTED_NS,
                            protected_ns=p.namespace(tqb.NS_PROTECTED, "demo.pkg:Point"), iinit=iinit)
    inst.traits = [
        tqb.Trait.slot(p.qname(priv, p.string("m_x")), int_t, metadata=[transient]),
        tqb.Trait.slot(p.qname(public, p.string("ORIGIN")), num_t, p.double(-0.0), tqb.CK_DOUBLE, const=True),
        tqb.Trait.method_trait(p.qname(public, p.string("scale")), scale, attrs=tqb.ATTR_FINAL,
                               disp_id=3, metadata=[policy]),
        tqb.Trait.method_trait(p.qname(public, p.string("x")), getx, kind=tqb.TRAIT_GETTER),
    ]
    klass = b.add_class(inst, tqb.ClassInfo(cinit))
    b.add_script(tqb.ScriptInfo(sinit, [tqb.Trait.class_trait(name, klass)]))
    code = bytes([0xD0, 0x30, 0x47])  # getlocal0, pushscope, returnvoid
    b.add_body(tqb.MethodBody(scale, max_stack=2, local_count=4, init_scope_depth=1, max_scope_depth=2,
                              code=code, exceptions=[tqb.ExceptionInfo(0, 2, 2, obj_t, 0)]))
    return b


class BlockWriterTest(unittest.TestCase):
    def test_sections_decode_back_field_by_field(self):
        b = small_block()
        d = read_block(b.serialize())
        s = d["strings"]
        self.assertEqual(d["version"], (46, 16))
        self.assertEqual(d["ints"], [0, -5])
        self.assertEqual(d["doubles"][1:], [0.5, -0.0])
        self.assertEqual(math.copysign(1, d["doubles"][2]), -1)
        # The empty URI is a real string entry: index 0 would mean any namespace.
        self.assertEqual(s[d["namespaces"][1][1]], "")
        self.assertEqual([k for k, _ in d["namespaces"][1:]], [0x16, 0x16, 0x05, 0x18])

        scale = d["methods"][1]
        self.assertEqual(scale["param_types"][1], 0)
        self.assertEqual(scale["flags"], tqb.METHOD_HAS_OPTIONAL | tqb.METHOD_NEED_REST)
        self.assertEqual(scale["optional"], [(1, tqb.CK_DOUBLE), (tqb.CK_NULL, tqb.CK_NULL)])
        self.assertEqual(d["methods"][2]["flags"], tqb.METHOD_NATIVE)

        self.assertEqual([s[m["name"]] for m in d["metadata"]], ["Transient", "ExecPolicy"])
        self.assertEqual([(s[k], s[v]) for k, v in d["metadata"][1]["items"]], [("OSR", "7")])

        inst = d["instances"][0]
        self.assertEqual(inst["flags"], tqb.INSTANCE_SEALED | tqb.INSTANCE_PROTECTED_NS)
        self.assertEqual([t["kind"] for t in inst["traits"]], [0, 6, 1, 2])
        self.assertEqual(inst["traits"][0]["metadata"], [0])
        self.assertIsNone(inst["traits"][0]["value_kind"])
        self.assertEqual(inst["traits"][1]["value_kind"], tqb.CK_DOUBLE)
        self.assertEqual((inst["traits"][2]["disp_id"], inst["traits"][2]["final"]), (3, True))
        self.assertEqual(d["classes"][0]["cinit"], 3)
        self.assertEqual(d["scripts"][0]["traits"][0]["class_index"], 0)

        body = d["bodies"][0]
        self.assertEqual(body["code"], bytes([0xD0, 0x30, 0x47]))
        self.assertEqual(body["exceptions"], [(0, 2, 2, 3, 0)])
        self.assertEqual((body["max_stack"], body["local_count"], body["max_scope_depth"]), (2, 4, 2))

    def test_second_accepted_version_keeps_the_layout(self):
        b = small_block()
        b.version = tqb.VERSION_47_12
        d = read_block(b.serialize())
        self.assertEqual(d["version"], (47, 12))
        self.assertEqual(len(d["instances"]), 1)

    def test_broken_blocks_can_be_written(self):
        # A count larger than the bytes left, a trait of kind 5, a namespace
        # set entry of 0 and an over-long u30: each is written as asked.
        b = small_block()
        b.count_overrides["methods"] = 100000
        with self.assertRaisesRegex(TqbFormatError, "method count"):
            read_block(b.serialize())

        b = small_block()
        b.instances[0].traits.append(tqb.Trait(b.pool.qname(1, b.pool.string("f")), 5))
        with self.assertRaisesRegex(TqbFormatError, "trait kind 5"):
            read_block(b.serialize())

        b = small_block()
        b.pool.ns_set((0,))
        self.assertEqual(read_block(b.serialize())["ns_sets"][1], (0,))

        b = small_block()
        b.methods[0].name = 1 << 30
        with self.assertRaises(EncodingError):
            b.serialize()
        with self.assertRaisesRegex(TqbFormatError, "u30"):
            read_block(b.serialize(strict=False))

    def test_interning_keeps_private_namespaces_and_double_bit_patterns_apart(self):
        p = tqb.ConstantPool()
        self.assertNotEqual(p.namespace(tqb.NS_PRIVATE, "A"), p.namespace(tqb.NS_PRIVATE, "A"))
        self.assertEqual(p.namespace(tqb.NS_PACKAGE, "a"), p.namespace(tqb.NS_PACKAGE, "a"))
        self.assertNotEqual(p.double(0.0), p.double(-0.0))
        self.assertEqual(p.double(float("nan")), p.double(float("nan")))
        self.assertEqual(p.string(""), p.string(""))
        self.assertNotEqual(p.string(""), 0)


class StubTest(unittest.TestCase):
    def test_stub_is_a_version_zero_header_and_the_block_digest(self):
        data = small_block().serialize()
        stub = stub_for_block(data)
        self.assertEqual(len(stub), 24)
        self.assertEqual(stub[:4], b"\x00\x00\x00\x00")
        self.assertEqual(stub[4:], block_digest(data))
        # SHA-1 of the empty input, a known value, pins the digest function.
        self.assertEqual(block_digest(b"").hex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709")
        with self.assertRaises(ValueError):
            make_stub(b"\x00" * 19)


if __name__ == "__main__":
    unittest.main()
