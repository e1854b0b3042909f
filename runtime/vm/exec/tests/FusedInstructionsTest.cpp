// runtime/vm/exec/tests/FusedInstructionsTest.cpp
//
// Which sequences of reached instructions the interpreter's run copy fuses,
// on hand-made code with the verifier's reached starts given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/exec/FusedInstructions.h"

namespace tvmplus::fused {
namespace {

// Checks findFusions, which scans bytecode for short instruction sequences that a single byte at
// their first offset can stand for, and the set of byte values used for that. The first test feeds
// it small bodies with their instruction starts and compares the full list of offsets and bytes.
// The second collects the bytes of each form and kind and of three further tables, and requires
// that none repeats or is a valid opcode. Both matter together: a fused byte replaces an ordinary
// opcode in the copy that runs, so its value alone must say which sequence begins there.
uint8_t fusedOf(int form, uint8_t third)
{
    return fusedByte(form, kindOf(third));
}

// Many rows are near misses of a row that fuses: one start left out, another register, another
// property name or a debugline in between. The table also fixes which shape wins. With a reached
// add_i behind it, getlocal2 getlocal3 getlocal0 bitxor yields one kBelowBytes entry at 0; without
// that add, the three-instruction sequence at 1 fuses alone.
TEST(FusedInstructionsTest, OnlyWholeReachedSequencesOfTheFusedShapesFuse)
{
    // Little-endian, so a jump of 16 bytes, which lands beyond the end of each body here. Rows
    // with a branch still expect a fusion, so the match must not depend on the target.
    const uint8_t kOffset[] = { 0x10, 0x00, 0x00 }; // an s24 branch offset
    const struct {
        const char* what;
        // Opcodes and their operand bytes together. Register and name operands are
        // variable-length: 0x85, 0x01 is 5 + (1 << 7) = 133, which makes that getlocal three bytes
        // long.
        std::vector<uint8_t> code;
        // Offsets into code, each of which must be less than its size. For the row with register
        // 133 they are 0, 3 and 5, since getlocal takes three bytes and pushbyte two. Leaving one
        // out stands for an instruction that is not reached.
        std::vector<uint32_t> starts; // the reached instruction starts
        // Offset of a sequence's first instruction and the byte expected there, in ascending
        // order; an empty list means nothing fuses. In these rows the form follows the first read:
        // 0 to 3 for getlocal0 to getlocal3, 4 for getlocal with an operand, whatever the second
        // operand is. Entries may cover the same code: a loop step at 0 includes the test at 2,
        // which still has its own entry.
        std::vector<std::pair<uint32_t, uint8_t>> fused;
    } kRows[] = {
        { "short reads and a branch",
            { OP_getlocal0, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] }, { 0, 1, 2 },
            { { 0, fusedOf(0, OP_iflt) } } },
        { "a long read (two-byte register) and a constant",
            { OP_getlocal, 0x85, 0x01, OP_pushbyte, 0xFF, OP_add_i }, { 0, 3, 5 },
            { { 0, fusedOf(4, OP_add_i) } } },
        { "a long second read", { OP_getlocal3, OP_getlocal, 7, OP_bitxor }, { 0, 1, 3 },
            { { 0, fusedOf(3, OP_bitxor) } } },
        { "two in a row", { OP_getlocal0, OP_getlocal1, OP_add_i, OP_getlocal2, OP_getlocal3, OP_subtract_i },
            { 0, 1, 2, 3, 4, 5 }, { { 0, fusedOf(0, OP_add_i) }, { 3, fusedOf(2, OP_subtract_i) } } },
        { "a run of reads fuses its last two", { OP_getlocal0, OP_getlocal1, OP_getlocal2, OP_bitand },
            { 0, 1, 2, 3 }, { { 1, fusedOf(1, OP_bitand) } } },
        { "the general add is not a fused kind", { OP_getlocal0, OP_getlocal1, OP_add }, { 0, 1, 2 }, {} },
        { "a constant first does not fuse",
            { OP_pushbyte, 1, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] }, { 0, 2, 3 }, {} },
        { "the first instruction not reached",
            { OP_getlocal0, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] }, { 1, 2 }, {} },
        { "the third not reached", { OP_getlocal0, OP_getlocal1, OP_bitor }, { 0, 1 }, {} },
        // Register 0x62 is the long read's own byte: no instruction starts there.
        { "an operand byte like a read is no start", { OP_getlocal, OP_getlocal, OP_getlocal1, OP_add_i },
            { 0, 2, 3 }, { { 0, fusedOf(4, OP_add_i) } } },
        { "code that ends inside a sequence", { OP_getlocal0, OP_getlocal1 }, { 0, 1 }, {} },
        // Property accesses: the u30 name index after the access is its own.
        { "a property read of the second local",
            { OP_getlocal3, OP_getlocal1, OP_getproperty, 0x81, 0x01, OP_add_i }, { 0, 1, 2, 5 },
            { { 0, fusedOf(3, OP_getproperty) } } },
        { "a property write of a long read and a constant",
            { OP_getlocal, 9, OP_pushbyte, 0, OP_setproperty, 4 }, { 0, 2, 4 },
            { { 0, fusedOf(4, OP_setproperty) } } },
        { "one local before a read is not a fused shape", { OP_getlocal1, OP_getproperty, 4, OP_getlocal2 },
            { 0, 1, 3 }, {} },
        { "a read's result stored is not the second operand",
            { OP_getlocal0, OP_getlocal1, OP_getproperty, 4, OP_setproperty, 5 }, { 0, 1, 2, 4 },
            { { 0, fusedOf(0, OP_getproperty) } } },
        { "the access not reached", { OP_getlocal0, OP_getlocal1, OP_setproperty, 4 }, { 0, 1 }, {} },
        // A read before an int sequence that an int add or subtraction of the two follows.
        { "a read, an int sequence and its add",
            { OP_getlocal2, OP_getlocal3, OP_getlocal, 4, OP_bitxor, OP_add_i, OP_setlocal2 },
            { 0, 1, 2, 4, 5, 6 }, { { 0, kBelowBytes[2] } } },
        { "a long read, a constant sequence and a subtraction",
            { OP_getlocal, 5, OP_getlocal0, OP_pushbyte, 3, OP_add_i, OP_subtract_i }, { 0, 2, 3, 5, 6 },
            { { 0, kBelowBytes[4] } } },
        { "without an add after it the sequence fuses alone",
            { OP_getlocal2, OP_getlocal3, OP_getlocal0, OP_bitxor, OP_returnvalue }, { 0, 1, 2, 3, 4 },
            { { 1, fusedOf(3, OP_bitxor) } } },
        { "the add not reached", { OP_getlocal2, OP_getlocal3, OP_getlocal0, OP_bitxor, OP_add_i },
            { 0, 1, 2, 3 }, { { 1, fusedOf(3, OP_bitxor) } } },
        { "a property read is no int sequence",
            { OP_getlocal0, OP_getlocal1, OP_getlocal2, OP_getproperty, 4, OP_add_i }, { 0, 1, 2, 3, 5 },
            { { 1, fusedOf(1, OP_getproperty) } } },
        // A line (where a breakpoint stops) between two reads keeps them in separate steps.
        { "a line between the read and the sequence",
            { OP_getlocal2, OP_debugline, 7, OP_getlocal3, OP_getlocal0, OP_bitxor, OP_add_i },
            { 0, 1, 3, 4, 5, 6 }, { { 3, fusedOf(3, OP_bitxor) } } },
        // A loop's step and its less-than test of the same register; the test keeps its own step.
        { "a step and its test",
            { OP_inclocal_i, 2, OP_getlocal2, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] },
            { 0, 2, 3, 4 }, { { 0, kIncrementThenLessBytes[0] }, { 2, fusedOf(2, OP_iflt) } } },
        { "a long register's step and test against a constant",
            { OP_inclocal_i, 5, OP_getlocal, 5, OP_pushbyte, 9, OP_iflt, kOffset[0], kOffset[1], kOffset[2] },
            { 0, 2, 4, 6 }, { { 0, kIncrementThenLessBytes[1] }, { 2, fusedOf(4, OP_iflt) } } },
        { "a test of another register",
            { OP_inclocal_i, 2, OP_getlocal3, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] },
            { 0, 2, 3, 4 }, { { 2, fusedOf(3, OP_iflt) } } },
        { "another comparison",
            { OP_inclocal_i, 2, OP_getlocal2, OP_getlocal1, OP_ifle, kOffset[0], kOffset[1], kOffset[2] },
            { 0, 2, 3, 4 }, { { 2, fusedOf(2, OP_ifle) } } },
        { "a line between the step and the test",
            { OP_inclocal_i, 2, OP_debugline, 7, OP_getlocal2, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1],
                kOffset[2] },
            { 0, 2, 4, 5, 6 }, { { 4, fusedOf(2, OP_iflt) } } },
        // A property's read, an add and its write back of the same name to the same receiver.
        { "a read, an add and a write back",
            { OP_getlocal1, OP_getlocal1, OP_getproperty, 4, OP_getlocal3, OP_add, OP_setproperty, 4 },
            { 0, 1, 2, 4, 5, 6 }, { { 0, kReadModifyWriteBytes[0] } } },
        { "a long receiver and a constant",
            { OP_getlocal, 6, OP_getlocal, 6, OP_getproperty, 0x81, 0x01, OP_pushbyte, 1, OP_add,
                OP_setproperty, 0x81, 0x01 },
            { 0, 2, 4, 7, 9, 10 }, { { 0, kReadModifyWriteBytes[1] } } },
        { "another name written",
            { OP_getlocal1, OP_getlocal1, OP_getproperty, 4, OP_getlocal3, OP_add, OP_setproperty, 5 },
            { 0, 1, 2, 4, 5, 6 }, { { 0, fusedOf(1, OP_getproperty) } } },
        { "another receiver read",
            { OP_getlocal1, OP_getlocal2, OP_getproperty, 4, OP_getlocal3, OP_add, OP_setproperty, 4 },
            { 0, 1, 2, 4, 5, 6 }, { { 0, fusedOf(1, OP_getproperty) } } },
        { "an int add",
            { OP_getlocal1, OP_getlocal1, OP_getproperty, 4, OP_getlocal3, OP_add_i, OP_setproperty, 4 },
            { 0, 1, 2, 4, 5, 6 }, { { 0, fusedOf(1, OP_getproperty) } } },
        { "the test not reached",
            { OP_inclocal_i, 2, OP_getlocal2, OP_getlocal1, OP_iflt, kOffset[0], kOffset[1], kOffset[2] },
            { 0, 2, 3 }, {} },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // One flag for each byte of code, not for each instruction, so operand bytes stay false
        // even when their value equals a read's opcode.
        std::vector<bool> starts(row.code.size(), false);
        for (const uint32_t start : row.starts)
            starts[start] = true;
        std::vector<std::pair<uint32_t, uint8_t>> found;
        // The size passed is the only bound on the raw pointer; the row that ends after two reads
        // checks that a sequence cut short by it is not reported.
        for (const Fusion& f : findFusions(row.code.data(), uint32_t(row.code.size()), starts))
            found.emplace_back(f.offset, f.byte);
        // Comparing whole lists makes an extra, missing or reordered fusion fail, not just a wrong
        // byte. A failing row does not stop the rows after it.
        EXPECT_EQ(found, row.fused);
    }
}

