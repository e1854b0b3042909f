// player/core/platform/tests/CTGlobalsTest.cpp: the platform globals'
// lifetime, the player registry, the out-of-memory listener, local trust
// and the per-host settings.
#include "player/core/platform/CTGlobals.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/HostPattern.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/core/platform/tests/HeapFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GlobalsTest = HeapFixture;

// Two players share one set of globals. The count goes 1, 2, 1, 0, and only the step to 0 may drop
// the registry, the file manager and the lists.
TEST_F(GlobalsTest, FirstPlayerBuildsTheGlobalsAndTheLastTearsThemDown)
{
    // The file has to be in place before the globals are first initialised, since that is when it
    // is read.
    root.write("Bundle/vhs.cfg", "MaxWarnings=1\nEnableSocketsTo=a.example\n");
    CTGlobals globals;
    globals.prepare();
    CorePlayer* first = createPlayer(&globals, m_gc.get(), nullptr);
    ASSERT_NE(first, nullptr);
    PlayerRegistry* registry = globals.registry();
    ASSERT_NE(registry, nullptr);
    // The count is 1, not 2: prepare() does not count as a use, only the player does.
    EXPECT_EQ(globals.initCount(), 1);
    EXPECT_EQ(first->globals(), &globals);

    // A setting changed after the first initialisation shows that the
    // second does not read the files again.
    globals.config().enableSocketsTo.pushFront("later.example");
    CorePlayer* second = createPlayer(&globals, m_gc.get(), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(globals.initCount(), 2);
    EXPECT_EQ(globals.registry(), registry);
    // Lists grow at the front, so a second reading of the file would have put "a.example" before
    // this entry.
    EXPECT_EQ(globals.config().enableSocketsTo.begin()->c_str(), std::string("later.example"));
    EXPECT_TRUE(registry->isPlayerRegistered(first));
    EXPECT_TRUE(registry->isPlayerRegistered(second));

    // Destroying the first player must take only that player out of the registry; the second one
    // still relies on the same registry object.
    destroyPlayer(first);
    EXPECT_EQ(globals.initCount(), 1);
    EXPECT_EQ(globals.registry(), registry);
    EXPECT_FALSE(registry->isPlayerRegistered(first));
    destroyPlayer(second);
    EXPECT_EQ(globals.initCount(), 0);
    EXPECT_EQ(globals.registry(), nullptr);
    EXPECT_EQ(globals.globalFileManager(), nullptr);
    EXPECT_TRUE(globals.config().enableSocketsTo.empty());
}

TEST_F(GlobalsTest, FactoryNeedsACollectorAndAnEnterableHeap)
{
    CTGlobals globals;
    // A refused creation must leave the count at 0; a use counted here would have no player to
    // give it back, and the globals would never be torn down.
    EXPECT_EQ(createPlayer(&globals, nullptr, nullptr), nullptr);
    EXPECT_EQ(globals.initCount(), 0);
}

TEST_F(GlobalsTest, HeapAbortSetsTheOutOfMemoryFlag)
{
    CTGlobals globals;
    globals.init();
    EXPECT_FALSE(globals.outOfMemorySeen());
    // The capture keeps whatever the abort prints out of the test's output; the captured text is
    // then discarded.
    testing::internal::CaptureStdout();
    // The abort has to happen inside enterPlayer, which is where control comes back to, so that
    // the checks below still run.
    enterPlayer(nullptr, [&] { m_heap->abortOutOfMemory(); });
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(globals.outOfMemorySeen());
    globals.release();
}

TEST_F(GlobalsTest, CollectorFollowsTheConfiguration)
{
    CTGlobals globals;
    globals.collectorSettings().incremental = false;
    std::unique_ptr<VHgc::GC> gc = globals.makeCollector();
    ASSERT_NE(gc, nullptr);
    // The collector is destroyed by hand while the frame is alive. Left to the end of the scope,
    // the frame would go first, being declared later, and the collector would be destroyed outside
    // it.
    VHgc::EnterFrame frame;
    gc.reset();
}

TEST_F(GlobalsTest, ExtensionStorageIsSharedAndClearedAtTeardown)
{
    CTGlobals globals;
    globals.init();
    PlatformCriticalSection* lock = nullptr;
    HashTable* table = nullptr;
    // The globals keep the addresses of the caller's pointers, not just hand out values: release()
    // writes null through them. The variables must therefore outlive the release.
    globals.registerExtensionStorage(&lock, &table);
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(table, nullptr);
    PlatformCriticalSection* lockAgain = nullptr;
    HashTable* tableAgain = nullptr;
    globals.registerExtensionStorage(&lockAgain, &tableAgain);
    EXPECT_EQ(lockAgain, lock);
    EXPECT_EQ(tableAgain, table);
    globals.setExtensionIndex(table);
    // Null does not clear an index that is already set; only the teardown below does.
    globals.setExtensionIndex(nullptr);
    EXPECT_EQ(globals.extensionIndex(), table) << "kept once set";
    globals.release();
    // The test never assigns these after registering them, so null here can only have come from
    // the teardown.
    EXPECT_EQ(lockAgain, nullptr);
    EXPECT_EQ(tableAgain, nullptr);
    EXPECT_EQ(globals.extensionIndex(), nullptr);
}

// Makes a distinct non-null address for n of 1 or more, such as 48 for 3. The registry only stores
// and compares it; nothing may dereference it.
CorePlayer* fakePlayer(uintptr_t n)
{
    return reinterpret_cast<CorePlayer*>(n * 16);
}

// Turns the visited addresses back into their small numbers, so 48 reads as 3 and an order can be
// compared as a plain list.
std::vector<uintptr_t> visitOrder(PlayerRegistry& registry)
{
    std::vector<uintptr_t> seen;
    registry.forEach([&](CorePlayer* player) { seen.push_back(reinterpret_cast<uintptr_t>(player) / 16); });
    return seen;
}

TEST(PlayerRegistry, LeavingDuringAnIterationLeavesAHoleCompactedAtItsEnd)
{
    PlayerRegistry registry;
    for (uintptr_t n = 1; n <= 5; ++n)
        registry.registerPlayer(fakePlayer(n));
    EXPECT_EQ(registry.capacity(), 8u);
    bool sawHole = false;
    registry.forEach([&](CorePlayer* player) {
        // Player 2 sits in slot 1 and player 3 in slot 2, so the player that leaves is the next
        // one due. Its slot must become null rather than be filled by player 4, or the running
        // iteration would lose its place.
        if (player == fakePlayer(2)) {
            registry.unregisterPlayer(fakePlayer(3));
            // The hole is recorded from inside the callback because it is gone once forEach
            // returns.
            sawHole = registry.hasHoles() && registry.slot(2) == nullptr;
        }
    });
    EXPECT_TRUE(sawHole);
    EXPECT_FALSE(registry.hasHoles());
    EXPECT_EQ(registry.count(), 4u);
    EXPECT_EQ(visitOrder(registry), (std::vector<uintptr_t> { 1, 2, 4, 5 }));

    // The last slot in use leaves no hole.
    registry.unregisterPlayer(fakePlayer(5));
    EXPECT_FALSE(registry.hasHoles());
}

TEST(PlayerRegistry, IterationWrapsFromTheStartSlotWhichFollowsItsPlayer)
{
    PlayerRegistry registry;
    for (uintptr_t n = 1; n <= 4; ++n)
        registry.registerPlayer(fakePlayer(n));
    // Slot 2 holds player 3, so the visit runs 3, 4 and then wraps to 1, 2.
    registry.setStart(2);
    EXPECT_EQ(visitOrder(registry), (std::vector<uintptr_t> { 3, 4, 1, 2 }));
    // No iteration is running, yet slot 2 stays empty until the next registration. Compacting then
    // gives 1, 2, 4, 9 with the start at player 4. Putting 9 straight into the hole would give 9,
    // 4, 1, 2 instead.
    registry.unregisterPlayer(fakePlayer(3));
    registry.registerPlayer(fakePlayer(9)); // compacts first
    EXPECT_EQ(visitOrder(registry), (std::vector<uintptr_t> { 4, 9, 1, 2 }));
}

TEST_F(GlobalsTest, ExceptionDialogsFollowTheSetting)
{
    CTGlobals globals;
    globals.prepare();
    // No script code runs on this thread: nothing to hide it from.
    EXPECT_FALSE(globals.suppressExceptionDialogs());
    // With the setting on, the answer is true even though no script is running.
    globals.config().suppressDebuggerExceptionDialogs = true;
    EXPECT_TRUE(globals.suppressExceptionDialogs());
}

TEST_F(GlobalsTest, TrustedPathsCoverTheirSubdirectoriesOnly)
{
    CTGlobals globals;
    globals.init();
    CTFileManager files;
    globals.systemTrustedPaths().pushFront("/a/b");
    globals.userTrustedPaths().pushFront("/u");
    // "/a/bc" begins with the characters of "/a/b" but is not beneath it, and the parent "/a" is
    // not covered by its child. "/a/x/../b/c" has to be resolved to "/a/b/c" before it is
    // compared.
    const struct {
        const char* path;
        int trust;
    } cases[] = { { "/a/b", 3 }, { "/a/b/c", 3 }, { "/a/bc", 0 }, { "/a", 0 }, { "/a/x/../b/c", 3 },
        { "/u/f", 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(globals.isLocalPathTrusted(files, c.path), c.trust) << c.path;
    EXPECT_TRUE(globals.trustListsLoaded());
    // The switch is consulted at each query, so the user's list stops counting although its entry
    // is still there.
    globals.config().allowUserLocalTrust = false;
    EXPECT_EQ(globals.isLocalPathTrusted(files, "/u/f"), 0);
    globals.release();
}

TEST(HostPattern, MatchesFromTheEnd)
{
    // Comparison runs backwards and may stop when the host is used up. That is why "example"
    // matches "*.example" without a dot of its own, and why "ample" matches "example".
    const struct {
        const char* host;
        const char* pattern;
        bool match;
    } cases[] = {
        { "x.example", "*.example", true }, { "example", "*.example", true },
        { "a.b.example", "*.example", true }, { "xexample", "*.example", false },
        { "example", "example", true }, { "ample", "example", true }, // a trailing part of the pattern
        { "x.example", "example", false }, { "x.example", "x*example", false }, // '*' not after '.'
        { "10.1.0.1", "10.*.0.1", false }, // dotted IPv4 patterns never use '*'
        { "10.1.0.1", "10.1.0.1", true }, { "anything", "*", true },
        { "e", "e", false }, // one-character hosts match nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostMatchesPattern(c.host, c.pattern), c.match) << c.host << " ~ " << c.pattern;
}

TEST(HostPattern, JitterIsWaivedForListedHosts)
{
    CTGlobals globals;
    globals.config().timerJitter = 1000;
    globals.config().eventJitter = 500;
    EXPECT_EQ(globals.timerJitter("x.example"), 1000u); // no entries: everyone
    globals.config().insecureJitterDisabledDomains.pushFront("*.example");
    globals.config().insecureJitterDisabledDomains.pushFront("10.*.0.1");
    EXPECT_EQ(globals.timerJitter("x.example"), 0u);
    EXPECT_EQ(globals.eventJitter("example"), 0u);
    EXPECT_EQ(globals.timerJitter("10.1.0.1"), 1000u);
    EXPECT_EQ(globals.eventJitter("other.test"), 500u);
    // A missing host cannot be on the list, so it keeps the jitter.
    EXPECT_EQ(globals.eventJitter(nullptr), 500u);
}

TEST(HostPattern, UploadAndDownloadDomainsIgnoreCase)
{
    CTGlobals globals;
    globals.config().fileUploadEnabledDomains.pushFront("Up.Example");
    EXPECT_TRUE(globals.isUploadDomainEnabled("up.example"));
    // An entry covers that exact host only; subdomains need their own.
    EXPECT_FALSE(globals.isUploadDomainEnabled("x.up.example"));
    EXPECT_FALSE(globals.isUploadDomainEnabled(nullptr));
    // The download list is separate and empty here, and an empty list enables nobody.
    EXPECT_FALSE(globals.isDownloadDomainEnabled("up.example"));
}

// The hooks below capture nothing, so what they record has to live in static members. These
// outlast a test, which is why the test resets them first.
struct GlyphRendererLog {
    static inline int made = 0, destroyed = 0;
    static inline int32_t version = 0;
    static inline std::vector<std::pair<uint32_t, uint32_t>> purges;
};

// The glyph renderer is made once through the registered entries, aged
// with a stamp limit 30 seconds behind the frame time (0 before that), and
// freed when the globals are torn down.
TEST_F(GlobalsTest, GlyphRendererMadeOnceAgedAndFreed)
{
    GlyphRendererLog::made = GlyphRendererLog::destroyed = 0;
    GlyphRendererLog::purges.clear();
    // Only the address is used, as a recognisable non-null renderer; the hooks never look behind
    // it.
    static int token = 0;
    CTGlobals::GlyphRendererHooks hooks;
    hooks.create = [](int32_t version) {
        ++GlyphRendererLog::made;
        GlyphRendererLog::version = version;
        return reinterpret_cast<Saffron*>(&token);
    };
    hooks.destroy = [](Saffron*) { ++GlyphRendererLog::destroyed; };
    hooks.purgeCaches = [](Saffron*, uint32_t now, uint32_t limit) {
        GlyphRendererLog::purges.push_back({ now, limit });
    };
    // The hooks belong to the class, not to one object, so they are set before the first request
    // and emptied again at the end for the tests that follow.
    CTGlobals::setGlyphRendererHooks(hooks);

    CTGlobals globals;
    globals.prepare();
    CorePlayer* player = createPlayer(&globals, m_gc.get(), nullptr);
    ASSERT_NE(player, nullptr);
    globals.ageGlyphRenderer(1000);
    EXPECT_TRUE(GlyphRendererLog::purges.empty()) << "nothing to age before the first request";
    Saffron* first = globals.getSaffron(9);
    // The second request gets the existing renderer and its version 10 is ignored; the recorded
    // version stays 9.
    EXPECT_EQ(globals.getSaffron(10), first);
    EXPECT_EQ(GlyphRendererLog::made, 1);
    EXPECT_EQ(GlyphRendererLog::version, 9);
    globals.ageGlyphRenderer(1000);
    globals.ageGlyphRenderer(45000);
    // 45000 - 30000 gives 15000. At 1000 the same unsigned subtraction would wrap round to a huge
    // limit, hence the 0.
    EXPECT_EQ(GlyphRendererLog::purges,
        (std::vector<std::pair<uint32_t, uint32_t>> { { 1000, 0 }, { 45000, 15000 } }));
    destroyPlayer(player);
    EXPECT_EQ(GlyphRendererLog::destroyed, 1);
    EXPECT_EQ(globals.saffron(), nullptr);
    CTGlobals::setGlyphRendererHooks(CTGlobals::GlyphRendererHooks {});
}

} // namespace
