"""Classes over the real builtin library for the tests of type reflection,
JSON.stringify and Proxy (runtime/builtins/tests). The entry script creates
them under their base classes' scopes; tests construct them by name.

  - Sample (dynamic): var x:int = 1, const kind:String = "sample",
    [Transient] var cache = 7, a getter label:String ("L") tagged
    [Doc(text="label")] and [Marker], a setter sink (no getter), and
    scale(a:int, b:int = 2):Number.
  - WithToJSON: toJSON(key) in the TX3 namespace ("tx3:" + key) and a public
    toJSON ("public"); replace(key, value) answers value, or undefined for
    the key "drop".
  - Thrower: a getter boom that throws "getter"; toJSON throws "toJSON" when
    its public var armed is true and otherwise answers the object itself
    (whose members are then written, boom among them); fail(key, value)
    throws "replacer".
  - OnlyGet extends vexa.utils.Proxy: getProperty(name) answers name.
  - FullProxy extends vexa.utils.Proxy: callProperty(name, ...rest) answers
    [name] + rest;
    hasProperty and deleteProperty answer false; getDescendants(name)
    answers name; for-in yields the names "n1", "n2" with the values 10 and
    20. (setProperty, declared :void, is not overridden.)
"""

from program_blocks import BLOCKS, Program, block

from libgen import tqb  # noqa: E402

TX3_URI = "http://tessic.org/vexa/tx3"
PROXY_URI = "http://tessic.org/vexa/proxy"


def _class(prog, name, base_name, iinit, itraits, flags=tqb.INSTANCE_SEALED):
    cinit = prog.method(name=name + "$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(tqb.InstanceInfo(prog.q(name), base_name, flags, iinit=iinit, traits=list(itraits)),
                             tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q(name), index))
    return index


