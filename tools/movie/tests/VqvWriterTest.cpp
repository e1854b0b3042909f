// tools/movie/tests/VqvWriterTest.cpp
#include "tools/movie/VqvWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VqvWriterTest, HeaderTagsAndTheirSizesAndOnMetaData)
{
    qmvwriter::VqvWriter file(5, 12);
    const uint8_t frame[] = { 0xAA, 0xBB };
    file.metaData({ { "duration", 1.5 } }).video(0x01000040, true, 2, frame).audio(40, 0x2F, frame);
    const std::vector<uint8_t>& b = file.bytes();
    const std::vector<uint8_t> header { 'V', 'Q', 'V', 1, 5, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 16), header);
    ASSERT_EQ(file.tagStarts().size(), 3u);
    EXPECT_EQ(file.tagStarts()[0], 16u);
    // onMetaData: a string, then an ECMA array of one number, then the end.
    EXPECT_EQ(b[16], 18);
    EXPECT_EQ(b[27], 2);
    EXPECT_EQ(std::string(b.begin() + 30, b.begin() + 40), "onMetaData");
    EXPECT_EQ(b[40], 8);
    // The video tag: its extended timestamp byte and the frame-type byte.
    const size_t v = file.tagStarts()[1];
    EXPECT_EQ(b[v], 9);
    EXPECT_EQ(b[v + 4], 0x00);
    EXPECT_EQ(b[v + 6], 0x40);
    EXPECT_EQ(b[v + 7], 0x01);
    EXPECT_EQ(b[v + 11], 0x12);
    // Each tag is followed by its own size.
    const size_t a = file.tagStarts()[2];
    EXPECT_EQ(b[a - 1], 11 + 3);
    EXPECT_EQ(b.back(), 11 + 3);
    EXPECT_EQ(b[a + 11], 0x2F);
    EXPECT_THROW(qmvwriter::VqvWriter(5, 8), std::invalid_argument);
}

} // namespace
