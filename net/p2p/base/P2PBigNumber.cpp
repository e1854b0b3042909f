// net/p2p/base/P2PBigNumber.cpp
#include "net/p2p/base/P2PBigNumber.h"

#include "net/p2p/base/P2PLimbs.h"
#include "net/p2p/base/P2PMontgomery.h"
#include "runtime/gc/FixedMalloc.h"

#include <algorithm>
#include <cstring>

namespace p2p {

namespace {

using Wide = unsigned __int128;

// Folds the sign to -1 or 1, never 0, so the arithmetic below can negate, multiply and compare it
// directly.
int signOf(const P2PBigNumber& number)
{
    return number.isNegative() ? -1 : 1;
}

} // namespace

// Overwrites the limb pointer without freeing it, so it is meant for numbers that own no storage
// yet; on a grown number the limbs would be lost unwiped.
void P2PBigNumber::initialise(std::initializer_list<P2PBigNumber*> numbers)
{
    for (P2PBigNumber* number : numbers) {
        number->m_sign = 0;
        number->m_limbCount = 0;
        number->m_limbs = nullptr;
    }
}

void P2PBigNumber::free(std::initializer_list<P2PBigNumber*> numbers)
{
    for (P2PBigNumber* number : numbers)
        number->free();
}

void P2PBigNumber::free()
{
    if (m_limbs) {
        // The wipe needs the old limb count and must come before the release. explicit_bzero is
        // used because a plain memset ahead of a free may be optimised away.
        explicit_bzero(m_limbs, size_t(m_limbCount) * sizeof(uint64_t));
        VHgc::libraryFreeHook(m_limbs);
    }
    // Back to the state initialise gives, so a second free does nothing and the number can be
    // grown again.
    m_sign = 0;
    m_limbCount = 0;
    m_limbs = nullptr;
}

// Only ever enlarges. A failure returns before anything changes, and success may move the limbs,
// so a pointer taken from m_limbs before the call must not be used after it.
int P2PBigNumber::grow(int32_t limbs)
{
    if (limbs <= m_limbCount)
        return kOk;
    if (limbs > kMaxLimbs)
        return kNoStorage;
    // The zeroed allocation matters: limbs above the copied ones become high limbs of the value
    // and must not change it.
    uint64_t* grown = static_cast<uint64_t*>(VHgc::libraryCallocHook(size_t(limbs), sizeof(uint64_t)));
    if (!grown)
        return kNoStorage;
    if (m_limbs) {
        memcpy(grown, m_limbs, size_t(m_limbCount) * sizeof(uint64_t));
        explicit_bzero(m_limbs, size_t(m_limbCount) * sizeof(uint64_t));
        VHgc::libraryFreeHook(m_limbs);
    }
    m_limbs = grown;
    m_limbCount = limbs;
    if (!m_sign)
        m_sign = 1;
    return kOk;
}

// Storage may be longer than the value, so the length is found by skipping zero limbs from the
// top. Zero, with or without storage, answers 0.
int32_t P2PBigNumber::usedLimbs() const
{
    int32_t used = m_limbCount;
    while (used > 0 && !m_limbs[used - 1])
        --used;
    return used;
}

// Stores a magnitude and makes the sign positive; a caller that needs another sign sets it
// afterwards.
int P2PBigNumber::assignLimbs(const uint64_t* source, int32_t count)
{
    if (const int grown = grow(count))
        return grown;
    // memmove: the source may be this number's own limbs.
    if (count)
        memmove(m_limbs, source, size_t(count) * sizeof(uint64_t));
    // Storage never shrinks, so high limbs of a longer earlier value would otherwise remain part
    // of the new one.
    if (m_limbCount > count)
        memset(m_limbs + count, 0, size_t(m_limbCount - count) * sizeof(uint64_t));
    m_sign = 1;
    return kOk;
}

int P2PBigNumber::setInteger(int64_t value)
{
    if (const int grown = grow(1))
        return grown;
    memset(m_limbs, 0, size_t(m_limbCount) * sizeof(uint64_t));
    // Negating in unsigned arithmetic keeps the lowest int64_t defined: its magnitude 2^63 fits
    // the limb but not an int64_t.
    m_limbs[0] = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    m_sign = value < 0 ? -1 : 1;
    return kOk;
}

int P2PBigNumber::readBytes(const uint8_t* bytes, uint32_t count)
{
    if (!bytes && count)
        return kBadInput;
    // Leading zero bytes are dropped before the size is worked out, so padding costs no limbs and
    // cannot push the input over kMaxLimbs.
    while (count && !*bytes) {
        ++bytes;
        --count;
    }
    // Widened first so that adding 7 cannot wrap. Nine bytes need (9 + 7) / 8 = 2 limbs.
    const uint64_t needed = (uint64_t(count) + 7) / 8;
    if (needed > uint64_t(kMaxLimbs))
        return kNoStorage;
    if (const int grown = grow(int32_t(needed)))
        return grown;
    if (m_limbs)
        memset(m_limbs, 0, size_t(m_limbCount) * sizeof(uint64_t));
    for (uint32_t i = 0; i < count; ++i) {
        // Input is big-endian, limbs are little-endian. Of nine bytes, the first has fromEnd 8 and
        // lands in the low byte of limb 1; the last has fromEnd 0 and lands in the low byte of
        // limb 0.
        const uint32_t fromEnd = count - 1 - i;
        m_limbs[fromEnd / 8] |= uint64_t(bytes[i]) << (8 * (fromEnd % 8));
    }
    m_sign = 1;
    return kOk;
}

uint32_t P2PBigNumber::bitLength() const
{
    const int32_t used = usedLimbs();
    if (!used)
        return 0;
    // The top used limb is nonzero, which __builtin_clzll requires. Limbs {5, 1} give 64 + (64 -
    // 63) = 65 bits.
    return uint32_t(used - 1) * 64 + uint32_t(64 - __builtin_clzll(m_limbs[used - 1]));
}

// Writes the magnitude big-endian, right-aligned in the whole of *length; the sign is not written.
// When the buffer is too short, *length receives the size needed.
int P2PBigNumber::writeBytes(uint8_t* buffer, uint32_t* length) const
{
    if (!length)
        return kBadInput;
    const uint32_t needed = (bitLength() + 7) / 8;
    if (*length < needed) {
        *length = needed;
        return kBufferTooSmall;
    }
    if (!buffer)
        return *length ? kBadInput : kOk;
    memset(buffer, 0, *length);
    // The value 0x0102 needs 2 bytes; with *length 4 the buffer becomes 00 00 01 02.
    for (uint32_t i = 0; i < needed; ++i)
        buffer[*length - 1 - i] = uint8_t(m_limbs[i / 8] >> (8 * (i % 8)));
    return kOk;
}

int P2PBigNumber::copy(const P2PBigNumber& from)
{
    if (&from == this)
        return kOk;
    if (const int assigned = assignLimbs(from.m_limbs, from.usedLimbs()))
        return assigned;
    // Must follow assignLimbs, which has just set the sign to positive.
    m_sign = signOf(from);
    return kOk;
}

int P2PBigNumber::compareMagnitudes(const P2PBigNumber& a, const P2PBigNumber& b)
{
    const int32_t usedA = a.usedLimbs();
    const int32_t usedB = b.usedLimbs();
    // The top used limb is nonzero on both sides, so the number with more used limbs is the
    // larger.
    if (usedA != usedB)
        return usedA < usedB ? -1 : 1;
    return limbs::compare(a.m_limbs, b.m_limbs, usedA);
}

int P2PBigNumber::compare(const P2PBigNumber& a, const P2PBigNumber& b)
{
    const int signA = signOf(a);
    const int signB = signOf(b);
    if (signA != signB)
        return signA < signB ? -1 : 1;
    // Between two negatives the larger magnitude is the smaller number: for -5 and -3 the
    // magnitudes give 1, and the sign turns it into -1.
    return signA * compareMagnitudes(a, b);
}

int P2PBigNumber::addMagnitudes(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b)
{
    const int32_t usedA = a.usedLimbs();
    const int32_t usedB = b.usedLimbs();
    // One limb beyond the longer input takes the final carry: 2^64 - 1 plus itself gives limbs
    // {2^64 - 2, 1}.
    const int32_t count = std::max(usedA, usedB) + 1;
    if (const int grown = out.grow(count))
        return grown;
    // Limb i of the inputs is read before limb i of the output is written,
    // so out may be a or b (growing out grows that same number).
    uint64_t carry = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Wide sum = Wide(i < usedA ? a.m_limbs[i] : 0) + (i < usedB ? b.m_limbs[i] : 0) + carry;
        out.m_limbs[i] = uint64_t(sum);
        carry = uint64_t(sum >> 64);
    }
    out.m_sign = 1;
    return kOk;
}

