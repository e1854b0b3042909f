// render/3d/kgal/KGALFormat.cpp: the opcode table, the limits rows and the
// token's byte layout.
#include "render/3d/kgal/KGALFormat.h"

#include <cstring>
#include <initializer_list>

namespace kgal {

// Holds the constant tables of the program format, sorts opcodes into the sets that the rules ask
// about, and converts tokens to and from their 24 bytes. A row's position here equals its opcode,
// so 34 to 37 keep placeholder rows and new rows must stay in numeric order. Several opcode sets
// are tested as ranges and so depend on the numbering of the Opcode enum. Token::read and
// Token::write mirror each other and work byte by byte, which makes them independent of host byte
// order and alignment.
const KGALOpcodeInfo kKGALOpcodes[kOpcodeCount] = {
    { "mov", 0, 0x02, 0 },
    { "add", 1, 0x02, 0x02 },
    { "sub", 2, 0x02, 0x02 },
    { "mul", 3, 0x02, 0x02 },
    { "div", 4, 0x02, 0x02 },
    { "rcp", 5, 0x02, 0 },
    { "min", 6, 0x02, 0x02 },
    { "max", 7, 0x02, 0x02 },
    { "frc", 8, 0x02, 0 },
    { "sqt", 9, 0x02, 0 },
    { "rsq", 10, 0x02, 0 },
    { "pow", 11, 0x02, 0x02 },
    { "log", 12, 0x02, 0 },
    { "exp", 13, 0x02, 0 },
    { "nrm", 14, 0x02, 0 },
    { "sin", 15, 0x02, 0 },
    { "cos", 16, 0x02, 0 },
    { "crs", 17, 0x02, 0x02 },
    { "dp3", 18, 0x02, 0x02 },
    { "dp4", 19, 0x02, 0x02 },
    { "abs", 20, 0x02, 0 },
    { "neg", 21, 0x02, 0 },
    { "sat", 22, 0x02, 0 },
    { "m33", 23, 0x02, 0x10 },
    { "m44", 24, 0x02, 0x20 },
    { "m43", 25, 0x02, 0x10 },
    { "ddx", 26, 0x02, 0 },
    { "ddy", 27, 0x02, 0 },
    { "ife", 28, 0x01, 0x01 },
    { "ine", 29, 0x01, 0x01 },
    { "ifg", 30, 0x01, 0x01 },
    { "ifl", 31, 0x01, 0x01 },
    { "els", 32, 0, 0 },
    { "eif", 33, 0, 0 },
    { "___", 34, 0, 0 },
    { "___", 35, 0, 0 },
    { "___", 36, 0, 0 },
    { "___", 37, 0, 0 },
    { "ted", 38, 0, 0 },
    { "kil", 39, 0x01, 0 },
    { "tex", 40, 0x42, 0x48 },
    { "sge", 41, 0x02, 0x02 },
    { "slt", 42, 0x02, 0x02 },
    { "sgn", 43, 0x02, 0 },
    { "seq", 44, 0x02, 0x02 },
    { "sne", 45, 0x02, 0x02 },
    { "tld", 46, 0x42, 0x48 },
};

// Rows L0 to L5; row 0 has seven temporaries.
const KGALLimits kKGALLimits[6] = {
    { 8, 128, 28, 7, 8, 8, 1, 0, 200, 0, 0 },
    { 8, 128, 28, 8, 8, 8, 1, 0, 200, 0, 0 },
    { 8, 250, 64, 26, 8, 8, 1, 0, 1024, 4, 0 },
    { 8, 250, 64, 26, 10, 16, 4, 1, 1024, 4, 0 },
    { 16, 250, 200, 26, 10, 16, 4, 1, 2048, 4, 0 },
    { 16, 250, 200, 26, 10, 16, 4, 1, 2048, 4, 4 },
};

const float kInternalConstants[4][4] = {
    { 0.0f, 1.0f, 0.0f, 0.0f },
    { -1.5500992e-06f, -2.1701389e-05f, 0.0026041667f, 0.00026041668f },
    { -0.020833334f, -0.125f, 1.0f, 0.5f },
    { 0.15915494f, 0.5f, 6.2831855f, -3.1415927f },
};

namespace {

bool inList(uint32_t op, std::initializer_list<uint32_t> list)
{
    for (uint32_t entry : list)
        if (entry == op)
            return true;
    return false;
}

uint64_t readLittle64(const uint8_t* p)
{
    uint64_t v = 0;
    // Runs from the highest byte down so that p[0] ends in the lowest bits: the bytes 34 12
    // followed by six zeros give 0x1234.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void writeLittle64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

bool isUnimplemented(uint32_t op)
{
    return (op >= 34 && op <= 38) || op == kSgn;
}

bool isFragmentOnly(uint32_t op)
{
    return inList(op, { kDdx, kDdy, kKil, kTex });
}

bool needsVersion2(uint32_t op)
{
    return op >= kDdx && op <= kEif;
}

bool isConditionalOpener(uint32_t op)
{
    return op >= kIfe && op <= kIfl;
}

bool hasNoDestination(uint32_t op)
{
    // The range runs from 28 to 39, so it also takes in the unimplemented opcodes 34 to 38.
    return op >= kIfe && op <= kKil;
}

bool hasTwoSources(uint32_t op)
{
    return inList(
        op, { 1, 2, 3, 4, 6, 7, 11, 17, 18, 19, 23, 24, 25, 28, 29, 30, 31, 40, 41, 42, 44, 45, 46 });
}

bool isComparison(uint32_t op)
{
    return inList(op, { 28, 29, 30, 31, 41, 42, 44, 45 });
}

bool needsExactXyz(uint32_t op)
{
    return inList(op, { kNrm, kCrs, kM33, kM43 });
}

bool isMatrix(uint32_t op)
{
    return op >= kM33 && op <= kM43;
}

const KGALLimits& limitsFor(uint32_t version, int32_t profileLevel)
{
    // Version 1 uses only rows 0 and 1, and version 2 stops at row 3. At level 5, version 2 gets
    // row 3 with 1024 tokens, while version 3 gets row 5 with 2048.
    int32_t row = profileLevel;
    if (version == 1)
        row = profileLevel == 0 ? 0 : 1;
    else if (version == 2)
        row = profileLevel > 3 ? 3 : profileLevel;
    // Together with the upper clamp this keeps the index inside the six rows for any level passed
    // in.
    if (row < 0)
        row = 0;
    if (row > 5)
        row = 5;
    return kKGALLimits[row];
}

int32_t profileLevelOf(int32_t profileIndex)
{
    // Seven profile indexes share six levels: 1 and 2 both give level 1, and 6 gives level 5.
    static constexpr int32_t kLevels[] = { 0, 1, 1, 2, 3, 4, 5 };
    return profileIndex >= 0 && profileIndex <= 6 ? kLevels[profileIndex] : 1;
}

uint32_t readVersion(const uint8_t* program)
{
    // The version follows the magic byte. No length is known here, so the caller must have at
    // least five bytes.
    return uint32_t(program[1]) | uint32_t(program[2]) << 8 | uint32_t(program[3]) << 16
        | uint32_t(program[4]) << 24;
}

Token Token::read(const uint8_t* bytes)
{
    // Needs 24 readable bytes; nothing is validated, so unknown opcodes and register types come
    // through as they are.
    Token t;
    t.opcode
        = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    t.destNumber = uint16_t(bytes[4] | bytes[5] << 8);
    t.destMask = bytes[6];
    t.destType = bytes[7];
    t.a.bits = readLittle64(bytes + 8);
    t.b.bits = readLittle64(bytes + 16);
    return t;
}

void Token::write(uint8_t* bytes) const
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(opcode >> (8 * i));
    bytes[4] = uint8_t(destNumber);
    bytes[5] = uint8_t(destNumber >> 8);
    bytes[6] = destMask;
    bytes[7] = destType;
    writeLittle64(bytes + 8, a.bits);
    writeLittle64(bytes + 16, b.bits);
}

} // namespace kgal
