// runtime/vm/exec/tests/OpcodeTableTest.cpp
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/vm/exec/OpcodeTable.h"

namespace tvmplus {
namespace {

// Spot checks across the kinds of row: the values come from the
// instruction-set listing, not from the table.
TEST(OpcodeTableTest, RowsMatchTheInstructionSet)
{
    // Every field mirrors one OpcodeInfo member, so a mismatch can be told apart by column. stack
    // is the net change in stack depth, and operands is -1 for a byte that has no operand count.
    struct Row {
        uint8_t op;
        int8_t operands;
        bool canThrow;
        int8_t stack;
        const char* name;
    };
    // Read a row across: 0x61 takes one operand, can throw and leaves the stack two entries
    // shorter. The rows with -1 operands cover both bytes that carry a name, such as 0x33, and
    // bytes named after their own hex value, such as 0x3F.
    const Row kRows[] = {
        { 0x03, 0, true, -1, "throw" },
        { 0x1B, 2, false, -1, "lookupswitch" },
        { 0x24, 1, false, 1, "pushbyte" },
        { 0x32, 2, true, 1, "hasnext2" },
        { 0x44, 2, true, 0, "callstatic" },
        { 0x4F, 2, true, -1, "callpropvoid" },
        { 0x61, 1, true, -2, "setproperty" },
        { 0x65, 1, false, 1, "getscopeobject" },
        { 0xB1, 0, true, -1, "instanceof" },
        { 0xD7, 0, false, -1, "setlocal3" },
        { 0xEF, 4, true, 0, "debug" },
        { 0xF3, 0, false, 0, "timestamp" },
        { 0x00, -1, false, 0, "0x00" },
        { 0x3F, -1, false, 0, "0x3F" },
        { 0x33, -1, false, 0, "lix8" },
        { 0x5B, -1, false, 0, "findpropglobalstrict" },
        { 0x7B, -1, false, 0, "DISABLED_convert_f4" },
        { 0xF5, -1, false, 0, "restarg" },
        { 0xFF, -1, false, 0, "0xFF" },
    };
    for (const Row& row : kRows) {
        // Adds the row's name to any failure below, since the expectations themselves do not say
        // which opcode was read.
        SCOPED_TRACE(row.name);
        const OpcodeInfo& info = opcodeInfo(row.op);
        EXPECT_EQ(info.operandCount, row.operands);
        EXPECT_EQ(info.canThrow, row.canThrow);
        EXPECT_EQ(info.stackEffect, row.stack);
        EXPECT_STREQ(info.name, row.name);
    }
}

TEST(OpcodeTableTest, ValidSetAndBranchRange)
{
    int valid = 0;
    std::set<std::string> names;
    for (int op = 0; op < kOpcodeCount; ++op) {
        const OpcodeInfo& info = opcodeInfo(uint8_t(op));
        // Fatal on purpose: the next line builds a std::string from the name, which must not be
        // done from null.
        ASSERT_NE(info.name, nullptr);
        EXPECT_TRUE(names.insert(info.name).second) << "duplicate name " << info.name;
        // The bool adds 0 or 1, so the loop counts the opcodes accepted as valid.
        valid += isValidOpcode(uint8_t(op));
    }
    EXPECT_EQ(valid, kValidOpcodeCount);
    // The branches are exactly 0x0C-0x1A, each with one s24 operand.
    for (int op = 0; op < kOpcodeCount; ++op)
        EXPECT_EQ(isBranchOpcode(uint8_t(op)), op >= 0x0C && op <= 0x1A) << op;
    // Pins the enumerators to the two ends of the range checked above, 0x1A - 0x0C + 1 = 15
    // opcodes.
    EXPECT_EQ(OP_ifnlt, 0x0C);
    EXPECT_EQ(OP_ifstrictne, 0x1A);
    EXPECT_EQ(opcodeInfo(OP_jump).operandCount, 1);
}

} // namespace
} // namespace tvmplus
