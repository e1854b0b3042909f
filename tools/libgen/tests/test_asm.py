"""The bytecode assembler: opcode numbers from the VM's table, operand
encodings, interning, labels and handler ranges."""

import unittest

from libgen import asm, tqb


class OpcodeTableTest(unittest.TestCase):
    def test_reads_every_valid_instruction_of_the_vm_table(self):
        self.assertEqual(len(asm.OPCODES), 167)
        self.assertEqual(asm.OPCODES["returnvoid"], (0x47, 0))
        self.assertEqual(asm.OPCODES["lookupswitch"], (0x1B, 2))
        self.assertEqual(asm.OPCODES["debug"], (0xEF, 4))
        self.assertNotIn("lix8", asm.OPCODES)


class AssemblerTest(unittest.TestCase):
    def setUp(self):
        self.block = tqb.Block()
        self.a = asm.Assembler(self.block)

    def test_branches_count_from_the_next_instruction_switches_from_themselves(self):
        a = self.a
        a.op("getlocal0").label("top").op("pushbyte", -1).op("iftrue", "top")
        a.op("pushbyte", 0).op("lookupswitch", "end", ["top", "end"]).label("end").op("returnvoid")
        code, handlers = a.assemble()
        self.assertEqual(code, bytes([
            0xD0,                          # 0 getlocal0
            0x24, 0xFF,                    # 1 top: pushbyte -1
            0x11, 0xFA, 0xFF, 0xFF,        # 3 iftrue top (1 - 7)
            0x24, 0x00,                    # 7 pushbyte 0
            0x1B, 0x0B, 0x00, 0x00,        # 9 lookupswitch default end (20 - 9)
            0x01, 0xF8, 0xFF, 0xFF,        #   one more case than the count: top (1 - 9)
            0x0B, 0x00, 0x00,              #   end
            0x47,                          # 20 end: returnvoid
        ]))
        self.assertEqual(handlers, [])

    def test_constants_and_names_are_interned_by_value(self):
        a = self.a
        p = self.block.pool
        a.op("pushstring", "hi").op("pushstring", "hi").op("pushint", 70000).op("pushdouble", 0.5)
        a.op("getproperty", "length").op("callproperty", "length", 2)
        code, _ = a.assemble()
        s, i, d = p.strings.index("hi"), p.ints.index(70000), p.doubles.index(0.5)
        name = a.name("length")
        self.assertEqual(code, bytes([0x2C, s, 0x2C, s, 0x2D, i, 0x2F, d, 0x66, name, 0x46, name, 2]))
        self.assertEqual(p.strings.count("hi"), 1)
        self.assertEqual(p.ints.count(70000), 1)

    def test_handler_ranges_and_raw_bytes(self):
        a = self.a
        a.label("try").op("pushnull").op("throw").label("end")
        a.label("catch").op("returnvoid").raw(b"\xFF")
        a.handler("try", "end", "catch", exc_type="Error", var_name="e")
        code, handlers = a.assemble()
        self.assertEqual(code, b"\x20\x03\x47\xFF")
        self.assertEqual([(h.start, h.end, h.target) for h in handlers], [(0, 2, 2)])
        self.assertEqual(handlers[0].exc_type, a.name("Error"))
        self.assertEqual(handlers[0].var_name, a.name("e"))

    def test_refusals(self):
        with self.assertRaises(asm.AssemblyError):
            self.a.op("nosuchop")
        with self.assertRaises(asm.AssemblyError):
            self.a.op("getlocal", 1, 2)
        with self.assertRaises(asm.AssemblyError):
            self.a.op("jump", "nowhere").assemble()
        with self.assertRaises(asm.AssemblyError):
            self.a.label("x").label("x")


if __name__ == "__main__":
    unittest.main()
