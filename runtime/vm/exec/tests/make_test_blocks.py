#!/usr/bin/env python3
"""Writes the bytecode blocks that the parser's tests, fuzzer and benchmark
read, with the library generator's block writer (tools/libgen/tqb.py).

    make_test_blocks.py --header TestBlocks.h   the named test blocks as arrays
    make_test_blocks.py --corpus DIR            the same blocks as DIR/<name>.tqb
                                                (fuzzing seeds)
    make_test_blocks.py --bench FILE            a block of the game's size

Each test block is one function below: a small sound block, or one with a
single deliberate fault. The C++ tests name them and state what the parser
must answer.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))

from libgen import tqb  # noqa: E402
from libgen.encoding import ByteWriter  # noqa: E402
from libgen.stub import make_stub  # noqa: E402

import interpreter_blocks  # noqa: E402
import program_blocks  # noqa: E402
import reflection_blocks  # noqa: E402,F401  (adds its blocks to program_blocks.BLOCKS)
import verifier_blocks  # noqa: E402

BLOCKS = {}


def block(fn):
    BLOCKS[fn.__name__] = fn
    return fn


class Names:
    """The public namespace and a few qualified names most blocks use."""

    def __init__(self, b):
        p = b.pool
        self.public = p.namespace(tqb.NS_PACKAGE, "")
        self.pkg = p.namespace(tqb.NS_PACKAGE, "test.pkg")
        self.internal = p.namespace(tqb.NS_PACKAGE_INTERNAL, "test.pkg")
        self.object = p.qname(self.public, p.string("Object"))
        self.int_ = p.qname(self.public, p.string("int"))
        self.number = p.qname(self.public, p.string("Number"))
        self.string = p.qname(self.public, p.string("String"))
        self.uint = p.qname(self.public, p.string("uint"))

    def q(self, b, name, ns=None):
        return b.pool.qname(self.public if ns is None else ns, b.pool.string(name))


def new_method(b, params=(), ret=0, name="", flags=0, **kw):
    return b.add_method(tqb.MethodInfo(list(params), ret, b.pool.string(name) if name else 0, flags, **kw))


def empty_body(method, locals_=1, traits=()):
    # returnvoid
    return tqb.MethodBody(method, max_stack=0, local_count=locals_, code=b"\x47", traits=list(traits))


def script_block(traits_fn=None):
    """A block with one script whose initialiser has a body."""
    b = tqb.Block()
    n = Names(b)
    init = new_method(b, name="init")
    traits = traits_fn(b, n) if traits_fn else []
    b.add_script(tqb.ScriptInfo(init, traits))
    b.add_body(empty_body(init))
    return b, n


def add_class(b, n, name, base=None, flags=tqb.INSTANCE_SEALED, interfaces=(), itraits=(), ctraits=(),
              body=True):
    iinit = new_method(b, name=name)
    cinit = new_method(b, name=name + "$cinit")
    inst = tqb.InstanceInfo(n.q(b, name, n.pkg), n.object if base is None else base, flags,
                            interfaces=list(interfaces), iinit=iinit, traits=list(itraits))
    if flags & tqb.INSTANCE_INTERFACE:
        inst.base = 0
    index = b.add_class(inst, tqb.ClassInfo(cinit, list(ctraits)))
    if body and not flags & tqb.INSTANCE_INTERFACE:
        b.add_body(empty_body(iinit))
    b.add_body(empty_body(cinit))
    return index


def define_object(b, n):
    """Class 0: Object, without a base. A block's names resolve only
    within the block, so every block with classes defines the base of all."""
    iinit = new_method(b, name="Object")
    cinit = new_method(b, name="Object$cinit")
    index = b.add_class(tqb.InstanceInfo(n.object, 0, 0, iinit=iinit), tqb.ClassInfo(cinit))
    b.add_body(empty_body(iinit))
    b.add_body(empty_body(cinit))
    return index


# --- Sound blocks --------------------------------------------------------------


@block
def minimal():
    return script_block()[0].serialize()


@block
def constants():
    """One of each constant kind, with the edges of each encoding."""
    b, n = script_block()
    p = b.pool
    for v in (1, -1, 0x7FFFFFFF, -0x80000000, 1 << 30):
        p.int_(v)
    for v in (1, 0xFFFFFFFF, 1 << 31):
        p.uint(v)
    for v in (0.5, -0.0, float("inf"), 3.0, 3.5):
        p.double(v)
    for s in ("pool-backed text", "caf\u00e9", "\u65e5\u672c", ""):
        p.string(s)
    p.namespace(tqb.NS_PRIVATE, "secret")
    p.namespace(tqb.NS_PRIVATE, "secret")
    p.namespace(tqb.NS_PROTECTED, "test.pkg:Base")
    p.namespace(tqb.NS_EXPLICIT, "explicit.uri")
    p.namespace(tqb.NS_STATIC_PROTECTED, "test.pkg:Base")
    p.namespace(tqb.NS_NAMESPACE, "http://example.org/ns")
    p.add_namespace(tqb.NS_PACKAGE, 0)  # the any-namespace
    p.namespace(tqb.NS_PACKAGE, "versioned\ue294")
    p.namespace(tqb.NS_PACKAGE, "\ue296")
    both = p.ns_set([n.public, n.pkg])
    p.ns_set([n.internal])
    names = p.string("x")
    p.add_multiname(tqb.MN_QNAME_A, (n.pkg, names))
    p.add_multiname(tqb.MN_QNAME, (0, 0))
    p.add_multiname(tqb.MN_RTQNAME, (names,))
    p.add_multiname(tqb.MN_RTQNAME_A, (names,))
    p.add_multiname(tqb.MN_RTQNAME_L, ())
    p.add_multiname(tqb.MN_RTQNAME_LA, ())
    p.add_multiname(tqb.MN_MULTINAME, (names, both))
    p.add_multiname(tqb.MN_MULTINAME_A, (0, both))
    p.add_multiname(tqb.MN_MULTINAME_L, (both,))
    p.add_multiname(tqb.MN_MULTINAME_LA, (both,))
    vector = n.q(b, "Vector", n.pkg)
    p.typename(vector, n.int_)
    p.typename(vector, 0)
    return b.serialize()


@block
def int_section_2p30():
    """The five-byte form of 2^30 where an s32 is read: the int 1073741824."""
    b, _ = script_block()
    b.pool.int_(1 << 30)
    return b.serialize()


@block
def every_trait():
    """Classes, an interface and a script with every kind of trait, metadata,
    optional parameters, parameter names and bodies with handlers and
    activation traits."""
    b = tqb.Block()
    n = Names(b)
    p = b.pool
    meta = b.add_metadata("Meta", [("key", "value"), (None, "keyless")])
    obj = define_object(b, n)
    policy = b.add_metadata("ExecPolicy", [("OSR", "7")])

    iface_m = new_method(b, [n.int_], n.int_, "measure")
    iface = add_class(b, n, "IShape", flags=tqb.INSTANCE_INTERFACE,
                      itraits=[tqb.Trait.method_trait(n.q(b, "measure", n.pkg), iface_m)])

    shape_get = new_method(b, [], n.number, "area")
    shape_set = new_method(b, [n.number], 0, "area")
    shape_m = new_method(b, [n.int_, n.number, n.string], n.int_, "measure",
                         tqb.METHOD_HAS_OPTIONAL | tqb.METHOD_HAS_PARAM_NAMES,
                         optional=[(p.double(2.5), tqb.CK_DOUBLE), (p.string("s"), tqb.CK_UTF8)],
                         param_names=[p.string("a"), p.string("b"), p.string("c")])
    static_m = new_method(b, [], 0, "make", tqb.METHOD_NEED_REST | tqb.METHOD_NEED_ARGUMENTS)
    shape = add_class(
        b, n, "Shape", flags=tqb.INSTANCE_PROTECTED_NS, interfaces=[n.q(b, "IShape", n.pkg)],
        itraits=[
            tqb.Trait.slot(n.q(b, "width", n.pkg), n.int_, p.int_(3), tqb.CK_INT, metadata=[meta]),
            tqb.Trait.slot(n.q(b, "label", n.pkg), n.string, p.string("none"), tqb.CK_UTF8, const=True),
            tqb.Trait.slot(n.q(b, "any", n.pkg)),
            tqb.Trait.method_trait(n.q(b, "area", n.pkg), shape_get, tqb.TRAIT_GETTER),
            tqb.Trait.method_trait(n.q(b, "area", n.pkg), shape_set, tqb.TRAIT_SETTER),
            tqb.Trait.method_trait(n.q(b, "measure", n.pkg), shape_m, attrs=tqb.ATTR_FINAL,
                                   metadata=[policy]),
        ],
        ctraits=[tqb.Trait.method_trait(n.q(b, "make", n.pkg), static_m),
                 tqb.Trait.slot(n.q(b, "COUNT", n.pkg), n.uint,
                                p.uint(7), tqb.CK_UINT, const=True)])
    b.instances[shape].protected_ns = p.namespace(tqb.NS_PROTECTED, "test.pkg:Shape")

    circle_m = new_method(b, [n.int_, n.number, n.string], n.int_, "measure",
                          tqb.METHOD_HAS_OPTIONAL,
                          optional=[(p.double(2.5), tqb.CK_DOUBLE), (p.string("s"), tqb.CK_UTF8)])
    add_class(b, n, "Circle", base=n.q(b, "Shape", n.pkg), flags=tqb.INSTANCE_FINAL,
              itraits=[tqb.Trait.method_trait(n.q(b, "measure", n.pkg), circle_m,
                                              attrs=tqb.ATTR_OVERRIDE)])

    fn = new_method(b, [], 0, "helper", tqb.METHOD_NEED_ACTIVATION)
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, [
        tqb.Trait.class_trait(n.object, obj),
        tqb.Trait.class_trait(n.q(b, "IShape", n.pkg), iface),
        tqb.Trait.class_trait(n.q(b, "Shape", n.pkg), shape, metadata=[meta]),
        tqb.Trait.class_trait(n.q(b, "Circle", n.pkg), 3),
        tqb.Trait.slot(n.q(b, "global", n.pkg), n.int_, p.int_(-4), tqb.CK_INT),
        tqb.Trait.slot(n.q(b, "PI", n.pkg), n.number, p.double(3.25), tqb.CK_DOUBLE, const=True),
        tqb.Trait.method_trait(n.q(b, "helper", n.pkg), fn),
    ]))
    for m in (shape_get, shape_set, shape_m, static_m, circle_m, init):
        b.add_body(empty_body(m, locals_=4))
    body = tqb.MethodBody(fn, max_stack=2, local_count=2, init_scope_depth=1, max_scope_depth=3,
                          code=b"\x24\x01\x48",  # pushbyte 1, returnvalue
                          exceptions=[tqb.ExceptionInfo(0, 2, 2, n.object, n.q(b, "e"))],
                          traits=[tqb.Trait.slot(n.q(b, "local", n.pkg), n.int_, slot_id=1)])
    b.add_body(body)
    return b.serialize()


@block
def versioned_definitions():
    """A library's script with names of a URI that a host may version: a
    variable named in the set of that URI at API indexes 5 and 9, and one in
    its unmarked public namespace."""
    def traits(b, n):
        p = b.pool
        five = p.namespace(tqb.NS_PACKAGE, "versioned.uri\ue299")
        nine = p.namespace(tqb.NS_PACKAGE, "versioned.uri\ue29d")
        plain = p.namespace(tqb.NS_PACKAGE, "versioned.uri")
        return [tqb.Trait.slot(p.multiname(p.string("inSet"), p.ns_set([nine, five]))),
                tqb.Trait.slot(p.qname(plain, p.string("unmarked")))]
    return script_block(traits)[0].serialize()


@block
def functions():
    """Object and Function, a class Base with methods and a getter, Derived
    overriding one of them, and methods no trait binds (functions): an untyped
    one of two parameters and a typed one."""
    b = tqb.Block()
    n = Names(b)
    obj = define_object(b, n)
    fn_class = add_class(b, n, "Function")
    get_x = new_method(b, [], n.int_, "x")
    run = new_method(b, [n.int_, n.int_], n.int_, "run")
    stop = new_method(b, [], 0, "stop")
    make = new_method(b, [], 0, "make")
    base = add_class(b, n, "Base", itraits=[
        tqb.Trait.method_trait(n.q(b, "x", n.pkg), get_x, tqb.TRAIT_GETTER),
        tqb.Trait.method_trait(n.q(b, "run", n.pkg), run),
        tqb.Trait.method_trait(n.q(b, "stop", n.pkg), stop),
    ], ctraits=[tqb.Trait.method_trait(n.q(b, "make", n.pkg), make)])
    run2 = new_method(b, [n.int_, n.int_], n.int_, "run")
    derived = add_class(b, n, "Derived", base=n.q(b, "Base", n.pkg), itraits=[
        tqb.Trait.method_trait(n.q(b, "run", n.pkg), run2, attrs=tqb.ATTR_OVERRIDE)])
    pair = new_method(b, [0, 0], 0, "pair")
    typed = new_method(b, [n.int_, n.number], n.int_, "typed")
    anonymous = new_method(b, [], 0)
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, [
        tqb.Trait.class_trait(n.object, obj),
        tqb.Trait.class_trait(n.q(b, "Function"), fn_class),
        tqb.Trait.class_trait(n.q(b, "Base", n.pkg), base),
        tqb.Trait.class_trait(n.q(b, "Derived", n.pkg), derived),
    ]))
    for m in (get_x, run, stop, make, run2, pair, typed, anonymous, init):
        b.add_body(empty_body(m, locals_=3))
    return b.serialize()


# --- Refused blocks --------------------------------------------------------------


@block
def version_46_15():
    b, _ = script_block()
    b.version = (15, 46)
    return b.serialize()


@block
def three_bytes():
    return minimal()[:3]


@block
def stub_unknown():
    return make_stub(bytes(range(20)))


@block
def stub_25_bytes():
    return make_stub(bytes(range(20))) + b"\0"


@block
def u30_2p30():
    """A namespace's name index in the five-byte form of 2^30."""
    b, _ = script_block()
    b.pool.add_namespace(tqb.NS_PACKAGE, 1 << 30)
    return b.serialize(strict=False)


