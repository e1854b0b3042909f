// platform/api/globalization/tests/LocaleMatchingTest.cpp: the match score,
// resolution against a platform offering a fixed list, the offered names a
// service lists and the ordering of offered names by wanted ones.
#include "platform/api/globalization/LocaleMatching.h"
#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <string>
#include <vector>

namespace globalization::test {
namespace {

class LocaleMatchingTest : public LocaleFixture {
protected:
    struct Resolved {
        std::string requested;
        std::string actual;
        LocaleStatus status;
        bool hasPlatformLocale;
    };
    static Resolved resolve(const char* name, const char* service = kCollationService)
    {
        const Record request = name ? parsed(name) : Record();
        LocalePair pair {};
        LocaleStatus status = kNoError;
        if (!LocalePair::open(&pair, request.get(), service, &status))
            return { "(failed)", "(failed)", status, false };
        Resolved resolved { pair.requested->name, pair.actual->name, status,
            pair.actual->platformLocale != nullptr };
        LocalePair::close(&pair);
        return resolved;
    }
    static std::vector<std::string> listed(const char* service = kCollationService)
    {
        std::vector<std::string> names;
        LocaleStatus status = kNoError;
        LocaleIterator* iterator = LocaleIterator::open(service, &status);
        while (LocaleIterator::next(iterator, &status)) {
            const Record entry(LocaleIterator::current(iterator, &status));
            names.emplace_back(entry->name);
        }
        EXPECT_EQ(status, kIndexOutOfBoundsError);
        LocaleIterator::close(iterator);
        return names;
    }
};

struct ScoreCase {
    const char* requested;
    const char* candidate;
    const char* text;
    int32_t score;
};

const ScoreCase kScoreCases[] = {
    { "en-US", "en-US", "collation", 0xFD00 },
    { "en-AU", "en-US", "collation", 0xD500 },
    { "en", "en", "collation", 0xED00 },
    { "en", "en-US", "collation", 0xFD00 },
    { "fr-CA", "en-CA", "collation", 0 },
    // Interface names weigh where the regions came from instead.
    { "en-US", "en-US", kUserInterfaceKeyword, 0xED00 },
    { "fr-CA", "fr-FR", kUserInterfaceKeyword, 0xCD00 },
    { "en", "en-GB", kUserInterfaceKeyword, 0xC500 },
    // The service's keyword, then every keyword of either side.
    { "de-DE@collation=phonebook", "de-DE@collation=phonebook", "collation", 0xFF00 + 2 },
    { "th-TH@calendar=thai-buddhist", "th-TH", "collation", 0xFD00 - 1 },
};

TEST_F(LocaleMatchingTest, ScoresWeighLanguageScriptRegionAndKeywords)
{
    for (const ScoreCase& c : kScoreCases) {
        SCOPED_TRACE(std::string(c.requested) + " / " + c.candidate + " / " + c.text);
        LocaleStatus status = kNoError;
        EXPECT_EQ(
            scoreLocaleMatch(parsed(c.requested).get(), parsed(c.candidate).get(), c.text, &status), c.score);
        EXPECT_EQ(scoreLocaleNames(c.requested, c.candidate, c.text, &status), c.score);
    }
    LocaleStatus status = kNoError;
    EXPECT_EQ(scoreLocaleNames(nullptr, nullptr, "collation", &status), kScoreBothNull);
}

struct ResolveCase {
    const char* name;
    const char* requested;
    const char* actual;
    LocaleStatus status;
    bool hasPlatformLocale;
};

const ResolveCase kResolveCases[] = {
    { "en-US", "en-US", "en-US", kNoError, true },
    { "en_us", "en-US", "en-US", kNoError, true },
    // The first of the best English entries, not an exact one.
    { "en-AU", "en-AU", "en-US", kUsingFallbackWarning, true },
    // Nothing matches: the current locale, without a platform locale for
    // collation.
    { "xx-YY", "xx-YY", "fr-FR", kUsingDefaultWarning, false },
    { "i-default", "i-default", "fr-FR", kNoError, false },
    { "", "", "fr-FR", kNoError, false },
    { nullptr, "i-default", "fr-FR", kNoError, false },
    // Calendar names the platform knows by others, and one it does not know.
    { "th-TH@calendar=thai-buddhist", "th-TH@calendar=thai-buddhist", "th-TH@calendar=buddhist", kNoError,
        true },
    { "th-TH@calendar=nosuch", "th-TH@calendar=nosuch", "th-TH", kNoError, true },
    { "de-DE@collation=phonebook", "de-DE@collation=phonebook", "de-DE@collation=phonebook", kNoError, true },
    // Keywords read before the "@": the section from it is taken as it is.
    { "th-TH;calendar=nosuch@ab", "th-TH;calendar=nosuch@ab", "th-TH@ab", kNoError, true },
};

TEST_F(LocaleMatchingTest, RequestsResolveToTheBestOfferedLocale)
{
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const Resolved resolved = resolve(c.name);
        EXPECT_EQ(resolved.requested, c.requested);
        EXPECT_EQ(resolved.actual, c.actual);
        EXPECT_EQ(resolved.status, c.status);
        EXPECT_EQ(resolved.hasPlatformLocale, c.hasPlatformLocale);
    }
    // Other services keep the current locale's platform locale.
    EXPECT_TRUE(resolve("xx-YY", "numberformat").hasPlatformLocale);
}

TEST_F(LocaleMatchingTest, AServiceListsTheEntriesThatResolveToThemselves)
{
    EXPECT_EQ(listed(), (std::vector<std::string> { "en-US", "en-GB", "de-DE", "th-TH", "tr-TR" }));
    offer({ "en", "en_US", "de" }, "de_DE");
    // A request for en resolves to en-US, whose explicit region weighs more.
    EXPECT_EQ(listed(), (std::vector<std::string> { "en-US", "de" }));
    EXPECT_EQ(resolve("en").actual, "en-US");
    // An empty list: every request falls back to the current locale.
    offer({}, "de_DE");
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(resolve("en-US").status, kUsingDefaultWarning);
    EXPECT_EQ(resolve("en-US").actual, "de-DE");
}

TEST_F(LocaleMatchingTest, OfferedNamesAreOrderedByTheWantedOnes)
{
    struct Case {
        std::vector<const char*> wanted;
        std::vector<const char*> offered;
        const char* keyword;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { { "fr-CA", "en" }, { "en-GB", "fr-FR", "de" }, kUserInterfaceKeyword, { "fr-FR", "en-GB" } },
        // Exact matches come before looser ones of the same group.
        { { "en-GB" }, { "en-US", "en-GB", "en" }, kUserInterfaceKeyword, { "en-GB", "en-US", "en" } },
        // en and en-US are one group: its exact matches first.
        { { "en", "en-US", "de" }, { "de-DE", "en-US", "en" }, kUserInterfaceKeyword,
            { "en", "en-US", "de-DE" } },
        { {}, { "en" }, kUserInterfaceKeyword, {} },
        { { "ja" }, { "en", "de" }, kUserInterfaceKeyword, {} },
    };
    for (const Case& c : cases) {
        std::vector<const char*> offered = c.offered;
        LocaleStatus status = kNoError;
        const int32_t placed = orderPreferredLocales(c.wanted.data(), int32_t(c.wanted.size()),
            offered.data(), int32_t(offered.size()), c.keyword, &status);
        EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.begin() + placed), c.expected);
    }
}

} // namespace
} // namespace globalization::test
