"""Writes gen/playervm/PlayerTestBlocks.h: an assembled program the player's
core runs over the booted builtin and platform libraries (every body
interpreted, so it polls interrupts and the stack). Its entry script defines
the script variables `caught` and `lastId` and the functions:
  - spin(): loops for ever inside a catch-all that counts what it catches
    (`caught`, the error's id in `lastId`) and loops again;
  - dive(): calls itself inside a catch-all whose handler counts and calls
    dive() again (at most 10 times, so a stack guard that never gives up
    cannot hang the test);
  - diveOnce(): calls deep(), which calls itself without a handler, inside
    one catch-all that counts.

Blocks a movie hands over one by one, each its own script:
  - kLogBlock defines `log` (initialised to ""); kEagerA, kEagerB and kLazyC
    each append their letter to it when their initialiser runs and define
    `defA`, `defB` and `defC` (7);
  - kPackageBlock defines `answer` (42) in package "a.b";
  - kSymbolBlock defines RootClip and Clip (from vexa.display.MovieClip),
    SubClip (from Clip), RootShape (from vexa.display.Shape), Plain
    (from Object) and Asset (from vexa.utils.ByteArray);
  - kLazyClipBlock defines LazyClip (from vexa.display.MovieClip); its
    initialiser appends "L" to `log`;
  - kFailingBlock's initialiser throws a RangeError;
  - kTimerBlock defines `bumps` (0) and bump(), which adds 1 to it, boom(),
    which throws a RangeError, and the class Counter, whose tick() adds 1 to
    its `count`;
  - kDebuggerBlock defines Probe (a private slot `secret` of 5, a slot
    `count` of 1, a getter `value` of 7, a getter `broken` that throws a
    RangeError, a method ping()), makeProbe(), framed(a) (locals x = "x"
    and y = 2, named, line 8 of "Dbg.as"), bump(probe) (named), which adds 1 to
    its count between lines 20 and 21, fail(), which throws a RangeError at line 30,
    and call(a, b), which answers a + b;
  - kEventBlock defines RenamedEvent (from vexa.events.Event), made with the
    type "original", whose `type` getter answers "renamed";
  - kOrderBlock defines `order` (initialised to "") and OrderRoot (from
    vexa.display.MovieClip), whose constructor appends "construct;" to it
    and adds its method frame1, which appends "frame1;", as the script of
    frame 0;
  - kBitmapSubclassBlock defines TileBitmap (from vexa.display.BitmapData),
    made with (width = 1, height = 1), and TileImage (from vexa.display.Bitmap), made
    without arguments."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "runtime", "vm", "exec", "tests"))

from libgen import tqb  # noqa: E402
from libgen.outputs import byte_arrays_header, write_if_changed  # noqa: E402
from program_blocks import Program  # noqa: E402


def count_caught(a):
    """The exception on the stack: caught += 1, lastId = its errorID."""
    a.op("setlocal1")
    a.op("getlocal0").op("getlocal0").op("getproperty", "caught").op("pushbyte", 1).op("add")
    a.op("setproperty", "caught")
    a.op("getlocal0").op("getlocal1").op("getproperty", "errorID").op("setproperty", "lastId")


def spin(a):
    # Backward branches land on a label instruction.
    a.label("outer").op("label")
    a.label("s")
    a.label("inner").op("label").op("jump", "inner")
    a.label("e")
    a.label("catch")
    count_caught(a)
    a.op("jump", "outer")


def dive(a):
    a.label("s")
    a.op("getlocal0").op("callpropvoid", "dive", 0)
    a.label("e")
    a.op("returnvoid")
    a.label("catch")
    count_caught(a)
    a.op("getlocal0").op("getproperty", "caught").op("pushbyte", 10).op("ifgt", "done")
    a.op("getlocal0").op("callpropvoid", "dive", 0)
    a.label("done").op("returnvoid")


def dive_once(a):
    a.label("s")
    a.op("getlocal0").op("callpropvoid", "deep", 0)
    a.label("e")
    a.op("returnvoid")
    a.label("catch")
    count_caught(a)
    a.op("returnvoid")


def player_programs():
    prog = Program()
    prog.script_traits.append(tqb.Trait.slot(prog.q("caught")))
    prog.script_traits.append(tqb.Trait.slot(prog.q("lastId")))
    f = prog.function
    f("spin", locals_=2, max_stack=3, build=spin, handlers=[("s", "e", "catch")])
    f("dive", locals_=2, max_stack=3, build=dive, handlers=[("s", "e", "catch")])
    f("deep", max_stack=1, build=lambda a: a.op("getlocal0").op("callpropvoid", "deep", 0).op("returnvoid"))
    f("diveOnce", locals_=2, max_stack=3, build=dive_once, handlers=[("s", "e", "catch")])

    def init(a):
        a.op("getlocal0").op("pushbyte", 0).op("setproperty", "caught")
        a.op("getlocal0").op("pushbyte", 0).op("setproperty", "lastId")
        a.op("returnvoid")

    return prog.finish(init, max_stack=2)


def log_block():
    prog = Program()
    prog.script_traits.append(tqb.Trait.slot(prog.q("log")))
    return prog.finish(lambda a: a.op("getlocal0").op("pushstring", "").op("setproperty", "log").op("returnvoid"),
                       max_stack=2)


def appender(letter, defined):
    """A script whose initialiser appends its letter to `log` and sets its
    own definition to 7."""
    prog = Program()
    prog.script_traits.append(tqb.Trait.slot(prog.q(defined)))

    def init(a):
        a.op("findproperty", "log").op("getlex", "log").op("pushstring", letter).op("add")
        a.op("setproperty", "log")
        a.op("getlocal0").op("pushbyte", 7).op("setproperty", defined)
        a.op("returnvoid")

    return prog.finish(init, max_stack=3)


def package_block():
    prog = Program()
    pool = prog.b.pool
    name = pool.qname(pool.namespace(tqb.NS_PACKAGE, "a.b"), pool.string("answer"))
    prog.script_traits.append(tqb.Trait.slot(name))
    return prog.finish(lambda a: a.op("getlocal0").op("pushbyte", 42).op("setproperty", name).op("returnvoid"),
                       max_stack=2)


def symbol_block():
    prog = Program()
    pool = prog.b.pool
    display = pool.namespace(tqb.NS_PACKAGE, "vexa.display")
    utils = pool.namespace(tqb.NS_PACKAGE, "vexa.utils")
    made = []
    for name, base_ns, base in (("RootClip", display, "MovieClip"), ("Clip", display, "MovieClip"),
                                ("SubClip", prog.public, "Clip"), ("RootShape", display, "Shape"),
                                ("Plain", prog.public, "Object"), ("Asset", utils, "ByteArray")):
        base_name = pool.qname(base_ns, pool.string(base))
        iinit = prog.method(name=name)
        prog.body(iinit, max_stack=1, build=lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid"))
        cinit = prog.method(name=name + "$cinit")
        prog.body(cinit, lambda a: a.op("returnvoid"))
        index = prog.b.add_class(tqb.InstanceInfo(prog.q(name), base_name, tqb.INSTANCE_SEALED, iinit=iinit),
                                 tqb.ClassInfo(cinit))
        prog.script_traits.append(tqb.Trait.class_trait(prog.q(name), index))
        made.append((name, base_name, index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        # A class is made with its base class on top of the scope stack.
        for name, base_name, index in made:
            a.op("getscopeobject", 0).op("getlex", base_name).op("pushscope").op("getlex", base_name)
            a.op("newclass", index).op("popscope").op("initproperty", name)
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def lazy_clip_block():
    prog = Program()
    pool = prog.b.pool
    base_name = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.display"), pool.string("MovieClip"))
    iinit = prog.method(name="LazyClip")
    prog.body(iinit, max_stack=1, build=lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid"))
    cinit = prog.method(name="LazyClip$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(tqb.InstanceInfo(prog.q("LazyClip"), base_name, tqb.INSTANCE_SEALED, iinit=iinit),
                             tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q("LazyClip"), index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("findproperty", "log").op("getlex", "log").op("pushstring", "L").op("add").op("setproperty", "log")
        a.op("getscopeobject", 0).op("getlex", base_name).op("pushscope").op("getlex", base_name)
        a.op("newclass", index).op("popscope").op("initproperty", "LazyClip")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def failing_block():
    prog = Program()
    prog.script_traits.append(tqb.Trait.slot(prog.q("neverSet")))
    return prog.finish(lambda a: a.op("findpropstrict", "RangeError").op("pushstring", "failing initialiser")
                       .op("constructprop", "RangeError", 1).op("throw"), max_stack=2)


def timer_block():
    prog = Program()
    prog.script_traits.append(tqb.Trait.slot(prog.q("bumps")))
    f = prog.function
    f("bump", max_stack=3, build=lambda a: a.op("findproperty", "bumps").op("getlex", "bumps").op("pushbyte", 1)
      .op("add").op("setproperty", "bumps").op("returnvoid"))
    f("boom", max_stack=2, build=lambda a: a.op("findpropstrict", "RangeError").op("pushstring", "timer callback")
      .op("constructprop", "RangeError", 1).op("throw"))
    counter_init = prog.method(name="Counter")
    prog.body(counter_init, max_stack=2, build=lambda a: a.op("getlocal0").op("constructsuper", 0)
              .op("getlocal0").op("pushbyte", 0).op("setproperty", "count").op("returnvoid"))
    tick = prog.method(name="tick")
    prog.body(tick, max_stack=3, build=lambda a: a.op("getlocal0").op("getlocal0").op("getproperty", "count")
              .op("pushbyte", 1).op("add").op("setproperty", "count").op("returnvoid"))
    counter = prog.define_class("Counter", "Object", counter_init, itraits=[
        tqb.Trait.slot(prog.q("count")),
        tqb.Trait.method_trait(prog.q("tick"), tick),
    ])

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getlocal0").op("pushbyte", 0).op("setproperty", "bumps")
        a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope").op("getlex", "Object")
        a.op("newclass", counter).op("popscope").op("initproperty", "Counter")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def event_block():
    prog = Program()
    pool = prog.b.pool
    event = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.events"), pool.string("Event"))
    iinit = prog.method(name="RenamedEvent")
    prog.body(iinit, max_stack=2, build=lambda a: a.op("getlocal0").op("pushstring", "original")
              .op("constructsuper", 1).op("returnvoid"))
    getter = prog.method(ret="String", name="type")
    prog.body(getter, max_stack=1, build=lambda a: a.op("pushstring", "renamed").op("returnvalue"))
    cinit = prog.method(name="RenamedEvent$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(
        tqb.InstanceInfo(prog.q("RenamedEvent"), event, tqb.INSTANCE_SEALED, iinit=iinit, traits=[
            tqb.Trait.method_trait(prog.q("type"), getter, kind=tqb.TRAIT_GETTER, attrs=tqb.ATTR_OVERRIDE)]),
        tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q("RenamedEvent"), index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getscopeobject", 0).op("getlex", event).op("pushscope").op("getlex", event)
        a.op("newclass", index).op("popscope").op("initproperty", "RenamedEvent")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def bitmap_subclass_block():
    prog = Program()
    pool = prog.b.pool
    display = pool.namespace(tqb.NS_PACKAGE, "vexa.display")
    made = []
    # TileBitmap(width = 1, height = 1) passes its size up; TileImage()
    # passes nothing.
    one = (pool.int_(1), tqb.CK_INT)
    for name, base, args in (("TileBitmap", "BitmapData", 2), ("TileImage", "Bitmap", 0)):
        base_name = pool.qname(display, pool.string(base))
        iinit = prog.b.add_method(tqb.MethodInfo([0] * args, 0, pool.string(name),
                                                 tqb.METHOD_HAS_OPTIONAL if args else 0, optional=[one] * args))

        def body(a, args=args):
            a.op("getlocal0")
            for register in range(1, args + 1):
                a.op("getlocal%d" % register)
            a.op("constructsuper", args).op("returnvoid")

        prog.body(iinit, locals_=args + 1, max_stack=3, build=body)
        cinit = prog.method(name=name + "$cinit")
        prog.body(cinit, lambda a: a.op("returnvoid"))
        index = prog.b.add_class(
            tqb.InstanceInfo(prog.q(name), base_name, tqb.INSTANCE_SEALED, iinit=iinit), tqb.ClassInfo(cinit))
        prog.script_traits.append(tqb.Trait.class_trait(prog.q(name), index))
        made.append((name, base_name, index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        for name, base_name, index in made:
            a.op("getscopeobject", 0).op("getlex", base_name).op("pushscope").op("getlex", base_name)
            a.op("newclass", index).op("popscope").op("initproperty", name)
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def debugger_block():
    prog = Program()
    pool = prog.b.pool
    secret = pool.qname(pool.namespace(tqb.NS_PRIVATE, "Probe"), pool.string("secret"))

    def getter(name, build, max_stack=1):
        m = prog.method(name=name)
        prog.body(m, max_stack=max_stack, build=build)
        return tqb.Trait.method_trait(prog.q(name), m, kind=tqb.TRAIT_GETTER)

    probe_init = prog.method(name="Probe")
    prog.body(probe_init, max_stack=2, build=lambda a: a.op("getlocal0").op("constructsuper", 0)
              .op("getlocal0").op("pushbyte", 5).op("setproperty", secret)
              .op("getlocal0").op("pushbyte", 1).op("setproperty", "count").op("returnvoid"))
    ping = prog.method(name="ping")
    prog.body(ping, max_stack=1, build=lambda a: a.op("pushstring", "pong").op("returnvalue"))
    probe = prog.define_class("Probe", "Object", probe_init, itraits=[
        tqb.Trait.slot(secret),
        tqb.Trait.slot(prog.q("count")),
        getter("value", lambda a: a.op("pushbyte", 7).op("returnvalue")),
        getter("broken", lambda a: a.op("findpropstrict", "RangeError").op("pushstring", "broken getter")
               .op("constructprop", "RangeError", 1).op("throw"), max_stack=2),
        tqb.Trait.method_trait(prog.q("ping"), ping),
    ])
    f = prog.function
    f("makeProbe", max_stack=1, build=lambda a: a.op("findpropstrict", "Probe").op("constructprop", "Probe", 0)
      .op("returnvalue"))
    f("framed", [None], locals_=4, max_stack=1, build=lambda a: a.op("debugfile", "Dbg.as")
      .op("debug", 1, "a", 1, 0).op("debug", 1, "x", 2, 0).op("debug", 1, "y", 3, 0)
      .op("pushstring", "x").op("setlocal2").op("pushbyte", 2).op("setlocal3").op("debugline", 8).op("returnvoid"))
    f("bump", [None], max_stack=3, build=lambda a: a.op("debugfile", "Dbg.as").op("debug", 1, "probe", 1, 0)
      .op("debugline", 20)
      .op("getlocal1").op("getlocal1").op("getproperty", "count").op("pushbyte", 1).op("add")
      .op("setproperty", "count").op("debugline", 21).op("returnvoid"))
    f("fail", max_stack=2, build=lambda a: a.op("debugfile", "Dbg.as").op("debugline", 30)
      .op("findpropstrict", "RangeError").op("pushstring", "failed").op("constructprop", "RangeError", 1)
      .op("throw"))
    f("call", [None, None], max_stack=2, build=lambda a: a.op("getlocal1").op("getlocal2").op("add")
      .op("returnvalue"))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getscopeobject", 0).op("getlex", "Object").op("pushscope").op("getlex", "Object")
        a.op("newclass", probe).op("popscope").op("initproperty", "Probe")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def order_block():
    prog = Program()
    pool = prog.b.pool
    movie_clip = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.display"), pool.string("MovieClip"))
    prog.script_traits.append(tqb.Trait.slot(prog.q("order")))

    def append(a, text):
        a.op("findproperty", "order").op("getlex", "order").op("pushstring", text).op("add")
        a.op("setproperty", "order")

    iinit = prog.method(name="OrderRoot")

    def construct(a):
        a.op("getlocal0").op("constructsuper", 0)
        append(a, "construct;")
        a.op("getlocal0").op("pushbyte", 0).op("getlocal0").op("getproperty", "frame1")
        a.op("callpropvoid", "addFrameScript", 2)
        a.op("returnvoid")

    prog.body(iinit, max_stack=3, build=construct)
    frame1 = prog.method(name="frame1")
    prog.body(frame1, max_stack=3, build=lambda a: (append(a, "frame1;"), a.op("returnvoid")))
    cinit = prog.method(name="OrderRoot$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(tqb.InstanceInfo(prog.q("OrderRoot"), movie_clip, tqb.INSTANCE_SEALED, iinit=iinit,
                                              traits=[tqb.Trait.method_trait(prog.q("frame1"), frame1)]),
                             tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q("OrderRoot"), index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getlocal0").op("pushstring", "").op("setproperty", "order")
        a.op("getscopeobject", 0).op("getlex", movie_clip).op("pushscope").op("getlex", movie_clip)
        a.op("newclass", index).op("popscope").op("initproperty", "OrderRoot")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def all_blocks():
    return [
        ("kPlayerPrograms", player_programs()),
        ("kLogBlock", log_block()),
        ("kEagerA", appender("A", "defA")),
        ("kEagerB", appender("B", "defB")),
        ("kLazyC", appender("C", "defC")),
        ("kPackageBlock", package_block()),
        ("kSymbolBlock", symbol_block()),
        ("kLazyClipBlock", lazy_clip_block()),
        ("kFailingBlock", failing_block()),
        ("kTimerBlock", timer_block()),
        ("kDebuggerBlock", debugger_block()),
        ("kEventBlock", event_block()),
        ("kBitmapSubclassBlock", bitmap_subclass_block()),
        ("kOrderBlock", order_block()),
    ]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    args = ap.parse_args()
    write_if_changed(args.header, byte_arrays_header(
        "player/core/vm/tests/make_player_blocks.py", "tvmplus::playerblocks",
        all_blocks()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