TEST(FusedInstructionsTest, EachFormAndKindHasItsOwnInvalidByte)
{
    // Indexed by the byte value itself, so each byte checked below must be less than kOpcodeCount.
    // Both loops share it, which is how a clash between a form-and-kind byte and one of the other
    // tables is found.
    std::vector<bool> taken(kOpcodeCount, false);
    for (int kind = 0; kind < kKindCount; ++kind)
        for (int form = 0; form < kFormCount; ++form) {
            const uint8_t byte = fusedByte(form, kind);
            // The cast to int makes a failure print a number; a uint8_t would be streamed as a
            // character.
            EXPECT_FALSE(isValidOpcode(byte)) << int(byte);
            EXPECT_FALSE(taken[byte]) << int(byte);
            // Marked only after the check above, or each byte would clash with itself.
            taken[byte] = true;
        }
    // The three tables are joined so that the loop below compares them with each other as well as
    // with the bytes already taken. A new table of fused bytes has to be appended here to be
    // covered.
    std::vector<uint8_t> more(kBelowBytes.begin(), kBelowBytes.end());
    more.insert(more.end(), kIncrementThenLessBytes.begin(), kIncrementThenLessBytes.end());
    more.insert(more.end(), kReadModifyWriteBytes.begin(), kReadModifyWriteBytes.end());
    for (const uint8_t byte : more) {
        EXPECT_FALSE(isValidOpcode(byte)) << int(byte);
        EXPECT_FALSE(taken[byte]) << int(byte);
        taken[byte] = true;
    }
}

} // namespace
} // namespace tvmplus::fused
