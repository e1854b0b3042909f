// platform/ios/tests/PlatformClipboardTest.cpp: the formats the device's
// pasteboard offers.
#include "platform/ios/PlatformClipboard.h"

#include <gtest/gtest.h>

TEST(PlatformClipboard, AStringOffersTheTextFormatAndAnEmptyPasteboardNone)
{
    PlatformClipboard::setText("scoop");
    EXPECT_EQ(PlatformClipboard::formats(), (std::vector<std::string> { "zarn:text" }));
    // Setting an empty string must leave no text format on offer, and it also clears the text that
    // the first half put there.
    PlatformClipboard::setText("");
    EXPECT_TRUE(PlatformClipboard::formats().empty());
}
