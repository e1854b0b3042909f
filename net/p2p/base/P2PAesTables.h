// net/p2p/base/P2PAesTables.h
//
// The block cipher's tables, worked out by the compiler from the field
// arithmetic rather than written out: the substitution box and its inverse,
// and the four encryption and four decryption round tables, each a byte's
// substituted column already multiplied through the (inverse) column mix.
// Table k is table 0 rotated right by 8k bits.
#pragma once

#include <array>
#include <cstdint>

namespace p2p::aes {

constexpr uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = uint8_t(a << 1 ^ (a & 0x80 ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

// Inverses through powers of the generator 3: x = 3^i has the inverse
// 3^(255 - i).
constexpr std::array<uint8_t, 256> makeSubstitution()
{
    std::array<uint8_t, 256> powers {};
    std::array<uint8_t, 256> logarithms {};
    uint8_t power = 1;
    for (int i = 0; i < 255; ++i) {
        powers[size_t(i)] = power;
        logarithms[power] = uint8_t(i);
        power = multiply(power, 3);
    }
    std::array<uint8_t, 256> box {};
    for (int x = 0; x < 256; ++x) {
        const uint8_t inverse = x ? powers[size_t((255 - logarithms[size_t(x)]) % 255)] : 0;
        uint8_t value = inverse;
        for (int shift = 1; shift < 5; ++shift)
            value ^= uint8_t(inverse << shift | inverse >> (8 - shift));
        box[size_t(x)] = uint8_t(value ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> kSubstitution = makeSubstitution();
static_assert(kSubstitution[0] == 0x63 && kSubstitution[0x53] == 0xed);

constexpr std::array<uint8_t, 256> makeInverseSubstitution()
{
    std::array<uint8_t, 256> box {};
    for (int x = 0; x < 256; ++x)
        box[kSubstitution[size_t(x)]] = uint8_t(x);
    return box;
}

constexpr std::array<uint8_t, 256> kInverseSubstitution = makeInverseSubstitution();

constexpr uint32_t column(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

constexpr uint32_t rotateRight(uint32_t x, int n)
{
    return n ? x >> n | x << (32 - n) : x;
}

using RoundTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr RoundTables makeEncryptionTables()
{
    RoundTables tables {};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = kSubstitution[size_t(x)];
        const uint32_t first = column(multiply(s, 2), s, s, multiply(s, 3));
        for (int k = 0; k < 4; ++k)
            tables[size_t(k)][size_t(x)] = rotateRight(first, 8 * k);
    }
    return tables;
}

constexpr RoundTables makeDecryptionTables()
{
    RoundTables tables {};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = kInverseSubstitution[size_t(x)];
        const uint32_t first = column(multiply(s, 14), multiply(s, 9), multiply(s, 13), multiply(s, 11));
        for (int k = 0; k < 4; ++k)
            tables[size_t(k)][size_t(x)] = rotateRight(first, 8 * k);
    }
    return tables;
}

inline constexpr RoundTables kEncryption = makeEncryptionTables();
inline constexpr RoundTables kDecryption = makeDecryptionTables();

} // namespace p2p::aes
