// runtime/vm/exec/OpcodeTable.cpp: the 256 entries, built at compile time
// from the two lists in the header.
#include "runtime/vm/exec/OpcodeTable.h"

#include <array>

namespace tvmplus {

namespace {

// "0x00" to "0xFF": the names of bytes that are neither instructions nor
// reserved names. Upper-case hexadecimal, as in every listing of the code.
struct HexNames {
    char text[kOpcodeCount][5];
};

constexpr HexNames makeHexNames()
{
    HexNames names {};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < kOpcodeCount; ++i) {
        names.text[i][0] = '0';
        names.text[i][1] = 'x';
        names.text[i][2] = kDigits[i >> 4];
        names.text[i][3] = kDigits[i & 15];
        names.text[i][4] = 0;
    }
    return names;
}

constexpr HexNames kHexNames = makeHexNames();

constexpr std::array<OpcodeInfo, kOpcodeCount> makeTable()
{
    std::array<OpcodeInfo, kOpcodeCount> table {};
    for (int i = 0; i < kOpcodeCount; ++i)
        table[i] = { -1, false, 0, kHexNames.text[i] };
#define TVM_OPCODE_ROW(byte, name, operands, canThrow, stack)                                                \
    table[byte] = { operands, canThrow, stack, #name };
    TVM_VALID_OPCODES(TVM_OPCODE_ROW)
#undef TVM_OPCODE_ROW
#define TVM_OPCODE_ROW(byte, id, text) table[byte].name = text;
    TVM_NAMED_INVALID_OPCODES(TVM_OPCODE_ROW)
#undef TVM_OPCODE_ROW
    return table;
}

} // namespace

// The previous extern declaration gives the table external linkage.
constexpr std::array<OpcodeInfo, kOpcodeCount> kOpcodeTable = makeTable();

namespace {

constexpr int countValid()
{
    int n = 0;
    for (const OpcodeInfo& info : kOpcodeTable)
        n += info.operandCount >= 0;
    return n;
}
static_assert(countValid() == kValidOpcodeCount, "the instruction list must hold every valid opcode once");

} // namespace

} // namespace tvmplus
