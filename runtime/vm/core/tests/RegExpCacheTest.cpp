// runtime/vm/core/tests/RegExpCacheTest.cpp
//
// The core's regular-expression cache: identity keys, least-recently-used
// replacement, turning itself off when it does not pay, and a collection
// emptying it.
#include "runtime/vm/core/RegExpCache.h"
#include "runtime/vm/core/CompiledRegExpHolder.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class RegExpCacheTest : public CoreFixture {
protected:
    RegExpCache& cache() { return core()->regexpCache(); }
    // Looks (pattern, flags) up and fills the entry on a miss; the hit.
    bool use(String* pattern, String* flags)
    {
        bool hit = false;
        RegExpCacheEntry* entry = cache().lookup(pattern, flags, hit);
        if (!hit)
            cache().store(entry, pattern, flags, CompiledRegExpHolder::create(gc()), PCRE2_UTF, false, false);
        return hit;
    }
};

TEST_F(RegExpCacheTest, KeysAreStringIdentitiesAndNoFlagsIsAKeyOfItsOwn)
{
    String* pattern = latin1("a+");
    String* flags = latin1("g");
    EXPECT_FALSE(use(pattern, flags));
    EXPECT_TRUE(use(pattern, flags));
    EXPECT_FALSE(use(latin1("a+"), flags)) << "an equal but distinct pattern String";
    EXPECT_FALSE(use(pattern, nullptr));
    EXPECT_TRUE(cache().contains(pattern, nullptr));
    bool hit = false;
    RegExpCacheEntry* entry = cache().lookup(pattern, flags, hit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(entry->options, int32_t(PCRE2_UTF));
    EXPECT_EQ(entry->useCount, 3u);
}

TEST_F(RegExpCacheTest, MissReplacesTheLeastRecentlyUsedEntry)
{
    String* p[5] = { latin1("0"), latin1("1"), latin1("2"), latin1("3"), latin1("4") };
    for (int i = 0; i < 4; ++i)
        use(p[i], nullptr);
    EXPECT_TRUE(use(p[0], nullptr)); // 1 is now the oldest
    EXPECT_FALSE(use(p[4], nullptr));
    EXPECT_FALSE(cache().contains(p[1], nullptr));
    for (int i : { 0, 2, 3, 4 })
        EXPECT_TRUE(cache().contains(p[i], nullptr)) << i;
    EXPECT_EQ(cache().onceUsedEvictions(), 1u);
}

TEST_F(RegExpCacheTest, TurnsItselfOffWhenOnceUsedEvictionsDominate)
{
    String* flags = latin1("g");
    // Distinct patterns, each used once: every miss after the first four
    // evicts a once-used entry. The judgement starts on a miss after more
    // than 1000 earlier lookups.
    for (int i = 0; i < 1001; ++i)
        use(core()->internInt(i), flags);
    EXPECT_FALSE(cache().isDisabled());
    EXPECT_EQ(cache().onceUsedEvictions(), 997u);
    use(core()->internInt(5000), flags);
    EXPECT_TRUE(cache().isDisabled());
    bool hit = true;
    EXPECT_EQ(cache().lookup(core()->internInt(5000), flags, hit), nullptr);
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache().lookups(), 1002u) << "a disabled cache counts nothing";

    markAndPresweep();
    EXPECT_FALSE(cache().isDisabled()) << "a collection gives it another chance";
    EXPECT_EQ(cache().lookups(), 0u);
    EXPECT_FALSE(cache().contains(core()->internInt(1000), flags));
}

TEST_F(RegExpCacheTest, ReusesKeepItOn)
{
    String* hot = latin1("hot");
    for (int i = 0; i < 1500; ++i) {
        use(hot, nullptr);
        use(core()->internInt(i % 3), nullptr);
    }
    EXPECT_FALSE(cache().isDisabled());
    EXPECT_TRUE(cache().contains(hot, nullptr));
}

TEST_F(RegExpCacheTest, CollectionEmptiesTheCache)
{
    String* pattern = latin1("x");
    use(pattern, nullptr);
    markAndPresweep();
    EXPECT_FALSE(cache().contains(pattern, nullptr));
    collect(); // the released strings and holder die without complaint
}

} // namespace
} // namespace tvmplus
