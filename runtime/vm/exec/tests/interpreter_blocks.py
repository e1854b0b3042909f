"""The interpreter's test blocks, written with the assembler (tools/libgen/asm.py).

`interpreter_library` is the verifier's small builtin library (verifier_blocks.Library)
plus the functions the interpreter's tests call by name:
  - op_<opcode>(a, b) / op_<opcode>(a): one value opcode on the arguments;
  - branch_<opcode>(a, b): true when the branch is taken;
  - bodies for switches, domain memory, handlers, frames, interrupts and the trace.
"""

import verifier_blocks
from libgen import tqb
from libgen.asm import Assembler
from verifier_blocks import Library

BLOCKS = {}

UNARY = ("negate", "negate_i", "increment", "decrement", "increment_i", "decrement_i", "bitnot", "not",
         "convert_i", "convert_u", "convert_d", "convert_b", "convert_s", "convert_o", "coerce_s", "coerce_i",
         "coerce_u", "coerce_d", "coerce_b", "coerce_o", "sxi1", "sxi8", "sxi16")
BINARY = ("add", "subtract", "multiply", "divide", "modulo", "add_i", "subtract_i", "multiply_i", "lshift",
          "rshift", "urshift", "bitand", "bitor", "bitxor", "equals", "strictequals", "lessthan", "lessequals",
          "greaterthan", "greaterequals")
BRANCHES = ("ifnlt", "ifnle", "ifngt", "ifnge", "iflt", "ifle", "ifgt", "ifge", "ifeq", "ifne", "ifstricteq",
            "ifstrictne")
LOADS = ("li8", "li16", "li32", "lf32", "lf64")
STORES = ("si8", "si16", "si32", "sf32", "sf64")


def block(fn):
    BLOCKS[fn.__name__] = fn
    return fn


def value_ops(lib):
    f = lib.function
    for op in UNARY:
        f("op_" + op, [None], build=lambda a, op=op: a.op("getlocal1").op(op).op("returnvalue"))
    for op in BINARY:
        f("op_" + op, [None, None], build=lambda a, op=op: a.op("getlocal1").op("getlocal2").op(op)
          .op("returnvalue"))
    for op in BRANCHES:
        f("branch_" + op, [None, None], build=lambda a, op=op: a.op("getlocal1").op("getlocal2").op(op, "taken")
          .op("pushfalse").op("returnvalue").label("taken").op("pushtrue").op("returnvalue"))
    for op in ("inclocal", "declocal", "inclocal_i", "declocal_i"):
        f("op_" + op, [None], build=lambda a, op=op: a.op(op, 1).op("getlocal1").op("returnvalue"))
    f("pushshortFFFF", build=lambda a: a.op("pushshort", 0xFFFF).op("returnvalue"))
    f("pushbyteFF", build=lambda a: a.op("pushbyte", 0xFF).op("returnvalue"))
    # Cases 0, 1 and 2 answer 10, 11 and 12; the default -1.
    f("switch3", [None], build=lambda a: a.op("getlocal1").op("convert_i").op("lookupswitch", "d", ["c0", "c1", "c2"])
      .label("c0").op("pushbyte", 10).op("returnvalue").label("c1").op("pushbyte", 11).op("returnvalue")
      .label("c2").op("pushbyte", 12).op("returnvalue").label("d").op("pushbyte", -1).op("returnvalue"))


def memory_ops(lib):
    f = lib.function
    for op in LOADS:
        f(op + "At", [None], build=lambda a, op=op: a.op("getlocal1").op(op).op("returnvalue"))
    for op in STORES:
        f(op + "At", [None, None], build=lambda a, op=op: a.op("getlocal1").op("getlocal2").op(op)
          .op("returnvoid"))


def handler_bodies(lib):
    f = lib.function
    # Throws its argument from under two scopes and three stack entries; the
    # handler answers what it caught.
    f("catchesOnce", [None], max_stack=4, max_scope=2, handlers=[("s", "e", "h")],
      build=lambda a: a.op("getlocal0").op("pushscope").op("getlocal0").op("pushscope")
      .label("s").op("pushbyte", 1).op("pushbyte", 2).op("getlocal1").op("throw").label("e")
      .label("h").op("returnvalue"))
    # The first handler throws again; the second covers the first's code.
    f("catchesTwice", max_stack=2, handlers=[("s", "e", "h1"), ("h1", "e1", "h2")],
      build=lambda a: a.label("s").op("pushbyte", 1).op("throw").label("e")
      .label("h1").op("pop").op("pushbyte", 2).op("throw").label("e1")
      .label("h2").op("returnvalue"))
    # A handler that does not cover the throw: the exception leaves.
    f("throwsPastItsHandler", [None], max_stack=1, handlers=[("s", "e", "h")],
      build=lambda a: a.label("s").op("nop").label("e").op("getlocal1").op("throw")
      .label("h").op("returnvalue"))
    # A large frame (scratch memory) that throws with and without a handler table.
    f("bigFrameThrows", [None], max_stack=600, build=lambda a: a.op("getlocal1").op("throw"))
    f("bigFrameThrowsPastItsHandler", [None], max_stack=600, handlers=[("s", "e", "h")],
      build=lambda a: a.label("s").op("nop").label("e").op("getlocal1").op("throw").label("h")
      .op("returnvalue"))
    # The catch type: a String handler does not take an int.
    f("catchesStringsOnly", [None], max_stack=1, handlers=[("s", "e", "h", "String")],
      build=lambda a: a.label("s").op("getlocal1").op("throw").label("e").label("h").op("returnvalue"))


