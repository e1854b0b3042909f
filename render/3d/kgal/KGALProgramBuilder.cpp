// render/3d/kgal/KGALProgramBuilder.cpp
#include "render/3d/kgal/KGALProgramBuilder.h"

#include "render/3d/kgal/KGALFormat.h"
#include "render/3d/kgal/KGALRewriter.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace kgal {

// Named apart: the unity build puts the GLSL translation's helpers beside these.
namespace nativeform {

// Native register files (the type splits into bits 28-30 and 11-12).
enum NativeRegister : uint32_t {
    kRegTemp = 0,
    kRegInput = 1,
    kRegConst = 2,
    kRegAddress = 3, // also the texture coordinates of pixel shader model 2
    kRegRasterOut = 4,
    kRegOutput = 6, // texture-coordinate outputs of model 2, every output of model 3
    kRegColorOut = 8,
    kRegDepthOut = 9,
    kRegSampler = 10,
    kRegPredicate = 19,
};

// Native opcodes the translation writes.
enum NativeOpcode : uint32_t {
    kOpMov = 1,
    kOpAdd = 2,
    kOpMad = 4,
    kOpMul = 5,
    kOpRcp = 6,
    kOpRsq = 7,
    kOpDp3 = 8,
    kOpDp4 = 9,
    kOpMin = 10,
    kOpMax = 11,
    kOpSlt = 12,
    kOpSge = 13,
    kOpExp = 14,
    kOpLog = 15,
    kOpFrc = 19,
    kOpM4x4 = 20,
    kOpM4x3 = 21,
    kOpM3x3 = 23,
    kOpDcl = 31,
    kOpPow = 32,
    kOpCrs = 33,
    kOpAbs = 35,
    kOpNrm = 36,
    kOpSinCos = 37,
    kOpIfc = 41,
    kOpElse = 42,
    kOpEndIf = 43,
    kOpMova = 46,
    kOpTexKill = 65,
    kOpTexLd = 66,
    kOpDef = 81,
    kOpCmp = 88,
    kOpDsx = 91,
    kOpDsy = 92,
    kOpSetp = 94,
    kOpEnd = 0xFFFF,
};

// These values are shifted left by 16 into the control bits of the instruction word by condition
// and comparison.
enum Comparison : uint32_t { kGreater = 1, kEqual = 2, kGreaterEqual = 3, kLess = 4, kNotEqual = 5 };

constexpr uint32_t kParameter = 0x80000000u;
constexpr uint32_t kRelative = 1u << 13;
constexpr uint32_t kNegate = 1u << 24;
// Shares the modifier field at bit 24 with kNegate, so a source takes one or the other, not both.
constexpr uint32_t kNot = 0xDu << 24;
constexpr uint32_t kSaturate = 1u << 20;
constexpr uint32_t kPredicated = 1u << 28;
constexpr uint32_t kUsagePosition = 0;
constexpr uint32_t kUsageTexcoord = 5;
// endVertex reads this constant register, and no definition is emitted for it here, so its value
// has to come from outside the program. With a constant base of 250 the internal constants take
// 250 to 253, which leaves 254 clear of them.
constexpr uint32_t kPositionAdjust = 254;
// Two bits per component, lowest first: 0xE4 is 11 10 01 00 and selects x, y, z, w in order.
constexpr uint8_t kIdentity = 0xE4;

uint32_t registerWord(uint32_t file, uint32_t number)
{
    // File numbers above 7 need both type fields. File 19 is binary 10011: its low three bits, 3,
    // go to bit 28 and the remaining 2 goes to bit 11, which gives 0xB0001000 for register 0.
    return kParameter | (number & 0x7FF) | (file & 7) << 28 | ((file >> 3) & 3) << 11;
}

uint32_t destinationWord(uint32_t file, uint32_t number, uint32_t mask, bool saturate = false)
{
    return registerWord(file, number) | (mask & 0xF) << 16 | (saturate ? kSaturate : 0);
}

uint32_t sourceWord(uint32_t file, uint32_t number, uint8_t swizzle, bool negate = false)
{
    return registerWord(file, number) | uint32_t(swizzle) << 16 | (negate ? kNegate : 0);
}

uint8_t replicate(uint32_t component)
{
    // 0x55 is 01 01 01 01, so the product repeats the two-bit selector in all four places:
    // component 2 gives 0xAA.
    return uint8_t((component & 3) * 0x55);
}

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A native register: its file and number.
struct Place {
    uint32_t file = 0;
    uint32_t number = 0;
};

// Turns a KGAL program that has already been rewritten into native tokens. Call declarations
// first, then token for each token in program order, then endVertex for a vertex program; the
// builder writes the version token before this and the end token after it. Registers past the
// program's own serve as working space, constants from m_b and temporaries from m_t. A false
// result means an operand or opcode has no native form, and the buffer then still holds whatever
// was written earlier.
class Translation {
public:
    Translation(NativeTokenBuffer& out, bool vertex, bool constrained, bool model3, uint32_t constantBase,
        uint32_t temporaryBase, int32_t instanceSlot)
        : m_out(out)
        , m_vertex(vertex)
        , m_constrained(constrained)
        , m_model3(model3)
        , m_b(constantBase)
        , m_t(temporaryBase)
        , m_instanceSlot(instanceSlot)
    {
    }

