// text/classic/base/tests/TextFormatRecordTest.cpp: a new record is
// unspecified everywhere; font names are cut where they would break the
// text they are written into.
#include <gtest/gtest.h>

#include <string>

#include "text/classic/base/TextFormatRecord.h"

namespace {

TEST(TextFormatRecordTest, ANewRecordSpecifiesNothing)
{
    TextFormatRecord record(nullptr);
    EXPECT_EQ(record.mask, 0u);
    EXPECT_EQ(record.display, TextFormatRecord::kBlock);
    EXPECT_EQ(record.tabStopCount(), 0);
    EXPECT_EQ(record.font.length(), 0);
    const int32_t stops[] = { 10, 20 };
    record.setTabStops(stops, 2);
    EXPECT_TRUE(record.has(TextFormatRecord::kTabStops));
    EXPECT_EQ(record.tabStops, (std::vector<int32_t> { 10, 20 }));
}

TEST(TextFormatRecordTest, FontNamesAreCut)
{
    const std::u16string hundred(100, u'x');
    std::u16string pairAtTheCut(63, u'y');
    pairAtTheCut += u"\U0001F600z";
    const struct {
        std::u16string name;
        std::string kept;
    } cases[] = {
        { u"Arial", "Arial" },
        { u"Ari<al", "Ari" },
        { u"a\"b", "a" },
        { u"a>b", "a" },
        { u"a\\b", "a" },
        { u"tab\there", "tab" },
        { std::u16string(u"nul\0x", 5), "nul" },
        { u"del\x7F", "del" },
        { hundred, std::string(64, 'x') },
        // 64 units would end inside the pair: the pair goes whole.
        { pairAtTheCut, std::string(63, 'y') },
        { u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC" },
        { u"", "" },
    };
    for (const auto& c : cases) {
        TextFormatRecord record(nullptr);
        record.setFont(c.name.data(), int32_t(c.name.size()));
        EXPECT_EQ(std::string(record.font.c_str()), c.kept);
        EXPECT_TRUE(record.has(TextFormatRecord::kFont));
    }
}

} // namespace