@block
def count_beyond_block():
    b, _ = script_block()
    b.count_overrides["doubles"] = 5000
    return b.serialize()


@block
def string_to_end():
    """The block ends with the last byte of its only string."""
    w = ByteWriter()
    w.u16(16)
    w.u16(46)
    for count in (1, 1, 1):  # no ints, uints, doubles
        w.u30(count)
    w.u30(2)
    w.u30(3)
    w.raw(b"abc")
    return w.getvalue()


@block
def namespace_kind_bad():
    b, _ = script_block()
    b.pool.add_namespace(0x30, 0)
    return b.serialize()


@block
def nsset_member_zero():
    b, n = script_block()
    b.pool.ns_sets.append((n.public, 0))
    return b.serialize()


@block
def nsset_member_out_of_range():
    b, n = script_block()
    b.pool.ns_sets.append((len(b.pool.namespaces),))
    return b.serialize()


@block
def multiname_kind_bad():
    b, _ = script_block()
    b.pool.add_multiname(0x02, ())
    return b.serialize()


@block
def multiname_ns_out_of_range():
    b, _ = script_block()
    b.pool.add_multiname(tqb.MN_QNAME, (len(b.pool.namespaces), 0))
    return b.serialize()


@block
def multiname_nsset_zero():
    b, _ = script_block()
    b.pool.add_multiname(tqb.MN_MULTINAME, (1, 0))
    return b.serialize()