    void declarations(const KGALProgramUsage& usage)
    {
        if (m_vertex) {
            for (uint32_t i = 0; i < usage.attributesRead.size(); ++i)
                if (usage.attributesRead[i])
                    dcl(kUsageTexcoord, i, kRegInput, i);
            if (m_model3) {
                for (uint32_t i = 0; i < usage.varyingsUsed.size(); ++i)
                    if (usage.varyingsUsed[i])
                        dcl(kUsageTexcoord, i, kRegOutput, i);
                // Model 3 has no separate position register, so output 11 is declared as the
                // position; endVertex must write the same number.
                dcl(kUsagePosition, 0, kRegOutput, 11);
            }
        } else {
            for (uint32_t i = 0; i < usage.varyingsUsed.size(); ++i) {
                if (!usage.varyingsUsed[i])
                    continue;
                if (m_model3)
                    dcl(kUsageTexcoord, i, kRegInput, i);
                else
                    emit(kOpDcl, { destinationWord(kRegAddress, i, 0xF), kParameter });
            }
            for (uint32_t i = 0; i < usage.samplers.size(); ++i) {
                const Sampler s { usage.samplers[i] };
                // A slot counts as used only if its stored operand has the sampler type. An
                // all-zero entry has type 0 and is skipped.
                if (s.type() != kSampler)
                    continue;
                const uint32_t textureType = s.dimension() == 1 ? 3 : 2;
                emit(kOpDcl, { destinationWord(kRegSampler, i, 0xF), kParameter | textureType << 27 });
            }
        }
        for (uint32_t i = 0; i < 4; ++i) {
            // A constant is defined if the program reads it. Constant 0 is also needed for kil and
            // the set opcodes, because comparison takes its 0.0 and 1.0 from there, and sine or
            // cosine needs the whole group, since sinCos reads constants 1 to 3.
            if (!usage.internalConstantsRead[i] && !(i == 0 && usage.kilOrSet) && !usage.sinOrCos)
                continue;
            emit(kOpDef,
                { destinationWord(kRegConst, m_b + i, 0xF), floatBits(kInternalConstants[i][0]),
                    floatBits(kInternalConstants[i][1]), floatBits(kInternalConstants[i][2]),
                    floatBits(kInternalConstants[i][3]) });
        }
    }