def frame_bodies(lib):
    f = lib.function
    # b = 5 when not given; register 2 stays undefined whatever is passed.
    f("optionalSecond", [None, None], flags=tqb.METHOD_HAS_OPTIONAL, optional=[(lib.b.pool.int_(5), tqb.CK_INT)],
      build=lambda a: a.op("getlocal2").op("returnvalue"))
    f("extraNotCopied", [None], flags=tqb.METHOD_IGNORE_REST, locals_=3,
      build=lambda a: a.op("getlocal2").op("returnvalue"))
    f("returnsInt", [None], "int", build=lambda a: a.op("getlocal1").op("returnvalue"))
    f("returnsArray", [None], "Array", build=lambda a: a.op("getlocal1").op("returnvalue"))
    # Loops until an interrupt ends it; small and large frames.
    for name, stack in (("spinsSmall", 1), ("spinsLarge", 600)):
        f(name, max_stack=stack, build=lambda a: a.label("l").op("label").op("jump", "l"))
    # Counts its argument down to 0 through a backward branch.
    f("countsDown", [None], max_stack=2, build=lambda a: a.label("l").op("label").op("getlocal1")
      .op("pushbyte", 0).op("ifle", "done").op("declocal_i", 1).op("jump", "l").label("done").op("getlocal1")
      .op("returnvalue"))
    # Conditional branches of offset 0 are not backward.
    f("branchesZero", max_stack=1, build=lambda a: a.op("pushtrue").op("iftrue", 0).op("jump", 0)
      .op("pushbyte", 1).op("returnvalue"))
    # A lookupswitch whose one case is itself (offset 0): never verifies;
    # run unverified, it loops until an interrupt ends it.
    f("switchesToItself", max_stack=1, build=lambda a: a.op("pushbyte", 0).label("ls")
      .op("lookupswitch", "d", ["ls"]).label("d").op("returnvoid"))
    # The scope stack, the default XML namespace and the outer scope.
    f("scopes", max_stack=3, max_scope=2, flags=tqb.METHOD_SET_DXNS,
      build=lambda a: a.op("dxns", "urn:x").op("getglobalscope").op("getlocal0").op("pushscope")
      .op("getlocal0").op("pushwith").op("getscopeobject", 1).op("popscope").op("popscope").op("getouterscope", 0)
      .op("pop").op("pop").op("returnvalue"))

    # getscopeobject whose operand is the two-byte u30 0x80 0x00: the index
    # is the first byte (128), and the second byte is no instruction.
    def deep_scope(a):
        for _ in range(129):
            a.op("getlocal1").op("pushscope")
        a.raw([0x65, 0x80, 0x00]).op("returnvalue")

    f("scopeIndexFirstByte", [None], max_stack=1, max_scope=129, build=deep_scope)


