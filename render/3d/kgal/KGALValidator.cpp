// render/3d/kgal/KGALValidator.cpp: the header checks, then one walk over
// the tokens keeping which temporary components each branch has written,
// the outputs written and the samplers seen.
#include "render/3d/kgal/KGALValidator.h"

#include "render/3d/kgal/KGALErrors.h"
#include "render/3d/kgal/KGALFormat.h"

#include <array>
#include <vector>

namespace kgal {

namespace {

// Register numbers index the state arrays directly after the range check, so the temporaries limit
// in each limits row must not exceed this count.
constexpr int kTemporaryCount = 26;
constexpr int kSamplerSlots = 16;
using TemporaryState = std::array<uint8_t, kTemporaryCount>;

// One open conditional block. Each state holds a four-bit mask per temporary, x as 1 up to w as 8,
// of the components sure to be written at this point of that branch; 3 means x and y.
struct Level {
    bool elseSeen = false;
    TemporaryState ifState {};
    TemporaryState elseState {};
    TemporaryState& current() { return elseSeen ? elseState : ifState; }
};

// The subtraction gives an index only if limitsFor returns a reference into kKGALLimits itself; a
// copied row would break it. The index is wanted because some opcode rules start at a given row.
int32_t limitsRowIndex(uint32_t version, int32_t profileLevel)
{
    return int32_t(&limitsFor(version, profileLevel) - kKGALLimits);
}

// State for a single pass over one program. m_levels is the stack of open blocks above m_root, and
// m_limits stays null until header() succeeds, so the range checks may run only after it. Nothing
// resets the masks, so each program needs a new Walk.
class Walk {
public:
    Walk(const uint8_t* bytes, size_t length, bool internal, int32_t profileLevel,
        KGALValidationResult& result)
        : m_bytes(bytes)
        , m_length(length)
        , m_internal(internal)
        , m_profileLevel(profileLevel)
        , m_result(result)
    {
    }

    bool run();

private:
    bool header();
    bool token(uint32_t t, const Token& token, uint32_t previousOpcode);
    bool destination(const Token& token);
    bool source(Source operand, uint8_t rule);
    bool sampler(Source operand, uint8_t rule);
    // 0 when (type, number) lies within the row, else the error id.
    int32_t rangeError(uint8_t type, uint32_t number, bool vertex) const;
    // The message quotes m_result.operandName, so the caller has to set that name before it checks
    // the operand.
    bool operandFail(int32_t id, int32_t integer = 0) { return m_result.fail(kOperand, id, integer); }
    bool tokenFail(int32_t id) { return m_result.fail(kProgramNumberToken, id, int32_t(m_t)); }
    // Reads the opcode table, so the opcode must already be known to be below kOpcodeCount.
    bool nameFail(int32_t id, uint32_t opcode)
    {
        return m_result.fail(kProgramNameToken, id, 0, kKGALOpcodes[opcode].name);
    }
    TemporaryState& current() { return m_levels.empty() ? m_root : m_levels.back().current(); }
    // The state around the innermost block: m_root when one block is open, the outer block's
    // running branch when two are.
    TemporaryState& enclosing()
    {
        return m_levels.size() < 2 ? m_root : m_levels[m_levels.size() - 2].current();
    }
    bool vertex() const { return m_shader == kVertex; }
    bool inBlock() const { return !m_levels.empty(); }

    const uint8_t* m_bytes;
    size_t m_length;
    bool m_internal;
    int32_t m_profileLevel;
    KGALValidationResult& m_result;

