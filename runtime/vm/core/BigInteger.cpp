// runtime/vm/core/BigInteger.cpp
#include "runtime/vm/core/BigInteger.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tvmplus {

void BigInteger::capacityExceeded()
{
    // Callers bound their inputs so that no result exceeds the capacity;
    // getting here means that bound is wrong. Stop before writing past the end.
    abort();
}

// Copies only the words in use. Words at and above m_count keep stale data, so every reader has to
// bound its index by m_count.
void BigInteger::copyFrom(const BigInteger& other)
{
    m_count = other.m_count;
    std::memcpy(m_words, other.m_words, sizeof(uint32_t) * size_t(other.m_count));
}

// Raising the count does not clear the words it takes in; the caller must write them, before or
// after the call.
void BigInteger::setCount(int32_t count)
{
    if (count > kMaxWords)
        capacityExceeded();
    m_count = count;
}

// Zero keeps one word, so its form is count 1 with word 0. compare and bitLength depend on there
// being no zero word on top of a longer number.
void BigInteger::normalise()
{
    while (m_count > 1 && m_words[m_count - 1] == 0)
        --m_count;
}

bool BigInteger::checkInvariants() const
{
    if (m_count < 1 || m_count > kMaxWords)
        return false;
    return m_count == 1 || m_words[m_count - 1] != 0;
}

BigInteger BigInteger::fromUint64(uint64_t value)
{
    BigInteger result;
    result.m_words[0] = uint32_t(value);
    result.m_words[1] = uint32_t(value >> 32);
    result.m_count = 2;
    result.normalise();
    return result;
}

BigInteger BigInteger::fromDouble(double value)
{
    // The negated test also catches NaN, along with zero and negative values.
    if (!(value > 0) || std::isinf(value))
        return BigInteger();
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent); // value = mantissa * 2^exponent
    // mantissa * 2^53 is an integer below 2^53: the conversion is exact.
    BigInteger result = fromUint64(uint64_t(std::ldexp(mantissa, 53)));
    // Any fraction is cut off. 2.5 is 0.625 * 2^2, so 0.625 * 2^53 is shifted right by 51 and
    // leaves 2.
    if (exponent > 52)
        result.shiftLeft(exponent - 53);
    else
        result.shiftRight(53 - exponent);
    return result;
}

int32_t BigInteger::bitLength() const
{
    // The zero test comes first because __builtin_clz is undefined for 0. Two words with a top
    // word of 1 give 32 + 1 = 33.
    const uint32_t top = m_words[m_count - 1];
    if (top == 0)
        return 0; // only zero has a zero top word
    return 32 * (m_count - 1) + (32 - __builtin_clz(top));
}

// Answers the 64 bits starting at bit shift, which must not be negative; bits past the top read as
// 0. For shift 40, word 1 gives result bits 0 to 23, word 2 bits 24 to 55, and word 3 the last 8.
uint64_t BigInteger::bitsFrom(int32_t shift) const
{
    const int32_t wordIndex = shift / 32;
    const int32_t bitIndex = shift % 32;
    uint64_t bits = 0;
    // Gather three words: 64 bits starting mid-word can span three.
    for (int32_t i = 2; i >= 0; --i) {
        const int32_t index = wordIndex + i;
        const uint64_t w = index < m_count ? m_words[index] : 0;
        // A bitIndex of 0 is handled apart, since shifting a 64-bit word by 64 is undefined.
        if (i == 2)
            bits = bitIndex ? w << (64 - bitIndex) : 0;
        else if (i == 1)
            bits |= bitIndex ? w << (32 - bitIndex) : w << 32;
        else
            bits |= w >> bitIndex;
    }
    return bits;
}

double BigInteger::toDouble() const
{
    if (m_count == 1)
        return double(m_words[0]);
    const int32_t length = bitLength();
    if (length <= 53)
        return double(bitsFrom(0)); // exact
    // At least 54 bits remain here, so shift is at least 1 and the guard bit at shift - 1 exists.
    // 2^53 + 1 has an even mantissa, a set guard and no sticky bit, so it goes down to 2^53; 2^53
    // + 3 has an odd mantissa and goes up to 2^53 + 4.
    int32_t shift = length - 53;
    uint64_t mantissa = bitsFrom(shift) & ((uint64_t(1) << 53) - 1);
    const bool guard = (bitsFrom(shift - 1) & 1) != 0;
    // Sticky tells an exact tie from a value above the half: it is set when any bit below the
    // guard is set, looking at whole words first and then at the partial one.
    bool sticky = false;
    const int32_t stickyBits = shift - 1; // bits [0, shift - 1)
    for (int32_t i = 0; i < stickyBits / 32 && !sticky; ++i)
        sticky = m_words[i] != 0;
    if (!sticky && stickyBits % 32)
        sticky = (m_words[stickyBits / 32] & ((uint32_t(1) << (stickyBits % 32)) - 1)) != 0;
    // Round to nearest, ties to even.
    if (guard && (sticky || (mantissa & 1))) {
        ++mantissa;
        // Rounding up 53 one bits carries into a 54th; halving the mantissa and raising shift
        // keeps the same value.
        if (mantissa == (uint64_t(1) << 53)) {
            mantissa >>= 1;
            ++shift;
        }
    }
    return std::ldexp(double(mantissa), shift); // overflows to +Infinity
}