def fused_bodies(lib):
    f = lib.function
    # Steps the interpreter runs fused (a local, a second local or a small constant, an int
    # compare-and-branch or operation): i counts up to n through a back edge that is one, each turn
    # unfused for a double n.
    def counts_up(a):
        a.op("pushbyte", 0).op("setlocal2").op("jump", "cond")
        a.label("loop").op("label").op("inclocal_i", 2)
        a.label("cond").op("getlocal2").op("getlocal1").op("iflt", "loop")
        a.op("getlocal2").op("returnvalue")

    f("countsUpFused", [None], locals_=3, max_stack=2, build=counts_up)

    # b < a unless a > 0; then b + 10 < a, the jump entering the fused step after its first
    # instruction.
    def entered_in_middle(a):
        a.op("getlocal1").op("pushbyte", 0).op("ifngt", "plain")
        a.op("getlocal2").op("pushbyte", 10).op("add_i").op("jump", "mid")
        a.label("plain").op("getlocal2").label("mid").op("getlocal1").op("iflt", "lt")
        a.op("pushfalse").op("returnvalue")
        a.label("lt").op("pushtrue").op("returnvalue")

    f("fusedEnteredInMiddle", [None, None], max_stack=2, build=entered_in_middle)
    # Spins while a < b through a fused back edge; the handler's range starts after the step's first
    # instruction and holds its branch. The handler answers 7.
    f("spinsFusedCaught", [None, None], max_stack=2, handlers=[("s", "e", "h")],
      build=lambda a: a.label("l").op("label").op("getlocal1").label("s").op("getlocal2").op("iflt", "l")
      .label("e").op("pushbyte", 0).op("returnvalue").label("h").op("pop").op("pushbyte", 7).op("returnvalue"))
    # A fused int step that an int subtraction from the value below and a store follow, with a value
    # further down that must stay: 7 + (c - (a ^ b)), the subtraction in int arithmetic.
    f("fusedThenSubtractedAndStored", [None, None, None], max_stack=4,
      build=lambda a: a.op("pushbyte", 7).op("getlocal3").op("getlocal1").op("getlocal2").op("bitxor")
      .op("subtract_i").op("setlocal3").op("getlocal3").op("add").op("returnvalue"))
    # A fused int step stored at once, then one that an int addition follows and no store:
    # b = a - 5; answers b + (b + a).
    f("fusedStoredThenAdded", [None], locals_=3, max_stack=3,
      build=lambda a: a.op("getlocal1").op("pushbyte", 5).op("subtract_i").op("setlocal2").op("getlocal2")
      .op("getlocal2").op("getlocal1").op("add_i").op("add_i").op("returnvalue"))
    # Two local reads and a property access fuse: addX(o, k) k + o.x, one site for every class.
    f("addX", [None, None], build=lambda a: a.op("getlocal2").op("getlocal1").op("getproperty", "x").op("add")
      .op("returnvalue"))
    # The handlers' ranges start at the access, after the step's two reads: k + o.x, and o.x = v
    # answering 0, each answering 7 when the access raises.
    f("addXCaught", [None, None], handlers=[("s", "e", "h")],
      build=lambda a: a.op("getlocal2").op("getlocal1").label("s").op("getproperty", "x").label("e").op("add")
      .op("returnvalue").label("h").op("pop").op("pushbyte", 7).op("returnvalue"))
    f("setXCaught", [None, None], handlers=[("s", "e", "h")],
      build=lambda a: a.op("getlocal1").op("getlocal2").label("s").op("setproperty", "x").label("e")
      .op("pushbyte", 0).op("returnvalue").label("h").op("pop").op("pushbyte", 7).op("returnvalue"))

    # k + o.x in int arithmetic, stored to a register, then without the store.
    f("addIntXStored", [None, None], locals_=4, build=lambda a: a.op("getlocal2").op("getlocal1")
      .op("getproperty", "x").op("add_i").op("setlocal3").op("getlocal3").op("returnvalue"))
    f("addIntX", [None, None], build=lambda a: a.op("getlocal2").op("getlocal1").op("getproperty", "x")
      .op("add_i").op("returnvalue"))
    # k + o.x, or with flag (k + 1) + o.x, the jump entering the fused read after its first local.
    def enters_property_step(a):
        a.op("getlocal3").op("iffalse", "plain").op("getlocal2").op("increment_i").op("jump", "mid")
        a.label("plain").op("getlocal2").label("mid").op("getlocal1").op("getproperty", "x").op("add")
        a.op("returnvalue")

    f("addXEnteredInMiddle", [None, None, None], max_stack=2, build=enters_property_step)

    # c + (a ^ b) in int arithmetic, a local read fused with the sequence after it; with flag
    # 100 + (a ^ b), the jump entering the step after its read.
    def below_entered_in_middle(a):
        a.op("getlocal1").op("iffalse", "plain").op("pushbyte", 100).op("jump", "mid")
        a.label("plain").op("getlocal", 4).label("mid").op("getlocal2").op("getlocal3").op("bitxor").op("add_i")
        a.op("returnvalue")

    f("belowEnteredInMiddle", [None, None, None, None], max_stack=3, build=below_entered_in_middle)

    # r = start; do r += 1 (int) while r < n; return r: the loop's step and test one step, r and n
    # in registers 1 and 2, then 4 and 5 (the long read).
    def steps_from(r, n):
        return lambda a: (a.label("l").op("label").op("inclocal_i", r).op(*local(r)).op(*local(n))
                          .op("iflt", "l").op(*local(r)).op("returnvalue"))

    def local(k):
        return ("getlocal%d" % k,) if k < 4 else ("getlocal", k)

    f("stepsFrom", [None, None], max_stack=2, build=steps_from(1, 2))
    f("stepsFromLong", [None, None, None, None, None], max_stack=2, build=steps_from(4, 5))
    # Steps a up to b, the handler's range holding the test but not the step. The handler answers 7.
    f("stepsFusedCaught", [None, None], max_stack=2, handlers=[("s", "e", "h")],
      build=lambda a: a.label("l").op("label").op("inclocal_i", 1).label("s").op("getlocal1").op("getlocal2")
      .op("iflt", "l").label("e").op("pushbyte", 0).op("returnvalue").label("h").op("pop").op("pushbyte", 7)
      .op("returnvalue"))

    # o.x = o.x + k, answering o.x read again: a read, an add and a write back as one step.
    f("addToX", [None, None], max_stack=3, build=lambda a: a.op("getlocal1").op("getlocal1")
      .op("getproperty", "x").op("getlocal2").op("add").op("setproperty", "x").op("getlocal1")
      .op("getproperty", "x").op("returnvalue"))

    # counts_up with 70,000 nops in the loop's body: the jump into the test and the fused back
    # edge have offsets of three significant bytes, the back edge's negative.
    def counts_up_long(a):
        a.op("pushbyte", 0).op("setlocal2").op("jump", "cond")
        a.label("loop").op("label").op("inclocal_i", 2)
        for _ in range(70000):
            a.op("nop")
        a.label("cond").op("getlocal2").op("getlocal1").op("iflt", "loop")
        a.op("getlocal2").op("returnvalue")

    f("countsUpOverLongBody", [None], locals_=3, max_stack=2, build=counts_up_long)

    # do { o.x = k; i += 1 (int) } while (i < n); return i, and do { s = s + o.x (int);
    # i += 1 } while (i < n); return s: a fused write or read, then the loop's step and test.
    f("storesWhileCounting", [None, None, None, None], max_stack=2,
      build=lambda a: a.label("l").op("label").op("getlocal1").op("getlocal2").op("setproperty", "x")
      .op("inclocal_i", 3).op("getlocal3").op("getlocal", 4).op("iflt", "l").op("getlocal3").op("returnvalue"))
    f("sumsWhileCounting", [None, None, None, None], max_stack=2,
      build=lambda a: a.label("l").op("label").op("getlocal2").op("getlocal1").op("getproperty", "x")
      .op("add_i").op("setlocal2").op("inclocal_i", 3).op("getlocal3").op("getlocal", 4).op("iflt", "l")
      .op("getlocal2").op("returnvalue"))



