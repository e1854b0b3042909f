// text/fonts/tests/CountedStringsTest.cpp
#include "text/fonts/CountedStrings.h"

#include <gtest/gtest.h>

namespace fontengine {
namespace {

TEST(CountedStrings, LengthsComparisonsAndCopies)
{
    // A null string counts as empty, and the limit caps the count, so "abcdef" with a limit of 4
    // gives 4.
    EXPECT_EQ(boundedLength(nullptr, 8), 0);
    EXPECT_EQ(boundedLength("abc", 8), 3);
    EXPECT_EQ(boundedLength("abcdef", 4), 4);

    struct Compare {
        const char* a;
        int32_t aLength;
        const char* b;
        int32_t bLength;
        int32_t result;
    };
    const Compare compares[] = {
        { "ab", 2, "abc", 3, -1 }, // shorter is less, whatever the bytes
        { "abc", 3, "abc", 3, 0 }, { "abd", 3, "abc", 3, 1 },
        { "abcz", 4, "abc", 3, 0 }, // only the second string's bytes count
    };
    for (const Compare& c : compares)
        EXPECT_EQ(compareCounted(c.a, c.aLength, c.b, c.bLength), c.result) << c.a << " " << c.b;

    // A null on either side gives -1, which keeps it apart from a source too long for the
    // capacity, which gives -2. Three characters go into a capacity of 4, leaving room for the
    // terminator EXPECT_STREQ needs.
    char out[4] = {};
    EXPECT_EQ(boundedCopy(nullptr, 4, "ab", 2), -1);
    EXPECT_EQ(boundedCopy(out, 4, nullptr, 2), -1);
    EXPECT_EQ(boundedCopy(out, 2, "abc", 3), -2);
    EXPECT_EQ(boundedCopy(out, 4, "abc", 3), 0);
    EXPECT_STREQ(out, "abc");
}

} // namespace
} // namespace fontengine