    bool token(const Token& t)
    {
        const uint32_t op = t.opcode;
        switch (op) {
        case kMov:
            // Writing the address register takes its own native opcode, so the choice is made by
            // destination type.
            return unary(t.destType == kAddressRegister ? kOpMova : kOpMov, t);
        case kAdd:
            return binary(kOpAdd, t);
        case kMul:
            return binary(kOpMul, t);
        case kMin:
            return binary(kOpMin, t);
        case kMax:
            return binary(kOpMax, t);
        case kPow:
            return binary(kOpPow, t);
        case kCrs:
            return binary(kOpCrs, t);
        case kDp3:
            return binary(kOpDp3, t);
        case kDp4:
            return binary(kOpDp4, t);
        case kM33:
            return binary(kOpM3x3, t);
        case kM44:
            return binary(kOpM4x4, t);
        case kM43:
            return binary(kOpM4x3, t);
        case kSub:
            // There is no native subtract in use: a - b is written as a + (-b), with the negate
            // modifier on the second source.
            return binary(kOpAdd, t, false, true);
        case kRcp:
            return unary(kOpRcp, t);
        case kFrc:
            return unary(kOpFrc, t);
        case kRsq:
            return unary(kOpRsq, t);
        case kLog:
            return unary(kOpLog, t);
        case kExp:
            return unary(kOpExp, t);
        case kNrm:
            return unary(kOpNrm, t);
        case kAbs:
            return unary(kOpAbs, t);
        case kDdx:
            return unary(kOpDsx, t);
        case kDdy:
            return unary(kOpDsy, t);
        case kNeg:
            // Negation and saturation are modifiers on a plain move, on the source word for neg
            // and on the destination word for sat.
            return unary(kOpMov, t, false, true);
        case kSat:
            return unary(kOpMov, t, true);
        case kEls:
            emit(kOpElse, {});
            return true;
        case kEif:
            emit(kOpEndIf, {});
            return true;
        case kIfe:
            return condition(t, kEqual);
        case kIne:
            return condition(t, kNotEqual);
        case kIfg:
            return condition(t, kGreater);
        case kIfl:
            return condition(t, kLess);
        case kTex:
            return texture(t);
        case kKil:
            return kill(t);
        case kSin:
        case kCos:
            return sinCos(t, op == kSin);
        case kSge:
        case kSlt:
        case kSeq:
        case kSne:
            return comparison(t);
        // Opcodes such as div and sqt have no case either, so one that is still present after the
        // rewrite makes the build fail.
        default:
            // tld, and whatever has no native form here.
            return false;
        }
    }

    void endVertex()
    {
        // Computes position = p.wwww * c254 + p, where p is the temporary that place substitutes
        // for the vertex output. With p = (1, 2, 0, 4) and c254 = (0.5, 0, 0, 0) the result is (3,
        // 2, 0, 4). It has to follow the last token, because p is complete only then.
        const Place position = m_model3 ? Place { kRegOutput, 11 } : Place { kRegRasterOut, 0 };
        emit(kOpMad,
            { destinationWord(position.file, position.number, 0xF), sourceWord(kRegTemp, m_t + 4, 0xFF),
                sourceWord(kRegConst, kPositionAdjust, kIdentity),
                sourceWord(kRegTemp, m_t + 4, kIdentity) });
    }

private:
    void emit(uint32_t opcode, std::initializer_list<uint32_t> operands, uint32_t controls = 0)
    {
        emit(opcode, std::vector<uint32_t>(operands), controls);
    }
    void emit(uint32_t opcode, const std::vector<uint32_t>& operands, uint32_t controls = 0)
    {
        // The length in the instruction word comes from the operand list itself, so the extra
        // address word of an indirect vertex read is counted without special handling.
        m_out.append(NativeTokenBuffer::head(opcode, uint32_t(operands.size())) | controls);
        m_out.append(operands.data(), uint32_t(operands.size()));
    }

