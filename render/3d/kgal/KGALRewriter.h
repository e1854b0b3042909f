// render/3d/kgal/KGALRewriter.h
//
// The KGAL token rewriting pass: before a program becomes native shader
// code, tokens the target cannot express (matrix instructions, sources
// that must be scalar or unswizzled, outputs some instructions may not
// write, special texture formats, …) are replaced by equivalent sequences
// over the internal registers. Each rule has a bit in the flag word. A pass
// that changes the stream is checked by the validator in internal mode and
// handed to the next pass, which uses the next internal temporary; the
// result is the last stream that changed. Pass numbers above 25 fail.
#pragma once

#include "render/3d/kgal/KGALProgramUsage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kgal {

// The rules' flag bits.
enum RewriteFlag : uint64_t {
    kExpandMatrices = 0x1,
    kNormaliseByDot = 0x2,
    kDivideByReciprocal = 0x10,
    kSaturateByMinMax = 0x20,
    kNormaliseIntoTemporary = 0x40,
    kAddressRegisterRule = 0x100,
    kSquareRootByReciprocal = 0x200,
    kTexturePartialMask = 0x1000,
    kKillThroughTemporary = 0x2000,
    kTwoAttributeSources = 0x4000,
    kScalarOnlyOpcodes = 0x10000,
    kTwoVaryingSources = 0x40000,
    kTextureSwizzledCoordinates = 0x80000,
    kCrossUnswizzled = 0x100000,
    kIndirectSourceOne = 0x200000,
    kOutputThroughTemporary = 0x400000,
    kPowerAliasing = 0x800000,
    kCrossAliasing = 0x1000000,
    kMatrixAliasing = 0x2000000,
    kExpandPartialMatrices = 0x4000000,
    kNativeSwizzles = 0x8000000,
    kOpaqueCompressedTexture = 0x10000000,
    kTextureConstantCoordinates = 0x20000000,
    kSeparateAlphaTexture = 0x40000000,
    kCompareBySets = 0x80000000,
    kSingleAndDualChannelTextures = 0x100000000,
    kScalarDepth = 0x800000000,
    kTwoConstantSources = 0x1000000000,
};

constexpr uint32_t kLastRewritePass = 25;

// out empty with true: unchanged. usage is the program's record (its
// conditional varyings are cleared by the first pass that emits them).
bool rewriteTokens(const uint8_t* program, size_t length, uint64_t flags, std::vector<uint8_t>& out,
    KGALProgramUsage& usage, uint32_t pass = 0);

} // namespace kgal
