// platform/api/globalization/tests/LocaleRecordTest.cpp: identifiers parsed
// and normalised in place, their likely script and region, keywords and the
// writing direction.
#include "platform/api/globalization/ScriptTables.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <cstring>

namespace globalization::test {
namespace {

// The tests parse short identifiers through the fixture's parsed(), which returns an owning
// Record, and read them back through component() or the record's getters. Tables drive the
// parsing, derivation and direction tests, with the input as trace so that a failing row can be
// told apart. Results come back as a status, a size and a caller's buffer, and several tests put a
// wrong value into the status or buffer first to show that the call overwrites it. A status is
// shared by successive calls within a test, so the order of call and check matters.
class LocaleRecordTest : public LocaleFixture { };

// An empty string stands for an absent component. component() returns "(error)" for a status other
// than kNoError, so an empty expectation also demands that the getter succeeded.
struct ParseCase {
    const char* input;
    const char* name;
    const char* language;
    const char* script;
    const char* region;
    const char* variant;
};

// The case of a subtag follows its role: in "ZH-hant-tw" the language goes to lower case, the
// script to title case and the region to upper case, which gives "zh-Hant-TW". Underscores become
// dashes. After the "@" the key is lower-cased but the value is kept, so "Collation=PHONEBOOK"
// becomes "collation=PHONEBOOK".
const ParseCase kParseCases[] = {
    { "en_us", "en-US", "en", "", "US", "" },
    { "ZH-hant-tw", "zh-Hant-TW", "zh", "Hant", "TW", "" },
    { "de-419", "de-419", "de", "", "419", "" },
    { "sl-rozaj-biske", "sl-ROZAJ-BISKE", "sl", "", "", "ROZAJ-BISKE" },
    // A first token of one byte: all language.
    { "i-default", "i-default", "i-default", "", "", "" },
    // 1994 fits no row after the region: all language, in lower case, the
    // spans read before staying where they were.
    { "sr-Latn-RS-1994", "sr-latn-rs-1994", "sr-latn-rs-1994", "latn", "rs", "" },
    { "de_DE@Collation=PHONEBOOK", "de-DE@collation=PHONEBOOK", "de", "", "DE", "" },
    { "", "", "", "", "", "" },
};

TEST_F(LocaleRecordTest, NamesAreNormalisedAndSplitIntoSpans)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.input);
        const Record record = parsed(c.input);
        // A null record ends the whole test here, so the rows after it are not tried.
        ASSERT_TRUE(record);
        EXPECT_EQ(component(record.get(), kComponentName), c.name);
        EXPECT_EQ(component(record.get(), kComponentLanguage), c.language);
        EXPECT_EQ(component(record.get(), kComponentScript), c.script);
        EXPECT_EQ(component(record.get(), kComponentRegion), c.region);
        EXPECT_EQ(component(record.get(), kComponentVariant), c.variant);
    }
}

TEST_F(LocaleRecordTest, ANameOfTwoHundredBytesIsTheEmptyName)
{
    const std::string longest(199, 'a');
    // The fixture's buffer of 256 bytes has room for 199 and the terminator, so the limit seen
    // here is the record's. The temporary Record lives to the end of the full expression, which
    // keeps the raw pointer valid for the call; it must not be stored beyond that.
    EXPECT_EQ(component(parsed(longest.c_str()).get(), kComponentName), longest);
    const Record tooLong = parsed(std::string(200, 'a').c_str());
    EXPECT_EQ(component(tooLong.get(), kComponentName), "");
    EXPECT_EQ(component(tooLong.get(), kComponentLanguage), "");
    // Null is "i-default".
    EXPECT_EQ(component(parsed(nullptr).get(), kComponentName), "i-default");
}

// The statuses tell where a text came from: kNoError when the result needs no warning,
// kUsingFallbackWarning when it had to be derived.
struct DerivedCase {
    const char* input;
    const char* script;
    LocaleStatus scriptStatus;
    const char* region;
    LocaleStatus regionStatus;
};

