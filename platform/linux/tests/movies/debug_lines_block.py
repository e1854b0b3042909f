"""Writes the remote-debug-lines movie's script: a bytecode block whose bodies
stay bytecode, with the line records of its source "DebugLines.as" (the
movie's debugmodule text):

   3  var ticks:int = 0;
   4  setInterval(tick, 50);
   6  function tick():void {      line 6: var m = ticks + 1;
   7                              line 7: ticks = m;
   8                              line 8: trace("tick " + m);

The entry script sets `ticks` to 0 and starts an interval calling tick()
every 50 ms; tick names its locals `m` and `x` (an XML element <tick
at="6"/> made at line 6) for the debugger. Written with the assembler, so
the debugging player halts on its lines."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "runtime", "vm", "exec", "tests"))

from libgen import tqb  # noqa: E402
from program_blocks import Program  # noqa: E402
from block_output import write_block  # noqa: E402

SOURCE = "DebugLines.as"


def debug_lines_block():
    prog = Program()
    pool = prog.b.pool
    set_interval = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.utils"), pool.string("setInterval"))
    prog.script_traits.append(tqb.Trait.slot(prog.q("ticks")))

    def tick(a):
        a.op("debugfile", SOURCE).op("debug", 1, "m", 1, 0).op("debug", 1, "x", 2, 0)
        a.op("debugline", 6).op("getlex", "ticks").op("pushbyte", 1).op("add").op("setlocal1")
        a.op("findpropstrict", "XML").op("pushstring", '<tick at="6"/>').op("constructprop", "XML", 1)
        a.op("setlocal2")
        a.op("debugline", 7).op("findproperty", "ticks").op("getlocal1").op("setproperty", "ticks")
        a.op("debugline", 8).op("findpropstrict", "trace").op("pushstring", "tick ").op("getlocal1").op("add")
        a.op("callpropvoid", "trace", 1)
        a.op("returnvoid")

    prog.function("tick", locals_=3, max_stack=3, build=tick)

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("debugfile", SOURCE)
        a.op("debugline", 3).op("getlocal0").op("pushbyte", 0).op("setproperty", "ticks")
        a.op("debugline", 4).op("findpropstrict", set_interval).op("getlocal0").op("getproperty", "tick")
        a.op("pushbyte", 50).op("callpropvoid", set_interval, 2)
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=1)


if __name__ == "__main__":
    write_block(debug_lines_block)