def recursion_bodies(lib):
    """Methods calling themselves, deeper than one block of frames entered inside the dispatch loop."""
    f = lib.function
    # sumsDown(n:int):int n + sumsDown(n - 1), 0 at n <= 0, through callstatic.
    sums = len(lib.b.methods)

    def sums_down(a):
        a.op("getlocal1").op("pushbyte", 0).op("ifgt", "rec").op("pushbyte", 0).op("returnvalue")
        a.label("rec").op("getlocal1").op("getlocal0").op("getlocal1").op("decrement_i")
        a.op("callstatic", sums, 1).op("add_i").op("returnvalue")

    assert f("sumsDown", ["int"], "int", max_stack=4, build=sums_down) == sums

    # halvesDown(n:int) n + halvesDown(n / 2), 0 at n <= 0: each argument a Number, converted.
    halves = len(lib.b.methods)

    def halves_down(a):
        a.op("getlocal1").op("pushbyte", 0).op("ifgt", "rec").op("pushbyte", 0).op("returnvalue")
        a.label("rec").op("getlocal1").op("getlocal0").op("getlocal1").op("pushbyte", 2).op("divide")
        a.op("callstatic", halves, 1).op("add").op("returnvalue")

    assert f("halvesDown", ["int"], max_stack=4, build=halves_down) == halves
    # The same by name (callproperty); and once more with a call of n - 1 whose result is dropped
    # (callpropvoid) before the one whose result is added.
    def by_name(name, dropping):
        def build(a):
            a.op("getlocal0").op("pushscope")
            a.op("getlocal1").op("pushbyte", 0).op("ifgt", "rec").op("pushbyte", 0).op("returnvalue")
            a.label("rec").op("getlocal1")
            if dropping:
                a.op("findpropstrict", name).op("getlocal1").op("decrement_i").op("callpropvoid", name, 1)
            a.op("findpropstrict", name).op("getlocal1").op("decrement_i").op("callproperty", name, 1)
            a.op("add").op("returnvalue")
        f(name, ["int"], max_scope=1, max_stack=4, build=build)

    by_name("sumsDownByName", False)
    by_name("sumsDownAfterADroppedCall", True)
    # throwsBelow(n:int) throws "below" at n <= 0, else answers throwsBelow(n - 1); catchesFromBelow(n)
    # answers what throwsBelow(n) threw.
    below = len(lib.b.methods)

    def throws_below(a):
        a.op("getlocal1").op("pushbyte", 0).op("ifgt", "rec").op("pushstring", "below").op("throw")
        a.label("rec").op("getlocal0").op("getlocal1").op("decrement_i").op("callstatic", below, 1)
        a.op("returnvalue")

    assert f("throwsBelow", ["int"], max_stack=3, build=throws_below) == below
    f("catchesFromBelow", [None], max_stack=3, handlers=[("s", "e", "h")],
      build=lambda a: a.label("s").op("getlocal0").op("getlocal1").op("callstatic", below, 1).label("e")
      .op("returnvalue").label("h").op("returnvalue"))
    # holdsAcross(n:int) makes the string "v" + n, calls holdsAcross(n - 1) unless n <= 0, then answers
    # the string followed by that: "v2v1v0" for 2, each made string held by its frame's register alone.
    holds = len(lib.b.methods)

    def holds_across(a):
        a.op("pushstring", "v").op("getlocal1").op("add").op("setlocal2")
        a.op("getlocal1").op("pushbyte", 0).op("ifgt", "rec").op("pushstring", "").op("jump", "join")
        a.label("rec").op("getlocal0").op("getlocal1").op("decrement_i").op("callstatic", holds, 1)
        a.label("join").op("getlocal2").op("swap").op("add").op("returnvalue")

    assert f("holdsAcross", ["int"], locals_=3, max_stack=4, build=holds_across) == holds


