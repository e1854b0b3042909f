"""The verifier's test blocks, written with the assembler (tools/libgen/asm.py).

Each block is a builtin library in small (Object, Class, Function, the value
classes, Array, Namespace, Math, Error) plus the script functions the tests
verify, found by name. `verifier_library` holds one sound or deliberately
broken body per case; `verifier_sound_library` only sound ones, for the
verify-all pass (which stops at the first refusal).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))

from libgen import tqb  # noqa: E402
from libgen.asm import Assembler  # noqa: E402

BLOCKS = {}

BUILTIN_CLASSES = ("Class", "Function", "String", "Array", "Boolean", "Number", "int", "uint", "Namespace",
                   "Math", "Error")


class Library:
    """A block with the builtin classes; functions and classes are added,
    then `finish` writes the script that defines them all."""

    def __init__(self, builtin_traits=None):
        """builtin_traits(lib, name) may give (instance traits, class traits)
        for a builtin class."""
        self.b = tqb.Block()
        p = self.b.pool
        self.public = p.namespace(tqb.NS_PACKAGE, "")
        self.script_traits = []
        self.class_names = {}
        self.define_class("Object", base=None)
        for name in BUILTIN_CLASSES:
            final = name in ("String", "Boolean", "Number", "int", "uint", "Math")
            itraits, ctraits = builtin_traits(self, name) if builtin_traits else ((), ())
            self.define_class(name, flags=tqb.INSTANCE_SEALED | (tqb.INSTANCE_FINAL if final else 0),
                              itraits=itraits, ctraits=ctraits)

    def q(self, name):
        return self.b.pool.qname(self.public, self.b.pool.string(name))

    def method(self, params=(), ret=None, name="", flags=0, optional=()):
        p = self.b.pool
        return self.b.add_method(tqb.MethodInfo([self.q(t) if t else 0 for t in params], self.q(ret) if ret else 0,
                                                p.string(name) if name else 0, flags, optional=list(optional)))

    def returnvoid_body(self, method, locals_=1):
        Assembler(self.b).op("returnvoid").body(method, local_count=locals_)

    def define_class(self, name, base="Object", flags=tqb.INSTANCE_SEALED, itraits=(), ctraits=(), cinit=None):
        iinit = self.method(name=name)
        cinit_method = self.method(name=name + "$cinit")
        q = self.q(name)
        index = self.b.add_class(tqb.InstanceInfo(q, self.q(base) if base else 0, flags, iinit=iinit,
                                                  traits=list(itraits)), tqb.ClassInfo(cinit_method, list(ctraits)))
        self.returnvoid_body(iinit)
        if cinit:
            cinit(cinit_method)
        else:
            self.returnvoid_body(cinit_method)
        self.script_traits.append(tqb.Trait.class_trait(q, index))
        self.class_names[name] = index
        return index

    def function(self, name, params=(), ret=None, flags=0, locals_=None, max_stack=4, max_scope=0, build=None,
                 handlers=(), optional=()):
        """A script function whose body `build(assembler)` writes."""
        m = self.method(params, ret, name, flags, optional)
        a = Assembler(self.b)
        build(a)
        for h in handlers:
            a.handler(*h)
        local_count = locals_ if locals_ is not None else len(params) + 1
        a.body(m, max_stack=max_stack, local_count=local_count, max_scope=max_scope)
        self.script_traits.append(tqb.Trait.method_trait(self.q(name), m))
        return m

    def finish(self):
        init = self.method(name="init")
        self.b.add_script(tqb.ScriptInfo(init, self.script_traits))
        self.returnvoid_body(init)
        return self.b.serialize()


def block(fn):
    BLOCKS[fn.__name__] = fn
    return fn


def define_point(lib):
    """Point: x:int, label:String, move(dx:int):void, get size():int."""
    move = lib.method(["int"], None, "move")
    lib.returnvoid_body(move, locals_=2)
    size = lib.method([], "int", "size")
    Assembler(lib.b).op("pushbyte", 1).op("returnvalue").body(size, max_stack=1)
    lib.define_class("Point", itraits=[
        tqb.Trait.slot(lib.q("x"), lib.q("int")),
        tqb.Trait.slot(lib.q("label"), lib.q("String")),
        tqb.Trait.method_trait(lib.q("move"), move),
        tqb.Trait.method_trait(lib.q("size"), size, tqb.TRAIT_GETTER),
    ])


def trace_sample(a):
    """A small method with a branch, a merge and a loop back to a label."""
    a.op("getlocal0").op("pushscope")
    a.op("pushbyte", 0).op("setlocal1")
    a.label("loop").op("label")
    a.op("getlocal1").op("pushbyte", 3).op("ifge", "done")
    a.op("getlocal1").op("increment_i").op("setlocal1")
    a.op("jump", "loop")
    a.label("done").op("pushstring", "n").op("getlocal1").op("add").op("returnvalue")


@block
def verifier_library():
    lib = Library()
    define_point(lib)
    # A class whose initialiser has no outer scopes: nothing is recorded
    # for it before it is made.
    lib.define_class("Lonely", cinit=lambda m: Assembler(lib.b).op("findpropstrict", "Object").op("pop")
                     .op("returnvoid").body(m, max_stack=1))
    needs_one = lib.function("needsOne", ["int"], build=lambda a: a.op("returnvoid"))
    closure = lib.method(name="closure")
    lib.returnvoid_body(closure)

    f = lib.function
    # Refusals of the block walk.
    f("emptyBody", build=lambda a: None)
    f("fallsOff", build=lambda a: a.op("pushnull").op("pop"))
    f("operandsPastEnd", build=lambda a: a.op("nop").raw(b"\x62"))
    f("backwardToNothing", build=lambda a: a.op("nop").label("back").op("nop").op("jump", "back"))
    f("backwardToLabel", build=lambda a: a.op("nop").label("back").op("label").op("nop").op("jump", "back"))
    f("unbalanced", build=lambda a: a.op("pushtrue").op("iffalse", "join").op("pushnull").label("join")
      .op("returnvoid"))
    f("handlerInsideRange", build=lambda a: a.label("s").op("nop").label("t").op("nop").label("e").op("returnvoid"),
      handlers=[("s", "e", "t")])
    f("frameTooLarge", max_stack=1 << 27, build=lambda a: a.op("returnvoid"))
    # Within the frame limit, but its states would take gigabytes.
    f("framesPastTheStateBudget", max_stack=(1 << 27) - 8, build=lambda a: a.op("returnvoid"))
    # Opcode rules.
    f("slotOfPoint", ["Point"], "int", build=lambda a: a.op("getlocal1").op("getproperty", "x").op("returnvalue"))
    f("intOfX", [None], "int", build=lambda a: a.op("findpropstrict", "int").op("getlocal1")
      .op("callproperty", "int", 1).op("returnvalue"))
    f("callMove", ["Point"], build=lambda a: a.op("getlocal1").op("pushbyte", 3).op("callpropvoid", "move", 1)
      .op("returnvoid"))
    f("callMoveMissing", ["Point"], build=lambda a: a.op("getlocal1").op("callproperty", "move", 0).op("pop")
      .op("returnvoid"))
    f("callStaticMissing", build=lambda a: a.op("getlocal0").op("callstatic", needs_one, 0).op("pop")
      .op("returnvoid"))
    f("loadSigned", build=lambda a: a.op("pushbyte", 0).op("li8").op("sxi8").op("pop").op("returnvoid"))
    f("newArrayUnderflow", build=lambda a: a.op("pushnull").op("newarray", 2).op("pop").op("returnvoid"))
    f("switchOnNumber", build=lambda a: a.op("pushdouble", 1.5).op("lookupswitch", "d", ["d"]).label("d")
      .op("returnvoid"))
    f("hasnext2Same", locals_=2, build=lambda a: a.op("hasnext2", 1, 1).op("pop").op("returnvoid"))
    f("functionTwice", max_scope=1, build=lambda a: a.op("getlocal0").op("pushscope").op("newfunction", closure)
      .op("pop").op("popscope").op("newfunction", closure).op("pop").op("returnvoid"))
    f("newcatchWithoutHandlers", build=lambda a: a.op("newcatch", 0).op("pop").op("returnvoid"))
    # The writer chain and the trace.
    f("blocks", build=lambda a: a.op("pushtrue").op("iffalse", "l").op("nop").label("l").op("label")
      .op("returnvoid").op("nop"))
    f("traced", [], "String", locals_=2, max_scope=1, build=trace_sample)
    return lib.finish()


def integer_forms(lib, name):
    """Math.max and String.indexOf beside their private "_" forms."""
    p = lib.b.pool
    private = p.namespace(tqb.NS_PRIVATE, name)

    def pair(public_params, private_params, ret, method_name):
        traits = []
        for ns, params, shown in ((lib.public, public_params, method_name),
                                  (private, private_params, "_" + method_name)):
            m = lib.method(params, ret, shown)
            Assembler(lib.b).op("pushbyte", 0).op("returnvalue").body(m, max_stack=1, local_count=len(params) + 1)
            traits.append(tqb.Trait.method_trait(p.qname(ns, p.string(shown)), m))
        return traits

    if name == "Math":
        return (), pair(["Number", "Number"], ["Number", "Number"], "Number", "max")
    if name == "String":
        return pair(["String", "Number"], ["String", "int"], "int", "indexOf"), ()
    return (), ()


@block
def verifier_calls_library():
    """Calls the verifier binds to another method or reads as a coercion."""
    lib = Library(integer_forms)
    define_point(lib)
    f = lib.function

    def call(receiver, name, count):
        def build(a):
            if receiver:
                a.op("getlex", receiver)
            for i in range(1, count + 2 - (1 if receiver else 0)):
                a.op("getlocal", i)
            a.op("callproperty", name, count).op("returnvalue")
        return build

    f("maxOfInts", ["int", "uint"], max_stack=3, build=call("Math", "max", 2))
    f("maxOfAny", [None, "int"], max_stack=3, build=call("Math", "max", 2))
    f("indexOfExact", ["String", "String", "int"], max_stack=3, build=call(None, "indexOf", 2))
    f("indexOfNumber", ["String", "String", "Number"], max_stack=3, build=call(None, "indexOf", 2))
    f("pointOf", [None], max_stack=2, build=lambda a: a.op("findpropstrict", "Point").op("getlocal1")
      .op("callproperty", "Point", 1).op("returnvalue"))
    return lib.finish()


@block
def verifier_sound_library():
    lib = Library()
    define_point(lib)
    inner = lib.method([], "int", "inner")
    Assembler(lib.b).op("pushbyte", 7).op("returnvalue").body(inner, max_stack=1)
    f = lib.function
    f("makesClosure", max_stack=2, max_scope=1, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("newfunction", inner).op("pop").op("returnvoid"))
    f("answer", [], "int", build=lambda a: a.op("pushbyte", 42).op("returnvalue"))
    # Point's methods are reached through the class this function creates.
    f("makesPoint", max_stack=2, max_scope=2, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("getlex", "Object").op("pushscope").op("getlex", "Object").op("newclass", lib.class_names["Point"])
      .op("popscope").op("pop").op("returnvoid"))
    f("traced", [], "String", locals_=2, max_scope=1, build=trace_sample)
    return lib.finish()


@block
def verifier_vector_library():
    """The builtin classes with the generic Vector and the object vector, and
    an element read of a Vector.<Point> by an int index."""
    lib = Library()
    define_point(lib)
    lib.define_class("Vector", flags=tqb.INSTANCE_SEALED)
    lib.define_class("Vector$object", flags=tqb.INSTANCE_SEALED)
    p = lib.b.pool
    points = p.typename(lib.q("Vector"), lib.q("Point"))
    element = p.add_multiname(tqb.MN_MULTINAME_L, (p.ns_set([lib.public]),))
    m = lib.b.add_method(tqb.MethodInfo([points, lib.q("int")], 0, p.string("elementOfPoints")))
    a = Assembler(lib.b).op("getlocal1").op("getlocal2").op("getproperty", element).op("returnvalue")
    a.body(m, max_stack=2, local_count=3)
    lib.script_traits.append(tqb.Trait.method_trait(lib.q("elementOfPoints"), m))
    return lib.finish()