// "zh-TW" and "zh-Hant" are mirror images: the first names its region and derives Hant, the second
// names its script and derives TW. A derivation that finds nothing still warns and gives the empty
// text, as for both parts of "xx" and the region of "eo".
const DerivedCase kDerivedCases[] = {
    { "en_us", "Latn", kUsingFallbackWarning, "US", kNoError },
    { "en", "Latn", kUsingFallbackWarning, "US", kUsingFallbackWarning },
    // The likely region comes from the language, whatever the region.
    { "en-GB", "Latn", kUsingFallbackWarning, "GB", kNoError },
    { "zh-TW", "Hant", kUsingFallbackWarning, "TW", kNoError },
    { "zh-Hant", "Hant", kNoError, "TW", kUsingFallbackWarning },
    { "mn-CN", "Mong", kUsingFallbackWarning, "CN", kNoError },
    { "eo", "Latn", kUsingFallbackWarning, "", kUsingFallbackWarning },
    { "xx", "", kUsingFallbackWarning, "", kUsingFallbackWarning },
};

TEST_F(LocaleRecordTest, ScriptAndRegionFallBackToTheLikelyOnesWithAWarning)
{
    for (const DerivedCase& c : kDerivedCases) {
        SCOPED_TRACE(c.input);
        const Record record = parsed(c.input);
        char buffer[8];
        LocaleStatus status = kNoError;
        LocaleRecord::getScript(record.get(), buffer, sizeof buffer, &status);
        EXPECT_STREQ(buffer, c.script);
        EXPECT_EQ(status, c.scriptStatus);
        // The script query leaves a warning in most rows; starting again from kNoError keeps it
        // from being taken for the region's.
        status = kNoError;
        LocaleRecord::getRegion(record.get(), buffer, sizeof buffer, &status);
        EXPECT_STREQ(buffer, c.region);
        EXPECT_EQ(status, c.regionStatus);
    }
    // For the same identifier getRegion gives GB, as the table shows, while this component gives
    // the language's US.
    EXPECT_EQ(component(parsed("en-GB").get(), kComponentDerivedRegion), "US");
}

