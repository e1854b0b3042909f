// render/3d/kgal/KGALRewriter.cpp: one pass applies the first matching
// rule to each token; passes repeat until one changes nothing.
#include "render/3d/kgal/KGALRewriter.h"

#include "render/3d/kgal/KGALFormat.h"
#include "render/3d/kgal/KGALValidator.h"

#include <cstring>
#include <optional>

namespace kgal {

namespace {

constexpr uint8_t kNativeSwizzleSet[] = { 0x00, 0x1B, 0x55, 0xAA, 0xC9, 0xD2, 0xE4, 0xFF };
constexpr uint8_t kSwizzleCandidates[] = { 0x00, 0x55, 0xAA, 0xFF, 0xE4, 0xC9, 0xD2, 0x1B };

bool isNative(uint8_t swizzle)
{
    for (uint8_t native : kNativeSwizzleSet)
        if (swizzle == native)
            return true;
    return false;
}

uint8_t selector(uint8_t swizzle, int component)
{
    return uint8_t((swizzle >> (2 * component)) & 3);
}

uint8_t replicated(uint8_t sel)
{
    return uint8_t(sel * 0x55);
}

// The swizzle with its w selector replaced by its z selector.
uint8_t wAsZ(uint8_t swizzle)
{
    return uint8_t((swizzle & 0x3F) | (selector(swizzle, 2) << 6));
}

bool isComponentWise(uint32_t op)
{
    return op <= 13 || op == kSin || op == kCos || (op >= kAbs && op <= kSat) || (op >= kDdx && op <= kEif)
        || op == kKil || op == kSge || op == kSlt || op == kSeq || op == kSne;
}

// The token reading its sampler with special flag 3 set (the form the
// translation reads as the texture's other plane or channel layout).
Token withSpecialThree(Token t)
{
    Sampler s = t.sampler();
    s.setSpecial(uint8_t(s.special() | 8));
    t.b.bits = s.bits;
    return t;
}

bool sameRegister(uint8_t typeA, uint32_t numberA, Source s)
{
    return !s.indirect() && s.type() == typeA && s.number() == numberA;
}

class Pass {
public:
    Pass(uint64_t flags, uint32_t u, KGALProgramUsage& usage)
        : m_flags(flags)
        , m_u(u)
        , m_usage(usage)
    {
    }

    void run(const uint8_t* program, size_t length, std::vector<uint8_t>& out);

private:
    bool has(uint64_t flag) const { return (m_flags & flag) != 0; }
    void emit(const Token& t);
    Token with(const Token& t, uint32_t opcode) const;
    Token intoTemp(Token t, uint8_t mask = 15, uint32_t number = UINT32_MAX) const;
    Source temp(uint8_t swizzle = 0xE4, uint32_t number = UINT32_MAX) const;
    Token mov(uint8_t destType, uint32_t destNumber, uint8_t mask, Source a) const;
    Token movTo(const Token& d, uint8_t mask, Source a) const
    {
        return mov(d.destType, d.destNumber, mask, a);
    }
    Source constantScalar(int component) const
    {
        return Source::direct(kInternalConstant, 0, replicated(uint8_t(component)));
    }

    bool addressRegister(const Token& t);
    bool nativeSwizzles(const Token& t);
    bool sourceOneThroughTemp(const Token& t);
    bool compareBySets(const Token& t);
    bool outputThroughTemp(const Token& t);
    bool scalarDepth(const Token& t);
    bool scalarOnly(const Token& t);
    bool byOpcode(const Token& t);
    bool matrix(const Token& t);
    bool texture(const Token& t);
    void forgetAddress(const Token& t);