    // The declared register comes first, the usage word after it: the
    // measurement counts a declaration's first operand, which is then the
    // register itself (an input counts as one used) rather than a usage
    // word whose bits would read as some temporary.
    void dcl(uint32_t usage, uint32_t usageIndex, uint32_t file, uint32_t number)
    {
        emit(kOpDcl, { destinationWord(file, number, 0xF), kParameter | usage | usageIndex << 16 });
    }

    bool place(uint8_t type, uint32_t number, Place& p) const
    {
        switch (type) {
        case kAttribute:
            p = { kRegInput, number };
            return true;
        case kConstant:
            p = { kRegConst, number };
            return true;
        case kTemporary:
            p = { kRegTemp, number };
            return true;
        case kOutput:
            // A vertex program's output goes to a temporary instead of the real position register,
            // so that endVertex can still read and adjust it. A fragment colour goes straight to
            // its register.
            p = m_vertex ? Place { kRegTemp, m_t + 4 } : Place { kRegColorOut, number };
            return true;
        case kVarying:
            // The same varying lives in three files: outputs when a vertex program writes it,
            // inputs in a model 3 fragment program, and the texture-coordinate file in model 2.
            if (m_vertex || m_model3)
                p = { m_vertex ? kRegOutput : kRegInput, number };
            else
                p = { kRegAddress, number };
            return true;
        case kSampler:
            p = { kRegSampler, number };
            return true;
        case kDepthOutput:
            p = { kRegDepthOut, 0 };
            return true;
        case kInstanceId:
            // A negative slot means that no attribute slot was assigned, so reading the instance
            // id fails the token.
            if (m_instanceSlot < 0)
                return false;
            p = { kRegInput, uint32_t(m_instanceSlot) };
            return true;
        case kInternalConstant:
            p = { kRegConst, m_b + number };
            return true;
        case kInternalTemporary:
            p = { kRegTemp, m_t + number };
            return true;
        case kAddressRegister:
            p = { kRegAddress, 0 };
            return true;
        default:
            return false;
        }
    }

    bool destination(const Token& t, std::vector<uint32_t>& words, bool saturate = false) const
    {
        Place p;
        if (!place(t.destType, t.destNumber, p))
            return false;
        words.push_back(destinationWord(p.file, p.number, t.destMask, saturate));
        return true;
    }

    // An indirect read names its offset and the relative bit; a vertex
    // program's read also carries the address register's token.
    bool source(Source s, std::vector<uint32_t>& words, bool negate = false) const
    {
        Place p;
        // For an indirect read the base register is the offset field, not the number field.
        // Reading at offset 5 through component y gives register 5 with the relative bit set, then
        // address register 0 with swizzle 0x55.
        if (!place(s.type(), s.indirect() ? s.offset() : s.number(), p))
            return false;
        uint32_t word = sourceWord(p.file, p.number, s.swizzle(), negate);
        if (s.indirect())
            word |= kRelative;
        words.push_back(word);
        if (s.indirect() && m_vertex)
            words.push_back(sourceWord(kRegAddress, 0, replicate(s.indexComponent())));
        return true;
    }

    bool unary(uint32_t opcode, const Token& t, bool saturate = false, bool negate = false)
    {
        std::vector<uint32_t> words;
        // The destination word must come before the sources in the operand list. Nothing is
        // emitted until both have resolved, so a failure leaves no half-written instruction.
        if (!destination(t, words, saturate) || !source(t.a, words, negate))
            return false;
        emit(opcode, words);
        return true;
    }

    bool binary(uint32_t opcode, const Token& t, bool negateFirst = false, bool negateSecond = false)
    {
        std::vector<uint32_t> words;
        if (!destination(t, words) || !source(t.a, words, negateFirst) || !source(t.b, words, negateSecond))
            return false;
        emit(opcode, words);
        return true;
    }

    bool condition(const Token& t, Comparison comparison)
    {
        std::vector<uint32_t> words;
        if (!source(t.a, words) || !source(t.b, words))
            return false;
        emit(kOpIfc, words, comparison << 16);
        return true;
    }

