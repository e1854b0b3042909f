// runtime/vm/core/tests/StringHashTest.cpp
#include <gtest/gtest.h>

#include <string>

#include "runtime/vm/core/ArrayIndexParse.h"
#include "runtime/vm/core/StringHash.h"

namespace tvmplus {
namespace {

// The cast to uint8_t matters where char is signed: the byte 0xFF must enter the hash as 255, not
// as -1, or it would disagree with the same unit in 16-bit text.
int32_t hash8(const std::string& s)
{
    return hashUnits(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
}
int32_t hash16(const std::u16string& s)
{
    return hashUnits(s.data(), int32_t(s.size()));
}

// The expected numbers follow from shifting the hash left by four and mixing in the next unit with
// xor. For "ab", 97 shifted is 0x610, and xor with 0x62 gives 0x672, which is 1650.
TEST(StringHashTest, KnownValuesAgreeAcrossWidths)
{
    struct Case {
        const char* text;
        int32_t hash;
    };
    const Case cases[]
        = { { "", 0 }, { "a", 97 }, { "ab", 1650 }, { "xyz", 32746 }, { "0", 48 }, { "10", 800 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hash8(c.text), c.hash);
        const std::string s(c.text);
        EXPECT_EQ(hash16(std::u16string(s.begin(), s.end())), c.hash);
    }
}

TEST(StringHashTest, HighBitsFoldBackIn)
{
    // Long texts shift bits through the top of the word: the arithmetic
    // shift must bring them back (a logical shift would give other values).
    const std::string text = "abcdefghijklmnopqrstuvwxyz\xFF\xFE";
    uint32_t h = 0;
    for (unsigned char c : text) {
        // Spells out a signed shift right by 28 in unsigned arithmetic: when the top bit is set,
        // the upper 28 bits are filled with ones, so 0x80000000 folds to 0xFFFFFFF8.
        const uint32_t folded = (h & 0x80000000u) ? ((h >> 28) | 0xFFFFFFF0u) : (h >> 28);
        h = folded ^ (h << 4) ^ c;
    }
    EXPECT_EQ(hash8(text), int32_t(h));
}

TEST(StringHashTest, UintDigitsHashLikeTheirText)
{
    // The values sit on both sides of a change in digit count (7 and 10, 99 and 100) and reach
    // past the signed 32-bit range, up to the largest ten-digit uint32_t.
    for (uint32_t v : { 0u, 7u, 10u, 99u, 100u, 123456789u, 2147483648u, 4294967295u }) {
        SCOPED_TRACE(v);
        EXPECT_EQ(hashUintDigits(v), hash8(std::to_string(v)));
    }
}

TEST(StringHashTest, CanonicalIndexLimits)
{
    struct Case {
        const char* text;
        bool isIndex;
        uint32_t value;
        bool isIntKey;
    };
    const Case cases[] = {
        { "0", true, 0, true },
        { "7", true, 7, true },
        { "268435455", true, 268435455, true },
        { "268435456", true, 268435456, false },
        { "4294967294", true, 4294967294u, false },
        { "4294967295", false, 0, false },
        { "9999999999", false, 0, false },
        { "01", false, 0, false },
        { "", false, 0, false },
        { "12345678901", false, 0, false },
        { "-1", false, 0, false },
        { "1a", false, 0, false },
        { "+1", false, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string s(c.text);
        const std::u16string wide(s.begin(), s.end());
        // The starting 77 equals no expected value, so a parse that reports success without
        // storing its result fails the check below.
        uint32_t value = 77;
        EXPECT_EQ(parseCanonicalIndex(s.data(), int32_t(s.size()), kMaxArrayIndex, value), c.isIndex);
        if (c.isIndex) {
            EXPECT_EQ(value, c.value);
        }
        uint32_t wideValue = 77;
        EXPECT_EQ(
            parseCanonicalIndex(wide.data(), int32_t(wide.size()), kMaxArrayIndex, wideValue), c.isIndex);
        // Same parser with a lower maximum: 268435455 is still accepted and 268435456 is refused,
        // although both are array indexes. Only the returned answer is checked here.
        EXPECT_EQ(parseCanonicalIndex(s.data(), int32_t(s.size()), kIntKeyLimit - 1, value), c.isIntKey);
    }
}

} // namespace
} // namespace tvmplus