def trace_bodies(lib):
    f = lib.function

    def traced(a):
        a.op("debugfile", "t.as").op("debugline", 3)
        a.op("getlocal0").op("pushscope")
        for i in range(23):
            a.op("pushbyte", i)
        for _ in range(23):
            a.op("pop")
        a.label("s").op("pushstring", "x").op("throw").label("e")
        a.label("h").op("returnvalue")

    f("traced", max_stack=23, max_scope=1, handlers=[("s", "e", "h")], build=traced)
    f("throwsAtALine", max_stack=1, build=lambda a: a.op("debugfile", "src/Main.as").op("debugline", 12)
      .op("pushstring", "boom").op("throw"))


def name_bodies(lib):
    """Properties by run-time names, slots, calls and programs of several methods."""
    f = lib.function
    p = lib.b.pool
    public_set = p.ns_set([lib.public])
    late_name = p.add_multiname(tqb.MN_MULTINAME_L, (public_set,))
    late_ns = p.add_multiname(tqb.MN_RTQNAME, (p.string("x"),))
    # getIndexed(o, name) / setIndexed(o, name, v): o[name], a run-time name.
    f("getIndexed", [None, None], build=lambda a: a.op("getlocal1").op("getlocal2").op("getproperty", late_name)
      .op("returnvalue"))
    f("setIndexed", [None, None, None], build=lambda a: a.op("getlocal1").op("getlocal2").op("getlocal3")
      .op("setproperty", late_name).op("returnvoid"))
    f("deleteIndexed", [None, None], build=lambda a: a.op("getlocal1").op("getlocal2")
      .op("deleteproperty", late_name).op("returnvalue"))
    # o.ns::x with ns from the stack (proved a Namespace, so only null is not one).
    f("getInNamespace", [None, "Namespace"], build=lambda a: a.op("getlocal1").op("getlocal2")
      .op("getproperty", late_ns).op("returnvalue"))
    f("slotOfPoint", ["Point"], build=lambda a: a.op("getlocal1").op("getslot", 1).op("returnvalue"))
    # Calling and constructing a value that is not a function.
    f("callsItsArgument", [None], build=lambda a: a.op("getlocal1").op("pushnull").op("call", 0)
      .op("returnvalue"))
    f("constructsItsArgument", [None], build=lambda a: a.op("getlocal1").op("construct", 0).op("returnvalue"))
    f("appliesItsArgument", [None], build=lambda a: a.op("getlocal1").op("pushnull").op("applytype", 1)
      .op("returnvalue"))

    # One site each, for the inline caches: getX(o) o.x, setX(o, v) o.x = v, sizeOf(o) o.size,
    # stepOf(o, k) o.step(k); readCounter() and writeCounter(v) the script's variable counter,
    # by getlex and by findproperty with setproperty.
    f("getX", [None], build=lambda a: a.op("getlocal1").op("getproperty", "x").op("returnvalue"))
    f("setX", [None, None], build=lambda a: a.op("getlocal1").op("getlocal2").op("setproperty", "x")
      .op("returnvoid"))
    f("sizeOf", [None], build=lambda a: a.op("getlocal1").op("getproperty", "size").op("returnvalue"))
    f("stepOf", [None, None], build=lambda a: a.op("getlocal1").op("getlocal2").op("callproperty", "step", 1)
      .op("returnvalue"))
    lib.script_traits.append(tqb.Trait.slot(lib.q("counter")))
    f("readCounter", max_scope=1, max_stack=1, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("getlex", "counter").op("returnvalue"))
    f("writeCounter", [None], max_scope=1, max_stack=2, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("findproperty", "counter").op("getlocal1").op("setproperty", "counter").op("returnvoid"))

    # The catch scope of a clause with a variable.
    f("makesCatchScope", max_stack=2, handlers=[("s", "e", "h", 0, "err")],
      build=lambda a: a.label("s").op("pushbyte", 1).op("throw").label("e").label("h").op("pop")
      .op("newcatch", 0).op("returnvalue"))

    # fib(n:int):int through callstatic on the global object.
    fib = len(lib.b.methods)

    def fib_body(a):
        a.op("getlocal1").op("pushbyte", 2).op("ifge", "rec").op("getlocal1").op("returnvalue")
        a.label("rec").op("getlocal0").op("getlocal1").op("decrement_i").op("callstatic", fib, 1)
        a.op("getlocal0").op("getlocal1").op("pushbyte", 2).op("subtract_i").op("callstatic", fib, 1)
        a.op("add_i").op("returnvalue")

    assert f("fib", ["int"], "int", build=fib_body) == fib
    forever = len(lib.b.methods)
    assert f("recursesForever", build=lambda a: a.op("getlocal0").op("callstatic", forever, 0)
             .op("returnvalue")) == forever
    # The same through a name: the script's own function found on the scope.
    f("callsFibByName", [None], max_scope=1, max_stack=3, build=lambda a: a.op("getlocal0").op("pushscope")
      .op("findpropstrict", "fib").op("getlocal1").op("callproperty", "fib", 1).op("returnvalue"))
    # One parameter of each kind answered as it arrived: int, untyped beside int, int after
    # untyped, int beside a String (a parameter that is neither).
    echo = len(lib.b.methods)
    assert f("echoesInt", ["int"], build=lambda a: a.op("getlocal1").op("returnvalue")) == echo
    f("echoesUntypedBesideInt", [None, "int"], build=lambda a: a.op("getlocal1").op("returnvalue"))
    f("echoesIntAfterUntyped", [None, "int"], build=lambda a: a.op("getlocal2").op("returnvalue"))
    f("echoesIntBesideString", ["int", "String"], build=lambda a: a.op("getlocal1").op("returnvalue"))
    # echoesInt given its argument by another interpreted method: through callstatic and through
    # its name.
    f("callsEchoesIntStatically", [None], max_stack=2, build=lambda a: a.op("getlocal0").op("getlocal1")
      .op("callstatic", echo, 1).op("returnvalue"))
    f("callsEchoesIntByName", [None], max_scope=1, max_stack=3, build=lambda a: a.op("getlocal0")
      .op("pushscope").op("findpropstrict", "echoesInt").op("getlocal1").op("callproperty", "echoesInt", 1)
      .op("returnvalue"))


