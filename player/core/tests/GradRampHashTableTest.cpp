// player/core/tests/GradRampHashTableTest.cpp: the player's shared,
// counted gradient ramps.
#include "player/core/GradRampHashTable.h"

#include <gtest/gtest.h>

namespace {

// A recognisable ramp: every entry the first stop's colour.
void firstColourRamp(const GradientRampKey& key, uint32_t* ramp)
{
    for (int i = 0; i < GradRampHashTable::kRampEntries; ++i)
        ramp[i] = key.colours[0];
}

class GradRampHashTableTest : public ::testing::Test {
protected:
    // The builder is static and so shared by every table; TearDown puts back nullptr so that the
    // next test does not inherit this one.
    void SetUp() override { GradRampHashTable::setBuilder(firstColourRamp); }
    void TearDown() override { GradRampHashTable::setBuilder(nullptr); }

    // Two stops, the second at ratio 255. Only the first colour shows in the ramp, because
    // firstColourRamp copies it to every entry.
    static GradientRampKey key(uint32_t colour, uint8_t interpolation = 0)
    {
        GradientRampKey k;
        k.count = 2;
        k.ratios[1] = 255;
        k.colours[0] = colour;
        k.colours[1] = 0xFF000000;
        k.interpolation = interpolation;
        return k;
    }
};

TEST_F(GradRampHashTableTest, EqualKeysShareOneCountedRamp)
{
    GradRampHashTable table;
    const uint32_t* a = table.acquire(key(0xFF112233));
    const uint32_t* b = table.acquire(key(0xFF112233));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[256], 0xFF112233u) << "built on the miss";
    EXPECT_EQ(table.users(a), 2u);
    // The other interpolation makes a second ramp, so count() is 2: it counts distinct ramps,
    // while users() counts the acquires of one.
    EXPECT_NE(table.acquire(key(0xFF112233, 1)), a) << "the interpolation is part of the key";
    EXPECT_EQ(table.count(), 2);

    // Stops past the count do not tell keys apart.
    GradientRampKey padded = key(0xFF112233);
    // Index 9 lies past the count of 2, so neither the hash nor the comparison of keys may read
    // it.
    padded.colours[9] = 0x12345678;
    EXPECT_EQ(table.acquire(padded), a);
    EXPECT_EQ(table.users(a), 3u);
}

TEST_F(GradRampHashTableTest, ReleaseRemovesAtZeroAndIgnoresUnknownRamps)
{
    GradRampHashTable table;
    const uint32_t* a = table.acquire(key(0xFF445566));
    table.acquire(key(0xFF445566));
    const uint32_t stranger[GradRampHashTable::kRampEntries] = {};
    table.release(stranger);
    table.release(nullptr);
    EXPECT_EQ(table.users(a), 2u);
    // Two acquires need two releases: the first takes the users from 2 to 1 and keeps the ramp,
    // the second reaches 0 and removes it.
    table.release(a);
    EXPECT_EQ(table.count(), 1);
    table.release(a);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.users(a), 0u);
}

} // namespace
