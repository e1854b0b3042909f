// render/3d/kgal/KGALProgramUsage.cpp
#include "render/3d/kgal/KGALProgramUsage.h"

#include "render/3d/kgal/KGALErrors.h"
#include "render/3d/kgal/KGALFormat.h"

#include <string>

namespace kgal {

namespace {

// Adds mask to masks[number] when the register exists in the record.
template <size_t N> void mark(std::array<uint8_t, N>& masks, uint32_t number, uint8_t mask)
{
    if (number < N)
        masks[number] |= mask;
}

void markRegister(KGALProgramUsage& usage, uint8_t type, uint32_t number, uint8_t mask)
{
    switch (type) {
    case kAttribute:
        mark(usage.attributesRead, number, mask);
        break;
    case kConstant:
        mark(usage.constantsRead, number, mask);
        break;
    case kTemporary:
        mark(usage.temporariesUsed, number, mask);
        break;
    case kVarying:
        mark(usage.varyingsUsed, number, mask);
        break;
    case kInternalConstant:
        mark(usage.internalConstantsRead, number, mask);
        break;
    case kInternalTemporary:
        mark(usage.internalTemporariesUsed, number, mask);
        break;
    case kAddressRegister:
        if (number == 0)
            usage.addressRegisterUsed |= mask;
        break;
    case kInstanceId:
        usage.instanceId = true;
        break;
    default:
        break;
    }
}

void markSource(KGALProgramUsage& usage, Source s, uint32_t rows)
{
    if (s.type() == kSampler)
        return;
    if (s.indirect()) {
        usage.indirect = true;
        markRegister(usage, s.indexType(), s.number(), uint8_t(1u << (s.indexComponent() & 3)));
        return;
    }
    const uint8_t mask = swizzleComponents(s.swizzle());
    for (uint32_t row = 0; row < rows; ++row)
        markRegister(usage, s.type(), uint32_t(s.number()) + row, mask);
}

void markDestination(KGALProgramUsage& usage, const Token& t, int depth)
{
    switch (t.destType) {
    case kTemporary:
        mark(usage.temporariesUsed, t.destNumber, t.destMask);
        break;
    case kOutput:
        mark(usage.outputsWritten, t.destNumber, t.destMask);
        break;
    case kDepthOutput:
        usage.depthOutputWritten |= t.destMask;
        break;
    case kInternalTemporary:
        mark(usage.internalTemporariesUsed, t.destNumber, t.destMask);
        break;
    case kAddressRegister:
        if (t.destNumber == 0)
            usage.addressRegisterUsed |= t.destMask;
        break;
    case kVarying:
        mark(depth > 0 ? usage.conditionalVaryings : usage.varyingsUsed, t.destNumber, t.destMask);
        break;
    default:
        break;
    }
}

void findConstantRanges(KGALProgramUsage& usage)
{
    const uint32_t last = usage.shaderType == kFragment ? 200 : 250;
    usage.rangeCount = 0;
    for (uint32_t i = 0; i < last;) {
        if (!usage.constantsRead[i]) {
            ++i;
            continue;
        }
        uint32_t end = i;
        while (end < last && usage.constantsRead[end])
            ++end;
        if (usage.rangeCount < usage.ranges.size()) {
            usage.ranges[usage.rangeCount++] = { uint16_t(i), uint16_t(end - i) };
        } else {
            KGALProgramUsage::Range& eighth = usage.ranges.back();
            eighth.count = uint16_t(end - eighth.first);
        }
        i = end;
    }
}

} // namespace

void analyzeProgram(const uint8_t* bytes, size_t length, KGALProgramUsage& usage)
{
    usage = KGALProgramUsage();
    if (!bytes || length < kHeaderSize)
        return;
    usage.shaderType = bytes[6];
    usage.version = readVersion(bytes);
    usage.tokenCount = uint32_t((length - kHeaderSize) / kTokenSize);
    int depth = 0;
    for (uint32_t i = 0; i < usage.tokenCount; ++i) {
        const Token t = Token::read(bytes + kHeaderSize + size_t(i) * kTokenSize);
        const uint32_t op = t.opcode;
        if (!isFlowOrUnused(op)) {
            markSource(usage, t.a, 1);
            if (hasTwoSources(op))
                markSource(usage, t.b, op == kM44 ? 4 : (op == kM33 || op == kM43) ? 3 : 1);
        }
        if (isConditionalOpener(op))
            ++depth;
        else if (op == kEif && depth > 0)
            --depth;
        if (!hasNoDestination(op))
            markDestination(usage, t, depth);
        if (op == kSin || op == kCos)
            usage.sinOrCos = true;
        if (op == kDdx || op == kDdy)
            usage.derivatives = true;
        if (op == kTex || op == kTed) {
            ++usage.textureInstructions;
            const Sampler s = t.sampler();
            if (s.number() < usage.samplers.size())
                usage.samplers[s.number()] = s.bits;
        }
        if (op == kKil)
            ++usage.kills;
        if (op == kKil || op == kSge || op == kSlt || op == kSgn || op == kSeq || op == kSne)
            usage.kilOrSet = true;
        if (op == kTld) {
            const Sampler s = t.sampler();
            if (s.number() < usage.vertexSamplers.size())
                usage.vertexSamplers[s.number()] = s.bits;
        }
    }
    for (size_t v = 0; v < usage.varyingsUsed.size(); ++v) {
        const uint8_t added = uint8_t(usage.conditionalVaryings[v] & ~usage.varyingsUsed[v]);
        if (added)
            usage.varyingsUsed[v] |= added;
        else
            usage.conditionalVaryings[v] = 0;
    }
    if (usage.indirect)
        usage.constantsRead.fill(15);
    findConstantRanges(usage);
    for (uint8_t mask : usage.varyingsUsed)
        usage.varyingCount += mask != 0;
}

bool checkLinkage(const KGALProgramUsage& fragment, const KGALProgramUsage& vertex,
    KGALValidationResult& result, KGALErrorContext* context)
{
    result.context = context;
    if (fragment.shaderType != kFragment)
        return result.fail(kNoArguments, kKGALFragmentTypeMismatch);
    if (vertex.shaderType != kVertex)
        return result.fail(kNoArguments, kKGALVertexTypeMismatch);
    for (size_t v = 0; v < fragment.varyingsUsed.size(); ++v) {
        const uint8_t read = fragment.varyingsUsed[v];
        const uint8_t written = vertex.varyingsUsed[v];
        if (read & ~written)
            return result.fail(kTextOnly, kKGALVaryingNotWritten, 0, std::to_string(v));
        if (written && written != 15)
            return result.fail(kTextOnly, kKGALVaryingPartiallyWritten, 0, std::to_string(v));
    }
    if (fragment.outputsWritten[0] != 15)
        return result.fail(kNoArguments, kKGALFragmentOutputPartial);
    bool gap = false;
    for (size_t o = 1; o < fragment.outputsWritten.size(); ++o) {
        const uint8_t written = fragment.outputsWritten[o];
        if (!written) {
            gap = true;
            continue;
        }
        if (written != 15)
            return result.fail(kNoArguments, kKGALFragmentOutputPartial);
        if (gap)
            return result.fail(kNoArguments, kKGALNonConsecutiveOutputs);
    }
    if (vertex.outputsWritten[0] != 15)
        return result.fail(kNoArguments, kKGALVertexOutputPartial);
    if (fragment.version != vertex.version)
        return result.fail(kNoArguments, kKGALVersionMismatch);
    return true;
}

} // namespace kgal