def bench_bodies(lib):
    """The interpreter benchmark's programs (bench/vm/InterpreterBench.cpp)."""

    # nestedLoops(n:int):int: s = 0; for i in [0, n) for j in [0, n) s = s + (i ^ j) (int
    # arithmetic); return s.
    def nested(a):
        a.op("pushbyte", 0).op("setlocal2").op("pushbyte", 0).op("setlocal3").op("jump", "condI")
        a.label("loopI").op("label").op("pushbyte", 0).op("setlocal", 4).op("jump", "condJ")
        a.label("loopJ").op("label").op("getlocal2").op("getlocal3").op("getlocal", 4).op("bitxor").op("add_i")
        a.op("setlocal2").op("inclocal_i", 4)
        a.label("condJ").op("getlocal", 4).op("getlocal1").op("iflt", "loopJ").op("inclocal_i", 3)
        a.label("condI").op("getlocal3").op("getlocal1").op("iflt", "loopI")
        a.op("getlocal2").op("returnvalue")

    lib.function("nestedLoops", ["int"], "int", locals_=5, max_stack=3, build=nested)

    # propertyLoop(o, n:int): o.x = 0; for i in [0, n) o.x = o.x + i; return o.x, by public name
    # on a dynamic object.
    def property_loop(a):
        a.op("getlocal1").op("pushbyte", 0).op("setproperty", "x").op("pushbyte", 0).op("setlocal3")
        a.op("jump", "cond")
        a.label("loop").op("label").op("getlocal1").op("getlocal1").op("getproperty", "x").op("getlocal3")
        a.op("add").op("setproperty", "x").op("inclocal_i", 3)
        a.label("cond").op("getlocal3").op("getlocal2").op("iflt", "loop")
        a.op("getlocal1").op("getproperty", "x").op("returnvalue")

    lib.function("propertyLoop", [None, "int"], locals_=4, max_stack=4, build=property_loop)

    # propertyGet(o:Point, n:int):int: o.x = 1; s = 0; for i in [0, n) s = s + o.x; return s, by
    # name on a sealed class (x a declared int variable).
    def property_get(a):
        a.op("getlocal1").op("pushbyte", 1).op("setproperty", "x")
        a.op("pushbyte", 0).op("setlocal3").op("pushbyte", 0).op("setlocal", 4).op("jump", "cond")
        a.label("loop").op("label").op("getlocal3").op("getlocal1").op("getproperty", "x").op("add_i")
        a.op("setlocal3").op("inclocal_i", 4)
        a.label("cond").op("getlocal", 4).op("getlocal2").op("iflt", "loop")
        a.op("getlocal3").op("returnvalue")

    lib.function("propertyGet", ["Point", "int"], "int", locals_=5, max_stack=3, build=property_get)

    # propertySet(o:Point, n:int):int: for i in [0, n) o.x = i; return o.x.
    def property_set(a):
        a.op("pushbyte", 0).op("setlocal3").op("jump", "cond")
        a.label("loop").op("label").op("getlocal1").op("getlocal3").op("setproperty", "x").op("inclocal_i", 3)
        a.label("cond").op("getlocal3").op("getlocal2").op("iflt", "loop")
        a.op("getlocal1").op("getproperty", "x").op("returnvalue")

    lib.function("propertySet", ["Point", "int"], "int", locals_=4, max_stack=3, build=property_set)

    # methodCall(o:Counter, n:int):int: s = 0; for i in [0, n) s = o.step(s); return s (step(k)
    # answers k + 1), a method of a sealed class called by name.
    def method_call(a):
        a.op("pushbyte", 0).op("setlocal3").op("pushbyte", 0).op("setlocal", 4).op("jump", "cond")
        a.label("loop").op("label").op("getlocal1").op("getlocal3").op("callproperty", "step", 1)
        a.op("convert_i").op("setlocal3").op("inclocal_i", 4)
        a.label("cond").op("getlocal", 4).op("getlocal2").op("iflt", "loop")
        a.op("getlocal3").op("returnvalue")

    lib.function("methodCall", ["Counter", "int"], "int", locals_=5, max_stack=3, build=method_call)

    global_call_bodies(lib, "globalCall", "successor")

    # concatLoop(n:int): s = ""; for i in [0, n) s = s + "ab"; return s, a string grown by
    # concatenation (the benchmark checks its length).
    def concat_loop(a):
        a.op("pushstring", "").op("setlocal2").op("pushbyte", 0).op("setlocal3").op("jump", "cond")
        a.label("loop").op("label").op("getlocal2").op("pushstring", "ab").op("add").op("setlocal2")
        a.op("inclocal_i", 3)
        a.label("cond").op("getlocal3").op("getlocal1").op("iflt", "loop")
        a.op("getlocal2").op("returnvalue")

    lib.function("concatLoop", ["int"], locals_=4, max_stack=2, build=concat_loop)


