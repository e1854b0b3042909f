"""Bytecode assembler for test, fuzz-seed and benchmark method bodies.

Instructions are written by name; their opcode numbers and operand counts
come from the VM's one instruction table, TVM_VALID_OPCODES in
runtime/vm/exec/OpcodeTable.h, read when this module loads. Bodies go into a
`tqb.Block` and are written by its block writer.

    a = Assembler(block)
    a.op("getlocal0").op("pushscope")
    a.op("pushstring", "text")              # constants interned by value
    a.op("getproperty", "length")           # a public name, interned
    a.op("iffalse", "done")                 # labels for branches
    a.label("done").op("returnvoid")
    a.handler("try", "end", "catch", exc_type=name_index)
    body = a.body(method_index, max_stack=2, local_count=1, max_scope=1)

Operands:
  - branches (ifnlt .. ifstrictne) take a label or a raw s24 offset from the
    next instruction; lookupswitch takes a default label and a list of case
    labels, all relative to the lookupswitch itself;
  - multiname operands take an index, a name (str: the public qualified
    name) or a (namespace index, name) pair;
  - pushstring, dxns and debugfile take a str (interned) or an index;
    pushint, pushuint and pushdouble a value (interned), pushnamespace an
    index; pushbyte a byte (-128 .. 255), debug its four operands;
  - every other operand is a u30 (an index or a count).
`raw(bytes)` writes bytes as they are, for broken bodies; `op` refuses
operand counts the table does not give (use raw for those too).
"""

import os
import re

from . import tqb
from .encoding import ByteWriter

_HERE = os.path.dirname(os.path.abspath(__file__))
OPCODE_TABLE = os.path.normpath(os.path.join(_HERE, "..", "..", "runtime", "vm", "exec", "OpcodeTable.h"))

_ROW = re.compile(r"X\((0x[0-9A-Fa-f]{2}),\s*(\w+),\s*(-?\d+),\s*(true|false),\s*(-?\d+)\)")


def _read_opcodes(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("#define TVM_VALID_OPCODES")
    end = text.index("#define", start + 1)
    table = {}
    for byte, name, operands, _throws, _stack in _ROW.findall(text[start:end]):
        table[name] = (int(byte, 16), int(operands))
    return table


# name -> (opcode byte, operand count)
OPCODES = _read_opcodes(OPCODE_TABLE)

_BRANCHES = {name for name, (byte, _) in OPCODES.items() if 0x0C <= byte <= 0x1A}
_MULTINAME_FIRST = {
    "getsuper", "setsuper", "getdescendants", "findpropstrict", "findproperty", "finddef", "getlex",
    "setproperty", "getproperty", "initproperty", "deleteproperty", "coerce", "astype", "istype",
    "callsuper", "callproperty", "constructprop", "callproplex", "callsupervoid", "callpropvoid",
}
_STRING_FIRST = {"pushstring", "dxns", "debugfile"}


class AssemblyError(ValueError):
    """An instruction or label the assembler cannot write."""


class Assembler:
    """One method body's code and handlers. Calls chain."""

    def __init__(self, block):
        self.block = block
        self.pool = block.pool
        self._out = ByteWriter()
        self._labels = {}
        # (position of the s24, base position its offset counts from, label)
        self._fixups = []
        self._handlers = []

    # --- Names and constants ---------------------------------------------------

    def name(self, value):
        """A multiname index: an index, a public name, or (namespace, name)."""
        if isinstance(value, int):
            return value
        pool = self.pool
        if isinstance(value, str):
            return pool.qname(pool.namespace(tqb.NS_PACKAGE, ""), pool.string(value))
        ns, text = value
        return pool.qname(ns, pool.string(text))

    def _string(self, value):
        return value if isinstance(value, int) else self.pool.string(value)

    # --- Code -------------------------------------------------------------------

    def label(self, name):
        if name in self._labels:
            raise AssemblyError("label %r defined twice" % (name,))
        self._labels[name] = len(self._out)
        return self

    def raw(self, data):
        self._out.raw(bytes(data))
        return self

    def here(self):
        """The offset the next instruction will have."""
        return len(self._out)

    def op(self, name, *operands):
        if name not in OPCODES:
            raise AssemblyError("no instruction %r" % (name,))
        byte, count = OPCODES[name]
        w = self._out
        start = len(w)
        if name == "lookupswitch":
            if len(operands) != 2:
                raise AssemblyError("lookupswitch takes a default label and a list of case labels")
            default, cases = operands
            if not cases:
                raise AssemblyError("lookupswitch needs at least one case")
            w.u8(byte)
            self._branch_operand(default, start)
            w.u30(len(cases) - 1)
            for case in cases:
                self._branch_operand(case, start)
            return self
        if len(operands) != count:
            raise AssemblyError("%s takes %d operand(s), got %d" % (name, count, len(operands)))
        w.u8(byte)
        if name in _BRANCHES:
            self._branch_operand(operands[0], None)
        elif name == "pushbyte":
            w.u8(operands[0] & 0xFF)
        elif name == "debug":
            kind, index, register, extra = operands
            w.u8(kind)
            w.u30(self._string(index))
            w.u8(register)
            w.u30(extra)
        else:
            for i, value in enumerate(operands):
                w.u30(self._operand(name, i, value))
        return self

    def _operand(self, name, i, value):
        if i == 0 and name in _MULTINAME_FIRST:
            return self.name(value)
        if i == 0 and name in _STRING_FIRST:
            return self._string(value)
        if name == "pushint" and not isinstance(value, bool):
            return self.pool.int_(value)
        if name == "pushuint":
            return self.pool.uint(value)
        if name == "pushdouble":
            return self.pool.double(float(value))
        return value

    def _branch_operand(self, target, base):
        """An s24 to a label (or a raw offset); base None: from the next
        instruction, which ends right after this operand."""
        w = self._out
        if isinstance(target, int):
            w.s24(target)
            return
        self._fixups.append((len(w), base, target))
        w.s24(0)

    def handler(self, start, end, target, exc_type=0, var_name=0):
        """An exception handler over [start, end) jumping to target (labels or
        raw offsets); exc_type and var_name are multiname operands (0: none)."""
        exc = self.name(exc_type) if exc_type else 0
        var = self.name(var_name) if var_name else 0
        self._handlers.append((start, end, target, exc, var))
        return self

    # --- Result -------------------------------------------------------------------

    def _offset(self, target):
        if isinstance(target, int):
            return target
        if target not in self._labels:
            raise AssemblyError("undefined label %r" % (target,))
        return self._labels[target]

    def assemble(self):
        """(code bytes, exception records)."""
        code = bytearray(self._out.getvalue())
        for at, base, target in self._fixups:
            origin = at + 3 if base is None else base
            offset = self._offset(target) - origin
            patch = ByteWriter()
            patch.s24(offset)
            code[at:at + 3] = patch.getvalue()
        handlers = [tqb.ExceptionInfo(self._offset(s), self._offset(e), self._offset(t), exc, var)
                    for s, e, t, exc, var in self._handlers]
        return bytes(code), handlers

    def body(self, method, max_stack=0, local_count=1, init_scope=0, max_scope=0, traits=()):
        """The assembled code as a method body of the block (added to it)."""
        code, handlers = self.assemble()
        body = tqb.MethodBody(method, max_stack=max_stack, local_count=local_count, init_scope_depth=init_scope,
                              max_scope_depth=max_scope, code=code, exceptions=handlers, traits=list(traits))
        self.block.add_body(body)
        return body