// More words means a larger number only because both sides are normalised, so the words are
// compared only at equal counts, from the top down.
int BigInteger::compare(const BigInteger& a, const BigInteger& b)
{
    if (a.m_count != b.m_count)
        return a.m_count < b.m_count ? -1 : 1;
    for (int32_t i = a.m_count - 1; i >= 0; --i) {
        if (a.m_words[i] != b.m_words[i])
            return a.m_words[i] < b.m_words[i] ? -1 : 1;
    }
    return 0;
}

void BigInteger::multiplyAdd(uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int32_t i = 0; i < m_count; ++i) {
        // This cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64, so the carry always fits
        // one word.
        const uint64_t product = uint64_t(m_words[i]) * factor + carry;
        m_words[i] = uint32_t(product);
        carry = product >> 32;
    }
    if (carry) {
        // setCount comes before the store so that a full number stops there instead of being
        // written past its end.
        setCount(m_count + 1);
        m_words[m_count - 1] = uint32_t(carry);
    }
    normalise(); // a zero factor
}

void BigInteger::multiplyByPowerOfTen(int32_t exponent)
{
    static constexpr uint32_t kSmallPowers[10]
        = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };
    // 10^9 is the largest power of ten that fits a 32-bit factor. An exponent of 20 multiplies by
    // 10^9 twice, then by 100; zero or a negative exponent changes nothing.
    while (exponent >= 9) {
        multiplyAdd(kSmallPowers[9], 0);
        exponent -= 9;
    }
    if (exponent > 0)
        multiplyAdd(kSmallPowers[exponent], 0);
}