def global_call_bodies(lib, caller, callee):
    # caller(n:int):int: s = 0; for i in [0, n) s = callee(s); return s, the script's function
    # callee(k:int):int (k + 1) found by name on the scope and called by name.
    lib.function(callee, ["int"], "int", max_stack=1,
                 build=lambda a: a.op("getlocal1").op("increment_i").op("returnvalue"))

    def global_call(a):
        a.op("getlocal0").op("pushscope")
        a.op("pushbyte", 0).op("setlocal2").op("pushbyte", 0).op("setlocal3").op("jump", "cond")
        a.label("loop").op("label").op("findpropstrict", callee).op("getlocal2")
        a.op("callproperty", callee, 1)
        a.op("convert_i").op("setlocal2").op("inclocal_i", 3)
        a.label("cond").op("getlocal3").op("getlocal1").op("iflt", "loop")
        a.op("getlocal2").op("returnvalue")

    lib.function(caller, ["int"], "int", locals_=4, max_stack=3, max_scope=1, build=global_call)


def wide_name_bodies(lib):
    # wideGlobalCall(n:int):int, globalCall's loop over wideSuccessor(k:int):int (k + 1), whose
    # name's index takes two bytes, the second (3) an opcode that is no no-op: a site stepping
    # over its name index on a cache hit steps over both bytes. Defined last, after names that
    # only fill the pool, so that every other name keeps its index.
    while len(lib.b.pool.multinames) < 400:
        lib.q("filler%d" % len(lib.b.pool.multinames))
    global_call_bodies(lib, "wideGlobalCall", "wideSuccessor")


def global_scope_bodies(lib):
    # getglobalscope after pushes and pops of the scope stack, and in a handler (which starts
    # with an empty scope stack): under an empty outer chain, the first scope pushed, or null
    # when none is pushed. Defined last, so that every other name keeps its index.
    f = lib.function
    f("globalScopeAfterPush", [None], max_stack=1, max_scope=1,
      build=lambda a: a.op("getlocal1").op("pushscope").op("getglobalscope").op("returnvalue"))
    f("globalScopeAfterPop", [None], max_stack=1, max_scope=1,
      build=lambda a: a.op("getlocal1").op("pushscope").op("popscope").op("getglobalscope").op("returnvalue"))
    f("globalScopeUnderTwo", [None], max_stack=1, max_scope=2,
      build=lambda a: a.op("getlocal1").op("pushscope").op("getlocal0").op("pushwith").op("getglobalscope")
      .op("returnvalue"))
    f("globalScopeAfterRepush", [None], max_stack=1, max_scope=1,
      build=lambda a: a.op("getlocal0").op("pushscope").op("popscope").op("getlocal1").op("pushscope")
      .op("getglobalscope").op("returnvalue"))
    f("globalScopeInHandler", [None], max_stack=2, max_scope=1, handlers=[("s", "e", "h")],
      build=lambda a: a.op("getlocal1").op("pushscope").label("s").op("getlocal1").op("throw").label("e")
      .label("h").op("pop").op("getglobalscope").op("returnvalue"))


