// text/classic/tests/ConvertDoubleByteTextTest.cpp
#include "text/classic/base/ConvertDoubleByteText.h"
#include "text/classic/base/HostCodePage.h"

#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the converter on the current host page and returns its units as a string, after checking
// the terminating zero and freeing the buffer. The count starts at -1 so that one left unwritten
// makes the string constructor throw instead of passing as empty text.
std::u16string toUnits(const char* text, int32_t length)
{
    int32_t count = -1;
    char16_t* units = convertDoubleByteText::multiByteToUtf16(text, length, &count);
    std::u16string result(units, size_t(count));
    EXPECT_EQ(units[count], 0);
    VHgc::systemFree(units);
    return result;
}

class ConvertDoubleByteTextTest : public ::testing::Test {
protected:
    // The page outlives a test, and the single-byte test sets none itself, so it relies on this
    // reset.
    void TearDown() override { setHostCodePage(0); }
};

TEST_F(ConvertDoubleByteTextTest, SingleBytePageGivesOneCodePerByte)
{
    EXPECT_EQ(toUnits("a\x82\xa0", 3), u"a\u0082\u00a0");
}

TEST_F(ConvertDoubleByteTextTest, JapanesePagePairsLeadBytes)
{
    setHostCodePage(1);
    // The pair is packed, not mapped to Unicode: 0x82 and 0xA0 become the unit 0x82A0.
    EXPECT_EQ(toUnits("a\x82\xa0z", 4), u"a\u82a0z");
    EXPECT_EQ(toUnits("a\x82", 2), u"a") << "a lead byte at the end is dropped";
    const char16_t units[] = { u'a', 0x82a0, 0xe9 };
    char* bytes = convertDoubleByteText::utf16ToMultiByte(units, 3);
    // 0xE9 fits one byte and is written alone, although it is a lead byte on this page.
    EXPECT_EQ(std::string(bytes), "a\x82\xa0\xe9");
    VHgc::systemFree(bytes);
}

TEST_F(ConvertDoubleByteTextTest, LeadByteRangesByPage)
{
    EXPECT_TRUE(isLeadByteForCodePage(0xE0, 1));
    EXPECT_FALSE(isLeadByteForCodePage(0xA0, 1));
    EXPECT_TRUE(isLeadByteForCodePage(0xF9, 2));
    EXPECT_FALSE(isLeadByteForCodePage(0xFA, 2));
    EXPECT_TRUE(isLeadByteForCodePage(0xFE, 25));
    EXPECT_FALSE(isLeadByteForCodePage(0xA1, 0));
}

} // namespace
