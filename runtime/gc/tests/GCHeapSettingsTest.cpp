// runtime/gc/tests/GCHeapSettingsTest.cpp
#include "runtime/gc/GCHeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace VHgc {
namespace {

// Checks where heap settings come from: built-in defaults, environment variables and option words.
// Constructing a settings object reads the environment, so the tests set or clear the variables
// first and build the object afterwards. The variables belong to the whole process, so a value
// left set would reach later tests. Option words run from a table: each row is parsed into a fresh
// object, then the return value, the malformed flag and the resulting fields are compared.
constexpr double kMax = std::numeric_limits<double>::max();

TEST(GCHeapSettingsTest, LimitsComeFromTheEnvironment)
{
    setenv("VHGC_HEAP_LIMIT", "2000", 1);
    setenv("VHGC_HEAP_SOFT_LIMIT", "1500", 1);
    setenv("VHGC_HEAP_KEPT_FREE", "0", 1);
    GCHeapSettings settings;
    // EXPECT, unlike ASSERT, carries on after a failure, so the unsetenv calls further down still
    // run.
    EXPECT_EQ(settings.hardLimit, 2000u);
    EXPECT_EQ(settings.softLimit, 1500u);
    EXPECT_EQ(settings.keptFreeBlocks, 0u) << "the decommit rule without kept blocks";
    unsetenv("VHGC_HEAP_KEPT_FREE");

    setenv("VHGC_HEAP_LIMIT", "lots", 1);
    unsetenv("VHGC_HEAP_SOFT_LIMIT");
    GCHeapSettings unparsable;
    EXPECT_EQ(unparsable.hardLimit, std::numeric_limits<size_t>::max())
        << "a word that is no count is ignored";
    EXPECT_EQ(unparsable.softLimit, 0u);
    unsetenv("VHGC_HEAP_LIMIT");
}

TEST(GCHeapSettingsTest, Defaults)
{
    // A value inherited from the shell would otherwise replace the default under test.
    unsetenv("VHGC_HEAP_LIMIT");
    unsetenv("VHGC_HEAP_SOFT_LIMIT");
    unsetenv("VHGC_HEAP_KEPT_FREE");
    GCHeapSettings s;
    EXPECT_EQ(s.initialSize, 512u);
    EXPECT_EQ(s.keptFreeBlocks, 4096u);
    EXPECT_EQ(s.hardLimit, std::numeric_limits<size_t>::max());
    EXPECT_EQ(s.softLimit, 0u);
    EXPECT_TRUE(s.useReservedAddressSpace);
    EXPECT_TRUE(s.commitMergedRunsWhole);
    EXPECT_TRUE(s.returnMemory);
    EXPECT_EQ(s.loadFactors[0], 2.5);
    EXPECT_EQ(s.loadBounds[6], kMax);
    EXPECT_EQ(s.loadCeiling, 1.15);
    EXPECT_EQ(s.gcWorkRatio, 0.25);
}

// A word can be both recognised and malformed: -memlimitabc names an option but carries no usable
// value. next is the word that follows, null when there is none. check is a plain function
// pointer, so the lambdas in the table cannot capture.
struct OptionCase {
    const char* name;
    const char* word;
    const char* next;
    bool recognised;
    bool malformed;
    void (*check)(const GCHeapSettings&);
};

// A load list that fails part-way must store nothing: in 3,5,2,x the first pair is valid, yet
// entry 0 must keep its factor of 2.5 and not become 3. The fresh object reads the same
// environment, so the comparison holds whatever is set there.
void unchanged(const GCHeapSettings& s)
{
    GCHeapSettings fresh;
    EXPECT_EQ(s.hardLimit, fresh.hardLimit);
    EXPECT_EQ(s.gcWorkRatio, fresh.gcWorkRatio);
    EXPECT_EQ(s.loadCeiling, fresh.loadCeiling);
    for (int j = 0; j < GCHeapSettings::kLoadEntries; ++j) {
        EXPECT_EQ(s.loadFactors[j], fresh.loadFactors[j]);
        EXPECT_EQ(s.loadBounds[j], fresh.loadBounds[j]);
    }
}

// Some names begin with another: -memstats-verbose with -memstats, -loadCeiling with -load.
// Matching on the shorter prefix alone would pick the wrong option.
const OptionCase kOptionCases[] = {
    { "memstats", "-memstats", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_TRUE(s.gcStats && s.sweepStats && !s.verbose); } },
    { "memstats-verbose", "-memstats-verbose", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_TRUE(s.gcStats && s.sweepStats && s.verbose); } },
    { "eagersweep", "-eagersweep", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_TRUE(s.eagerSweeping); } },
    { "memlimit joined", "-memlimit=1000", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_EQ(s.hardLimit, 1000u); } },
    { "memlimit next word", "-memlimit", "250", true, false,
        [](const GCHeapSettings& s) { EXPECT_EQ(s.hardLimit, 250u); } },
    { "memlimit letters", "-memlimitabc", nullptr, true, true, unchanged },
    { "memlimit without value", "-memlimit", nullptr, true, true, unchanged },
    { "memlimit trailing text", "-memlimit=12kb", nullptr, true, true, unchanged },
    { "load table", "-load", "3,5,2,20,1.5", true, false,
        [](const GCHeapSettings& s) {
            // The list splits into the pairs (3,5) and (2,20) and a lone last factor, 1.5, whose
            // bound becomes the largest double.
            EXPECT_EQ(s.loadFactors[0], 3);
            EXPECT_EQ(s.loadBounds[0], 5);
            EXPECT_EQ(s.loadFactors[1], 2);
            EXPECT_EQ(s.loadBounds[1], 20);
            EXPECT_EQ(s.loadFactors[2], 1.5);
            EXPECT_EQ(s.loadBounds[2], kMax);
            EXPECT_EQ(s.loadFactors[3], 1.5) << "later entries keep their values";
            // The default factor here equals the lone 1.5 given above, so it is the bound, 75 and
            // not kMax, that shows this entry was left alone.
            EXPECT_EQ(s.loadBounds[3], 75);
        } },
    { "load factor of 1", "-load=1,5", nullptr, true, true, unchanged },
    { "load stray character", "-load=3,5;", nullptr, true, true, unchanged },
    { "load negative bound", "-load=3,-5", nullptr, true, true, unchanged },
    { "load lone factor not last", "-load=3,5,2,x", nullptr, true, true, unchanged },
    { "load eight entries", "-load=2,1,2,2,2,3,2,4,2,5,2,6,2,7,2", nullptr, true, true, unchanged },
    { "loadCeiling", "-loadCeiling=1.5", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_EQ(s.loadCeiling, 1.5); } },
    { "loadCeiling below 1", "-loadCeiling", "0.9", true, true, unchanged },
    { "gcwork joined", "-gcwork=0.5", nullptr, true, false,
        [](const GCHeapSettings& s) { EXPECT_EQ(s.gcWorkRatio, 0.5); } },
    { "gcwork above 1", "-gcwork", "1.5", true, true, unchanged },
    { "gcwork zero", "-gcwork=0", nullptr, true, true, unchanged },
    { "gcwork trailing text", "-gcwork=0.5x", nullptr, true, true, unchanged },
    { "not an option", "-verbose", nullptr, false, false, unchanged },
};

TEST(GCHeapSettingsTest, ParseOptionTable)
{
    unsetenv("VHGC_HEAP_LIMIT");
    unsetenv("VHGC_HEAP_SOFT_LIMIT");
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.name);
        GCHeapSettings settings;
        bool malformed = false;
        EXPECT_EQ(settings.parseOption(c.word, malformed, c.next), c.recognised);
        EXPECT_EQ(malformed, c.malformed);
        c.check(settings);
    }
}

} // namespace
} // namespace VHgc