@block
def interpreter_library():
    lib = Library()
    lib.define_class("Bag", flags=0)  # dynamic
    verifier_blocks.define_point(lib)
    value_ops(lib)
    memory_ops(lib)
    handler_bodies(lib)
    frame_bodies(lib)
    trace_bodies(lib)
    # Counter (sealed): step(k:int):int answers k + 1. Defined after the bodies above, whose
    # offsets the stored trace holds.
    step = lib.method(["int"], "int", "step")
    Assembler(lib.b).op("getlocal1").op("increment_i").op("returnvalue").body(step, max_stack=1, local_count=2)
    lib.define_class("Counter", itraits=[tqb.Trait.method_trait(lib.q("step"), step)])
    # Classes whose x lies elsewhere and is stored otherwise than Point's, for
    # one getX/setX site seeing each in turn: after an int (an untyped x), a
    # Point reference, an unsigned, a Number.
    lib.define_class("Untyped", itraits=[tqb.Trait.slot(lib.q("tag"), lib.q("int")), tqb.Trait.slot(lib.q("x"))])
    lib.define_class("Holder", itraits=[tqb.Trait.slot(lib.q("x"), lib.q("Point"))])
    lib.define_class("Unsigned", itraits=[tqb.Trait.slot(lib.q("tag"), lib.q("Number")),
                                          tqb.Trait.slot(lib.q("x"), lib.q("uint"))])
    lib.define_class("Measured", itraits=[tqb.Trait.slot(lib.q("x"), lib.q("Number"))])
    # Stepper: skip() first, so that its step(k:int):int (k + 2) has another dispatch id than
    # Counter's.
    skip = lib.method([], None, "skip")
    lib.returnvoid_body(skip)
    step2 = lib.method(["int"], "int", "step")
    Assembler(lib.b).op("getlocal1").op("pushbyte", 2).op("add_i").op("returnvalue").body(step2, max_stack=2,
                                                                                         local_count=2)
    lib.define_class("Stepper", itraits=[tqb.Trait.method_trait(lib.q("skip"), skip),
                                         tqb.Trait.method_trait(lib.q("step"), step2)])
    # Gauge: get x() answers stored + 100, set x(v) stores v in the untyped slot stored.
    get_x = lib.method([], None, "x")
    Assembler(lib.b).op("getlocal0").op("getproperty", "stored").op("pushbyte", 100).op("add") \
        .op("returnvalue").body(get_x, max_stack=2)
    set_x = lib.method([None], None, "x")
    Assembler(lib.b).op("getlocal0").op("getlocal1").op("setproperty", "stored").op("returnvoid") \
        .body(set_x, max_stack=2, local_count=2)
    lib.define_class("Gauge", itraits=[tqb.Trait.slot(lib.q("stored")),
                                       tqb.Trait.method_trait(lib.q("x"), get_x, tqb.TRAIT_GETTER),
                                       tqb.Trait.method_trait(lib.q("x"), set_x, tqb.TRAIT_SETTER)])
    name_bodies(lib)
    bench_bodies(lib)
    fused_bodies(lib)
    recursion_bodies(lib)
    # Shifted: an int x after an int tag, at another offset than Point's x; Fixed: a constant x:int.
    lib.define_class("Shifted", itraits=[tqb.Trait.slot(lib.q("tag"), lib.q("int")),
                                         tqb.Trait.slot(lib.q("x"), lib.q("int"))])
    lib.define_class("Fixed", itraits=[tqb.Trait.slot(lib.q("x"), lib.q("int"), const=True)])
    wide_name_bodies(lib)
    global_scope_bodies(lib)
    return lib.finish()



@block
def debugger_library():
    """Bodies for the debugger's source model and frames.

    sourcesA and sourcesB share the file "Shared.as"; switchBomb's
    lookupswitch claims 2^30 cases after line 7 of "Bomb.as"; descend(n)
    calls itself down to n = 1, where it reports line 40 of "Deep.as";
    framed(a, b) and withRest(a, ...) stop at line 50 with named registers;
    throwsHere throws at line 3 of "Throw.as", catchesOwnThrow catches its
    own throw, throwsThis throws the receiver.
    """
    lib = Library()
    f = lib.function
    f("sourcesA", [None], locals_=3, max_stack=1, build=lambda a: a.op("debugfile", "Shared.as")
      .op("debug", 1, "counter", 2, 0).op("debug", 1, "again", 2, 0).op("debugline", 10).op("debugline", 12)
      .op("pushbyte", 1).op("returnvalue"))
    f("sourcesB", build=lambda a: a.op("debugfile", "Other.as").op("debugline", 5).op("debugfile", "Shared.as")
      .op("debugline", 20).op("returnvoid"))
    # lookupswitch, default offset 0, case count 2^30 (u30 bytes 80 80 80 80 04).
    f("switchBomb", max_stack=1, build=lambda a: a.op("debugfile", "Bomb.as").op("debugline", 7)
      .op("pushbyte", 0).raw([0x1B, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x04]).op("debugline", 8).op("returnvoid"))
    descend = len(lib.b.methods)

    def descend_body(a):
        a.op("debugfile", "Deep.as").op("getlocal1").op("pushbyte", 1).op("ifgt", "rec")
        a.op("debugline", 40).op("returnvoid")
        a.label("rec").op("getlocal0").op("getlocal1").op("decrement_i").op("callstatic", descend, 1)
        a.op("pop").op("returnvoid")

    assert f("descend", ["int"], build=descend_body) == descend
    f("framed", ["int", None], locals_=5, max_stack=1, build=lambda a: a.op("debugfile", "Frames.as")
      .op("debug", 1, "first", 3, 0).op("pushstring", "local").op("setlocal3").op("debugline", 50)
      .op("returnvoid"))
    f("throwsHere", max_stack=1, build=lambda a: a.op("debugfile", "Throw.as").op("debugline", 3)
      .op("pushstring", "boom").op("throw"))
    # A throw its own handler catches; the global object thrown.
    f("catchesOwnThrow", max_stack=1, handlers=[("s", "e", "h")], build=lambda a: a.op("debugfile", "Throw.as")
      .op("debugline", 5).label("s").op("pushstring", "caught").op("throw").label("e").label("h").op("returnvalue"))
    f("throwsThis", max_stack=1, build=lambda a: a.op("getlocal0").op("throw"))
    f("withRest", [None], flags=tqb.METHOD_NEED_REST, locals_=4, max_stack=1,
      build=lambda a: a.op("debugfile", "Frames.as").op("debugline", 50).op("returnvoid"))
    return lib.finish()