def _plain_init(prog, name, build=None, max_stack=1):
    m = prog.method(name=name)
    prog.body(m, max_stack=max_stack,
              build=build or (lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid")))
    return m


def _returning(prog, name, build, params=(), ret=None, max_stack=2, locals_=None, flags=0, optional=()):
    m = prog.method(params, ret, name, flags)
    if optional:
        prog.b.methods[m].optional = list(optional)
        prog.b.methods[m].flags |= tqb.METHOD_HAS_OPTIONAL
    prog.body(m, max_stack=max_stack, locals_=locals_ if locals_ is not None else len(params) + 1, build=build)
    return m


def sample(prog):
    q, b, p = prog.q, prog.b, prog.b.pool
    label = _returning(prog, "label", lambda a: a.op("pushstring", "L").op("returnvalue"), ret="String")
    sink = _returning(prog, "sink", lambda a: a.op("returnvoid"), params=[None])
    scale = _returning(prog, "scale", lambda a: a.op("getlocal1").op("getlocal2").op("multiply").op("returnvalue"),
                       params=["int", "int"], ret="Number", optional=[(p.int_(2), tqb.CK_INT)])
    transient = b.add_metadata("Transient")
    doc = b.add_metadata("Doc", [("text", "label")])
    marker = b.add_metadata("Marker")
    return _class(prog, "Sample", q("Object"), _plain_init(prog, "Sample"), [
        tqb.Trait.slot(q("x"), q("int"), value_index=p.int_(1), value_kind=tqb.CK_INT),
        tqb.Trait.slot(q("kind"), q("String"), value_index=p.string("sample"), value_kind=tqb.CK_UTF8,
                       const=True),
        tqb.Trait.slot(q("cache"), value_index=p.int_(7), value_kind=tqb.CK_INT, metadata=[transient]),
        tqb.Trait.method_trait(q("label"), label, kind=tqb.TRAIT_GETTER, metadata=[doc, marker]),
        tqb.Trait.method_trait(q("sink"), sink, kind=tqb.TRAIT_SETTER),
        tqb.Trait.method_trait(q("scale"), scale),
    ], flags=0)


def with_to_json(prog):
    q, p = prog.q, prog.b.pool
    tx3 = p.namespace(tqb.NS_NAMESPACE, TX3_URI)
    tx3_to_json = _returning(prog, "toJSON", lambda a: a.op("pushstring", "tx3:").op("getlocal1").op("add")
                             .op("returnvalue"), params=[None])
    public_to_json = _returning(prog, "toJSON", lambda a: a.op("pushstring", "public").op("returnvalue"),
                                params=[None])

    def replace(a):
        a.op("getlocal1").op("pushstring", "drop").op("ifne", "keep").op("pushundefined").op("returnvalue")
        a.label("keep").op("getlocal2").op("returnvalue")

    return _class(prog, "WithToJSON", q("Object"), _plain_init(prog, "WithToJSON"), [
        tqb.Trait.method_trait(p.qname(tx3, p.string("toJSON")), tx3_to_json),
        tqb.Trait.method_trait(q("toJSON"), public_to_json),
        tqb.Trait.method_trait(q("replace"), _returning(prog, "replace", replace, params=[None, None])),
    ])


def thrower(prog):
    q = prog.q

    def throwing(text):
        return lambda a: a.op("pushstring", text).op("throw")

    def to_json(a):
        a.op("getlocal0").op("getproperty", "armed").op("iffalse", "quiet")
        a.op("pushstring", "toJSON").op("throw")
        a.label("quiet").op("getlocal0").op("returnvalue")

    return _class(prog, "Thrower", q("Object"), _plain_init(prog, "Thrower"), [
        tqb.Trait.slot(q("armed"), q("Boolean")),
        tqb.Trait.method_trait(q("boom"), _returning(prog, "boom", throwing("getter")), kind=tqb.TRAIT_GETTER),
        tqb.Trait.method_trait(q("toJSON"), _returning(prog, "toJSON", to_json, params=[None])),
        tqb.Trait.method_trait(q("fail"), _returning(prog, "fail", throwing("replacer"), params=[None, None])),
    ])


def proxies(prog):
    q, p = prog.q, prog.b.pool
    proxy_ns = p.namespace(tqb.NS_NAMESPACE, PROXY_URI)
    proxy_base = p.qname(p.namespace(tqb.NS_PACKAGE, "vexa.utils"), p.string("Proxy"))

    def pq(name):
        return p.qname(proxy_ns, p.string(name))

    def override(name, method):
        return tqb.Trait.method_trait(pq(name), method, attrs=tqb.ATTR_OVERRIDE)

    echo = _returning(prog, "getProperty", lambda a: a.op("getlocal1").op("returnvalue"), params=[None])
    only_get = _class(prog, "OnlyGet", proxy_base, _plain_init(prog, "OnlyGet"), [override("getProperty", echo)])

    def call_property(a):
        a.op("getlocal2").op("getlocal1").op("callpropvoid", "unshift", 1).op("getlocal2").op("returnvalue")

    def next_name_index(a):
        a.op("getlocal1").op("pushbyte", 2).op("iflt", "more").op("pushbyte", 0).op("returnvalue")
        a.label("more").op("getlocal1").op("increment_i").op("returnvalue")

    def answer_false(a):
        a.op("pushfalse").op("returnvalue")

    full = _class(prog, "FullProxy", proxy_base, _plain_init(prog, "FullProxy"), [
        override("callProperty", _returning(prog, "callProperty", call_property, params=[None],
                                            flags=tqb.METHOD_NEED_REST, locals_=3)),
        override("hasProperty", _returning(prog, "hasProperty", answer_false, params=[None], ret="Boolean")),
        override("deleteProperty", _returning(prog, "deleteProperty", answer_false, params=[None],
                                              ret="Boolean")),
        override("getDescendants", _returning(prog, "getDescendants",
                                              lambda a: a.op("getlocal1").op("returnvalue"), params=[None])),
        override("nextNameIndex", _returning(prog, "nextNameIndex", next_name_index, params=["int"], ret="int")),
        override("nextName", _returning(prog, "nextName", lambda a: a.op("pushstring", "n").op("getlocal1")
                                        .op("add").op("returnvalue"), params=["int"], ret="String")),
        override("nextValue", _returning(prog, "nextValue", lambda a: a.op("getlocal1").op("pushbyte", 10)
                                         .op("multiply").op("returnvalue"), params=["int"])),
    ])
    return only_get, full, proxy_base


@block
def reflection_programs():
    prog = Program()
    plain = [sample(prog), with_to_json(prog), thrower(prog)]
    only_get, full, proxy_base = proxies(prog)

    def create(a):
        a.op("getlocal0").op("pushscope")
        for index in plain:
            a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope").op("getlex", "Object")
            a.op("newclass", index).op("popscope").op("initproperty", prog.b.instances[index].name)
        for index in (only_get, full):
            a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope").op("getlex", proxy_base)
            a.op("pushscope").op("getlex", proxy_base).op("newclass", index).op("popscope").op("popscope")
            a.op("initproperty", prog.b.instances[index].name)
        a.op("returnvoid")

    return prog.finish(create, max_stack=3, max_scope=3)


__all__ = ["BLOCKS"]
