// text/engine/tests/EngineJustifierTest.cpp: a justifier's settings as the
// font engine's break policy takes them, and the engine locale of a tag.
#include <gtest/gtest.h>

#include "text/engine/EngineJustifier.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/Locale.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using namespace fontengine;

// The factor is scaled by 2048 and rounded to nearest: 1.2 gives 2457.6, so 2458, where truncation
// would give 2457. A product beyond int32_t stops at INT32_MAX, which covers both 1e12 and
// infinity, and NaN becomes 0.
TEST(EngineJustifier, SpacingsGoToTheEngineWithElevenFractionBits)
{
    struct Case {
        double factor;
        int32_t engine;
    } const cases[] = { { 0.5, 1024 }, { 1.0, 2048 }, { 1.5, 3072 }, { 0, 0 }, { 1.2, 2458 }, { 3, 6144 },
        { std::numeric_limits<double>::infinity(), INT32_MAX }, { 1e12, INT32_MAX },
        { std::numeric_limits<double>::quiet_NaN(), 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(engineSpacing(c.factor), c.engine) << c.factor;
}

// A length of 0 selects English whether the pointer is null or not. For a longer tag only the
// language part is compared, so "ja-JP" answers "ja".
TEST(EngineJustifier, AnEmptyTagIsEnglish)
{
    EXPECT_STREQ(localeLanguage(engineLocale("", 0)), "en");
    EXPECT_STREQ(localeLanguage(engineLocale(nullptr, 0)), "en");
    EXPECT_STREQ(localeLanguage(engineLocale("ja-JP", 5)), "ja");
}

TEST(EngineJustifier, ASpaceJustifierCarriesItsWordAndLetterSpacing)
{
    SpaceJustifierSettings settings;
    settings.minimumSpacing = 0.5;
    settings.optimumSpacing = 2;
    settings.maximumSpacing = 3;
    settings.letterSpacing = true;
    settings.lineJustification = JustifyAllButLast;
    FontStatus status = 0;
    BreakPolicy* policy = makeSpaceJustifier(fontHeapAllocator(), &status, engineLocale("en", 2), settings);
    // Asserted, not just expected, because the next lines read through the pointer.
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(policy->eastAsian, 0);
    EXPECT_EQ(policyLineJustification(policy), JustifyAllButLast);
    // The word spacing comes back through the rule for the space class, in engine units: 0.5, 2
    // and 3 become 1024, 4096 and 6144.
    const SpacingRule* word = policy->ruleForClass(policy, SpaceClassSpace);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->minimum, 1024);
    EXPECT_EQ(word->optimum, 4096);
    EXPECT_EQ(word->maximum, 6144);
    // Letter spacing asked for: the first composition pass keeps it.
    EXPECT_EQ(policy->letterSpacingOff(policy), 0);
    // Given back before the variable is used again for the second policy, which would otherwise
    // leak the first.
    policyDestroy(policy);

    // Only this flag differs from the first policy. The callback answers the opposite question, so
    // false in the settings must come back as nonzero.
    settings.letterSpacing = false;
    policy = makeSpaceJustifier(fontHeapAllocator(), &status, engineLocale("en", 2), settings);
    ASSERT_NE(policy, nullptr);
    EXPECT_NE(policy->letterSpacingOff(policy), 0);
    policyDestroy(policy);
}

// The same round trip for the other kind of policy: the eastAsian flag tells the two apart, 1 here
// against 0 for a space justifier, and the line justification is read through the shared accessor.
TEST(EngineJustifier, AnEastAsianJustifierCarriesItsStyle)
{
    EastAsianJustifierSettings settings;
    settings.justificationStyle = EastAsianPushOutOnly;
    settings.lineJustification = JustifyAll;
    FontStatus status = 0;
    BreakPolicy* policy
        = makeEastAsianJustifier(fontHeapAllocator(), &status, engineLocale("ja", 2), settings);
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(policy->eastAsian, 1);
    EXPECT_EQ(policyLineJustification(policy), JustifyAll);
    policyDestroy(policy);
}

TEST(EngineJustifier, AFailedAllocationIsTheEnginesNoMemoryError)
{
    // A copy, so that replacing alloc leaves the shared heap allocator as it was for other tests.
    // The lambda captures nothing, which lets it convert to the plain function pointer the field
    // holds.
    FontAllocator refusing = *fontHeapAllocator();
    refusing.alloc = [](FontAllocator*, size_t) -> void* { return nullptr; };
    FontStatus status = 0;
    EXPECT_EQ(makeSpaceJustifier(&refusing, &status, engineLocale("en", 2), {}), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorNoMemory);
    // Cleared so that the second check cannot pass on the error left by the first call.
    status = 0;
    EXPECT_EQ(makeEastAsianJustifier(&refusing, &status, engineLocale("ja", 2), {}), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorNoMemory);
}

} // namespace