// Needs a at least as large as b in magnitude, else kNegativeResult with out untouched. As each
// limb pair is read before its output is written, out may be a or b.
int P2PBigNumber::subtractMagnitudes(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b)
{
    if (compareMagnitudes(a, b) < 0)
        return kNegativeResult;
    const int32_t usedA = a.usedLimbs();
    const int32_t usedB = b.usedLimbs();
    if (const int grown = out.grow(usedA))
        return grown;
    uint64_t borrow = 0;
    for (int32_t i = 0; i < usedA; ++i) {
        const uint64_t x = a.m_limbs[i];
        const uint64_t y = i < usedB ? b.m_limbs[i] : 0;
        const uint64_t difference = x - y;
        out.m_limbs[i] = difference - borrow;
        // A borrow arises from x - y or from taking off the earlier borrow, never both. With x = y
        // = 0 and a borrow of 1, the limb becomes 2^64 - 1 and the borrow goes on.
        borrow = (x < y) | (difference < borrow);
    }
    if (out.m_limbCount > usedA)
        memset(out.m_limbs + usedA, 0, size_t(out.m_limbCount - usedA) * sizeof(uint64_t));
    out.m_sign = 1;
    return kOk;
}

// The sign of b is a parameter so that subtract can pass it reversed without altering b. Unequal
// signs subtract the smaller magnitude from the larger: 3 and -5 give 5 - 3 = 2 with the sign of
// b, so -2.
int P2PBigNumber::addSigned(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b, int signB)
{
    // Read before out is written, since out may be a.
    const int signA = signOf(a);
    int result;
    int sign = signA;
    if (signA == signB) {
        result = addMagnitudes(out, a, b);
    } else if (compareMagnitudes(a, b) >= 0) {
        result = subtractMagnitudes(out, a, b);
    } else {
        result = subtractMagnitudes(out, b, a);
        sign = signB;
    }
    if (result == kOk)
        out.m_sign = sign;
    return result;
}