    bool texture(const Token& t)
    {
        std::vector<uint32_t> words;
        if (!destination(t, words) || !source(t.a, words))
            return false;
        // Operand b holds sampler fields here, so it is read through sampler() and not through
        // source(), which would take its filter bits for an indirect flag.
        words.push_back(sourceWord(kRegSampler, t.sampler().number(), kIdentity));
        emit(kOpTexLd, words);
        return true;
    }

    // The rewrite has moved the tested value into an internal temporary.
    bool kill(const Token& t)
    {
        Place p;
        if (!place(t.a.type(), t.a.number(), p))
            return false;
        // This instruction names the register it tests in destination form, with a full mask,
        // although it only reads it.
        emit(kOpTexKill, { destinationWord(p.file, p.number, 0xF) });
        return true;
    }

    // Numbers count from m_t. sinCos and comparison overwrite 0 and 1, and 4 holds the vertex
    // position until endVertex, so new working values must stay off 4.
    uint32_t temp(uint32_t n, uint32_t mask = 0xF) const { return destinationWord(kRegTemp, m_t + n, mask); }
    uint32_t tempSource(uint32_t n, uint8_t swizzle = kIdentity, bool negate = false) const
    {
        return sourceWord(kRegTemp, m_t + n, swizzle, negate);
    }
    uint32_t internal(uint32_t n, uint8_t swizzle) const { return sourceWord(kRegConst, m_b + n, swizzle); }

    // The angle reduced to [-pi, pi) in r(T), then one sincos per written
    // component.
    bool sinCos(const Token& t, bool sine)
    {
        std::vector<uint32_t> words { temp(0) };
        if (!source(t.a, words))
            return false;
        Place d;
        // Both operands are resolved before the first emit, so an unsupported one adds no part of
        // the sequence.
        if (!place(t.destType, t.destNumber, d))
            return false;
        emit(kOpMov, words);
        // Scales to turns and adds a half, takes the fraction, then scales back and subtracts pi.
        // An angle of 3 pi/2 gives 0.75 + 0.5 = 1.25, then 0.25, then pi/2 - pi = -pi/2, which has
        // the same sine and cosine.
        emit(kOpMad, { temp(0), tempSource(0), internal(3, 0x00), internal(3, 0x55) });
        emit(kOpFrc, { temp(0), tempSource(0) });
        emit(kOpMad, { temp(0), tempSource(0), internal(3, 0xAA), internal(3, 0xFF) });
        for (uint32_t c = 0; c < 4; ++c) {
            if (!(t.destMask & (1u << c)))
                continue;
            // Model 2 needs the two coefficient constants as extra operands; model 3 takes the
            // angle alone.
            if (m_model3)
                emit(kOpSinCos, { temp(1, 0x3), tempSource(0, replicate(c)) });
            else
                emit(kOpSinCos,
                    { temp(1, 0x3), tempSource(0, replicate(c)), internal(1, kIdentity),
                        internal(2, kIdentity) });
            // The cosine arrives in x and the sine in y. Because the angles were first copied to a
            // temporary, the destination may be the source register: writing x does not disturb
            // the angle still needed for y.
            emit(kOpMov, { destinationWord(d.file, d.number, 1u << c), tempSource(1, sine ? 0x55 : 0x00) });
        }
        return true;
    }

