"""Writes gen/events/EventTestBlocks.h: a program the event tests run over
the booted builtin and platform libraries (every body interpreted).
kEventClassesBlock defines:
  - `recorded` (a new Array) and record(a, b), which pushes its receiver,
    a and b onto it;
  - PlainMouse (from vexa.events.MouseEvent), made with a type, which does
    not override clone."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "runtime", "vm", "exec", "tests"))

from libgen import tqb  # noqa: E402
from libgen.outputs import byte_arrays_header, write_if_changed  # noqa: E402
from program_blocks import Program  # noqa: E402


def event_classes_block():
    prog = Program()
    pool = prog.b.pool
    mouse = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.events"), pool.string("MouseEvent"))
    prog.script_traits.append(tqb.Trait.slot(prog.q("recorded")))
    prog.function("record", [None, None], max_stack=4, build=lambda a: a.op("getlex", "recorded")
                  .op("getlocal0").op("getlocal1").op("getlocal2").op("callpropvoid", "push", 3).op("returnvoid"))
    iinit = prog.method(params=(None,), name="PlainMouse")
    prog.body(iinit, locals_=2, max_stack=2, build=lambda a: a.op("getlocal0").op("getlocal1")
              .op("constructsuper", 1).op("returnvoid"))
    cinit = prog.method(name="PlainMouse$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(
        tqb.InstanceInfo(prog.q("PlainMouse"), mouse, tqb.INSTANCE_SEALED, iinit=iinit, traits=[]),
        tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q("PlainMouse"), index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getlocal0").op("newarray", 0).op("setproperty", "recorded")
        a.op("getscopeobject", 0).op("getlex", mouse).op("pushscope").op("getlex", mouse)
        a.op("newclass", index).op("popscope").op("initproperty", "PlainMouse")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--header", required=True)
    args = ap.parse_args()
    write_if_changed(args.header, byte_arrays_header(
        "player/events/tests/make_event_blocks.py", "tvmplus::eventblocks",
        [("kEventClassesBlock", event_classes_block())]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
