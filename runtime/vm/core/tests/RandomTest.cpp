// runtime/vm/core/tests/RandomTest.cpp
#include "runtime/vm/core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvmplus {
namespace {

// Sequences from fixed states, worked out independently with arbitrary
// precision integers masked to 32 bits. States with the top bit set exercise
// the arithmetic shifts of negative words.
TEST(RandomTest, SequenceFromFixedState)
{
    struct Case {
        uint32_t state;
        std::vector<uint32_t> expected;
        uint32_t finalState;
    };
    const Case cases[] = {
        { 1, { 1745237431, 762975995, 499981080, 1083712695, 983291576, 1948753492 }, 0x2400000 },
        { 0x12345678, { 93162315, 1548191310, 645130308, 839827054, 2117272353, 755151787 }, 0x7e48d159 },
        { 0xFFFFFFFF, { 104454109, 579393153, 913827655, 1140429120, 732598588, 1279394041 }, 0x723fffff },
    };
    for (const Case& c : cases) {
        RandomState gen;
        gen.state = c.state;
        std::vector<uint32_t> values;
        for (size_t i = 0; i < c.expected.size(); ++i)
            values.push_back(Random::next(gen));
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(gen.state, c.finalState);
    }
}

TEST(RandomTest, RangesAndSeeding)
{
    RandomState gen;
    gen.state = 0x12345678;
    for (int i = 0; i < 10000; ++i) {
        const double d = Random::nextDouble(gen);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const int32_t n = Random::nextInRange(gen, 7);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 7);
    }
    EXPECT_EQ(Random::nextInRange(gen, 0), 0);
    EXPECT_EQ(Random::nextInRange(gen, -5), 0);

    RandomState fresh; // state 0: the first call seeds from the clock
    Random::next(fresh);
    EXPECT_EQ(fresh.taps, 0x48000000u);
    EXPECT_EQ(fresh.mask, 0x7FFFFFFFu);
}

// A host's fixed seed (parlour --seed) makes every generator seeded after it
// give the same sequence, the seed 0 included.
TEST(RandomTest, AFixedSeedRepeatsTheSequence)
{
    for (const uint32_t value : { 7u, 0u }) {
        Random::setFixedSeed(value);
        RandomState a, b;
        Random::seed(a);
        Random::seed(b);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(Random::next(a), Random::next(b)) << value;
        RandomState lazy; // seeded on its first use, from the fixed seed too
        RandomState again;
        Random::seed(again);
        EXPECT_EQ(Random::next(lazy), Random::next(again));
    }
    Random::clearFixedSeed();
}

} // namespace
} // namespace tvmplus
