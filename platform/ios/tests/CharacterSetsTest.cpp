// platform/ios/tests/CharacterSetsTest.cpp: the host's character sets by
// name, and their byte conversions both ways.
#include "platform/ios/CharacterSets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An unknown name such as "shift_jis", an empty name and a null one are all expected to answer
// UTF-8, not an error value.
TEST(CharacterSets, NamesAreFoundWhateverTheirCase)
{
    const struct {
        const char* name;
        int id;
    } cases[] = {
        { "UTF-8", kCharSetUtf8 },
        { "unicode", kCharSetUtf16LittleEndian },
        { "unicodeFFFE", kCharSetUtf16BigEndian },
        { "Windows-1252", kCharSetCodePage1252 },
        { "macintosh", kCharSetMacRoman },
        { "ISO-8859-1", kCharSetLatin1 },
        { "shift_jis", kCharSetUtf8 },
        { "", kCharSetUtf8 },
        { nullptr, kCharSetUtf8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(characterSetOfName(c.name), c.id);
    }
}

TEST(CharacterSets, EveryByteOfASingleByteSetComesBack)
{
    for (int set : { kCharSetCodePage1252, kCharSetMacRoman, kCharSetLatin1 }) {
        SCOPED_TRACE(set);
        uint8_t bytes[255];
        // Slot i holds byte i + 1, so the array runs from 1 to 255 and leaves zero out.
        for (int i = 0; i < 255; ++i)
            bytes[i] = uint8_t(i + 1);
        char16_t units[255];
        // Each byte must give exactly one unit. A lower count would leave the tail of units unset,
        // and the encoder below reads all 255.
        ASSERT_EQ(decodeCharacterSet(set, bytes, 255, units), 255);
        std::string back;
        encodeCharacterSet(set, units, 255, back);
        EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(bytes), 255));
    }
}

} // namespace
