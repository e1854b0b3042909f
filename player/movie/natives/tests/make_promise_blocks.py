"""Writes gen/movienatives/PromiseTestBlocks.h: the file promises the
loader's tests hand to Loader.loadFilePromise, over the booted builtin and
platform libraries (every body interpreted). kFilePromiseBlock defines:
  - TestPromiseStream (from vexa.utils.ByteArray): its bytesAvailable
    answers its slot `available`, and its readBytes(bytes, offset, length)
    calls the function in its slot `reader` with the same arguments, so the
    test decides what a read delivers;
  - TestFilePromise (from Object) and TestAsyncFilePromise (from
    vexa.events.EventDispatcher), both vexa.desktop.IFilePromise: isAsync
    false and true, open() answers the slot `stream`, close() calls the
    function in the slot `closed`, relativePath is "promised" and
    reportError does nothing."""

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


def file_promise_block():
    prog = Program()
    pool = prog.b.pool
    q = prog.q

    def qualified(package, name):
        return pool.qname(pool.namespace(tqb.NS_PACKAGE, package), pool.string(name))

    byte_array = qualified("vexa.utils", "ByteArray")
    data_input = qualified("vexa.utils", "IDataInput")
    error_event = qualified("vexa.events", "ErrorEvent")
    dispatcher = qualified("vexa.events", "EventDispatcher")
    promise_type = qualified("vexa.desktop", "IFilePromise")

    # Members with the exact signatures of what they override or implement
    # (the VM refuses a class whose signatures differ).
    def member(name, params, ret, build, kind=tqb.TRAIT_METHOD, attrs=0, flags=0, optional=()):
        m = prog.b.add_method(tqb.MethodInfo(list(params), ret, pool.string(name), flags, optional=list(optional)))
        prog.body(m, locals_=len(params) + 1, max_stack=len(params) + 1, build=build)
        return tqb.Trait.method_trait(q(name), m, kind=kind, attrs=attrs)

    def constructor(name):
        m = prog.method(name=name)
        prog.body(m, max_stack=1, build=lambda a: a.op("getlocal0").op("constructsuper", 0).op("returnvoid"))
        return m

    def add_class(name, base, interfaces, traits):
        cinit = prog.method(name=name + "$cinit")
        prog.body(cinit, lambda a: a.op("returnvoid"))
        index = prog.b.add_class(
            tqb.InstanceInfo(q(name), base, tqb.INSTANCE_SEALED, interfaces=interfaces, iinit=constructor(name),
                             traits=traits),
            tqb.ClassInfo(cinit))
        prog.script_traits.append(tqb.Trait.class_trait(q(name), index))
        return name, base, index

    zero = (pool.uint(0), tqb.CK_UINT)
    stream = add_class("TestPromiseStream", byte_array, [], [
        tqb.Trait.slot(q("available")),
        tqb.Trait.slot(q("reader")),
        member("bytesAvailable", [], q("uint"),
               lambda a: a.op("getlocal0").op("getproperty", "available").op("returnvalue"),
               kind=tqb.TRAIT_GETTER, attrs=tqb.ATTR_OVERRIDE),
        member("readBytes", [byte_array, q("uint"), q("uint")], q("void"),
               lambda a: a.op("getlocal0").op("getlocal1").op("getlocal2").op("getlocal3")
               .op("callpropvoid", "reader", 3).op("returnvoid"),
               attrs=tqb.ATTR_OVERRIDE, flags=tqb.METHOD_HAS_OPTIONAL, optional=[zero, zero]),
    ])

    def promise_traits(async_):
        return [
            tqb.Trait.slot(q("stream")),
            tqb.Trait.slot(q("closed")),
            member("relativePath", [], q("String"), lambda a: a.op("pushstring", "promised").op("returnvalue"),
                   kind=tqb.TRAIT_GETTER),
            member("isAsync", [], q("Boolean"), lambda a: a.op("pushtrue" if async_ else "pushfalse")
                   .op("returnvalue"), kind=tqb.TRAIT_GETTER),
            member("open", [], data_input, lambda a: a.op("getlocal0").op("getproperty", "stream").op("returnvalue")),
            member("close", [], q("void"), lambda a: a.op("getlocal0").op("callpropvoid", "closed", 0)
                   .op("returnvoid")),
            member("reportError", [error_event], q("void"), lambda a: a.op("returnvoid")),
        ]

    made = [
        stream,
        add_class("TestFilePromise", q("Object"), [promise_type], promise_traits(False)),
        add_class("TestAsyncFilePromise", dispatcher, [promise_type], promise_traits(True)),
    ]

    def init(a):
        a.op("getlocal0").op("pushscope")
        for name, base, index in made:
            a.op("getscopeobject", 0).op("getlex", base).op("pushscope").op("getlex", base)
            a.op("newclass", index).op("popscope").op("initproperty", name)
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    args = ap.parse_args()
    write_if_changed(args.header, byte_arrays_header(
        "player/movie/natives/tests/make_promise_blocks.py", "tvmplus::promiseblocks",
        [("kFilePromiseBlock", file_promise_block())]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