int P2PBigNumber::add(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b)
{
    return addSigned(out, a, b, signOf(b));
}

int P2PBigNumber::subtract(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b)
{
    return addSigned(out, a, b, -signOf(b));
}

int P2PBigNumber::multiplyByInteger(P2PBigNumber& out, const P2PBigNumber& a, uint64_t factor)
{
    const int sign = signOf(a);
    const int32_t used = a.usedLimbs();
    if (const int grown = out.grow(used + 1))
        return grown;
    uint64_t carry = 0;
    for (int32_t i = 0; i < used; ++i) {
        // Cannot overflow: the largest product plus the largest carry is (2^64 - 1) x 2^64, below
        // 2^128.
        const Wide product = Wide(a.m_limbs[i]) * factor + carry;
        out.m_limbs[i] = uint64_t(product);
        carry = uint64_t(product >> 64);
    }
    out.m_limbs[used] = carry;
    if (out.m_limbCount > used + 1)
        memset(out.m_limbs + used + 1, 0, size_t(out.m_limbCount - used - 1) * sizeof(uint64_t));
    out.m_sign = sign;
    return kOk;
}

int P2PBigNumber::shiftLeft(P2PBigNumber& out, const P2PBigNumber& a, uint32_t bits)
{
    const int sign = signOf(a);
    const int32_t used = a.usedLimbs();
    const uint32_t limbShift = bits / 64;
    const uint32_t bitShift = bits % 64;
    if (uint64_t(used) + limbShift + 1 > uint64_t(kMaxLimbs))
        return kNoStorage;
    const int32_t count = used + int32_t(limbShift) + 1;
    if (const int grown = out.grow(count))
        return grown;
    // From the top down: each output limb lies at or above its sources.
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t from = i - int32_t(limbShift);
        const uint64_t high = from >= 0 && from < used ? a.m_limbs[from] : 0;
        const uint64_t low = from - 1 >= 0 && from - 1 < used ? a.m_limbs[from - 1] : 0;
        // For a shift of 68, limbShift is 1 and bitShift 4, so output limb 2 is a's limb 1 shifted
        // up by 4 joined with the top 4 bits of limb 0. A bitShift of 0 is kept apart because
        // shifting a 64-bit limb by 64 is undefined.
        out.m_limbs[i] = bitShift ? high << bitShift | low >> (64 - bitShift) : high;
    }
    if (out.m_limbCount > count)
        memset(out.m_limbs + count, 0, size_t(out.m_limbCount - count) * sizeof(uint64_t));
    out.m_sign = sign;
    return kOk;
}

