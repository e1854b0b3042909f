// runtime/vm/core/BigInteger.h
//
// BigInteger: the fixed-capacity unsigned integer behind exact number
// conversion (the digit generator D2A, decimal reading, radix text of large
// doubles).
//
// Layout: at most kMaxWords 32-bit words, least significant first, and a word
// count. Held by value; the conversions keep several on the native stack.
//
// Invariants (every operation leaves them true; checkInvariants() tests them):
//  1. 1 <= m_count <= kMaxWords.
//  2. Normalised: the top word is non-zero unless the value is zero, and zero
//     is exactly one word 0.
//  3. Words at index m_count and above are never read.
//
// Capacity: 130 words (4160 bits) is more than any conversion of a double
// needs (the largest, reading a decimal text of 780 significant digits with
// an exponent near -1100, stays below 3800 bits). Callers bound their inputs
// so; a result that would still exceed the capacity is a broken invariant,
// and the operation stops the process (abort) rather than write past the end.
#pragma once

#include <cstdint>

namespace tvmplus {

class BigInteger {
public:
    static constexpr int32_t kMaxWords = 130;

    BigInteger()
        : m_count(1)
    {
        m_words[0] = 0;
    }
    // Copies move only the words in use (invariant 3).
    BigInteger(const BigInteger& other) { copyFrom(other); }
    BigInteger& operator=(const BigInteger& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    static BigInteger fromUint64(uint64_t value);
    // Exact for a non-negative integral double; a fraction is dropped.
    static BigInteger fromDouble(double value);

    // Nearest double, ties to even; +Infinity when the value is too large.
    double toDouble() const;

    int32_t wordCount() const { return m_count; }
    uint32_t word(int32_t index) const { return m_words[index]; }
    bool isZero() const { return m_count == 1 && m_words[0] == 0; }
    // Number of significant bits; 0 for zero.
    int32_t bitLength() const;
    // The 64 bits starting at bit `shift` (bits past the top read as zero).
    uint64_t bitsFrom(int32_t shift) const;

    // -1, 0 or 1 as a is below, equal to or above b.
    static int compare(const BigInteger& a, const BigInteger& b);

    // this = this * factor + addend, in place.
    void multiplyAdd(uint32_t factor, uint32_t addend);
    // this = this * 10^exponent, exponent >= 0.
    void multiplyByPowerOfTen(int32_t exponent);
    void multiply(const BigInteger& other);
    void add(const BigInteger& other);
    // this = |this - other|: the smaller is taken from the larger.
    void subtract(const BigInteger& other);
    void shiftLeft(int32_t bits);
    void shiftRight(int32_t bits);

    // For a quotient below 10 (this < 10 * divisor): returns
    // floor(this / divisor) and leaves the remainder in this.
    uint32_t divideSmallQuotient(const BigInteger& divisor);
    // this = floor(this / divisor), returns the remainder; divisor > 0.
    uint32_t divideBySmall(uint32_t divisor);

    // True when invariants 1 and 2 hold; tests call it after every operation.
    bool checkInvariants() const;

private:
    [[noreturn]] static void capacityExceeded();
    void copyFrom(const BigInteger& other);
    void normalise();
    void setCount(int32_t count);

    uint32_t m_words[kMaxWords];
    int32_t m_count;
};

// 10^exponent as a BigInteger, exponent >= 0.
BigInteger bigPowerOfTen(int32_t exponent);

} // namespace tvmplus