@block
def typename_cycle():
    """Typename A's parameter is typename B, whose parameter is A."""
    b, n = script_block()
    p = b.pool
    vector = n.q(b, "Vector", n.pkg)
    first = len(p.multinames)
    p.add_multiname(tqb.MN_TYPENAME, (vector, 1, first + 1))
    p.add_multiname(tqb.MN_TYPENAME, (vector, 1, first))
    return b.serialize()


@block
def typename_of_typename():
    b, n = script_block()
    p = b.pool
    inner = p.typename(n.q(b, "Vector", n.pkg), n.int_)
    p.add_multiname(tqb.MN_TYPENAME, (inner, 1, n.int_))
    return b.serialize()


@block
def typename_two_parameters():
    b, n = script_block()
    b.pool.add_multiname(tqb.MN_TYPENAME, (n.q(b, "Vector", n.pkg), 2, n.int_))
    return b.serialize()


@block
def optional_count_zero():
    b, n = script_block()
    new_method(b, [n.int_], 0, "f", tqb.METHOD_HAS_OPTIONAL)
    return b.serialize()


@block
def optional_count_above_params():
    b, n = script_block()
    new_method(b, [n.int_], 0, "f", tqb.METHOD_HAS_OPTIONAL,
               optional=[(1, tqb.CK_INT), (1, tqb.CK_INT)])
    return b.serialize()


