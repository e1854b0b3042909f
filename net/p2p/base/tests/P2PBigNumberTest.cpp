// net/p2p/base/tests/P2PBigNumberTest.cpp: the multi-precision integers
// against OpenSSL's BIGNUM on random operands (remainders, exponentiation
// for every window width), the byte forms and the result codes.
#include "net/p2p/base/P2PBigNumber.h"
#include "net/p2p/base/P2PMontgomery.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <openssl/bn.h>

#include <random>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// Lets a unique_ptr own a BIGNUM, so numbers built in the middle of an expression are freed when
// the statement ends.
struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn toBn(const Bytes& bytes)
{
    return Bn(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
}

// Gives the shortest big-endian form. BN_num_bytes counts no leading zeros, so zero becomes an
// empty vector, and bytesOf has to follow the same convention for the comparisons to work.
Bytes fromBn(const BIGNUM* bn)
{
    Bytes bytes(size_t(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    return bytes;
}

// Asks for the size first: with no buffer and a length of 0, writeBytes fails for a non-zero
// number and leaves the needed byte count in length. If that first call succeeds there is nothing
// to write, and the empty result matches what fromBn gives for zero.
Bytes bytesOf(const P2PBigNumber& number)
{
    uint32_t length = 0;
    if (number.writeBytes(nullptr, &length) == P2PBigNumber::kOk)
        return {};
    Bytes bytes(length);
    EXPECT_EQ(number.writeBytes(bytes.data(), &length), P2PBigNumber::kOk);
    return bytes;
}

class P2PBigNumberTest : public P2PFixture {
protected:
    // The top bit of the first byte is set so that the number really fills count bytes: 40 bytes
    // are exactly 320 bits, and no leading zero upsets a byte comparison. The odd flag sets the
    // lowest bit, for use as a modulus.
    Bytes randomBytes(size_t count, bool odd = false)
    {
        Bytes bytes(count);
        for (uint8_t& byte : bytes)
            byte = uint8_t(m_random());
        if (count) {
            bytes[0] |= 0x80;
            if (odd)
                bytes.back() |= 1;
        }
        return bytes;
    }

private:
    std::mt19937 m_random { 3 };
};

TEST_F(P2PBigNumberTest, BytesBothWays)
{
    P2PBigNumber number;
    const uint8_t value[] = { 0x00, 0x00, 0x01, 0x02 };
    ASSERT_EQ(number.readBytes(value, sizeof value), P2PBigNumber::kOk);
    // The value is 0x0102 = 258, which takes 9 bits; the leading zero bytes add neither bits nor
    // limbs.
    EXPECT_EQ(number.bitLength(), 9u);
    EXPECT_EQ(number.limbCount(), 1);
    uint8_t out[4] = { 9, 9, 9, 9 };
    uint32_t length = 4;
    ASSERT_EQ(number.writeBytes(out, &length), P2PBigNumber::kOk);
    // The number is right-aligned in the space offered and the front is filled with zeros, which
    // replace the 9s.
    EXPECT_EQ(Bytes(out, out + 4), (Bytes { 0x00, 0x00, 0x01, 0x02 }));
    // One byte cannot hold 0x0102, so the call fails, but it still reports the 2 bytes it needs.
    length = 1;
    EXPECT_EQ(number.writeBytes(out, &length), P2PBigNumber::kBufferTooSmall);
    EXPECT_EQ(length, 2u);

    const Bytes long17 = randomBytes(17);
    ASSERT_EQ(number.readBytes(long17.data(), 17), P2PBigNumber::kOk);
    // Limbs are 64 bits wide: 17 bytes are 136 bits, one byte more than two limbs hold.
    EXPECT_EQ(number.limbCount(), 3);
    EXPECT_EQ(bytesOf(number), long17);
    ASSERT_EQ(number.readBytes(nullptr, 0), P2PBigNumber::kOk);
    EXPECT_TRUE(number.isZero());
    EXPECT_EQ(number.bitLength(), 0u);
    ASSERT_EQ(number.setInteger(-5), P2PBigNumber::kOk);
    EXPECT_TRUE(number.isNegative());
    P2PBigNumber fresh;
    EXPECT_EQ(fresh.limbCount(), 0);
    ASSERT_EQ(fresh.grow(4), P2PBigNumber::kOk);
    // Growth past the cap is refused and leaves the four limbs already there.
    EXPECT_EQ(fresh.grow(P2PBigNumber::kMaxLimbs + 1), P2PBigNumber::kNoStorage);
    EXPECT_EQ(fresh.limbCount(), 4);
    P2PBigNumber::free({ &number, &fresh });
    EXPECT_EQ(number.limbCount(), 0);
}

TEST_F(P2PBigNumberTest, SignedArithmeticAndShifts)
{
    P2PBigNumber a;
    P2PBigNumber b;
    P2PBigNumber out;
    struct Case {
        int64_t a;
        int64_t b;
    };
    // The pairs mix signs and sizes, so that add and subtract must choose between adding and
    // subtracting magnitudes and must pick the sign of the result. For -5 and 3 the sum is -2, the
    // difference -8 and the order -1; 7 and 7 make the difference zero.
    const Case cases[] = { { 5, 3 }, { 3, 5 }, { -5, 3 }, { 5, -3 }, { -5, -3 }, { 0, -7 }, { 7, 7 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        ASSERT_EQ(a.setInteger(c.a), 0);
        ASSERT_EQ(b.setInteger(c.b), 0);
        P2PBigNumber expected;
        ASSERT_EQ(P2PBigNumber::add(out, a, b), 0);
        ASSERT_EQ(expected.setInteger(c.a + c.b), 0);
        EXPECT_EQ(P2PBigNumber::compare(out, expected), 0);
        ASSERT_EQ(P2PBigNumber::subtract(out, a, b), 0);
        ASSERT_EQ(expected.setInteger(c.a - c.b), 0);
        EXPECT_EQ(P2PBigNumber::compare(out, expected), 0);
        EXPECT_EQ(P2PBigNumber::compare(a, b), c.a < c.b ? -1 : c.a > c.b ? 1 : 0);
    }
    ASSERT_EQ(a.setInteger(3), 0);
    ASSERT_EQ(b.setInteger(5), 0);
    // Works on magnitudes and has no sign to give the result, so 3 - 5 is an error here, while the
    // signed subtract above handles the same pair.
    EXPECT_EQ(P2PBigNumber::subtractMagnitudes(out, a, b), P2PBigNumber::kNegativeResult);
    // Carries across limbs, in place.
    ASSERT_EQ(a.setInteger(-1), 0);
    // The output is also both operands. Signs are ignored: |-1| + |-1| = 2, which has 2 bits.
    ASSERT_EQ(P2PBigNumber::addMagnitudes(a, a, a), 0);
    EXPECT_EQ(a.bitLength(), 2u);
    const Bytes value = randomBytes(40);
    ASSERT_EQ(a.readBytes(value.data(), 40), 0);
    // 131 = 2 * 64 + 3, so the shift has to move whole limbs and also carry bits between
    // neighbouring limbs. Shifting back in place must restore the same 40 bytes.
    ASSERT_EQ(P2PBigNumber::shiftLeft(out, a, 131), 0);
    EXPECT_EQ(out.bitLength(), 320u + 131u);
    ASSERT_EQ(P2PBigNumber::shiftRight(out, out, 131), 0);
    EXPECT_EQ(bytesOf(out), value);
    // A right shift longer than the number, 1000 against 320 bits, gives zero and is not an error.
    ASSERT_EQ(P2PBigNumber::shiftRight(out, out, 1000), 0);
    EXPECT_TRUE(out.isZero());
    // Multiplying by 2^63 equals a left shift by 63, so the right shift below undoes it. Nearly
    // all of each limb spills into the next, which tests the carry.
    ASSERT_EQ(P2PBigNumber::multiplyByInteger(out, a, 1ull << 63), 0);
    ASSERT_EQ(P2PBigNumber::shiftRight(out, out, 63), 0);
    EXPECT_EQ(bytesOf(out), value);
}

TEST_F(P2PBigNumberTest, RemainderAgreesWithOpenSsl)
{
    Bn expected(BN_new());
    BN_CTX* context = BN_CTX_new();
    // The sizes lie on and around the 8-byte limb: one byte, exactly one limb, one byte more, and
    // many limbs. Some dividends are shorter than the divisor, such as 1 byte against 128, where
    // the remainder is the dividend itself.
    for (size_t dividend : { 1, 8, 9, 64, 129, 256 }) {
        for (size_t divisor : { 1, 7, 8, 9, 33, 128 }) {
            SCOPED_TRACE(testing::Message() << dividend << " / " << divisor);
            const Bytes u = randomBytes(dividend);
            const Bytes v = randomBytes(divisor);
            P2PBigNumber a;
            P2PBigNumber b;
            P2PBigNumber out;
            ASSERT_EQ(a.readBytes(u.data(), uint32_t(u.size())), 0);
            ASSERT_EQ(b.readBytes(v.data(), uint32_t(v.size())), 0);
            ASSERT_EQ(P2PBigNumber::remainder(out, a, b), 0);
            // The temporaries from toBn live until the end of this statement, so the pointers stay
            // valid during BN_mod.
            ASSERT_EQ(BN_mod(expected.get(), toBn(u).get(), toBn(v).get(), context), 1);
            EXPECT_EQ(bytesOf(out), fromBn(expected.get()));
        }
    }
    // A negative dividend comes back into [0, b).
    P2PBigNumber a;
    P2PBigNumber b;
    P2PBigNumber out;
    ASSERT_EQ(a.setInteger(-7), 0);
    ASSERT_EQ(b.setInteger(5), 0);
    // -7 = -2 * 5 + 3, so the result is 3 and not the -2 that C++'s % would give.
    ASSERT_EQ(P2PBigNumber::remainder(out, a, b), 0);
    EXPECT_EQ(bytesOf(out), Bytes { 3 });
    ASSERT_EQ(b.setInteger(0), 0);
    EXPECT_EQ(P2PBigNumber::remainder(out, a, b), P2PBigNumber::kDivisionByZero);
    BN_CTX_free(context);
}

TEST_F(P2PBigNumberTest, ExponentiationAgreesWithOpenSslForEveryWindow)
{
    // Exponent lengths whose windows are 1, 3, 4, 5 and 6 bits wide.
    for (int bits : { 10, 23, 24, 79, 80, 239, 240, 671, 672, 1024 })
        EXPECT_EQ(P2PMontgomery::windowBits(uint32_t(bits)),
            bits <= 23        ? 1
                : bits <= 79  ? 3
                : bits <= 239 ? 4
                : bits <= 671 ? 5
                              : 6);
    Bn expected(BN_new());
    BN_CTX* context = BN_CTX_new();
    for (size_t modulusBytes : { 8, 24, 128, 256 }) {
        // Since randomBytes sets the top bit, the byte count fixes the bit length and with it the
        // window: 3 bytes are 24 bits and use 3-bit windows, 30 bytes are 240 bits and use 5-bit
        // ones.
        for (size_t exponentBytes : { 1, 3, 9, 30, 84, 128 }) {
            SCOPED_TRACE(testing::Message() << modulusBytes << " ^ " << exponentBytes);
            // The modulus must be odd because Montgomery reduction needs an inverse modulo a power
            // of two; an even one is refused, as the end of this test shows.
            const Bytes n = randomBytes(modulusBytes, true);
            const Bytes e = randomBytes(exponentBytes);
            // A base larger than the modulus is reduced first.
            const Bytes a = randomBytes(modulusBytes + 3);
            P2PBigNumber base;
            P2PBigNumber exponent;
            P2PBigNumber modulus;
            P2PBigNumber out;
            ASSERT_EQ(base.readBytes(a.data(), uint32_t(a.size())), 0);
            ASSERT_EQ(exponent.readBytes(e.data(), uint32_t(e.size())), 0);
            ASSERT_EQ(modulus.readBytes(n.data(), uint32_t(n.size())), 0);
            ASSERT_EQ(P2PBigNumber::exponentiateModulo(out, base, exponent, modulus), 0);
            ASSERT_EQ(BN_mod_exp(expected.get(), toBn(a).get(), toBn(e).get(), toBn(n).get(), context), 1);
            EXPECT_EQ(bytesOf(out), fromBn(expected.get()));
        }
    }
    BN_CTX_free(context);

    P2PBigNumber a;
    P2PBigNumber e;
    P2PBigNumber n;
    P2PBigNumber out;
    ASSERT_EQ(a.setInteger(5), 0);
    // An exponent of zero gives 1, whatever the base.
    ASSERT_EQ(e.setInteger(0), 0);
    ASSERT_EQ(n.setInteger(23), 0);
    ASSERT_EQ(P2PBigNumber::exponentiateModulo(out, a, e, n), 0);
    EXPECT_EQ(bytesOf(out), Bytes { 1 });
    ASSERT_EQ(e.setInteger(6), 0);
    // The output is the base itself, so the base must be read before the result is stored. 5^6 =
    // 15625 = 23 * 679 + 8.
    ASSERT_EQ(P2PBigNumber::exponentiateModulo(a, a, e, n), 0);
    EXPECT_EQ(bytesOf(a), Bytes { 8 });
    // A base that never had storage is zero.
    P2PBigNumber fresh;
    // Twenty 0xff bytes make an odd modulus of three limbs, while the base has none. 0^6 = 0 must
    // come out without reading limbs that do not exist.
    ASSERT_EQ(n.readBytes(Bytes(20, 0xff).data(), 20), 0);
    ASSERT_EQ(P2PBigNumber::exponentiateModulo(out, fresh, e, n), 0);
    EXPECT_TRUE(out.isZero());
    // 22 fails for being even. -23 is odd, so below it the sign alone is the reason.
    ASSERT_EQ(n.setInteger(22), 0);
    EXPECT_EQ(P2PBigNumber::exponentiateModulo(out, a, e, n), P2PBigNumber::kBadInput);
    ASSERT_EQ(n.setInteger(-23), 0);
    EXPECT_EQ(P2PBigNumber::exponentiateModulo(out, a, e, n), P2PBigNumber::kBadInput);
}

} // namespace
} // namespace p2p
