"""Writes the remote-debug-faults movie's script: a bytecode block whose bodies
stay bytecode, with the line records of its source "DebugFaults.as" (the
movie's debugmodule text):

   4  public function FaultRoot() { addFrameScript(0, handled, 1, unhandled); }
   5  public function handled():void {
   6    try { throw new RangeError("handled"); }
   7    catch (e:Error) { trace("caught " + e.message); }
   8  }
   9  public function unhandled():void {
  10    throw new RangeError("not handled");
  11  }

FaultRoot, a MovieClip, is the movie's document class: its first frame's
script throws an error its own handler takes, its second frame's script
one nothing takes. Written with the assembler, so the debugging player
stops where the second is thrown."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "runtime", "vm", "exec", "tests"))

from libgen import tqb  # noqa: E402
from program_blocks import Program  # noqa: E402
from block_output import write_block  # noqa: E402

SOURCE = "DebugFaults.as"


def debug_faults_block():
    prog = Program()
    pool = prog.b.pool
    movie_clip = pool.qname(pool.namespace(tqb.NS_PACKAGE, "vexa.display"), pool.string("MovieClip"))

    iinit = prog.method(name="FaultRoot")

    def construct(a):
        a.op("getlocal0").op("constructsuper", 0)
        a.op("getlocal0").op("pushbyte", 0).op("getlocal0").op("getproperty", "handled")
        a.op("pushbyte", 1).op("getlocal0").op("getproperty", "unhandled")
        a.op("callpropvoid", "addFrameScript", 4)
        a.op("returnvoid")

    prog.body(iinit, max_stack=5, build=construct)

    def handled(a):
        a.op("debugfile", SOURCE).op("debug", 1, "e", 1, 0)
        a.op("debugline", 6)
        a.label("try")
        a.op("findpropstrict", "RangeError").op("pushstring", "handled").op("constructprop", "RangeError", 1)
        a.op("throw")
        a.label("tryEnd")
        a.label("catch")
        a.op("setlocal1")
        a.op("debugline", 7).op("findpropstrict", "trace").op("pushstring", "caught ").op("getlocal1")
        a.op("getproperty", "message").op("add").op("callpropvoid", "trace", 1)
        a.op("returnvoid")

    handled_method = prog.method(name="handled")
    prog.body(handled_method, locals_=2, max_stack=3, build=handled, handlers=[("try", "tryEnd", "catch")])

    def unhandled(a):
        a.op("debugfile", SOURCE).op("debugline", 10)
        a.op("findpropstrict", "RangeError").op("pushstring", "not handled").op("constructprop", "RangeError", 1)
        a.op("throw")

    unhandled_method = prog.method(name="unhandled")
    prog.body(unhandled_method, max_stack=2, build=unhandled)

    cinit = prog.method(name="FaultRoot$cinit")
    prog.body(cinit, lambda a: a.op("returnvoid"))
    index = prog.b.add_class(
        tqb.InstanceInfo(prog.q("FaultRoot"), movie_clip, tqb.INSTANCE_SEALED, iinit=iinit,
                         traits=[tqb.Trait.method_trait(prog.q("handled"), handled_method),
                                 tqb.Trait.method_trait(prog.q("unhandled"), unhandled_method)]),
        tqb.ClassInfo(cinit))
    prog.script_traits.append(tqb.Trait.class_trait(prog.q("FaultRoot"), index))

    def init(a):
        a.op("getlocal0").op("pushscope")
        a.op("getscopeobject", 0).op("getlex", movie_clip).op("pushscope").op("getlex", movie_clip)
        a.op("newclass", index).op("popscope").op("initproperty", "FaultRoot")
        a.op("returnvoid")

    return prog.finish(init, max_stack=3, max_scope=2)


if __name__ == "__main__":
    write_block(debug_faults_block)
