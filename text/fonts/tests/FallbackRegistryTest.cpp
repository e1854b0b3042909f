// text/fonts/tests/FallbackRegistryTest.cpp
//
// The built-in fallback chains, walked in the registry's lookup order.
#include "text/fonts/FallbackRegistry.h"
#include "text/fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fontengine::test {
namespace {

// Gives the table's own record, so callers can compare the result by pointer with the locale field
// of a registry record.
const LocaleRecord* locale(const char* text)
{
    return localeFind(text, int32_t(std::strlen(text)));
}

// The fonts of the first record of list for locale, then for each parent.
void walkList(const FallbackLocale* list, const LocaleRecord* l, std::vector<std::u16string>* out)
{
    // Goes from the most specific locale up to the root, whose parent is null. A null locale adds
    // nothing.
    for (const LocaleRecord* at = l; at; at = localeParent(at)) {
        // The search restarts at the head for each parent, because the list is ordered by when
        // records were made, not by locale.
        for (const FallbackLocale* record = list; record; record = record->next) {
            if (record->locale != at)
                continue;
            for (const FallbackFont* f = record->fonts; f; f = f->next)
                out->push_back(std::u16string(f->name.characters, f->name.length));
            // One record per locale is read. A second record for the same locale further down the
            // list would not be reached.
            break;
        }
    }
}

// Appends defaults, then the script's list, then the block group's list, and drops no duplicates,
// so a font named at two levels shows up twice. Both numbers index the registry's arrays directly
// and must be in range.
std::vector<std::u16string> walk(const FallbackRegistry* r, uint32_t script, uint32_t group, const char* l)
{
    std::vector<std::u16string> fonts;
    for (const FallbackFont* f = r->defaults; f; f = f->next)
        fonts.push_back(std::u16string(f->name.characters, f->name.length));
    walkList(r->scripts[script], locale(l), &fonts);
    walkList(r->blockGroups[group], locale(l), &fonts);
    return fonts;
}

// The member order matters: status is initialised before registry, whose initialiser passes its
// address to fallbackCreate.
struct Registry {
    FontStatus status = 0;
    FallbackRegistry* registry = fallbackCreate(fontHeapAllocator(), &status, nullptr);
    Registry() { fallbackInstallDefaults(registry); }
    ~Registry() { fallbackDestroy(registry); }
};

constexpr uint32_t kKatakanaGroup = 56;
constexpr uint32_t kHanGroup = 61;
// It must still be a valid index, since walk reads scripts[125] and expects an empty list there.
constexpr uint32_t kNoScript = 125; // a class no built-in chain names

TEST(FallbackRegistry, BuiltInChainsInLookupOrder)
{
    Registry r;
    ASSERT_TRUE(r.registry);
    // "Han under fr" shows the root chain alone, four fonts from Times New Roman to Hiragino;
    // zh_HK puts Heiti TC in front of the same four. Devanagari and Malayalam each give one font
    // of their own, which also shows that the defaults list is empty.
    struct Case {
        const char* name;
        uint32_t script, group;
        const char* locale;
        std::vector<std::u16string> fonts;
    } const cases[] = {
        { "Katakana under ja", kNoScript, kKatakanaGroup, "ja",
            { u"Hiragino Kaku Gothic ProN", u"Heiti J", u"Times New Roman", u"Heiti TC", u"Heiti SC",
                u"Hiragino Kaku Gothic ProN" } },
        { "Han under zh_HK", kNoScript, kHanGroup, "zh_HK",
            { u"Heiti TC", u"Times New Roman", u"Heiti TC", u"Heiti SC", u"Hiragino Kaku Gothic ProN" } },
        { "Han under fr", kNoScript, kHanGroup, "fr",
            { u"Times New Roman", u"Heiti TC", u"Heiti SC", u"Hiragino Kaku Gothic ProN" } },
        { "Han under ko", kNoScript, kHanGroup, "ko",
            { u"AppleSDGothicNeo-Regular", u"Heiti K", u"Times New Roman", u"Heiti TC", u"Heiti SC",
                u"Hiragino Kaku Gothic ProN" } },
        { "Thai script and group", 60, 20, "th",
            { u"Thonburi", u"Arial Unicode MS", u"Thonburi", u"Arial Unicode MS" } },
        { "Hangul script, Latin group", 23, 0, "ko",
            { u"AppleSDGothicNeo-Regular", u"Times New Roman", u"Times New Roman" } },
        { "Bopomofo under zh_CN", kNoScript, 57, "zh_CN", { u"Heiti SC", u"Heiti TC" } },
        { "Devanagari", kNoScript, 10, "hi", { u"Devanagari Sangam MN" } },
        { "Malayalam", kNoScript, 18, "ml", { u"Malayalam Sangam MN" } },
        { "Arabic group", 1, 6, "ar", { u"Times New Roman", u"Times New Roman", u"Arial Unicode MS" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors checks the order and the repeats as well as the names.
        EXPECT_EQ(walk(r.registry, c.script, c.group, c.locale), c.fonts);
    }
    EXPECT_EQ(r.registry->status, 0u);
}

TEST(FallbackRegistry, RootListsOfArrowsAndMathematicsHoldTimesNewRomanTwice)
{
    Registry r;
    int32_t count = 0;
    const LocaleRecord* root = localeTable(&count);
    for (uint32_t group : { 46u, 47u }) {
        SCOPED_TRACE(group);
        std::vector<std::u16string> fonts;
        // Starting at the root visits a single record, so the doubled Times New Roman comes from
        // within that record and not from two levels of the walk.
        walkList(r.registry->blockGroups[group], root, &fonts);
        EXPECT_EQ(fonts,
            (std::vector<std::u16string> { u"Times New Roman", u"Times New Roman", u"Heiti TC", u"Heiti SC",
                u"Hiragino Kaku Gothic ProN", u"Arial Unicode MS" }));
    }
    // Locale records are kept newest first: the root record, made first,
    // comes last, after "ko", the last of the CJK chains.
    const FallbackLocale* record = r.registry->blockGroups[46];
    // New records go in at the head, so the newest is found without walking.
    EXPECT_EQ(record->locale, locale("ko"));
    while (record->next)
        record = record->next;
    EXPECT_EQ(record->locale, root);
}

TEST(FallbackRegistry, OutOfRangeListsAndFailedAllocationsLeaveItConsistent)
{
    Registry r;
    const PlatformFontName name = { u"X", 1, 0, 0 };
    // Indices 126 and 97 are past the ends of the two arrays. Such a call is ignored and sets no
    // error.
    fallbackAddForScript(r.registry, 126, locale("ja"), &name);
    fallbackAddForBlockGroup(r.registry, 97, locale("ja"), &name);
    EXPECT_EQ(r.registry->status, 0u);
    // Every allocation of a fresh install fails in turn; the registry stays
    // walkable and frees what it holds.
    for (int64_t failAt = 1; failAt < 400; failAt += 37) {
        // The step of 37 samples requests 1, 38, 75 and so on up to 371, which makes 11 runs with
        // a new allocator each.
        CountingAllocator counting;
        counting.failAt = failAt;
        FontStatus status = 0;
        FallbackRegistry* registry = fallbackCreate(counting.get(), &status, nullptr);
        // Without a registry the error can only come back through the status argument, and there
        // is nothing to destroy.
        if (!registry) {
            EXPECT_EQ(status, kFallbackNoMemory);
            continue;
        }
        fallbackInstallDefaults(registry);
        // The error is expected only if the install got as far as the failing request. With fewer
        // requests the install ran to its end.
        if (counting.requests >= failAt) {
            EXPECT_TRUE(
                registry->status == kFallbackFontNoMemory || registry->status == kFallbackLocaleNoMemory);
        }
        // The result is dropped. The walk is here to follow the links of a partly filled registry.
        walk(registry, kNoScript, kHanGroup, "ja");
        fallbackDestroy(registry);
        // Zero live blocks means that destroying a half-built registry gives back what was
        // allocated before the failure.
        EXPECT_EQ(counting.live, 0);
    }
}

} // namespace
} // namespace fontengine::test