    uint32_t m_version = 0;
    uint8_t m_shader = 0;
    int32_t m_row = 0;
    const KGALLimits* m_limits = nullptr;
    uint32_t m_t = 0;
    uint8_t m_reservedTypeBits = 0xF0;
    std::array<uint64_t, kSamplerSlots> m_samplers {};
    TemporaryState m_root {};
    std::array<uint8_t, 4> m_outputs {};
    std::vector<Level> m_levels;
};

bool Walk::header()
{
    // Comes first so that the fixed byte positions read below lie inside the program.
    if (m_length <= 30)
        return m_result.fail(kProgramOnly, kKGALTooShort);
    if (m_bytes[0] != kMagic)
        return m_result.fail(kProgramOnly, kKGALBadMagic);
    m_version = readVersion(m_bytes);
    if (m_version > kLatestVersion)
        return m_result.fail(kProgramNumberToken, kKGALBadVersion, int32_t(kLatestVersion));
    if (m_bytes[5] != kProgramTypeId)
        return m_result.fail(kProgramOnly, kKGALBadProgramType);
    if (m_bytes[6] > 1)
        return m_result.fail(kProgramOnly, kKGALBadShaderType);
    m_shader = m_bytes[6];
    // Version 2 needs profile level 2, version 3 level 4 and version 4 level 5, so a version 3
    // program at level 3 is refused.
    if ((m_version == 2 && m_profileLevel < 2) || (m_version == 3 && m_profileLevel < 4)
        || (m_version == 4 && m_profileLevel < 5))
        return m_result.fail(kProgramNumberToken, kKGALVersionNeedsProfile, int32_t(m_version));
    m_row = limitsRowIndex(m_version, m_profileLevel);
    m_limits = &kKGALLimits[m_row];
    // Selects the destination type bits that must be clear: 0xF0 leaves types 0 to 15, 0xE0 leaves
    // 0 to 31 for internal streams.
    m_reservedTypeBits = m_internal ? 0xE0 : 0xF0;
    return true;
}

bool Walk::run()
{
    if (!header())
        return false;
    const size_t count = (m_length - kHeaderSize) / kTokenSize;
    // No accepted token has this opcode, so the first token sees no predecessor.
    uint32_t previous = kOpcodeCount;
    for (size_t i = 0; i < count; ++i) {
        m_t = uint32_t(i + 1);
        // Set before the token is examined, because a failure may raise at once and quote it.
        // Numbers count from 1.
        m_result.tokenNumber = std::to_string(m_t);
        const Token t = Token::read(m_bytes + kHeaderSize + i * kTokenSize);
        if (!token(m_t, t, previous))
            return false;
        previous = t.opcode;
    }
    if (inBlock())
        return m_result.fail(kProgramOnly, kKGALOpenBlockAtEnd);
    return true;
}

// The order of the checks decides which error a token with several faults reports. The opcode
// tests come first because the table lookups below depend on them.
bool Walk::token(uint32_t t, const Token& token, uint32_t previousOpcode)
{
    const uint32_t op = token.opcode;
    if (op >= kOpcodeCount)
        return m_result.fail(kProgramNumberToken, kKGALOpcodeOutOfRange, int32_t(op));
    if (isUnimplemented(op))
        return nameFail(kKGALOpcodeNotImplemented, op);
    if (isFragmentOnly(op) && vertex())
        return nameFail(kKGALOpcodeFragmentOnly, op);
    if (needsVersion2(op) && m_row <= 1)
        return nameFail(kKGALOpcodeNeedsVersion2, op);

    // Sources are judged before the destination is recorded, so a token cannot satisfy its own
    // read: a first token that reads and writes temporary 0 fails as not written. They also
    // precede the block handling, so an opener's operands are judged by the state around its
    // block.
    const KGALOpcodeInfo& info = kKGALOpcodes[op];
    m_result.operandName = "source operand 1";
    if (!source(token.a, info.source1Rule))
        return false;
    m_result.operandName = "source operand 2";
    if (!source(token.b, info.source2Rule))
        return false;

    if (!isFlowOrUnused(op)) {
        if (hasTwoSources(op) && !isConditionalOpener(op) && token.a.type() == kConstant
            && token.b.type() == kConstant)
            return tokenFail(kKGALBothSourcesConstant);
        if (isMatrix(op) && token.b.swizzle() != 0xE4)
            return nameFail(kKGALMatrixSwizzle, op);
        // A lone constant source is refused under the same id as two constant sources; mov and
        // internal streams are exempt.
        if (!m_internal && !hasTwoSources(op) && op != kMov && token.a.type() == kConstant)
            return tokenFail(kKGALBothSourcesConstant);
        // tex and tld are left out because their second operand is a sampler, whose bits have a
        // different layout.
        if (hasTwoSources(op) && op != kTex && op != kTld && token.a.indirect() && token.b.indirect())
            return nameFail(kKGALBothIndirect, op);
    }
    // Identical operand bits mean the same register and swizzle on both sides, so the comparison's
    // outcome would be fixed.
    if (m_row >= 2 && isComparison(op) && token.a.bits == token.b.bits)
        return tokenFail(kKGALConstantCondition);

    if (isConditionalOpener(op)) {
        if (m_levels.size() >= m_limits->nestingDepth)
            return tokenFail(kKGALNestingOverflow);
        Level level;
        // The branch starts with what is already written outside it. This copy must be taken
        // before the push, after which current() would be the new level.
        level.ifState = current();
        m_levels.push_back(level);
    } else if (op == kEls) {
        if (m_levels.empty() || m_levels.back().elseSeen)
            return tokenFail(kKGALBrokenElse);
        Level& level = m_levels.back();
        // The else branch starts from the state before the if, since nothing written in the if
        // branch has happened on this path. The enclosing state has not changed while the block
        // was open.
        level.elseState = enclosing();
        level.elseSeen = true;
    } else if (op == kEif) {
        if (m_levels.empty())
            return tokenFail(kKGALNestingUnderflow);
        Level& level = m_levels.back();
        // Only components written in both branches are sure to be written afterwards. With x
        // written before (1), xy after the if branch (3) and xyz after the else (7), the outer
        // mask becomes 1 | (3 & 7) = 3. Without an else the block may be skipped, so its writes
        // are dropped.
        if (level.elseSeen) {
            TemporaryState& outer = enclosing();
            for (int i = 0; i < kTemporaryCount; ++i)
                outer[i] |= uint8_t(level.ifState[i] & level.elseState[i]);
        }
        if (isConditionalOpener(previousOpcode) || previousOpcode == kEls)
            return tokenFail(kKGALEmptyBranch);
        m_levels.pop_back();
    }

    if (hasNoDestination(op)) {
        if (token.destNumber || token.destMask || token.destType)
            return nameFail(kKGALDestinationNotZero, op);
    } else {
        m_result.operandName = "destination operand";
        if (!destination(token))
            return false;
    }

    if ((op == kDdx || op == kDdy) && inBlock())
        return tokenFail(kKGALDerivativeInBlock);
    // Inside a fragment block the texture coordinates must come straight from a varying; a
    // temporary or a constant is refused.
    if (op == kTex && inBlock() && !vertex() && token.a.type() != kVarying)
        return tokenFail(kKGALComputedTexInBlock);
    if (op == kTld && !vertex())
        return m_result.fail(kProgramNameToken, kKGALOpcodeVertexOnly, 0, "tld");
    if (op == kTld && m_version <= 3)
        return m_result.fail(kProgramOnly, kKGALVertexFetchNeedsVersion4);
    if (op == kTex || op == kTld) {
        const Sampler s = token.sampler();
        if (s.number() < kSamplerSlots) {
            uint64_t& entry = m_samplers[s.number()];
            // A slot already holding a sampler must match the new use in each bit outside the
            // special flags. Those flags may differ between tokens and are gathered in the entry;
            // the first use stores the operand whole.
            if (Sampler { entry }.type() == kSampler) {
                if ((entry ^ s.bits) & ~kSpecialFlagBits)
                    return tokenFail(kKGALSamplerMismatch);
                entry |= s.bits & kSpecialFlagBits;
            } else {
                entry = s.bits;
            }
        }
    }
    // Tested last, so a token past the limit that is also malformed reports its own error first.
    if (!m_internal && t > m_limits->tokens)
        return m_result.fail(kProgramNumberToken, kKGALTooManyTokens, int32_t(t));
    return true;
}

bool Walk::destination(const Token& token)
{
    const uint8_t type = token.destType;
    // Range comes before the type rules, so a depth output in a vertex program, or a type the
    // range check does not know, is refused here.
    if (int32_t id = rangeError(type, token.destNumber, vertex()))
        return operandFail(id);
    if (token.destMask > 15 || (type & m_reservedTypeBits))
        return operandFail(kKGALReservedBits);
    switch (type) {
    case kAttribute:
        return operandFail(kKGALWriteAttribute);
    case kConstant:
        return operandFail(kKGALWriteConstant);
    case kOutput:
        // Fragment outputs must be written whole, while a vertex program may build its output from
        // several partial writes.
        if (!vertex() && token.destMask != 15)
            return operandFail(kKGALOutputMask);
        break;
    case kVarying:
        if (!vertex())
            return operandFail(kKGALWriteVaryingInFragment);
        break;
    case kSampler:
        return operandFail(kKGALWriteSampler);
    case kDepthOutput:
        if (!vertex() && token.destMask != 1)
            return operandFail(kKGALDepthMask);
        break;
    case kInstanceId:
        return operandFail(kKGALWriteInstanceId);
    case kTemporary:
        break;
    // Writable only in internal streams. Their writes are not tracked, so reading one is never
    // refused as unwritten.
    case kInternalTemporary:
    case kAddressRegister:
        if (!m_internal)
            return operandFail(kKGALUnknownRegisterType);
        break;
    default:
        return operandFail(kKGALUnknownRegisterType);
    }
    if (token.destMask == 0)
        return operandFail(kKGALZeroWriteMask);
    if (needsExactXyz(token.opcode) && token.destMask != 7)
        return nameFail(kKGALMustMaskW, token.opcode);
    if ((type == kOutput || type == kDepthOutput) && inBlock())
        return tokenFail(kKGALOutputInBlock);
    if (type == kOutput && token.destNumber < m_outputs.size()) {
        uint8_t& written = m_outputs[token.destNumber];
        // Overlap matters only in fragment programs. A vertex program may write xy and later yzw,
        // and the masks 3 and 14 simply join to 15.
        if (!vertex() && (written & token.destMask))
            return tokenFail(kKGALOutputWrittenTwice);
        written |= token.destMask;
    }
    // Goes to the innermost running branch only; the outer state learns of it when the block's eif
    // merges both branches.
    if (type == kTemporary)
        current()[token.destNumber] |= token.destMask;
    return true;
}

// Checks the number alone; whether the program may read or write such a register is left to the
// callers.
int32_t Walk::rangeError(uint8_t type, uint32_t number, bool inVertex) const
{
    const KGALLimits& l = *m_limits;
    switch (type) {
    case kAttribute:
        return number < l.attributes ? 0 : kKGALAttributeOutOfBounds;
    case kConstant:
        return number < (inVertex ? l.vertexConstants : l.fragmentConstants) ? 0 : kKGALConstantOutOfBounds;
    case kTemporary:
        return number < l.temporaries ? 0 : kKGALTemporaryOutOfBounds;
    case kOutput:
        return (inVertex ? number == 0 : number < l.fragmentOutputs) ? 0 : kKGALOutputOutOfBounds;
    case kVarying:
        return number < l.varyings ? 0 : kKGALVaryingOutOfBounds;
    case kSampler:
        if (!inVertex)
            return number < l.fragmentSamplers ? 0 : kKGALSamplerOutOfBounds;
        // A limit of zero passes any number on purpose: sampler() then reports that samplers
        // belong to fragment programs, which says more than an out-of-bounds error.
        return l.vertexSamplers == 0 || number < l.vertexSamplers ? 0 : kKGALSamplerOutOfBounds;
    case kDepthOutput:
        if (inVertex)
            return kKGALDepthOutputInVertex;
        return number < l.depthOutputs ? 0 : kKGALDepthOutputOutOfBounds;
    // These types have no limit in the row, so any number passes here.
    case kInstanceId:
    case kInternalConstant:
    case kInternalTemporary:
    case kAddressRegister:
        return 0;
    default:
        return kKGALUnknownRegisterType;
    }
}

bool Walk::sampler(Source operand, uint8_t rule)
{
    const Sampler s { operand.bits };
    if (int32_t id = rangeError(kSampler, s.number(), vertex()))
        return operandFail(id);
    if (vertex() && m_limits->vertexSamplers == 0)
        return operandFail(kKGALSamplerOnlyInFragment);
    if (!(rule & kSamplerOperand))
        return operandFail(kKGALSamplerNotSecondOperand);
    // Dimension 1 accepts only wrap 0. Larger dimensions are refused just below, whatever their
    // wrap.
    if (s.dimension() == 1 && s.wrap() != 0)
        return operandFail(kKGALCubeNeedsClamp);
    if (s.dimension() > 1)
        return operandFail(kKGALUnknownDimension, s.dimension());
    if (s.filter() > 5)
        return operandFail(kKGALUnknownFilter, s.filter());
    // In vertex programs filters 2 to 5 pass only when special bit 4 is set.
    if (vertex() && s.filter() >= 2 && !(s.special() & 4))
        return operandFail(kKGALAnisotropicInVertex, s.filter());
    if (s.mipmap() > 2)
        return operandFail(kKGALUnknownMipmap, s.mipmap());
    if (s.wrap() > 3)
        return operandFail(kKGALUnknownWrap, s.wrap());
    // Bits 1 and 2 are refused in both modes, bit 8 only outside internal streams: special 12
    // gives 12 & 0xB = 8 and fails, but 12 & 0x3 = 0 and passes.
    const uint8_t unknownFlags = m_internal ? 0x3 : 0xB;
    if (s.special() & unknownFlags)
        return operandFail(kKGALUnknownSpecialFlag, s.special());
    return true;
}

bool Walk::source(Source operand, uint8_t rule)
{
    // An operand the opcode does not use must be zero in all its bits.
    if (rule == 0)
        return operand.bits == 0 ? true : operandFail(kKGALUnusedOperandNotZero);
    const uint8_t type = operand.type();
    // Handled apart because a sampler's bits do not follow the register layout that the checks
    // below read.
    if (type == kSampler)
        return sampler(operand, rule);
    if (rule & kSamplerOperand)
        return operandFail(kKGALSamplerRequired);
    const uint8_t typeLimit = m_internal ? 31 : 15;
    if (operand.reserved() || operand.indexComponent() > 3 || type > typeLimit
        || operand.indexType() > typeLimit)
        return operandFail(kKGALReservedBits);

    if (!operand.indirect()) {
        // Offset, index type and index component mean something only for indirect operands, so a
        // direct one must leave them zero.
        if (operand.offset() || operand.indexType() || operand.indexComponent())
            return operandFail(kKGALIndirectFieldsNotZero);
        // A matrix operand names its first row and takes the next registers for the others. With a
        // limit of 128, a four-row matrix at 125 fails, as its last row would be 128.
        const uint32_t rows = (rule & kMatrix4) ? 4 : (rule & kMatrix3) ? 3 : 1;
        for (uint32_t row = 0; row < rows; ++row)
            if (int32_t id = rangeError(type, uint32_t(operand.number()) + row, vertex()))
                return operandFail(id);
        if ((rule & kScalarSwizzle) && !isScalarSwizzle(operand.swizzle()))
            return operandFail(kKGALScalarSwizzleRequired);
        switch (type) {
        case kAttribute:
            return vertex() ? true : operandFail(kKGALAttributeInFragment);
        case kTemporary: {
            const uint8_t mask = current()[operand.number()];
            if (mask == 0)
                return operandFail(kKGALTemporaryNotWritten);
            // Internal fragment streams need only some component written; elsewhere each component
            // the swizzle reads must be. With xy written (3), a swizzle reading z gives 4 & ~3 = 4
            // and is refused.
            const bool checked = !(m_internal && !vertex());
            if (checked && mask != 15 && (swizzleComponents(operand.swizzle()) & ~mask))
                return operandFail(kKGALTemporaryComponentNotWritten);
            return true;
        }
        case kOutput:
            return operandFail(kKGALReadOutput);
        case kVarying:
            return vertex() ? operandFail(kKGALVaryingInVertex) : true;
        case kInstanceId:
            return vertex() ? true : operandFail(kKGALInstanceIdInFragment);
        case kInternalConstant:
        case kInternalTemporary:
        case kAddressRegister:
            return m_internal ? true : operandFail(kKGALUnknownRegisterType);
        case kConstant:
            return true;
        default:
            return operandFail(kKGALUnknownRegisterType);
        }
    }

    if (!vertex())
        return operandFail(kKGALIndirectInFragment);
    if (type != kConstant)
        return operandFail(kKGALIndirectNotConstant);
    if (rule & kNoIndirect)
        return operandFail(kKGALIndirectNotAllowed);
    // For an indirect operand the number names the register holding the index, not the constant
    // being read, so range and written state are checked against the index type.
    const uint8_t indexType = operand.indexType();
    if (int32_t id = rangeError(indexType, operand.number(), true))
        return operandFail(id);
    switch (indexType) {
    case kAttribute:
    case kConstant:
        return true;
    case kTemporary: {
        const uint8_t mask = current()[operand.number()];
        if (mask == 0)
            return operandFail(kKGALTemporaryNotWritten);
        // One component supplies the index: component 2 tests bit 4, so a temporary with only xy
        // written (3) is refused.
        if (mask != 15 && !(mask & (1u << operand.indexComponent())))
            return operandFail(kKGALTemporaryComponentNotWritten);
        return true;
    }
    case kInstanceId:
        return m_version <= 2 ? operandFail(kKGALInstanceIdNeedsVersion3) : true;
    case kInternalTemporary:
    case kAddressRegister:
        return m_internal ? true : operandFail(kKGALBadIndexType);
    default:
        return operandFail(kKGALBadIndexType);
    }
}

} // namespace

bool KGALValidator::validate(const uint8_t* bytes, size_t length, bool internal, int32_t profileLevel,
    KGALValidationResult& result, KGALErrorContext* context, const std::string& programTypeText)
{
    // The context and program type go in before the walk, since the first failure may raise
    // immediately. The context is only pointed to, so it must outlive later use of the result.
    result.context = context;
    result.programType = programTypeText;
    // A null program becomes an empty one, which header() refuses as too short before reading a
    // byte.
    if (!bytes)
        length = 0;
    return Walk(bytes, length, internal, profileLevel, result).run();
}

} // namespace kgal