@block
def trait_kind_5():
    def traits(b, n):
        t = tqb.Trait.slot(n.q(b, "x"))
        t.kind = 5
        return [t]
    return script_block(traits)[0].serialize()


@block
def duplicate_body():
    b, _ = script_block()
    b.add_body(empty_body(0))
    return b.serialize()


@block
def body_method_out_of_range():
    b, _ = script_block()
    b.add_body(empty_body(len(b.methods)))
    return b.serialize()


@block
def class_trait_out_of_range():
    def traits(b, n):
        return [tqb.Trait.class_trait(n.q(b, "C", n.pkg), 3)]
    return script_block(traits)[0].serialize()


@block
def metadata_index_out_of_range():
    def traits(b, n):
        return [tqb.Trait.slot(n.q(b, "x"), metadata=[4])]
    return script_block(traits)[0].serialize()


@block
def trait_name_zero():
    def traits(b, n):
        return [tqb.Trait.slot(0)]
    return script_block(traits)[0].serialize()


@block
def trait_name_attribute():
    def traits(b, n):
        return [tqb.Trait.slot(b.pool.qname(n.pkg, b.pool.string("x"), attribute=True))]
    return script_block(traits)[0].serialize()


@block
def trait_name_nsset():
    """A namespace-set trait name, refused in an ordinary block."""
    def traits(b, n):
        p = b.pool
        return [tqb.Trait.slot(p.multiname(p.string("x"), p.ns_set([n.pkg])))]
    return script_block(traits)[0].serialize()


