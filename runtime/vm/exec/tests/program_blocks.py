"""Programs written with the assembler that run over the real builtin library.

`library_programs` defines no builtin class: every name it uses (Object,
RangeError, String, int) is the booted library's. Its entry script creates
its classes and defines the functions the tests call by name on its global:
  - Animal(legs:int) with a const slot `legs`, speak() and describe();
    Dog extends Animal, constructs its base with 4 legs and overrides speak()
    through callsuper; dogSays() / animalSays(n) describe one of each;
  - makeCounter() closes a function over its activation; counters() bumps two
    counters, answering "a,b";
  - guarded(n): try/catch(RangeError)/finally, the finally block entered from
    the try, the catch and a catch-all that rethrows; it leaves its log in the
    script variable `lastLog`;
  - chainedObject() makes an object with an own and an inherited property
    (through a function's prototype); keysOf(o) enumerates "name=value;";
  - pairsOfOneName() and applyToPlainObject(): creation on real objects;
  - deleteByQName() and deleteByXMLList(): a late delete named by a QName
    and by an XMLList; xmlInDefaultNamespace(): XML text parsed and a QName
    made under a default namespace set by the dxns instruction;
  - runAction(k) calls the function in the script variable `action`
    (bindAction(f) sets it), stepOf(o, k) calls o.step (bindStep(f) puts it
    on Animal's prototype): plusOne and timesTen to bind, newDog() to call.
  - Slotted (its slots of every kind with and without declared values,
    a constant and a slot in a namespace of its own) and Deeper extends
    Slotted (slots of its own, one holding a namespace object);
    slottedValues() and deeperValues() make one and join its slots' values
    with ",".
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tools"))

from libgen import tqb  # noqa: E402
from libgen.asm import Assembler  # noqa: E402

BLOCKS = {}


def block(fn):
    BLOCKS[fn.__name__] = fn
    return fn


class Program:
    """A block of script functions and classes over names it does not define."""

    def __init__(self):
        self.b = tqb.Block()
        p = self.b.pool
        self.public = p.namespace(tqb.NS_PACKAGE, "")
        self.script_traits = []

    def q(self, name):
        return self.b.pool.qname(self.public, self.b.pool.string(name))

    def method(self, params=(), ret=None, name="", flags=0):
        return self.b.add_method(tqb.MethodInfo([self.q(t) if t else 0 for t in params], self.q(ret) if ret else 0,
                                                self.b.pool.string(name) if name else 0, flags))

    def body(self, method, build, locals_=1, max_stack=4, max_scope=0, handlers=(), traits=()):
        a = Assembler(self.b)
        build(a)
        for h in handlers:
            a.handler(*h)
        a.body(method, max_stack=max_stack, local_count=locals_, max_scope=max_scope, traits=traits)
        return method

    def function(self, name, params=(), ret=None, flags=0, locals_=None, **kw):
        """A script function (a method trait of the entry script)."""
        m = self.method(params, ret, name, flags)
        self.body(m, locals_=locals_ if locals_ is not None else len(params) + 1, **kw)
        self.script_traits.append(tqb.Trait.method_trait(self.q(name), m))
        return m

    def define_class(self, name, base, iinit, itraits=()):
        cinit = self.method(name=name + "$cinit")
        self.body(cinit, lambda a: a.op("returnvoid"))
        index = self.b.add_class(tqb.InstanceInfo(self.q(name), self.q(base), tqb.INSTANCE_SEALED, iinit=iinit,
                                                  traits=list(itraits)), tqb.ClassInfo(cinit))
        self.script_traits.append(tqb.Trait.class_trait(self.q(name), index))
        return index

    def finish(self, init_build, **kw):
        init = self.method(name="init")
        self.body(init, init_build, **kw)
        self.b.add_script(tqb.ScriptInfo(init, self.script_traits))
        return self.b.serialize()


def animals(prog):
    """Animal and Dog; answers the class indices."""
    q = prog.q
    # Animal(legs:int): the const slot is set once, by initproperty.
    animal_init = prog.method(["int"], name="Animal")
    prog.body(animal_init, locals_=2, max_stack=2, build=lambda a: a.op("getlocal0").op("constructsuper", 0)
              .op("getlocal0").op("getlocal1").op("initproperty", "legs").op("returnvoid"))
    speak = prog.method([], "String", "speak")
    prog.body(speak, max_stack=1, build=lambda a: a.op("pushstring", "animal").op("returnvalue"))
    # speak() + " on " + legs + " legs": the receiver's speak, whatever its class.
    describe = prog.method([], "String", "describe")
    prog.body(describe, max_stack=2, build=lambda a: a.op("getlocal0").op("callproperty", "speak", 0)
              .op("pushstring", " on ").op("add").op("getlocal0").op("getproperty", "legs").op("add")
              .op("pushstring", " legs").op("add").op("returnvalue"))
    animal = prog.define_class("Animal", "Object", animal_init, itraits=[
        tqb.Trait.slot(q("legs"), q("int"), const=True),
        tqb.Trait.method_trait(q("speak"), speak),
        tqb.Trait.method_trait(q("describe"), describe),
    ])

    dog_init = prog.method(name="Dog")
    prog.body(dog_init, max_stack=2, build=lambda a: a.op("getlocal0").op("pushbyte", 4).op("constructsuper", 1)
              .op("returnvoid"))
    dog_speak = prog.method([], "String", "speak")
    prog.body(dog_speak, max_stack=2, build=lambda a: a.op("pushstring", "dog/").op("getlocal0")
              .op("callsuper", "speak", 0).op("add").op("returnvalue"))
    dog = prog.define_class("Dog", "Animal", dog_init, itraits=[
        tqb.Trait.method_trait(q("speak"), dog_speak, attrs=tqb.ATTR_OVERRIDE),
    ])

    f = prog.function
    f("dogSays", max_stack=1, build=lambda a: a.op("findpropstrict", "Dog").op("constructprop", "Dog", 0)
      .op("callproperty", "describe", 0).op("returnvalue"))
    f("animalSays", ["int"], max_stack=2, build=lambda a: a.op("findpropstrict", "Animal").op("getlocal1")
      .op("constructprop", "Animal", 1).op("callproperty", "describe", 0).op("returnvalue"))
    return animal, dog


def create_classes(animal, dog, slotted, deeper):
    """The entry script's code: each class made under its base classes' scopes."""

    def build(a):
        a.op("getlocal0").op("pushscope")
        for base, cls, name in ((None, animal, "Animal"), ("Animal", dog, "Dog"), (None, slotted, "Slotted"),
                                ("Slotted", deeper, "Deeper")):
            a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope")
            if base:
                a.op("getlex", base).op("pushscope").op("getlex", base)
            else:
                a.op("getlex", "Object")
            a.op("newclass", cls).op("popscope")
            if base:
                a.op("popscope")
            a.op("initproperty", name)
        a.op("returnvoid")

    return build


def closures(prog):
    # The counter function: count = count + 1 in the activation it closes
    # over; answers the new count.
    bump = prog.method(name="bump")
    prog.body(bump, max_stack=3, build=lambda a: a.op("findproperty", "count").op("findproperty", "count")
              .op("getproperty", "count").op("increment").op("setproperty", "count").op("getlex", "count")
              .op("returnvalue"))
    # makeCounter(): var count = 10 (slot 1 of its activation); return bump.
    prog.function("makeCounter", flags=tqb.METHOD_NEED_ACTIVATION, locals_=2, max_stack=2, max_scope=2,
                  traits=[tqb.Trait.slot(prog.q("count"), slot_id=1)],
                  build=lambda a: a.op("getlocal0").op("pushscope").op("newactivation").op("dup").op("setlocal1")
                  .op("pushscope").op("getscopeobject", 1).op("pushbyte", 10).op("setslot", 1)
                  .op("newfunction", bump).op("returnvalue"))

    def counters(a):
        for reg in (1, 2):
            a.op("findpropstrict", "makeCounter").op("callproperty", "makeCounter", 0).op("setlocal", reg)
        a.op("getlocal1").op("pushnull").op("call", 0).op("pop")
        a.op("getlocal1").op("pushnull").op("call", 0).op("pushstring", ",").op("add")
        a.op("getlocal2").op("pushnull").op("call", 0).op("add").op("returnvalue")

    prog.function("counters", locals_=3, max_stack=3, build=counters)


def guarded(prog):
    """guarded(n): n < 0 throws RangeError("neg"), caught; n == 0 throws the
    string "zero", which only the catch-all takes: it runs the finally block
    and throws again. Registers: 1 n, 2 log, 3 pending exception, 4 where the
    finally block goes on (0 return, 1 rethrow)."""
    prog.script_traits.append(tqb.Trait.slot(prog.q("lastLog")))

    def append(a, text):
        a.op("getlocal2").op("pushstring", text).op("add").op("coerce_s").op("setlocal2")

    def build(a):
        a.op("pushstring", "").op("setlocal2")
        a.label("s")
        a.op("getlocal1").op("pushbyte", 0).op("ifgt", "ok")
        a.op("getlocal1").op("pushbyte", 0).op("ifeq", "zero")
        a.op("findpropstrict", "RangeError").op("pushstring", "neg").op("constructprop", "RangeError", 1)
        a.op("throw")
        a.label("zero").op("pushstring", "zero").op("throw")
        a.label("ok")
        append(a, "body;")
        a.label("e")
        a.op("pushbyte", 0).op("setlocal", 4).op("jump", "finally")
        # catch (e:RangeError): the value in its catch scope's slot.
        a.label("catch")
        a.op("getlocal0").op("pushscope").op("newcatch", 0).op("dup").op("pushscope").op("swap").op("setslot", 1)
        a.op("getlocal2").op("pushstring", "caught ").op("add").op("getscopeobject", 1).op("getslot", 1)
        a.op("getproperty", "message").op("add").op("pushstring", ";").op("add").op("coerce_s").op("setlocal2")
        a.op("popscope").op("popscope")
        a.label("catchEnd")
        a.op("pushbyte", 0).op("setlocal", 4).op("jump", "finally")
        # Anything else: kept, the finally block run, then thrown again.
        a.label("all")
        a.op("setlocal3").op("pushbyte", 1).op("setlocal", 4)
        a.label("finally")
        append(a, "finally")
        a.op("getlocal0").op("pushscope").op("findproperty", "lastLog").op("getlocal2").op("setproperty", "lastLog")
        a.op("popscope")
        a.op("getlocal", 4).op("lookupswitch", "return", ["return", "rethrow"])
        a.label("return").op("getlocal2").op("returnvalue")
        a.label("rethrow").op("getlocal3").op("throw")

    prog.function("guarded", ["int"], locals_=5, max_stack=4, max_scope=2, build=build,
                  handlers=[("s", "e", "catch", "RangeError", "e"), ("s", "catchEnd", "all")])


def enumeration(prog):
    ctor = prog.method(name="Chained")
    prog.body(ctor, build=lambda a: a.op("returnvoid"))

    # F.prototype.inherited = 1; o = new F(); o.own = 2.
    def chained(a):
        a.op("getlocal0").op("pushscope").op("newfunction", ctor).op("setlocal1")
        a.op("getlocal1").op("getproperty", "prototype").op("pushbyte", 1).op("setproperty", "inherited")
        a.op("getlocal1").op("construct", 0).op("setlocal2")
        a.op("getlocal2").op("pushbyte", 2).op("setproperty", "own")
        a.op("getlocal2").op("returnvalue")

    prog.function("chainedObject", locals_=3, max_stack=3, max_scope=1, build=chained)

    # for (name in o) s += name + "=" + o[name] + ";", by the registers
    # hasnext2 steps: 3 the object (then each delegate), 4 the index.
    def keys(a):
        a.op("pushstring", "").op("setlocal2").op("getlocal1").op("setlocal3").op("pushbyte", 0).op("setlocal", 4)
        a.op("jump", "cond")
        a.label("loop").op("label")
        a.op("getlocal2").op("getlocal3").op("getlocal", 4).op("nextname").op("add").op("pushstring", "=").op("add")
        a.op("getlocal3").op("getlocal", 4).op("nextvalue").op("add").op("pushstring", ";").op("add")
        a.op("setlocal2")
        a.label("cond").op("hasnext2", 3, 4).op("iftrue", "loop")
        a.op("getlocal2").op("returnvalue")

    prog.function("keysOf", [None], locals_=5, max_stack=4, build=keys)


def creation(prog):
    f = prog.function
    f("pairsOfOneName", max_stack=4, build=lambda a: a.op("pushstring", "a").op("pushbyte", 1)
      .op("pushstring", "a").op("pushbyte", 2).op("newobject", 2).op("getproperty", "a").op("returnvalue"))
    f("applyToPlainObject", max_stack=2, build=lambda a: a.op("newobject", 0).op("pushnull").op("applytype", 1)
      .op("returnvalue"))
    p = prog.b.pool
    late_name = p.add_multiname(tqb.MN_MULTINAME_L, (p.ns_set([prog.public]),))

    # o = {a: 1, b: 2}; r = delete o[new QName("", "a")]; return r + ":" + keysOf(o).
    def delete_by_qname(a):
        a.op("pushstring", "a").op("pushbyte", 1).op("pushstring", "b").op("pushbyte", 2).op("newobject", 2)
        a.op("setlocal1").op("getlocal1").op("findpropstrict", "QName").op("pushstring", "")
        a.op("pushstring", "a").op("constructprop", "QName", 2).op("deleteproperty", late_name)
        a.op("pushstring", ":").op("add").op("findpropstrict", "keysOf").op("getlocal1")
        a.op("callproperty", "keysOf", 1).op("add").op("returnvalue")

    f("deleteByQName", locals_=2, max_stack=5, build=delete_by_qname)
    # dxns "u"; return XML("<a><b/></a>").name() + " " + QName("a").uri: the
    # default namespace the method set applies to parsed names and new QNames.
    def xml_in_default_namespace(a):
        a.op("dxns", "u").op("findpropstrict", "XML").op("pushstring", "<a><b/></a>").op("callproperty", "XML", 1)
        a.op("callproperty", "name", 0).op("convert_s").op("pushstring", " ").op("add")
        a.op("findpropstrict", "QName").op("pushstring", "a").op("constructprop", "QName", 1)
        a.op("getproperty", "uri").op("add").op("returnvalue")

    f("xmlInDefaultNamespace", flags=tqb.METHOD_SET_DXNS, max_stack=4, build=xml_in_default_namespace)
    # delete {}[new XMLList()]
    f("deleteByXMLList", max_stack=2, build=lambda a: a.op("newobject", 0).op("findpropstrict", "XMLList")
      .op("constructprop", "XMLList", 0).op("deleteproperty", late_name).op("returnvalue"))


def rebinding(prog):
    """One call site each for a function held by a script variable and for a
    method found on a class's prototype, so that a test can rebind either
    between two runs of the same site."""
    prog.script_traits.append(tqb.Trait.slot(prog.q("action")))
    f = prog.function
    f("plusOne", [None], max_stack=2, build=lambda a: a.op("getlocal1").op("pushbyte", 1).op("add")
      .op("returnvalue"))
    f("timesTen", [None], max_stack=2, build=lambda a: a.op("getlocal1").op("pushbyte", 10).op("multiply")
      .op("returnvalue"))
    # action = fn; action(k), found by name on the scope and called by name.
    f("bindAction", [None], max_stack=2, max_scope=1, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("findproperty", "action").op("getlocal1").op("setproperty", "action").op("returnvoid"))
    f("runAction", [None], max_stack=2, max_scope=1, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("findpropstrict", "action").op("getlocal1").op("callproperty", "action", 1).op("returnvalue"))
    # Animal.prototype.step = fn; o.step(k) on an object whose class declares no step.
    f("bindStep", [None], max_stack=2, max_scope=1, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("getlex", "Animal").op("getproperty", "prototype").op("getlocal1").op("setproperty", "step")
      .op("returnvoid"))
    f("stepOf", [None, None], max_stack=2, build=lambda a: a.op("getlocal1").op("getlocal2")
      .op("callproperty", "step", 1).op("returnvalue"))
    f("newDog", max_stack=1, build=lambda a: a.op("findpropstrict", "Dog").op("constructprop", "Dog", 0)
      .op("returnvalue"))


def slot_values(prog):
    """Slotted and Deeper; answers the class indices."""
    q = prog.q
    p = prog.b.pool
    own = p.namespace(tqb.NS_PRIVATE, "own")
    marker = p.namespace(tqb.NS_NAMESPACE, "urn:marker")
    slot = tqb.Trait.slot
    slotted_slots = [
        ("i", slot(q("i"), q("int"), p.int_(-7), tqb.CK_INT)),
        ("i0", slot(q("i0"), q("int"))),
        ("u", slot(q("u"), q("uint"), p.uint(4000000000), tqb.CK_UINT)),
        ("n", slot(q("n"), q("Number"), p.double(2.5), tqb.CK_DOUBLE)),
        ("nan", slot(q("nan"), q("Number"))),
        ("yes", slot(q("yes"), q("Boolean"), 1, tqb.CK_TRUE)),
        ("no", slot(q("no"), q("Boolean"))),
        ("s", slot(q("s"), q("String"), p.string("hi"), tqb.CK_UTF8)),
        ("s0", slot(q("s0"), q("String"))),
        ("any", slot(q("any"), 0, p.string("text"), tqb.CK_UTF8)),
        ("undef", slot(q("undef"))),
        ("o", slot(q("o"), q("Object"), 1, tqb.CK_NULL)),
        ("k", slot(q("k"), q("int"), p.int_(9), tqb.CK_INT, const=True)),
        ((own, "hidden"), slot(p.qname(own, p.string("hidden")), q("String"), p.string("mine"), tqb.CK_UTF8)),
    ]
    deeper_slots = [
        ("extra", slot(q("extra"), q("int"), p.int_(3), tqb.CK_INT)),
        ("label", slot(q("label"), q("String"), p.string("deep"), tqb.CK_UTF8, const=True)),
        ("mark", slot(q("mark"), q("Namespace"), marker, tqb.CK_NAMESPACE)),
        ("markAny", slot(q("markAny"), 0, marker, tqb.CK_NAMESPACE)),
    ]

    def ctor(name):
        m = prog.method(name=name)
        prog.body(m, max_stack=1, build=lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid"))
        return m

    slotted = prog.define_class("Slotted", "Object", ctor("Slotted"), itraits=[t for _, t in slotted_slots])
    deeper = prog.define_class("Deeper", "Slotted", ctor("Deeper"), itraits=[t for _, t in deeper_slots])

    # String(o.a) + "," + String(o.b) + ...: each slot read by its name.
    def values_of(cls, names):
        def build(a):
            a.op("findpropstrict", cls).op("constructprop", cls, 0).op("setlocal1")
            for k, name in enumerate(names):
                a.op("getlocal1").op("getproperty", name).op("convert_s")
                if k:
                    a.op("pushstring", ",").op("swap").op("add").op("add")
            a.op("returnvalue")
        return build

    slotted_names = [name for name, _ in slotted_slots]
    prog.function("slottedValues", locals_=2, max_stack=4, build=values_of("Slotted", slotted_names))
    prog.function("deeperValues", locals_=2, max_stack=4,
                  build=values_of("Deeper", slotted_names + [name for name, _ in deeper_slots]))
    return slotted, deeper


@block
def library_programs():
    prog = Program()
    animal, dog = animals(prog)
    closures(prog)
    guarded(prog)
    enumeration(prog)
    creation(prog)
    rebinding(prog)
    slotted, deeper = slot_values(prog)
    return prog.finish(create_classes(animal, dog, slotted, deeper), max_stack=3, max_scope=3)


def serialisable_classes(prog):
    """The classes object encodings are tested with; answers their indices
    in creation order (each made under Object's scope, Spot under Point's too)."""
    q = prog.q
    p = prog.b.pool
    externalizable = p.qname(p.namespace(tqb.NS_PACKAGE, "vexa.utils"), p.string("IExternalizable"))
    prog.script_traits.append(tqb.Trait.slot(q("keptOutput")))

    def plain_ctor(name):
        m = prog.method(name=name)
        prog.body(m, max_stack=1, build=lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid"))
        return m

    def method(name, build, params=(None,)):
        m = prog.method(list(params), name=name)
        prog.body(m, locals_=len(params) + 1, max_stack=3, build=build)
        return tqb.Trait.method_trait(q(name), m)

    # The interface's methods, with its exact signatures.
    utils = p.namespace(tqb.NS_PACKAGE, "vexa.utils")

    def interface_method(name, param, build):
        m = prog.b.add_method(tqb.MethodInfo([p.qname(utils, p.string(param))], q("void"), p.string(name), 0))
        prog.body(m, locals_=2, max_stack=3, build=build)
        return tqb.Trait.method_trait(q(name), m)

    # Point: sealed, members x and y, a getter-setter pair "both", a getter
    # "only", a constant, a [Transient] member and a method (only x, y and
    # both are written).
    get_both = prog.method([], None, "both")
    prog.body(get_both, max_stack=1, build=lambda a: a.op("getlocal0").op("getproperty", "x").op("returnvalue"))
    set_both = prog.method([None], None, "both")
    prog.body(set_both, locals_=2, max_stack=2, build=lambda a: a.op("getlocal0").op("getlocal1")
              .op("setproperty", "x").op("returnvoid"))
    get_only = prog.method([], None, "only")
    prog.body(get_only, max_stack=1, build=lambda a: a.op("pushbyte", 7).op("returnvalue"))
    point = prog.define_class("Point", "Object", plain_ctor("Point"), itraits=[
        tqb.Trait.slot(q("x")), tqb.Trait.slot(q("y")),
        tqb.Trait.slot(q("k"), const=True),
        tqb.Trait.slot(q("secret"), metadata=[prog.b.add_metadata("Transient")]),
        tqb.Trait.method_trait(q("both"), get_both, kind=tqb.TRAIT_GETTER),
        tqb.Trait.method_trait(q("both"), set_both, kind=tqb.TRAIT_SETTER),
        tqb.Trait.method_trait(q("only"), get_only, kind=tqb.TRAIT_GETTER),
        method("sum", lambda a: a.op("getlocal0").op("getproperty", "x").op("returnvalue"), ()),
    ])
    # Spot: a Point that overrides the accessor pair "both".
    get_spot = prog.method([], None, "both")
    prog.body(get_spot, max_stack=1, build=lambda a: a.op("getlocal0").op("getproperty", "y").op("returnvalue"))
    set_spot = prog.method([None], None, "both")
    prog.body(set_spot, locals_=2, max_stack=2, build=lambda a: a.op("getlocal0").op("getlocal1")
              .op("setproperty", "y").op("returnvoid"))
    spot = prog.define_class("Spot", "Point", plain_ctor("Spot"), itraits=[
        tqb.Trait.method_trait(q("both"), get_spot, kind=tqb.TRAIT_GETTER, attrs=tqb.ATTR_OVERRIDE),
        tqb.Trait.method_trait(q("both"), set_spot, kind=tqb.TRAIT_SETTER, attrs=tqb.ATTR_OVERRIDE),
    ])
    # Bag: dynamic, one sealed member.
    bag_index = prog.b.add_class(tqb.InstanceInfo(q("Bag"), q("Object"), 0, iinit=plain_ctor("Bag"),
                                                  traits=[tqb.Trait.slot(q("label"))]),
                                 tqb.ClassInfo(prog.body(prog.method(name="Bag$cinit"),
                                                         lambda a: a.op("returnvoid"))))
    prog.script_traits.append(tqb.Trait.class_trait(q("Bag"), bag_index))

    # Ext: writes its value as an int and keeps the output in keptOutput;
    # reads it back.
    def write_ext(a):
        a.op("getlocal1").op("getlocal0").op("getproperty", "value").op("callpropvoid", "writeInt", 1)
        a.op("findproperty", "keptOutput").op("getlocal1").op("setproperty", "keptOutput").op("returnvoid")

    def read_ext(a):
        a.op("getlocal0").op("getlocal1").op("callproperty", "readInt", 0).op("setproperty", "value")
        a.op("returnvoid")

    ext_index = prog.b.add_class(
        tqb.InstanceInfo(q("Ext"), q("Object"), tqb.INSTANCE_SEALED, interfaces=[externalizable],
                         iinit=plain_ctor("Ext"),
                         traits=[tqb.Trait.slot(q("value")), interface_method("writeExternal", "IDataOutput", write_ext),
                                 interface_method("readExternal", "IDataInput", read_ext)]),
        tqb.ClassInfo(prog.body(prog.method(name="Ext$cinit"), lambda a: a.op("returnvoid"))))
    prog.script_traits.append(tqb.Trait.class_trait(q("Ext"), ext_index))

    # LittleExt: switches its output to little endian and writes 1.0.
    def write_little(a):
        a.op("getlocal1").op("pushstring", "littleEndian").op("setproperty", "endian")
        a.op("getlocal1").op("pushbyte", 1).op("callpropvoid", "writeDouble", 1).op("returnvoid")

    little_index = prog.b.add_class(
        tqb.InstanceInfo(q("LittleExt"), q("Object"), tqb.INSTANCE_SEALED, interfaces=[externalizable],
                         iinit=plain_ctor("LittleExt"),
                         traits=[interface_method("writeExternal", "IDataOutput", write_little),
                                 interface_method("readExternal", "IDataInput", lambda a: a.op("returnvoid"))]),
        tqb.ClassInfo(prog.body(prog.method(name="LittleExt$cinit"), lambda a: a.op("returnvoid"))))
    prog.script_traits.append(tqb.Trait.class_trait(q("LittleExt"), little_index))
    return [("Point", point), ("Spot", spot), ("Bag", bag_index), ("Ext", ext_index), ("LittleExt", little_index)]


@block
def serialisation_programs():
    """Classes for the object encodings: Point (sealed x, y, an accessor
    pair, a getter, a constant, a method), Spot (a Point overriding the
    accessor pair), Bag (dynamic, sealed label), Ext
    and LittleExt (IExternalizable). The script variable keptOutput holds
    the last ObjectOutput Ext.writeExternal was given."""
    prog = Program()
    classes = serialisable_classes(prog)

    def build(a):
        a.op("getlocal0").op("pushscope")
        for name, index in classes:
            # Spot is made under Point's scope too, with Point as its base.
            base = "Point" if name == "Spot" else "Object"
            a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope")
            if base != "Object":
                a.op("getlex", base).op("pushscope")
            a.op("getlex", base).op("newclass", index).op("popscope")
            if base != "Object":
                a.op("popscope")
            a.op("initproperty", name)
        a.op("returnvoid")

    return prog.finish(build, max_stack=3, max_scope=4)


# --- The demonstration ------------------------------------------------------------------


@block
def demo_library():
    """The demonstration's builtin library in small: Object, Class and Function
    (class numbers 0 to 2, as the builtin classes number them), then Number
    and int for typed signatures. No compiled bodies: each is `returnvoid`."""
    b = tqb.Block()
    p = b.pool
    public = p.namespace(tqb.NS_PACKAGE, "")

    def q(name):
        return p.qname(public, p.string(name))

    def method(name):
        m = b.add_method(tqb.MethodInfo([], 0, p.string(name), 0))
        Assembler(b).op("returnvoid").body(m)
        return m

    traits = []
    for name, base, flags in (("Object", None, 0), ("Class", "Object", tqb.INSTANCE_SEALED),
                              ("Function", "Object", tqb.INSTANCE_SEALED),
                              ("Number", "Object", tqb.INSTANCE_SEALED | tqb.INSTANCE_FINAL),
                              ("int", "Object", tqb.INSTANCE_SEALED | tqb.INSTANCE_FINAL)):
        iinit = method(name)
        cinit = method(name + "$cinit")
        index = b.add_class(tqb.InstanceInfo(q(name), q(base) if base else 0, flags, iinit=iinit),
                            tqb.ClassInfo(cinit))
        traits.append(tqb.Trait.class_trait(q(name), index))
    b.add_script(tqb.ScriptInfo(method("init"), traits))
    return b.serialize()


# The demonstration program's methods, by index (also the dispatch ids of
# the script's functions, declared in this order; init is the script's).
DEMO_METHODS = ("makePoint", "check", "trace", "triple", "half", "checkTwice", "guard", "init")


@block
def demo_program():
    """The demonstration's program. Every method has a bytecode body and a
    hand-written C++ one (runtime/vm/exec/tests/demo); a test's descriptor
    binds some of the C++ bodies, and the others run as bytecode. trace(text)
    writes a trace line and is always compiled; the bytecode bodies trace
    through it.
      makePoint(x, y)       {x, y}, traced "makePoint(x, y): made"
      check(n)              2n; throws "negative: n" for n < 0
      triple(n:int):int     3n
      half(n:int):Number    n / 2
      checkTwice(n)         check(n) by name + check(n) by callstatic
      guard(n)              check(n); a thrown value is traced "guard: caught <value>", answering -1
    """
    prog = Program()
    f = prog.function
    check = 1

    def trace(a, *parts):
        """trace(part + part + ...): strings and registers (ints)."""
        a.op("findpropstrict", "trace")
        for i, part in enumerate(parts):
            if isinstance(part, str):
                a.op("pushstring", part)
            else:
                a.op("getlocal", part)
            if i:
                a.op("add")
        a.op("callpropvoid", "trace", 1)

    def make_point(a):
        a.op("getlocal1").op("convert_i").op("setlocal1").op("getlocal2").op("convert_i").op("setlocal2")
        a.op("pushstring", "x").op("getlocal1").op("pushstring", "y").op("getlocal2").op("newobject", 2)
        a.op("setlocal3")
        trace(a, "makePoint(", 1, ", ", 2, "): made")
        a.op("getlocal3").op("returnvalue")

    def check_body(a):
        a.op("getlocal1").op("convert_i").op("setlocal1")
        a.op("getlocal1").op("pushbyte", 0).op("ifge", "ok")
        a.op("pushstring", "negative: ").op("getlocal1").op("add").op("throw")
        a.label("ok").op("getlocal1").op("pushbyte", 2).op("multiply_i").op("returnvalue")

    def guard(a):
        a.label("s").op("findpropstrict", "check").op("getlocal1").op("callproperty", "check", 1).op("returnvalue")
        a.label("e")
        a.label("h").op("setlocal2")
        trace(a, "guard: caught ", 2)
        a.op("pushbyte", -1).op("returnvalue")

    assert f("makePoint", [None, None], locals_=4, build=make_point) == 0
    assert f("check", [None], build=check_body) == check
    f("trace", [None], build=lambda a: a.op("returnvoid"))
    f("triple", ["int"], "int", build=lambda a: a.op("getlocal1").op("pushbyte", 3).op("multiply_i")
      .op("returnvalue"))
    f("half", ["int"], "Number", build=lambda a: a.op("getlocal1").op("pushbyte", 2).op("divide")
      .op("returnvalue"))
    f("checkTwice", [None], build=lambda a: a.op("findpropstrict", "check").op("getlocal1")
      .op("callproperty", "check", 1).op("getlocal0").op("getlocal1").op("callstatic", check, 1).op("add")
      .op("returnvalue"))
    f("guard", [None], locals_=3, build=guard, handlers=[("s", "e", "h")])
    # The script's initialiser is always the C++ driver.
    return prog.finish(lambda a: a.op("returnvoid"), locals_=1)