    bool comparison(const Token& t)
    {
        const uint32_t op = t.opcode;
        // Vertex programs have native instructions for these two, which already yield 1.0 or 0.0.
        if (m_vertex && (op == kSge || op == kSlt))
            return binary(op == kSge ? kOpSge : kOpSlt, t);
        if (!m_constrained) {
            // 1.0 where the predicate holds, else 0.0.
            std::vector<uint32_t> words { destinationWord(kRegPredicate, 0, 0xF) };
            if (!source(t.a, words) || !source(t.b, words))
                return false;
            const uint32_t how = op == kSge ? kGreaterEqual
                : op == kSlt                ? kLess
                : op == kSeq                ? kEqual
                                            : kNotEqual;
            emit(kOpSetp, words, how << 16);
            std::vector<uint32_t> no, yes;
            // Both moves write the same register under opposite predicates, so each masked
            // component is set by exactly one of them: 0.0 where the test failed, 1.0 where it
            // held.
            if (!destination(t, no) || !destination(t, yes))
                return false;
            no.push_back(sourceWord(kRegPredicate, 0, kIdentity) | kNot);
            no.push_back(internal(0, 0x00));
            yes.push_back(sourceWord(kRegPredicate, 0, kIdentity));
            yes.push_back(internal(0, 0x55));
            emit(kOpMov, no, kPredicated);
            emit(kOpMov, yes, kPredicated);
            return true;
        }
        if (m_vertex)
            return false; // the constrained rewrite has made seq and sne sets already
        // a - b into r(T); cmp picks 1.0 (y) where it is not negative.
        std::vector<uint32_t> difference { temp(0) };
        if (!source(t.a, difference) || !source(t.b, difference, true))
            return false;
        emit(kOpAdd, difference);
        const uint32_t one = internal(0, 0x55), zero = internal(0, 0x00);
        // One cmp is enough here, and slt only swaps the two choices. For a = 2 and b = 3 the
        // difference is -1, so the second choice is taken: 0.0 for sge, 1.0 for slt.
        if (op == kSge || op == kSlt) {
            std::vector<uint32_t> words;
            if (!destination(t, words))
                return false;
            words.push_back(tempSource(0));
            words.push_back(op == kSge ? one : zero);
            words.push_back(op == kSge ? zero : one);
            emit(kOpCmp, words);
            return true;
        }
        // Equality needs both a - b and b - a. For seq each cmp gives 1.0 where its difference is
        // not negative, and the product is 1.0 only if both are. For sne the choices are swapped
        // and the results added. With a = 2 and b = 3 the differences are -1 and 1, so seq gives 0
        // * 1 = 0 and sne gives 1 + 0 = 1.
        const bool equal = op == kSeq;
        emit(kOpCmp, { temp(0), tempSource(0), equal ? one : zero, equal ? zero : one });
        std::vector<uint32_t> reverse { temp(1) };
        if (!source(t.b, reverse) || !source(t.a, reverse, true))
            return false;
        emit(kOpAdd, reverse);
        emit(kOpCmp, { temp(1), tempSource(1), equal ? one : zero, equal ? zero : one });
        std::vector<uint32_t> words;
        if (!destination(t, words, !equal))
            return false;
        words.push_back(tempSource(0));
        words.push_back(tempSource(1));
        emit(equal ? kOpMul : kOpAdd, words);
        return true;
    }

    NativeTokenBuffer& m_out;
    bool m_vertex;
    bool m_constrained;
    bool m_model3;
    // First constant register past the program's own; the four internal constants start here.
    uint32_t m_b;
    // First temporary past the program's own, called r(T) in the comments above.
    uint32_t m_t;
    int32_t m_instanceSlot;
};

// Samplers whose texture comes in two planes take two units.
int32_t samplerWeight(const KGALProgramUsage& usage)
{
    int32_t weight = 0;
    for (uint64_t bits : usage.samplers) {
        const Sampler s { bits };
        if (s.type() == kSampler)
            weight += (s.special() & 8) ? 2 : 1;
    }
    return weight;
}

} // namespace nativeform

KGALProgramBuilder::KGALProgramBuilder(bool constrained)
    : m_constrained(constrained)
    , m_tokens(std::make_unique<NativeTokenBuffer>())
{
}

KGALProgramBuilder::~KGALProgramBuilder() = default;

