// net/p2p/base/tests/P2PRingPositionTest.cpp: wrapping arithmetic at the
// ends of the ring, distances and arcs across the wrap, the fraction and
// byte forms.
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <cstring>

namespace p2p {
namespace {

class P2PRingPositionTest : public P2PFixture {
protected:
    static P2PRingPosition named(void (P2PRingPosition::*set)())
    {
        P2PRingPosition position;
        (position.*set)();
        return position;
    }
    static P2PRingPosition small(uint32_t value)
    {
        uint8_t bytes[P2PRingPosition::kBytes] = {};
        bytes[28] = uint8_t(value >> 24);
        bytes[29] = uint8_t(value >> 16);
        bytes[30] = uint8_t(value >> 8);
        bytes[31] = uint8_t(value);
        P2PRingPosition position;
        position.fromBytes(bytes);
        return position;
    }

    const P2PRingPosition zero = named(&P2PRingPosition::setZero);
    const P2PRingPosition one = named(&P2PRingPosition::setOne);
    const P2PRingPosition half = named(&P2PRingPosition::setHalf);
    const P2PRingPosition maximum = named(&P2PRingPosition::setMaximum);
};

TEST_F(P2PRingPositionTest, ArithmeticWrapsAtBothEnds)
{
    P2PRingPosition out;
    P2PRingPosition::add(maximum, one, out);
    EXPECT_TRUE(P2PRingPosition::isZero(out));
    P2PRingPosition::subtract(zero, one, out);
    EXPECT_TRUE(P2PRingPosition::equal(out, maximum));
    // A carry that runs through every word.
    P2PRingPosition::add(maximum, maximum, out);
    P2PRingPosition expected;
    P2PRingPosition::subtract(maximum, one, expected);
    EXPECT_TRUE(P2PRingPosition::equal(out, expected));
    P2PRingPosition::negate(zero, out);
    EXPECT_TRUE(P2PRingPosition::isZero(out));
    P2PRingPosition::halve(maximum, out);
    P2PRingPosition::add(out, one, out);
    EXPECT_TRUE(P2PRingPosition::equal(out, half));
    // The output may be an operand.
    P2PRingPosition a = small(7);
    P2PRingPosition::add(a, a, a);
    EXPECT_TRUE(P2PRingPosition::equal(a, small(14)));
    EXPECT_TRUE(P2PRingPosition::less(small(14), half));
    EXPECT_FALSE(P2PRingPosition::less(half, half));
    EXPECT_TRUE(P2PRingPosition::notEqual(one, zero));
}

TEST_F(P2PRingPositionTest, DistanceTakesTheShorterWay)
{
    struct Case {
        const char* name;
        P2PRingPosition a;
        P2PRingPosition b;
        P2PRingPosition expected;
    };
    const Case cases[] = {
        { "zero to maximum", zero, maximum, one },
        { "maximum to zero", maximum, zero, one },
        { "zero to half", zero, half, half },
        { "same", small(9), small(9), zero },
        { "small apart", small(3), small(10), small(7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PRingPosition out;
        P2PRingPosition::distance(c.a, c.b, out);
        EXPECT_TRUE(P2PRingPosition::equal(out, c.expected));
    }
}

TEST_F(P2PRingPositionTest, ArcsIncludeBothEndsAndWrap)
{
    P2PRingPosition p;
    P2PRingPosition::subtract(maximum, one, p);
    const P2PRingPosition q = small(2);
    EXPECT_TRUE(P2PRingPosition::withinArc(p, q, zero));
    EXPECT_TRUE(P2PRingPosition::withinArc(p, q, maximum));
    EXPECT_FALSE(P2PRingPosition::withinArc(p, q, small(5)));
    EXPECT_FALSE(P2PRingPosition::withinArc(p, q, half));
    EXPECT_TRUE(P2PRingPosition::withinArc(p, q, p));
    EXPECT_TRUE(P2PRingPosition::withinArc(p, q, q));
}

TEST_F(P2PRingPositionTest, FractionsAndBytes)
{
    P2PRingPosition out;
    P2PRingPosition::fromFraction(0.5, out);
    EXPECT_TRUE(P2PRingPosition::equal(out, half));
    EXPECT_EQ(P2PRingPosition::toFraction(half), 0.5);
    EXPECT_EQ(P2PRingPosition::toFraction(zero), 0.0);
    P2PRingPosition::fromFraction(1.0, out);
    EXPECT_TRUE(P2PRingPosition::equal(out, maximum));
    P2PRingPosition::fromFraction(-3, out);
    EXPECT_TRUE(P2PRingPosition::isZero(out));
    P2PRingPosition::fromFraction(0.25, out);
    EXPECT_EQ(out.word(0), 0x40000000u);
    EXPECT_EQ(P2PRingPosition::toFraction(out), 0.25);

    uint8_t bytes[P2PRingPosition::kBytes] = {};
    bytes[31] = 0x01;
    out.fromBytes(bytes);
    EXPECT_TRUE(P2PRingPosition::equal(out, one));
    for (int i = 0; i < P2PRingPosition::kBytes; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    out.fromBytes(bytes);
    EXPECT_EQ(out.word(0), 0x01080f16u);
    uint8_t back[P2PRingPosition::kBytes] = {};
    out.toBytes(back);
    EXPECT_EQ(0, memcmp(bytes, back, sizeof bytes));
    const P2PRingPosition copy(out);
    EXPECT_TRUE(P2PRingPosition::equal(copy, out));
}

} // namespace
} // namespace p2p