@block
def code_to_end():
    """The block ends with the last byte of a body's code."""
    b, _ = script_block()
    b.bodies = []
    b.count_overrides["bodies"] = 1
    w = ByteWriter()
    w.raw(b.serialize())
    for field in (0, 0, 1, 0, 0):  # method, max stack, locals, scope depths
        w.u30(field)
    w.u30(1)
    w.raw(b"\x47")
    return w.getvalue()


@block
def method_bound_twice():
    """One type lists the same method twice."""
    def traits(b, n):
        m = new_method(b, name="f")
        return [tqb.Trait.method_trait(n.q(b, "f", n.pkg), m), tqb.Trait.method_trait(n.q(b, "g", n.pkg), m)]
    return script_block(traits)[0].serialize()


@block
def initializer_shared():
    """Two scripts with one initialiser."""
    b, _ = script_block()
    b.add_script(tqb.ScriptInfo(0, []))
    return b.serialize()


@block
def interface_method_body():
    b = tqb.Block()
    n = Names(b)
    define_object(b, n)
    m = new_method(b, [], 0, "draw")
    iface = add_class(b, n, "IDrawable", flags=tqb.INSTANCE_INTERFACE,
                      itraits=[tqb.Trait.method_trait(n.q(b, "draw", n.pkg), m)])
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, [tqb.Trait.class_trait(n.q(b, "IDrawable", n.pkg), iface)]))
    b.add_body(empty_body(init))
    b.add_body(empty_body(m))
    return b.serialize()


@block
def native_method():
    """A native method: only libraries of the program have them."""
    b, _ = script_block()
    new_method(b, name="nat", flags=tqb.METHOD_NATIVE)
    return b.serialize()


def nsset_class_block(members):
    """A class named by a namespace-set multiname."""
    b = tqb.Block()
    n = Names(b)
    p = b.pool
    define_object(b, n)
    name = p.multiname(p.string("Wide"), p.ns_set(members(n)))
    iinit = new_method(b, name="Wide")
    cinit = new_method(b, name="Wide$cinit")
    b.add_class(tqb.InstanceInfo(name, n.object, tqb.INSTANCE_SEALED, iinit=iinit), tqb.ClassInfo(cinit))
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, [tqb.Trait.class_trait(n.q(b, "Wide", n.pkg), 1)]))
    for m in (iinit, cinit, init):
        b.add_body(empty_body(m))
    return b.serialize()


@block
def class_name_nsset():
    return nsset_class_block(lambda n: [n.pkg])


@block
def class_name_empty_nsset():
    return nsset_class_block(lambda n: [])


