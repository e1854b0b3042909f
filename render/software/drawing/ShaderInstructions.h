// render/software/drawing/ShaderInstructions.h
//
// The program format of the pixel-shader interpreter and the records its
// callers fill in: instructions of five 32-bit words, image descriptors
// and the per-slot cursor and coordinate state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

// Word 0 holds the opcode in byte 0 and three small operands in bytes 1 to
// 3 (sampling mode, channel mask, slot number); d, s, t and u are register
// numbers, a count or a raw constant, as each opcode reads them.
struct ShaderInstruction {
    uint32_t op = 0;
    int32_t d = 0;
    int32_t s = 0;
    int32_t t = 0;
    int32_t u = 0;

    uint8_t opcode() const { return uint8_t(op); }
    uint8_t mode() const { return uint8_t(op >> 8); }
    uint8_t mask() const { return uint8_t(op >> 16); }
    uint8_t slot() const { return uint8_t(op >> 24); }
};
static_assert(sizeof(ShaderInstruction) == 20, "instructions are five words");

constexpr ShaderInstruction shaderInstruction(uint8_t opcode, int32_t d = 0, int32_t s = 0, int32_t t = 0,
    int32_t u = 0, uint8_t mode = 0, uint8_t mask = 0, uint8_t slot = 0)
{
    ShaderInstruction i;
    i.op = uint32_t(opcode) | uint32_t(mode) << 8 | uint32_t(mask) << 16 | uint32_t(slot) << 24;
    i.d = d;
    i.s = s;
    i.t = t;
    i.u = u;
    return i;
}

enum ShaderOpcode : uint8_t {
    kShaderMove = 0,
    kShaderAdd = 1,
    kShaderSub = 2,
    kShaderMul = 3,
    kShaderDiv = 4,
    kShaderMin = 5,
    kShaderMax = 6,
    kShaderMod = 7,
    kShaderPow = 8,
    kShaderStep = 9,
    kShaderAtan2 = 10,
    kShaderAbs = 11,
    kShaderReciprocal = 12,
    kShaderSin = 13,
    kShaderCos = 14,
    kShaderTan = 15,
    kShaderAsin = 16,
    kShaderAcos = 17,
    kShaderAtan = 18,
    kShaderSign = 19,
    kShaderSqrt = 20,
    kShaderRsqrt = 21,
    kShaderExp = 22,
    kShaderExp2 = 23,
    kShaderLog = 24,
    kShaderLog2 = 25,
    kShaderFloor = 26,
    kShaderCeil = 27,
    kShaderFract = 28,
    kShaderEqual = 29,
    kShaderNotEqual = 30,
    kShaderLess = 31,
    kShaderLessEqual = 32,
    kShaderFloatToInt = 33,
    kShaderIntAdd = 48,
    kShaderIntSub = 49,
    kShaderIntMul = 50,
    kShaderIntDiv = 51,
    kShaderBitNot = 52,
    kShaderBitOr = 53,
    kShaderBitAnd = 54,
    kShaderBitXor = 55,
    kShaderIntEqual = 56,
    kShaderIntNotEqual = 57,
    kShaderIntLess = 58,
    kShaderIntLessEqual = 59,
    kShaderIntToFloat = 60,
    kShaderClearIfZero = 61,
    kShaderHeader = 0x81,
    kShaderAdvance = 0x82,
    kShaderConstant = 0x83,
    kShaderSample = 0x84,
    kShaderCoordX = 0x85,
    kShaderCoordY = 0x86,
    kShaderWriteOutput = 0x87,
    kShaderSelect = 0x88,
    kShaderIf = 0x89,
    kShaderElse = 0x8a,
    kShaderEndIf = 0x8b,
};

// Channel mask bits of sample and write instructions; registers D to D+3
// hold red, green, blue and alpha.
constexpr uint8_t kShaderRed = 8;
constexpr uint8_t kShaderGreen = 4;
constexpr uint8_t kShaderBlue = 2;
constexpr uint8_t kShaderAlpha = 1;

// Component types of an image's format (bits 0-3).
enum ShaderComponentType : uint32_t {
    kShaderBytes = 0, // 8-bit B, G, R, A
    kShaderShorts = 1, // 16-bit B, G, R, A, each 0..255
    kShaderFloats = 2, // 32-bit floats, R, G, B, A order
};

constexpr uint32_t shaderFormat(uint32_t type, uint32_t channels, uint32_t rowStride)
{
    return type | channels << 4 | rowStride << 8;
}

struct ShaderImageDescriptor {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0;
    uint8_t* pixels = nullptr;

    uint32_t type() const { return format & 15; }
    uint32_t channels() const { return (format >> 4) & 15; }
    uint32_t rowStride() const { return format >> 8; }
};

constexpr int kShaderSlots = 16;

// Slot flags.
constexpr uint32_t kSlotCoordinates = 1; // the coordinates are read and advanced
constexpr uint32_t kSlotStreamed = 2; // read at the cursor, in step with the output
constexpr uint32_t kSlotConstant = 4; // the cursor stays on one pixel
constexpr uint32_t kSlotStreamRead = 8; // read in the current group: advance the cursor

struct ShaderPoint {
    float x = 0;
    float y = 0;
};

struct ShaderInputSlot {
    float x[4] = {};
    float y[4] = {};
    float rowX[4] = {};
    float rowY[4] = {};
    ShaderPoint pixelStep;
    ShaderPoint rowStep;
    ShaderPoint groupStep;
    ShaderPoint origin { -0.5f, -0.5f };
    uint8_t* cursor = nullptr;
    int32_t pixelBytes = 0;
    int32_t rowSkip = 0;
    uint32_t flags = 0;

    // Lane l starts at (x0, y0) moved by l pixel steps; the row start is
    // the same point.
    void startAt(float x0, float y0)
    {
        for (int l = 0; l < 4; ++l) {
            x[l] = rowX[l] = x0 + float(l) * pixelStep.x;
            y[l] = rowY[l] = y0 + float(l) * pixelStep.y;
        }
    }
};

} // namespace tvmplus
