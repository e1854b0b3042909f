// platform/ios/tests/LocaleTagTest.cpp: language tags read into their parts
// with the scripts their languages imply, and the preferred-language list
// made of the user default.
#include "platform/ios/LocaleTag.h"
#include "platform/ios/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

struct TagCase {
    const char* tag;
    bool parses;
    const char* formatted; // format('-')
    const char* languageScript; // formatLanguageScript('-')
};

const TagCase kTagCases[] = {
    { "zh-Hant-TW", true, "zh-TW", "zh-Hant" },
    { "zh", true, "zh-Hans", "zh-Hans" },
    { "zh-HK", true, "zh-HK", "zh-Hant" }, // the region sets the script
    { "zh-Hans-TW", true, "zh-TW", "zh-Hant" }, // and overrides the tag's
    { "sr", true, "sr-Cyrl", "sr-Cyrl" },
    { "sr-Latn", true, "sr-Latn", "sr-Latn" }, // a given script stays
    { "ha-NG", true, "ha-Latn-NG", "ha-Latn" },
    { "mn-CN", true, "mn-CN", "mn" }, // Mong is set, but mn has no rule
    { "en-Latn-US", true, "en-US", "en" },
    { "en_US", true, "en-US", "en" }, // any single character separates
    { "EN-us", true, "en-US", "en" },
    { "uz-CYRL", true, "uz-Cyrl", "uz-Cyrl" },
    { "en--US", true, "en", "en" }, // two separators end the reading
    { "en-US-POSIX", false, "", "" }, // nothing after the region
    { "english", false, "", "" }, // no language of seven letters
    { "en-Latn-Cyrl", false, "", "" },
    { "", false, "", "" },
    { "-en", false, "", "" }, // the first token is empty
    { nullptr, false, "", "" },
};

TEST(LocaleTag, ParsesFormatsAndSuppliesScripts)
{
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.tag ? c.tag : "(null)");
        LocaleTag tag;
        EXPECT_EQ(tag.parse(c.tag), c.parses);
        EXPECT_STREQ(tag.format('-').c_str(), c.formatted);
        EXPECT_STREQ(tag.formatLanguageScript('-').c_str(), c.languageScript);
    }
}

TEST(LocaleTag, AFailedParseClearsAnEarlierOne)
{
    LocaleTag tag;
    ASSERT_TRUE(tag.parse("pa-PK"));
    EXPECT_STREQ(tag.script.c_str(), "Arab");
    EXPECT_FALSE(tag.parse("a"));
    EXPECT_EQ(tag.language.length() + tag.script.length() + tag.region.length(), 0);
}

TEST(LocaleTag, PreferredLanguagesComeFromTheUserDefault)
{
    struct ListCase {
        const char* defaultValue; // null: no user default
        const char* expected;
    };
    const ListCase cases[] = {
        { "zh-Hant-TW,en", "zh-TW;en" },
        { "en_US, sr ,en-US-POSIX,ha-NG", "en-US;sr-Cyrl;ha-Latn-NG" }, // the bad entry is skipped
        { "en-US-POSIX,toolong", "en" }, // nothing parsed
        { "", "en" },
        { nullptr, "en" },
    };
    UserDefaults& defaults = UserDefaults::standard();
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.defaultValue ? c.defaultValue : "(none)");
        if (c.defaultValue)
            defaults.setString("AppleLanguages", c.defaultValue);
        else
            defaults.remove("AppleLanguages");
        resetPreferredLanguages();
        EXPECT_STREQ(preferredLanguages().c_str(), c.expected);
    }
    // The list is kept until it is reset.
    defaults.setString("AppleLanguages", "fr");
    EXPECT_STREQ(preferredLanguages().c_str(), "en");
    defaults.remove("AppleLanguages");
    resetPreferredLanguages();
}

} // namespace
