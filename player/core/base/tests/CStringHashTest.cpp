// player/core/base/tests/CStringHashTest.cpp: the byte-string hash.
#include "player/core/base/CStringHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CStringHashTest, FollowsTheByteRecurrenceAndKeepsCase)
{
    const uint32_t* t = cStringHashTable();
    EXPECT_EQ(hashCString(""), 0u);
    EXPECT_EQ(hashCString(nullptr), 0u);
    EXPECT_EQ(hashCString("a"), uint32_t('a') ^ t['a']);
    const uint32_t ab = uint32_t('b') ^ t['b'] ^ ((hashCString("a") << 4) | (hashCString("a") >> 28));
    EXPECT_EQ(hashCString("ab"), ab);
    EXPECT_NE(hashCString("selectAll"), hashCString("SELECTALL"));
    // Bytes above 127 are unsigned.
    EXPECT_EQ(hashCString("\xff"), 0xFFu ^ t[0xFF]);
}

TEST(CStringHashTest, TableEntriesAreDistinctAndSpreadNames)
{
    const uint32_t* t = cStringHashTable();
    EXPECT_EQ(std::set<uint32_t>(t, t + 256).size(), 256u);
    // Names that differ in one letter land in different buckets of 64 often
    // enough that no bucket takes a quarter of them.
    int buckets[64] = {};
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            ++buckets[hashCString((std::string("cmd") + a + b).c_str()) % 64];
    for (int count : buckets)
        EXPECT_LT(count, 26 * 26 / 4);
}

} // namespace
