// render/3d/kgal/KGALFormat.h
//
// The KGAL program format: a 7-byte header (magic 0xA0, a little-endian
// version, the program-type identifier 0xA1 and the shader type, 0 vertex,
// 1 fragment) and 24-byte tokens (opcode, destination number, write mask
// and type, two 64-bit source operands, the second of texture reads a
// sampler operand). This file holds the format's fields, the opcode table,
// the register types and the limits of each profile row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kgal {

constexpr size_t kHeaderSize = 7;
constexpr size_t kTokenSize = 24;
constexpr uint8_t kMagic = 0xA0;
constexpr uint8_t kProgramTypeId = 0xA1;
constexpr uint32_t kLatestVersion = 4;

enum ShaderType : uint8_t { kVertex = 0, kFragment = 1 };

enum RegisterType : uint8_t {
    kAttribute = 0,
    kConstant = 1,
    kTemporary = 2,
    kOutput = 3,
    kVarying = 4,
    kSampler = 5,
    kDepthOutput = 6,
    kInstanceId = 7,
    kInternalConstant = 17,
    kInternalTemporary = 18,
    kAddressRegister = 22,
};

enum Opcode : uint32_t {
    kMov = 0,
    kAdd,
    kSub,
    kMul,
    kDiv,
    kRcp,
    kMin,
    kMax,
    kFrc,
    kSqt,
    kRsq,
    kPow,
    kLog,
    kExp,
    kNrm,
    kSin,
    kCos,
    kCrs,
    kDp3,
    kDp4,
    kAbs,
    kNeg,
    kSat,
    kM33,
    kM44,
    kM43,
    kDdx,
    kDdy,
    kIfe,
    kIne,
    kIfg,
    kIfl,
    kEls,
    kEif,
    kTed = 38,
    kKil = 39,
    kTex = 40,
    kSge = 41,
    kSlt = 42,
    kSgn = 43,
    kSeq = 44,
    kSne = 45,
    kTld = 46,
};
constexpr uint32_t kOpcodeCount = 47;

// Operand rules of the opcode table.
enum OperandRule : uint8_t {
    kScalarSwizzle = 0x01,
    kVectorSource = 0x02,
    kSamplerOperand = 0x08,
    kMatrix3 = 0x10,
    kMatrix4 = 0x20,
    kNoIndirect = 0x40,
};

struct KGALOpcodeInfo {
    char name[4];
    uint32_t opcode;
    uint8_t source1Rule;
    uint8_t source2Rule;
};
extern const KGALOpcodeInfo kKGALOpcodes[kOpcodeCount];

// The opcode sets the rules name.
bool isUnimplemented(uint32_t op);
bool isFragmentOnly(uint32_t op);
bool needsVersion2(uint32_t op);
bool isConditionalOpener(uint32_t op);
bool hasNoDestination(uint32_t op);
bool hasTwoSources(uint32_t op);
bool isComparison(uint32_t op);
bool needsExactXyz(uint32_t op);
bool isMatrix(uint32_t op);
// The block and texture opcodes whose sources other rules skip (32 to 38).
inline bool isFlowOrUnused(uint32_t op)
{
    return op >= kEls && op <= kTed;
}

struct KGALLimits {
    uint16_t attributes;
    uint16_t vertexConstants;
    uint16_t fragmentConstants;
    uint16_t temporaries;
    uint16_t varyings;
    uint16_t fragmentSamplers;
    uint16_t fragmentOutputs;
    uint16_t depthOutputs;
    uint32_t tokens;
    uint32_t nestingDepth;
    uint16_t vertexSamplers;
};
extern const KGALLimits kKGALLimits[6];
// The row for a program's version under profile level P (0 to 5).
const KGALLimits& limitsFor(uint32_t version, int32_t profileLevel);
// The profile level of a 3D context profile index (0 baselineConstrained
// … 6 enhanced); an index outside the table gives 1.
int32_t profileLevelOf(int32_t profileIndex);

// The four fixed vectors of the internal constant registers.
extern const float kInternalConstants[4][4];

// A source operand's fields.
struct Source {
    uint64_t bits = 0;

    uint16_t number() const { return uint16_t(bits); }
    uint8_t offset() const { return uint8_t(bits >> 16); }
    uint8_t swizzle() const { return uint8_t(bits >> 24); }
    uint8_t type() const { return uint8_t(bits >> 32); }
    uint8_t indexType() const { return uint8_t(bits >> 40); }
    uint8_t indexComponent() const { return uint8_t(bits >> 48); }
    uint8_t reserved() const { return uint8_t(bits >> 56) & 0x7F; }
    bool indirect() const { return (bits >> 63) != 0; }

    void setNumber(uint16_t v) { bits = (bits & ~0xFFFFull) | v; }
    void setOffset(uint8_t v) { bits = (bits & ~(0xFFull << 16)) | uint64_t(v) << 16; }
    void setSwizzle(uint8_t v) { bits = (bits & ~(0xFFull << 24)) | uint64_t(v) << 24; }
    void setType(uint8_t v) { bits = (bits & ~(0xFFull << 32)) | uint64_t(v) << 32; }
    void setIndexType(uint8_t v) { bits = (bits & ~(0xFFull << 40)) | uint64_t(v) << 40; }
    void setIndexComponent(uint8_t v) { bits = (bits & ~(0xFFull << 48)) | uint64_t(v) << 48; }

    static Source direct(uint8_t type, uint16_t number, uint8_t swizzle = 0xE4)
    {
        Source s;
        s.setType(type);
        s.setNumber(number);
        s.setSwizzle(swizzle);
        return s;
    }
};

// A sampler operand's fields.
struct Sampler {
    uint64_t bits = 0;

    uint16_t number() const { return uint16_t(bits); }
    int8_t lodBias() const { return int8_t(bits >> 16); }
    uint8_t type() const { return uint8_t(bits >> 32); }
    uint8_t format() const { return uint8_t(bits >> 40) & 0xF; }
    uint8_t dimension() const { return uint8_t(bits >> 44) & 0xF; }
    uint8_t special() const { return uint8_t(bits >> 48) & 0xF; }
    uint8_t wrap() const { return uint8_t(bits >> 52) & 0xF; }
    uint8_t mipmap() const { return uint8_t(bits >> 56) & 0xF; }
    uint8_t filter() const { return uint8_t(bits >> 60) & 0xF; }

    void setFormat(uint8_t v) { bits = (bits & ~(0xFull << 40)) | uint64_t(v & 0xF) << 40; }
    void setSpecial(uint8_t v) { bits = (bits & ~(0xFull << 48)) | uint64_t(v & 0xF) << 48; }
};
constexpr uint64_t kSpecialFlagBits = 0xFull << 48;

// One token, read from or written to its 24 bytes.
struct Token {
    uint32_t opcode = 0;
    uint16_t destNumber = 0;
    uint8_t destMask = 0;
    uint8_t destType = 0;
    Source a;
    Source b;

    static Token read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
    Sampler sampler() const { return Sampler { b.bits }; }
};

uint32_t readVersion(const uint8_t* program);

// The components a swizzle selects (the union of its four selectors).
inline uint8_t swizzleComponents(uint8_t swizzle)
{
    uint8_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= uint8_t(1u << ((swizzle >> (2 * i)) & 3));
    return mask;
}

inline bool isScalarSwizzle(uint8_t swizzle)
{
    return swizzle == 0x00 || swizzle == 0x55 || swizzle == 0xAA || swizzle == 0xFF;
}

} // namespace kgal