def exec_policy_block(osr_value):
    def traits(b, n):
        policy = b.add_metadata("ExecPolicy", [("other", "x"), ("OSR", osr_value)])
        m = new_method(b, name="loop")
        b.add_body(empty_body(m))
        return [tqb.Trait.method_trait(n.q(b, "loop", n.pkg), m, metadata=[policy])]
    return script_block(traits)[0].serialize()


@block
def exec_policy_osr_zero():
    return exec_policy_block("0")


@block
def exec_policy_osr_250():
    return exec_policy_block("250")


@block
def exec_policy_osr_text():
    return exec_policy_block("soon")


# --- A library and blocks that build on it -----------------------------------------


@block
def library():
    """Object, Class, Function, a final class and an interface, defined by
    its script: a core's first block, which the later blocks extend."""
    b = tqb.Block()
    n = Names(b)
    traits = [tqb.Trait.class_trait(n.object, define_object(b, n))]
    for name, flags in (("Class", tqb.INSTANCE_SEALED), ("Function", 0), ("Sealed", tqb.INSTANCE_FINAL),
                        ("IThing", tqb.INSTANCE_INTERFACE)):
        iinit = new_method(b, name=name)
        cinit = new_method(b, name=name + "$cinit")
        q = n.q(b, name)
        index = b.add_class(tqb.InstanceInfo(q, 0 if flags & tqb.INSTANCE_INTERFACE else n.object, flags,
                                             iinit=iinit), tqb.ClassInfo(cinit))
        if not flags & tqb.INSTANCE_INTERFACE:
            b.add_body(empty_body(iinit))
        b.add_body(empty_body(cinit))
        traits.append(tqb.Trait.class_trait(q, index))
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, traits))
    b.add_body(empty_body(init))
    return b.serialize()


def subclass_block(base=None, interface=None):
    """A class of a later block whose base and interface are the library's."""
    b = tqb.Block()
    n = Names(b)
    iinit = new_method(b, name="Sub")
    cinit = new_method(b, name="Sub$cinit")
    name = n.q(b, "Sub", n.pkg)
    interfaces = [n.q(b, interface)] if interface else []
    b.add_class(tqb.InstanceInfo(name, n.q(b, base) if base else n.object, tqb.INSTANCE_SEALED,
                                 interfaces=interfaces, iinit=iinit), tqb.ClassInfo(cinit))
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, [tqb.Trait.class_trait(name, 0)]))
    for m in (iinit, cinit, init):
        b.add_body(empty_body(m))
    return b.serialize()


@block
def extends_object():
    return subclass_block(interface="IThing")


@block
def extends_function():
    return subclass_block("Function")


@block
def extends_class():
    return subclass_block("Class")


@block
def extends_final():
    return subclass_block("Sealed")


@block
def extends_interface():
    return subclass_block("IThing")


@block
def extends_unknown():
    return subclass_block("Nowhere")


@block
def implements_class():
    return subclass_block(interface="Sealed")


# --- Blocks the core loads into domains ----------------------------------------------


@block
def loading_library():
    """A builtin library in small: Object, Class and Function defined by the
    entry script (the last), and a second script before it that defines a
    variable, as the other builtin scripts do."""
    b = tqb.Block()
    n = Names(b)
    traits = [tqb.Trait.class_trait(n.object, define_object(b, n))]
    for name in ("Class", "Function"):
        index = add_class(b, n, name)
        traits.append(tqb.Trait.class_trait(n.q(b, name), index))
    helper = new_method(b, name="helper$init")
    b.add_script(tqb.ScriptInfo(helper, [tqb.Trait.slot(n.q(b, "libraryHelper"))]))
    b.add_body(empty_body(helper))
    init = new_method(b, name="init")
    b.add_script(tqb.ScriptInfo(init, traits + [tqb.Trait.slot(n.q(b, "libraryEntry"))]))
    b.add_body(empty_body(init))
    return b.serialize()


def named_scripts_block(*names):
    """One script per name, each defining a public variable of that name."""
    b = tqb.Block()
    n = Names(b)
    for name in names:
        init = new_method(b, name=name + "$init")
        b.add_script(tqb.ScriptInfo(init, [tqb.Trait.slot(n.q(b, name))]))
        b.add_body(empty_body(init))
    return b.serialize()


@block
def loading_three_scripts():
    return named_scripts_block("first", "second", "third")