TEST_F(LocaleRecordTest, ComponentsAreCopiedAfterASizeQuery)
{
    const Record record = parsed("en-US");
    // Starting from an error shows that a successful call resets the status rather than leaving it
    // alone.
    LocaleStatus status = kIllegalArgumentError;
    // A null buffer with size 0 asks for the size, which counts the terminator: five characters of
    // "en-US" and one more make 6.
    EXPECT_EQ(LocaleRecord::getName(record.get(), nullptr, 0, &status), 6u);
    EXPECT_EQ(status, kNoError);
    // Three bytes cannot hold the six needed. The buffer starts as "xy" so that finding it empty
    // afterwards proves the call cleared it, and that no cut-off text is left behind.
    char small[3] = "xy";
    EXPECT_EQ(LocaleRecord::getName(record.get(), small, sizeof small, &status), 6u);
    EXPECT_EQ(status, kBufferOverflowError);
    EXPECT_STREQ(small, "");
    // An absent component is the empty text, length 1.
    char buffer[8];
    EXPECT_EQ(LocaleRecord::getVariant(record.get(), buffer, sizeof buffer, &status), 1u);
    EXPECT_EQ(status, kNoError);
    // Two kinds out of range, then a null record with a valid kind. The cast gives the third pair
    // the type of the others, without which the braced list would not compile.
    for (const auto& misuse : { std::make_pair(record.get(), 9), std::make_pair(record.get(), -1),
             std::make_pair(static_cast<LocaleRecord*>(nullptr), 0) }) {
        status = kNoError;
        LocaleRecord::getComponent(misuse.first, misuse.second, buffer, sizeof buffer, &status);
        EXPECT_EQ(status, kIllegalArgumentError);
    }
    status = kNoError;
    // A null buffer is a size query only together with size 0; with a size of 8 it is an error.
    LocaleRecord::getComponent(record.get(), kComponentName, nullptr, 8, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    // No status: nothing is done.
    EXPECT_EQ(LocaleRecord::getName(record.get(), buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(LocaleRecord::create("en", nullptr), nullptr);
}

TEST_F(LocaleRecordTest, KeywordsAreReadByIndexAndByKey)
{
    const Record record = parsed("de-DE@collation=phonebook;currency=EUR");
    LocaleStatus status = kNoError;
    // Stops the test on a wrong count, since the loop below relies on indexes 0 and 1.
    ASSERT_EQ(LocaleRecord::countKeywords(record.get(), &status), 2);
    char key[50];
    char value[50];
    const char* const expected[][2] = { { "collation", "phonebook" }, { "currency", "EUR" } };
    for (int32_t i = 0; i < 2; ++i) {
        LocaleRecord::getKeyword(record.get(), i, key, sizeof key, &status);
        EXPECT_EQ(status, kNoError);
        EXPECT_STREQ(key, expected[i][0]);
        // The key just read by index serves as the lookup key, so both ways of reading must agree
        // on the same pair.
        LocaleRecord::getKeywordValue(record.get(), key, value, sizeof value, &status);
        EXPECT_EQ(status, kNoError);
        EXPECT_STREQ(value, expected[i][1]);
    }
    // Indexes start at 0, so with two keywords 2 is the first one out of range.
    LocaleRecord::getKeyword(record.get(), 2, key, sizeof key, &status);
    EXPECT_EQ(status, kIndexOutOfBoundsError);
    LocaleRecord::getKeywordValue(record.get(), "calendar", value, sizeof value, &status);
    EXPECT_EQ(status, kIndexOutOfBoundsError);
    // Keys were lower-cased; they are matched as they are.
    LocaleRecord::getKeywordValue(record.get(), "Currency", value, sizeof value, &status);
    EXPECT_EQ(status, kIndexOutOfBoundsError);
    // "collation" needs ten bytes with its terminator and gets five. The status still holds the
    // error of the lookup before, and the call replaces it.
    LocaleRecord::getKeyword(record.get(), 0, key, 5, &status);
    EXPECT_EQ(status, kBufferOverflowError);

    // A value runs over dashes; a key with no value is a token out of place.
    const Record calendar = parsed("th-TH@calendar=thai-buddhist");
    LocaleRecord::getKeywordValue(calendar.get(), "calendar", value, sizeof value, &status);
    EXPECT_STREQ(value, "thai-buddhist");
    const Record bare = parsed("de@ab=cd;ef");
    // The key without a value is counted; the error comes when its value is asked for.
    EXPECT_EQ(LocaleRecord::countKeywords(bare.get(), &status), 2);
    LocaleRecord::getKeywordValue(bare.get(), "ef", value, sizeof value, &status);
    EXPECT_EQ(status, kUnexpectedToken);
    EXPECT_EQ(LocaleRecord::countKeywords(parsed("en-US").get(), &status), 0);
}

TEST_F(LocaleRecordTest, DirectionFollowsTheScriptOrTheLikelyOne)
{
    // "mn" and "mn-CN" differ because the region CN makes Mong the likely script, which is
    // vertical. In "az-Arab" the written script decides, and "xx", which has no likely script,
    // runs left to right.
    const std::pair<const char*, int> cases[] = { { "ar-EG", kRightToLeft }, { "he", kRightToLeft },
        { "dv", kRightToLeft }, { "mn", kLeftToRight }, { "mn-CN", kVertical }, { "en", kLeftToRight },
        { "az-Arab", kRightToLeft }, { "xx", kLeftToRight } };
    for (const auto& [name, direction] : cases) {
        SCOPED_TRACE(name);
        // Starts from a warning so that kNoError shows the status was written: a script that had
        // to be derived gives no warning here, unlike in getScript.
        LocaleStatus status = kUsingFallbackWarning;
        EXPECT_EQ(LocaleRecord::getDirection(parsed(name).get(), &status), direction);
        EXPECT_EQ(status, kNoError);
    }
}

TEST_F(LocaleRecordTest, ACopyIsItsOwn)
{
    const Record record = parsed("de-DE@collation=phonebook");
    LocaleStatus status = kNoError;
    const Record copy(LocaleRecord::copy(record.get(), &status));
    ASSERT_TRUE(copy);
    EXPECT_EQ(component(copy.get(), kComponentName), "de-DE@collation=phonebook");
    // The name alone would not show that the spans came along; the region is read through them.
    EXPECT_EQ(component(copy.get(), kComponentRegion), "DE");
    // Copying null gives the same record as parsing null.
    const Record fresh(LocaleRecord::copy(nullptr, &status));
    EXPECT_EQ(component(fresh.get(), kComponentName), "i-default");
}

} // namespace
} // namespace globalization::test