void KGALProgramBuilder::resetSections()
{
    // Replaces the buffer instead of emptying it, so a reference to the old one must not be used
    // after this call.
    m_tokens = std::make_unique<NativeTokenBuffer>();
    m_stats = {};
    m_shaderModel = 0;
}

bool KGALProgramBuilder::build(int32_t shader, const uint8_t* program, size_t length, KGALProgramUsage& usage)
{
    resetSections();
    // The length check has to precede readVersion, which reads bytes 1 to 4 without checking.
    if (!program || length < kHeaderSize || (shader != 0 && shader != 1))
        return false;
    const bool vertex = shader == 0;
    const uint32_t version = readVersion(program);
    // The shader model.
    m_shaderModel = version > 1 ? 0x30000 : m_constrained ? 0x20000 : 0x20001;
    const bool model3 = version > 1;
    // The native target's rewrite.
    uint64_t flags = vertex ? kVertexRewrite : kFragmentRewrite;
    // Constrained vertex programs have no form for seq and sne in comparison, so the rewrite must
    // turn them into other set opcodes first.
    if (m_constrained)
        flags |= vertex ? kCompareBySets : kNativeSwizzles;
    std::vector<uint8_t> rewritten;
    if (!rewriteTokens(program, length, flags, rewritten, usage))
        return false;
    // An empty result means the original tokens stand. Otherwise usage is computed again, so that
    // the declarations match the rewritten tokens, and program points into this vector, which must
    // live until the loop below ends.
    if (!rewritten.empty()) {
        analyzeProgram(rewritten.data(), rewritten.size(), usage);
        program = rewritten.data();
        length = rewritten.size();
    }
    // The instance id reads the highest attribute slot left free.
    int32_t instanceSlot = -1;
    if (usage.instanceId) {
        // With eight slots of which 0 and 1 are read, slot 7 is taken. Marking it as read makes
        // declarations declare it like any other attribute. If no slot is free the index stays -1,
        // and the token that reads the instance id fails.
        for (int32_t slot = int32_t(usage.attributesRead.size()) - 1; slot >= 0; --slot) {
            if (!usage.attributesRead[size_t(slot)]) {
                instanceSlot = slot;
                usage.attributesRead[size_t(slot)] = 0xF;
                break;
            }
        }
    }
    // Register bases past the program's own registers.
    const KGALLimits& row = kKGALLimits[m_constrained ? 0 : (version > 5 ? 5 : version)];
    // The row follows the program's version, or is row 0 if constrained. A version 2 fragment
    // program gets constant base 64 and temporary base 26, so its internal constants are 64 to 67.
    const uint32_t constantBase = vertex ? row.vertexConstants : row.fragmentConstants;
    const uint32_t temporaryBase = row.temporaries;
    // The version token, then the program's declarations and instructions in native form.
    m_tokens->append(
        (vertex ? 0xFFFE0000u : 0xFFFF0000u) | (m_shaderModel >> 16) << 8 | (m_shaderModel & 0xFF));
    nativeform::Translation translation(
        *m_tokens, vertex, m_constrained, model3, constantBase, temporaryBase, instanceSlot);
    translation.declarations(usage);
    // The division drops trailing bytes that do not fill a whole token.
    const size_t count = (length - kHeaderSize) / kTokenSize;
    for (size_t i = 0; i < count; ++i)
        if (!translation.token(Token::read(program + kHeaderSize + i * kTokenSize)))
            return resetSections(), false;
    if (vertex)
        translation.endVertex();
    m_tokens->append(NativeTokenBuffer::head(nativeform::kOpEnd, 0));
    // Counts, then the profile's limits.
    measureNativeShader(*m_tokens, m_stats);
    m_stats.samplerWeight = nativeform::samplerWeight(usage);
    setNativeShaderLimits(
        m_stats, m_constrained ? NativeShaderProfile::kBaselineConstrained : NativeShaderProfile::kBaseline);
    // True says that every token was translated; this function itself compares no count with a
    // limit.
    return true;
}

} // namespace kgal
