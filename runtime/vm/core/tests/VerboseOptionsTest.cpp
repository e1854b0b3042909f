// runtime/vm/core/tests/VerboseOptionsTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/VerboseOptions.h"

namespace tvmplus {
namespace {

// Checks how a comma-separated list of words becomes verbose bits, heap report flags and the
// offset of the last unknown word, or -1 when every word is known. A word matches by its
// beginning, so "parsexyz" counts as parse but "pars" does not.
TEST(VerboseOptionsTest, WordsSetTheirBits)
{
    struct Case {
        const char* text;
        uint32_t bits;
        int32_t unrecognised;
    };
    // An empty word is unknown too, so "" reports offset 0 and "parse," reports 6, just past the
    // comma.
    const Case cases[] = {
        { "parse,verify", 0x60000000u, -1 },
        { "parsexyz", kVerboseParse, -1 },
        { "builtins,interp,traits,execpolicy", 0x96000000u, -1 },
        { "bogus,nonsense", 0, 6 },
        { "bogus,parse", kVerboseParse, 0 },
        { "parse,", kVerboseParse, 6 },
        { ",parse", kVerboseParse, 0 },
        { "", 0, 0 },
        { "parse\nverify", kVerboseParse, -1 }, // a control byte ends the list
        { "parse,\xC3\xA9verify", kVerboseParse, 6 }, // so does a byte from 0x80
        { "pars", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VerboseOptions options = parseVerboseOptions(c.text);
        EXPECT_EQ(options.bits, c.bits);
        EXPECT_EQ(options.unrecognised, c.unrecognised);
    }
}

TEST(VerboseOptionsTest, HeapReportsSetNoVerboseBit)
{
    const VerboseOptions options = parseVerboseOptions("memstats,sweep,occupancy");
    EXPECT_EQ(options.bits, 0u);
    EXPECT_TRUE(options.heapMemstats);
    EXPECT_TRUE(options.heapSweep);
    EXPECT_TRUE(options.heapOccupancy);
    EXPECT_EQ(options.unrecognised, -1);
    EXPECT_FALSE(parseVerboseOptions("parse").heapSweep);
    // Null text is accepted and sets no bits.
    EXPECT_EQ(parseVerboseOptions(nullptr).bits, 0u);
}

} // namespace
} // namespace tvmplus