@block
def loading_no_scripts():
    return named_scripts_block()


@block
def loading_dep_shared():
    return named_scripts_block("shared")


@block
def loading_dep_left():
    return named_scripts_block("left")


@block
def loading_dep_right():
    return named_scripts_block("right")


# --- Compiled methods ---------------------------------------------------------------


@block
def compiled_calls():
    """Methods that the tests bind to hand-written C++ bodies, with the
    builtin types their signatures name: Number parameters beyond the
    floating-point registers, a mix of integer, string, object and untyped
    ones, optional parameters with defaults, an untyped function, a rest
    array, an arguments vector, and a method left as bytecode. Then an
    interface of eight methods (two at least share a bucket), a class
    implementing it and a subclass overriding one of them."""
    b = tqb.Block()
    n = Names(b)
    p = b.pool
    script_traits = [tqb.Trait.class_trait(n.object, define_object(b, n))]
    for name in ("Number", "int", "uint", "String", "Boolean"):
        q = n.q(b, name)
        iinit = new_method(b, name=name)
        cinit = new_method(b, name=name + "$cinit")
        index = b.add_class(tqb.InstanceInfo(q, n.object, tqb.INSTANCE_FINAL | tqb.INSTANCE_SEALED, iinit=iinit),
                            tqb.ClassInfo(cinit))
        b.add_body(empty_body(iinit))
        b.add_body(empty_body(cinit))
        script_traits.append(tqb.Trait.class_trait(q, index))
    boolean = n.q(b, "Boolean")
    number = n.number
    new_method(b, [number] * 9, number, "sum9")                                      # 12
    new_method(b, [n.int_, n.uint, boolean, n.string, n.object, 0, n.int_, n.int_, n.int_],
               n.int_, "mixed")                                                        # 13
    new_method(b, [n.int_, n.int_, n.string, n.object], n.int_, "defaults", tqb.METHOD_HAS_OPTIONAL,
               optional=[(p.int_(7), tqb.CK_INT), (p.string("seven"), tqb.CK_UTF8),
                         (0, tqb.CK_UNDEFINED)])                                       # 14
    new_method(b, [0, 0], 0, "untyped")                                                # 15
    new_method(b, [n.int_], n.int_, "rest", tqb.METHOD_NEED_REST)                      # 16
    new_method(b, [n.int_], n.int_, "args", tqb.METHOD_NEED_ARGUMENTS)                 # 17
    interpreted = new_method(b, [n.int_, number], number, "interpreted")               # 18
    b.add_body(empty_body(interpreted, locals_=3))
    # The interface, its implementation and a subclass.
    shape_names = ["m%d" % i for i in range(8)]
    iface_traits = [tqb.Trait.method_trait(n.q(b, m), new_method(b, [], n.int_, m)) for m in shape_names]
    iface = n.q(b, "IShape", n.pkg)
    script_traits.append(tqb.Trait.class_trait(iface, add_class(
        b, n, "IShape", flags=tqb.INSTANCE_INTERFACE, itraits=iface_traits)))
    shape_traits = []
    for m in shape_names:
        mi = new_method(b, [], n.int_, m)
        b.add_body(empty_body(mi))
        shape_traits.append(tqb.Trait.method_trait(n.q(b, m), mi))
    shape = n.q(b, "Shape", n.pkg)
    script_traits.append(tqb.Trait.class_trait(shape, add_class(
        b, n, "Shape", interfaces=[iface], itraits=shape_traits)))
    override = new_method(b, [], n.int_, "m3")
    b.add_body(empty_body(override))
    script_traits.append(tqb.Trait.class_trait(n.q(b, "Square", n.pkg), add_class(
        b, n, "Square", base=shape,
        itraits=[tqb.Trait.method_trait(n.q(b, "m3"), override, attrs=tqb.ATTR_OVERRIDE)])))
    init = new_method(b, name="init")
    # A function of the script that needs an activation; the tests' table
    # gives it a compiled initialiser.
    counter = new_method(b, [], 0, "counter", tqb.METHOD_NEED_ACTIVATION)
    script_traits.append(tqb.Trait.method_trait(n.q(b, "counter", n.pkg), counter))
    b.add_body(tqb.MethodBody(counter, max_stack=1, local_count=1, init_scope_depth=0, max_scope_depth=1,
                              code=b"\x47"))  # returnvoid
    b.add_script(tqb.ScriptInfo(init, script_traits))
    b.add_body(empty_body(init))
    return b.serialize()