void BigInteger::multiply(const BigInteger& other)
{
    // A product of a and b words needs a + b or a + b - 1 words; the scratch
    // array holds one word more than the capacity for the first case.
    const int32_t length = m_count + other.m_count;
    if (length - 1 > kMaxWords)
        capacityExceeded();
    // The product is built apart from m_words because each row rereads the operands; this also
    // lets other be this same number.
    uint32_t product[kMaxWords + 1] = {};
    for (int32_t i = 0; i < m_count; ++i) {
        uint64_t carry = 0;
        const uint64_t a = m_words[i];
        for (int32_t j = 0; j < other.m_count; ++j) {
            // The largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so the sum
            // just fits.
            const uint64_t t = a * other.m_words[j] + product[i + j] + carry;
            product[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        // Earlier rows stopped one word short of this index, so the carry is stored rather than
        // added.
        product[i + other.m_count] = uint32_t(carry); // index <= length - 1 <= kMaxWords
    }
    int32_t count = length;
    while (count > 1 && product[count - 1] == 0)
        --count;
    // If the extra scratch word is really in use, this stops before the copy.
    setCount(count);
    std::memcpy(m_words, product, sizeof(uint32_t) * size_t(count));
}

void BigInteger::add(const BigInteger& other)
{
    const int32_t length = m_count > other.m_count ? m_count : other.m_count;
    uint64_t carry = 0;
    // m_count must keep its old value until the loop ends: it marks where this number's own words
    // stop and stale ones begin.
    for (int32_t i = 0; i < length; ++i) {
        const uint64_t a = i < m_count ? m_words[i] : 0;
        const uint64_t b = i < other.m_count ? other.m_words[i] : 0;
        const uint64_t sum = a + b + carry;
        m_words[i] = uint32_t(sum);
        carry = sum >> 32;
    }
    setCount(length);
    if (carry) {
        setCount(length + 1);
        m_words[length] = uint32_t(carry);
    }
}

// Leaves the absolute difference, as there is no sign: 5 minus 8 gives 3. A caller that needs the
// order has to compare first.
void BigInteger::subtract(const BigInteger& other)
{
    const bool otherLarger = compare(*this, other) < 0;
    const BigInteger& large = otherLarger ? other : *this;
    const BigInteger& small = otherLarger ? *this : other;
    uint32_t result[kMaxWords];
    int64_t borrow = 0;
    for (int32_t i = 0; i < large.m_count; ++i) {
        const int64_t b = i < small.m_count ? int64_t(small.m_words[i]) : 0;
        int64_t difference = int64_t(large.m_words[i]) - b - borrow;
        // A negative word borrows 2^32 from the next one: 0 - 1 becomes 0xFFFFFFFF with borrow 1.
        // Since large is not below small, no borrow is left after the top word.
        borrow = difference < 0 ? 1 : 0;
        if (borrow)
            difference += int64_t(1) << 32;
        result[i] = uint32_t(difference);
    }
    m_count = large.m_count;
    std::memcpy(m_words, result, sizeof(uint32_t) * size_t(m_count));
    normalise();
}

void BigInteger::shiftLeft(int32_t bits)
{
    if (bits <= 0 || isZero())
        return;
    const int32_t wordShift = bits / 32;
    const int32_t bitShift = bits % 32;
    const int32_t oldCount = m_count;
    // One spare word takes the bits pushed out of the old top word; normalise drops it when none
    // were.
    int32_t newCount = oldCount + wordShift + (bitShift ? 1 : 0);
    if (newCount > kMaxWords) {
        // The top word may come out zero; only a real overflow stops.
        if (newCount - 1 > kMaxWords || !bitShift || (m_words[oldCount - 1] >> (32 - bitShift)) != 0)
            capacityExceeded();
        newCount = kMaxWords;
    }
    // Runs from the top down because the shift is in place and each word reads only words at or
    // below its own index. Shifting 2^24 by 40 (one word and 8 bits) puts 1 in word 2 and 0 in the
    // two below.
    for (int32_t i = newCount - 1; i >= 0; --i) {
        const int32_t source = i - wordShift;
        const uint32_t high = source >= 0 && source < oldCount ? m_words[source] : 0;
        const uint32_t low = source - 1 >= 0 && source - 1 < oldCount ? m_words[source - 1] : 0;
        // Whole-word shifts take the plain branch, as shifting a 32-bit word by 32 is undefined.
        m_words[i] = bitShift ? (high << bitShift) | (low >> (32 - bitShift)) : high;
    }
    m_count = newCount;
    normalise();
}

// Bits shifted out are lost, so this divides by 2^bits and rounds down.
void BigInteger::shiftRight(int32_t bits)
{
    if (bits <= 0)
        return;
    const int32_t wordShift = bits / 32;
    const int32_t bitShift = bits % 32;
    if (wordShift >= m_count) {
        *this = BigInteger();
        return;
    }
    const int32_t newCount = m_count - wordShift;
    // Runs upwards, the reverse of shiftLeft: each word reads only words at or above its own
    // index, which are not yet overwritten.
    for (int32_t i = 0; i < newCount; ++i) {
        const uint32_t low = m_words[i + wordShift];
        const uint32_t high = i + wordShift + 1 < m_count ? m_words[i + wordShift + 1] : 0;
        m_words[i] = bitShift ? (low >> bitShift) | (high << (32 - bitShift)) : low;
    }
    m_count = newCount;
    normalise();
}

// Answers the quotient and leaves the remainder in this number. The divisor must not be zero. For
// 100 by 12 the estimate is 100 / 13 = 7, which leaves 16; the loop subtracts once more, giving 8
// and remainder 4.
uint32_t BigInteger::divideSmallQuotient(const BigInteger& divisor)
{
    if (compare(*this, divisor) < 0)
        return 0;
    // Estimate from the leading 64 bits of this, and divisor's bits at the
    // same position. The divisor's part is rounded up, so the estimate never
    // exceeds the true quotient and is at most one below it.
    const int32_t length = bitLength();
    const int32_t shift = length > 64 ? length - 64 : 0;
    const uint64_t top = bitsFrom(shift);
    const uint64_t divisorTop = divisor.bitsFrom(shift);
    // 128 bits because divisorTop can be all ones, and adding 1 in 64 bits would wrap to 0.
    const unsigned __int128 estimate = top / ((unsigned __int128)divisorTop + 1);
    // More than 9 only when the caller broke the contract; the loop below
    // still finishes the division, one subtraction at a time.
    uint32_t quotient = estimate > 9 ? 9 : uint32_t(estimate);
    // The estimate must not be too high here: subtract would then leave the absolute difference
    // without any sign of it.
    if (quotient) {
        BigInteger product = divisor;
        product.multiplyAdd(quotient, 0);
        subtract(product);
    }
    while (compare(*this, divisor) >= 0) {
        subtract(divisor);
        ++quotient;
    }
    return quotient;
}

// Long division from the top word down: the quotient replaces this number and the remainder is
// returned. The divisor must not be zero. 2^32 by 10 gives 0 with 1 carried down, then 429496729
// and remainder 6.
uint32_t BigInteger::divideBySmall(uint32_t divisor)
{
    uint64_t remainder = 0;
    for (int32_t i = m_count - 1; i >= 0; --i) {
        const uint64_t current = (remainder << 32) | m_words[i];
        // The remainder is below divisor, so the quotient of each step fits 32 bits.
        m_words[i] = uint32_t(current / divisor);
        remainder = current % divisor;
    }
    normalise();
    return uint32_t(remainder);
}

// An exponent of zero or less gives 1.
BigInteger bigPowerOfTen(int32_t exponent)
{
    BigInteger result = BigInteger::fromUint64(1);
    result.multiplyByPowerOfTen(exponent);
    return result;
}

} // namespace tvmplus