// Shifts the magnitude and keeps the sign, so it rounds towards zero: -5 shifted by 1 gives -2.
int P2PBigNumber::shiftRight(P2PBigNumber& out, const P2PBigNumber& a, uint32_t bits)
{
    const int sign = signOf(a);
    const int32_t used = a.usedLimbs();
    const uint32_t limbShift = bits / 64;
    const uint32_t bitShift = bits % 64;
    // Shifting out every limb leaves a count of 0; the clearing after the loop then makes the
    // value zero.
    const int32_t count = uint64_t(limbShift) >= uint64_t(used) ? 0 : used - int32_t(limbShift);
    if (const int grown = out.grow(count))
        return grown;
    // From the bottom up: each output limb lies at or below its sources.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t from = i + int32_t(limbShift);
        const uint64_t low = a.m_limbs[from];
        const uint64_t high = from + 1 < used ? a.m_limbs[from + 1] : 0;
        out.m_limbs[i] = bitShift ? low >> bitShift | high << (64 - bitShift) : low;
    }
    if (out.m_limbCount > count)
        memset(out.m_limbs + count, 0, size_t(out.m_limbCount - count) * sizeof(uint64_t));
    out.m_sign = sign;
    return kOk;
}

int P2PBigNumber::remainder(P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& b)
{
    const int32_t divisorLimbs = b.usedLimbs();
    if (!divisorLimbs)
        return kDivisionByZero;
    // The work is done in scratch limbs and out is assigned last, so out may be a or b and a
    // failure leaves it as it was.
    limbs::Scratch rest(divisorLimbs);
    if (!rest.ok() || !limbs::remainder(a.m_limbs, a.usedLimbs(), b.m_limbs, divisorLimbs, rest.data()))
        return kNoStorage;
    // A negative dividend's remainder counts back from the divisor.
    const bool negative = a.isNegative();
    bool restIsZero = true;
    for (int32_t i = 0; i < divisorLimbs; ++i)
        restIsZero = restIsZero && !rest[i];
    // For -7 and 5 the magnitudes leave 2, and the result is 5 - 2 = 3. A zero rest is excluded
    // because it would yield the divisor itself, which is out of range.
    if (negative && !restIsZero) {
        limbs::Scratch divisor(divisorLimbs);
        if (!divisor.ok())
            return kNoStorage;
        memcpy(divisor.data(), b.m_limbs, size_t(divisorLimbs) * sizeof(uint64_t));
        limbs::subtract(divisor.data(), rest.data(), divisorLimbs);
        return out.assignLimbs(divisor.data(), divisorLimbs);
    }
    return out.assignLimbs(rest.data(), divisorLimbs);
}

int P2PBigNumber::exponentiateModulo(
    P2PBigNumber& out, const P2PBigNumber& a, const P2PBigNumber& e, const P2PBigNumber& n)
{
    // Montgomery reduction needs a modulus with an inverse modulo a power of two, which only odd
    // numbers have.
    if (n.isNegative() || !(n.limb(0) & 1))
        return kBadInput;
    return P2PMontgomery::power(out, a, e, n);
}

} // namespace p2p