# --- A block of the game's size ----------------------------------------------------


def game_size_block(classes=5000, functions=3000):
    """About 18,000 method signatures and 5,000 classes: per class an
    initialiser, a class initialiser and a few methods with typed
    parameters, slots and a getter."""
    b = tqb.Block()
    n = Names(b)
    p = b.pool
    script_traits = [tqb.Trait.class_trait(n.object, define_object(b, n))]
    for c in range(1, classes):
        pkg = p.namespace(tqb.NS_PACKAGE, "game.pkg%d" % (c % 40))
        name = p.qname(pkg, p.string("Class%d" % c))
        itraits = []
        for m in range(c % 3):
            mi = new_method(b, [n.int_, n.number, n.string][: 1 + m % 3], n.int_ if m % 2 else 0,
                            "method%d" % m,
                            tqb.METHOD_HAS_OPTIONAL if m == 1 else 0,
                            optional=[(p.int_(c % 7), tqb.CK_INT)] if m == 1 else [])
            itraits.append(tqb.Trait.method_trait(p.qname(pkg, p.string("method%d" % m)), mi))
            b.add_body(tqb.MethodBody(mi, local_count=4))
        itraits.append(tqb.Trait.slot(p.qname(pkg, p.string("field%d" % (c % 50))), n.int_))
        iinit = new_method(b, [], 0, "Class%d" % c)
        cinit = new_method(b, [], 0, "Class%d$cinit" % c)
        b.add_body(tqb.MethodBody(iinit))
        b.add_body(tqb.MethodBody(cinit))
        b.add_class(tqb.InstanceInfo(name, n.object, tqb.INSTANCE_SEALED, iinit=iinit, traits=itraits),
                    tqb.ClassInfo(cinit))
        script_traits.append(tqb.Trait.class_trait(name, c))
    for f in range(functions):
        fi = new_method(b, [n.int_], n.int_, "fn%d" % f)
        b.add_body(tqb.MethodBody(fi, local_count=2))
    init = new_method(b, name="init")
    b.add_body(tqb.MethodBody(init))
    b.add_script(tqb.ScriptInfo(init, script_traits))
    return b.serialize()


# --- Output -----------------------------------------------------------------------


def write_if_changed(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    try:
        with open(path, "rb" if mode == "wb" else "r") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, mode) as f:
        f.write(data)


def header(blocks):
    out = ["// Generated by runtime/vm/exec/tests/make_test_blocks.py. Do not edit.",
           "#pragma once", "", "#include <cstddef>", "#include <cstdint>", "",
           "namespace tvmplus::testblocks {", "",
           "struct TestBlock {", "    const char* name;", "    const uint8_t* bytes;", "    size_t size;",
           "};", ""]
    for name, data in blocks.items():
        out.append("alignas(8) inline constexpr uint8_t k_%s[] = {" % name)
        for i in range(0, len(data), 16):
            out.append("    " + ", ".join("0x%02x" % x for x in data[i:i + 16]) + ",")
        out.append("};")
    out.append("")
    out.append("inline constexpr TestBlock kTestBlocks[] = {")
    for name in blocks:
        out.append('    {"%s", k_%s, sizeof k_%s},' % (name, name, name))
    out.append("};")
    out.append("")
    out.append("} // namespace tvmplus::testblocks")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header")
    ap.add_argument("--corpus")
    ap.add_argument("--bench")
    args = ap.parse_args()
    if args.header or args.corpus:
        blocks = {name: fn() for name, fn in BLOCKS.items()}
        blocks.update((name, fn()) for name, fn in verifier_blocks.BLOCKS.items())
        blocks.update((name, fn()) for name, fn in interpreter_blocks.BLOCKS.items())
        blocks.update((name, fn()) for name, fn in program_blocks.BLOCKS.items())
        if args.header:
            write_if_changed(args.header, header(blocks))
        if args.corpus:
            for name, data in blocks.items():
                write_if_changed(os.path.join(args.corpus, name + ".tqb"), data)
    if args.bench:
        write_if_changed(args.bench, game_size_block())


if __name__ == "__main__":
    main()