    uint64_t m_flags;
    uint32_t m_u;
    KGALProgramUsage& m_usage;
    std::vector<uint8_t>* m_out = nullptr;
    struct AddressCache {
        uint8_t type;
        uint16_t number;
        uint8_t component;
    };
    std::optional<AddressCache> m_address;
};

void Pass::emit(const Token& t)
{
    const size_t at = m_out->size();
    m_out->resize(at + kTokenSize);
    t.write(m_out->data() + at);
}

Token Pass::with(const Token& t, uint32_t opcode) const
{
    Token copy = t;
    copy.opcode = opcode;
    return copy;
}

Source Pass::temp(uint8_t swizzle, uint32_t number) const
{
    return Source::direct(kInternalTemporary, uint16_t(number == UINT32_MAX ? m_u : number), swizzle);
}

Token Pass::intoTemp(Token t, uint8_t mask, uint32_t number) const
{
    t.destType = kInternalTemporary;
    t.destNumber = uint16_t(number == UINT32_MAX ? m_u : number);
    t.destMask = mask;
    return t;
}

Token Pass::mov(uint8_t destType, uint32_t destNumber, uint8_t mask, Source a) const
{
    Token t;
    t.opcode = kMov;
    t.destType = destType;
    t.destNumber = uint16_t(destNumber);
    t.destMask = mask;
    t.a = a;
    return t;
}

void Pass::forgetAddress(const Token& t)
{
    if (m_address && !hasNoDestination(t.opcode) && t.destType == m_address->type
        && t.destNumber == m_address->number && (t.destMask & (1u << m_address->component)))
        m_address.reset();
}

bool Pass::addressRegister(const Token& t)
{
    Source Token::*which = nullptr;
    if (t.a.indirect() && t.a.indexType() != kAddressRegister)
        which = &Token::a;
    else if (t.opcode != kTex && t.opcode != kTld && t.b.indirect() && t.b.indexType() != kAddressRegister)
        which = &Token::b;
    if (!which)
        return false;
    const Source s = t.*which;
    const AddressCache wanted { s.indexType(), s.number(), s.indexComponent() };
    if (!m_address || m_address->type != wanted.type || m_address->number != wanted.number
        || m_address->component != wanted.component) {
        emit(mov(kAddressRegister, 0, 1,
            Source::direct(s.indexType(), s.number(), replicated(s.indexComponent()))));
        m_address = wanted;
    }
    Token rewritten = t;
    Source& replaced = rewritten.*which;
    replaced.setIndexType(kAddressRegister);
    replaced.setNumber(0);
    replaced.setIndexComponent(0);
    emit(rewritten);
    return true;
}

bool Pass::nativeSwizzles(const Token& t)
{
    const uint32_t op = t.opcode;
    const KGALOpcodeInfo& info = kKGALOpcodes[op];
    uint8_t counts = 15;
    if (isComponentWise(op))
        counts = t.destMask;
    else if (op == kCrs || op == kDp3 || op == kM33)
        counts = 7;
    else if (op == kTex && t.sampler().dimension() == 0)
        counts = 3;
    // A swizzle that agrees with the source where it counts.
    auto nativeFor = [&](uint8_t swizzle) -> std::optional<uint8_t> {
        if (isNative(swizzle))
            return swizzle;
        for (uint8_t candidate : kSwizzleCandidates) {
            uint8_t merged = candidate;
            for (int c = 0; c < 4; ++c)
                if (counts & (1u << c))
                    merged = uint8_t((merged & ~(3u << (2 * c))) | (selector(swizzle, c) << (2 * c)));
            if (isNative(merged))
                return merged;
        }
        return std::nullopt;
    };
    const bool usesA = info.source1Rule != 0 && t.a.type() != kSampler;
    const bool usesB = info.source2Rule != 0 && !(info.source2Rule & kSamplerOperand);
    if ((!usesA || isNative(t.a.swizzle())) && (!usesB || isNative(t.b.swizzle())))
        return false;
    const std::optional<uint8_t> a = usesA ? nativeFor(t.a.swizzle()) : std::optional<uint8_t>(t.a.swizzle());
    const std::optional<uint8_t> b = usesB ? nativeFor(t.b.swizzle()) : std::optional<uint8_t>(t.b.swizzle());
    Token rewritten = t;
    if (a && b) {
        if (usesA)
            rewritten.a.setSwizzle(*a);
        if (usesB)
            rewritten.b.setSwizzle(*b);
        emit(rewritten);
        return true;
    }
    Source Token::*which = a ? &Token::b : &Token::a;
    const Source s = t.*which;
    for (int c = 0; c < 4; ++c) {
        if (!(counts & (1u << c)))
            continue;
        Source part = s;
        part.setSwizzle(replicated(selector(s.swizzle(), c)));
        emit(mov(kInternalTemporary, m_u, uint8_t(1u << c), part));
    }
    rewritten.*which = temp();
    // The other source keeps the native form found for it, if any.
    if (which == &Token::a && usesB && b)
        rewritten.b.setSwizzle(*b);
    if (which == &Token::b && usesA && a)
        rewritten.a.setSwizzle(*a);
    emit(rewritten);
    return true;
}

bool Pass::sourceOneThroughTemp(const Token& t)
{
    emit(mov(kInternalTemporary, m_u, 15, t.a));
    Token rewritten = t;
    const bool scalar = isConditionalOpener(t.opcode) || t.opcode == kKil;
    rewritten.a = temp(scalar ? 0x00 : 0xE4);
    emit(rewritten);
    return true;
}

bool Pass::compareBySets(const Token& t)
{
    const bool notEqual = t.opcode == kSne;
    const uint32_t set = notEqual ? kSlt : kSge;
    Token first = intoTemp(with(t, set));
    Token second = intoTemp(with(t, set), 15, m_u + 1);
    std::swap(second.a, second.b);
    Token merge = with(t, notEqual ? kMax : kMin);
    merge.a = temp();
    merge.b = temp(0xE4, m_u + 1);
    emit(first);
    emit(second);
    emit(merge);
    return true;
}

bool Pass::outputThroughTemp(const Token& t)
{
    emit(intoTemp(t, needsExactXyz(t.opcode) ? t.destMask : 15));
    emit(movTo(t, t.destMask, temp()));
    return true;
}

bool Pass::scalarDepth(const Token& t)
{
    emit(intoTemp(t, 1));
    emit(movTo(t, t.destMask, temp(0x00)));
    return true;
}

bool Pass::scalarOnly(const Token& t)
{
    for (int c = 0; c < 4; ++c) {
        if (!(t.destMask & (1u << c)))
            continue;
        Token part = t;
        part.destMask = uint8_t(1u << c);
        part.a.setSwizzle(replicated(selector(t.a.swizzle(), c)));
        if (t.opcode == kPow)
            part.b.setSwizzle(replicated(selector(t.b.swizzle(), c)));
        emit(part);
    }
    return true;
}

bool Pass::matrix(const Token& t)
{
    const uint32_t rows = t.opcode == kM44 ? 4 : 3;
    const uint8_t firstRows = rows == 4 ? 15 : 7;
    if (has(kExpandMatrices) || (has(kExpandPartialMatrices) && t.destMask != firstRows)) {
        for (uint32_t i = 0; i < rows; ++i) {
            Token row = intoTemp(with(t, t.opcode == kM33 ? kDp3 : kDp4), uint8_t(1u << i));
            if (t.b.indirect())
                row.b.setOffset(uint8_t(t.b.offset() + i));
            else
                row.b.setNumber(uint16_t(t.b.number() + i));
            if (t.opcode == kM33) {
                row.a.setSwizzle(wAsZ(row.a.swizzle()));
                row.b.setSwizzle(wAsZ(row.b.swizzle()));
            }
            emit(row);
        }
        emit(movTo(t, t.destMask, temp(t.opcode == kM44 ? 0xE4 : 0xA4)));
        return true;
    }
    if (!has(kMatrixAliasing))
        return false;
    const bool aliasA = sameRegister(t.destType, t.destNumber, t.a);
    const bool withinB = !t.b.indirect() && t.b.type() == t.destType && t.destNumber >= t.b.number()
        && t.destNumber < t.b.number() + rows;
    if (!aliasA && !withinB)
        return false;
    emit(intoTemp(t, t.destMask));
    emit(movTo(t, t.destMask, temp()));
    return true;
}

bool Pass::texture(const Token& t)
{
    const Sampler s = t.sampler();
    const bool specialThree = (s.special() & 8) != 0;
    if (has(kSingleAndDualChannelTextures) && (s.format() == 4 || s.format() == 5) && !specialThree) {
        emit(withSpecialThree(t));
        const uint8_t missing = uint8_t(t.destMask & (s.format() == 5 ? 4 : 6));
        if (missing)
            emit(movTo(t, missing, constantScalar(0)));
        return true;
    }
    // The split's own colour read (into an internal temporary, which no
    // program of a user writes) is not split again by the next pass.
    if (has(kSeparateAlphaTexture) && s.format() == 2 && !specialThree && t.destType != kInternalTemporary) {
        emit(intoTemp(withSpecialThree(t)));
        emit(mov(kInternalTemporary, m_u, 8, temp(0x55)));
        emit(intoTemp(t, 7));
        emit(movTo(t, 15, temp()));
        return true;
    }
    if (has(kOpaqueCompressedTexture) && s.format() == 1 && !specialThree) {
        emit(intoTemp(withSpecialThree(t)));
        emit(mov(kInternalTemporary, m_u, 8, constantScalar(1)));
        emit(movTo(t, t.destMask, temp()));
        return true;
    }
    if (has(kTexturePartialMask) && t.destMask != 15) {
        emit(intoTemp(t));
        emit(movTo(t, t.destMask, temp()));
        return true;
    }
    if ((has(kTextureSwizzledCoordinates) && t.a.swizzle() != 0xE4)
        || (has(kTextureConstantCoordinates) && t.a.type() == kConstant)) {
        emit(mov(kInternalTemporary, m_u, 15, t.a));
        Token read = t;
        read.a = temp();
        emit(read);
        return true;
    }
    return false;
}

bool Pass::byOpcode(const Token& t)
{
    switch (t.opcode) {
    case kDiv:
        if (!has(kDivideByReciprocal))
            return false;
        {
            Token reciprocal = intoTemp(with(t, kRcp));
            reciprocal.a = t.b;
            reciprocal.b = Source();
            Token product = with(t, kMul);
            product.b = temp();
            emit(reciprocal);
            emit(product);
        }
        return true;
    case kSqt:
        if (!has(kSquareRootByReciprocal))
            return false;
        emit(intoTemp(with(t, kRcp), t.destMask));
        {
            Token root = with(t, kRsq);
            root.a = temp();
            emit(root);
        }
        return true;
    case kPow:
        if (!has(kPowerAliasing) || !sameRegister(t.destType, t.destNumber, t.b))
            return false;
        emit(intoTemp(t, t.destMask));
        emit(movTo(t, t.destMask, temp()));
        return true;
    case kNrm:
        if (has(kNormaliseByDot)) {
            Source a = t.a;
            a.setSwizzle(wAsZ(a.swizzle()));
            Token dot = intoTemp(with(t, kDp3), 1);
            dot.a = a;
            dot.b = a;
            Token inverse = intoTemp(with(t, kRsq), 1);
            inverse.a = temp(0x00);
            inverse.b = Source();
            Token scaled = with(t, kMul);
            scaled.a = temp(0x00);
            scaled.b = t.a;
            emit(dot);
            emit(inverse);
            emit(scaled);
            return true;
        }
        if (has(kNormaliseIntoTemporary)
            && (sameRegister(t.destType, t.destNumber, t.a)
                || (t.destType != kTemporary && t.destType != kInternalTemporary))) {
            emit(intoTemp(t, 7));
            emit(movTo(t, t.destMask, temp(0xA4)));
            return true;
        }
        return false;
    case kCrs:
        if (has(kCrossUnswizzled) && (t.a.swizzle() != 0xE4 || t.b.swizzle() != 0xE4)) {
            const bool first = t.a.swizzle() != 0xE4;
            emit(mov(kInternalTemporary, m_u, 15, first ? t.a : t.b));
            Token cross = t;
            (first ? cross.a : cross.b) = temp();
            emit(cross);
            return true;
        }
        if (has(kCrossAliasing)
            && (sameRegister(t.destType, t.destNumber, t.a) || sameRegister(t.destType, t.destNumber, t.b))) {
            emit(intoTemp(t, t.destMask));
            emit(movTo(t, t.destMask, temp()));
            return true;
        }
        return false;
    case kSat:
        if (!has(kSaturateByMinMax))
            return false;
        {
            emit(mov(kInternalTemporary, m_u, 15, constantScalar(1)));
            Token low = intoTemp(with(t, kMin));
            low.b = temp();
            Token high = with(t, kMax);
            high.a = temp();
            high.b = constantScalar(0);
            emit(low);
            emit(high);
        }
        return true;
    case kM33:
    case kM44:
    case kM43:
        return matrix(t);
    case kKil:
        if (!has(kKillThroughTemporary) || t.a.type() == kInternalTemporary)
            return false;
        emit(mov(kInternalTemporary, m_u, 15, t.a));
        {
            Token kill = t;
            kill.a = temp(0x00);
            emit(kill);
        }
        return true;
    case kTex:
    case kTed:
    case kTld:
        return texture(t);
    default:
        return false;
    }
}

void Pass::run(const uint8_t* program, size_t length, std::vector<uint8_t>& out)
{
    m_out = &out;
    out.assign(program, program + kHeaderSize);
    for (size_t v = 0; v < m_usage.conditionalVaryings.size(); ++v) {
        if (!m_usage.conditionalVaryings[v])
            continue;
        emit(mov(kVarying, uint32_t(v), 15, constantScalar(0)));
        m_usage.conditionalVaryings[v] = 0;
    }
    const size_t count = (length - kHeaderSize) / kTokenSize;
    for (size_t i = 0; i < count; ++i) {
        const Token t = Token::read(program + kHeaderSize + i * kTokenSize);
        const uint32_t op = t.opcode;
        const bool twoSources = hasTwoSources(op) && !isFlowOrUnused(op);
        bool done = false;
        if (op < kOpcodeCount) {
            if (has(kAddressRegisterRule))
                done = addressRegister(t);
            if (!done && has(kNativeSwizzles))
                done = nativeSwizzles(t);
            if (!done && has(kIndirectSourceOne) && twoSources && t.a.indirect())
                done = sourceOneThroughTemp(t);
            if (!done && has(kTwoAttributeSources) && twoSources && t.a.type() == kAttribute
                && t.b.type() == kAttribute)
                done = sourceOneThroughTemp(t);
            if (!done && has(kCompareBySets) && (op == kSeq || op == kSne))
                done = compareBySets(t);
            if (!done && has(kTwoVaryingSources) && twoSources && t.a.type() == kVarying
                && t.b.type() == kVarying)
                done = sourceOneThroughTemp(t);
            if (!done && has(kTwoConstantSources) && twoSources && t.a.type() == kConstant
                && t.b.type() == kConstant)
                done = sourceOneThroughTemp(t);
            if (!done && has(kOutputThroughTemporary) && !hasNoDestination(op) && t.destType == kOutput
                && !(op == kMov && t.a.swizzle() == 0xE4))
                done = outputThroughTemp(t);
            if (!done && has(kScalarDepth) && !hasNoDestination(op) && t.destType == kDepthOutput
                && (!isScalarSwizzle(t.a.swizzle()) || (twoSources && !isScalarSwizzle(t.b.swizzle()))))
                done = scalarDepth(t);
            if (!done && has(kScalarOnlyOpcodes)
                && (op == kRcp || op == kSqt || op == kRsq || op == kPow || op == kLog || op == kExp)
                && !(isScalarSwizzle(t.a.swizzle()) && (op != kPow || isScalarSwizzle(t.b.swizzle()))))
                done = scalarOnly(t);
            if (!done)
                done = byOpcode(t);
        }
        if (!done)
            emit(t);
        forgetAddress(t);
    }
}

} // namespace

bool rewriteTokens(const uint8_t* program, size_t length, uint64_t flags, std::vector<uint8_t>& out,
    KGALProgramUsage& usage, uint32_t pass)
{
    out.clear();
    if (!program || length < kHeaderSize)
        return false;
    std::vector<uint8_t> current(program, program + length);
    bool changed = false;
    for (uint32_t u = pass;; ++u) {
        if (u > kLastRewritePass)
            return out.clear(), false;
        std::vector<uint8_t> next;
        Pass(flags, u, usage).run(current.data(), current.size(), next);
        // Trailing bytes short of a token are not carried over.
        const size_t whole = kHeaderSize + (current.size() - kHeaderSize) / kTokenSize * kTokenSize;
        if (next.size() == whole && std::memcmp(next.data(), current.data(), whole) == 0)
            break;
        KGALValidationResult quiet;
        if (!KGALValidator::validate(next.data(), next.size(), true, 5, quiet, nullptr, std::string()))
            return out.clear(), false;
        current.swap(next);
        changed = true;
    }
    if (changed)
        out.swap(current);
    return true;
}

} // namespace kgal
