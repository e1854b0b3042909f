// player/core/tests/PlayerEntryTest.cpp: the entry sequence and the
// player's out-of-memory abort path.
#include "player/core/PlayerEntry.h"
#include "player/core/CorePlayer.h"

#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "runtime/gc/GC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A player whose teardown enters itself again, as a real player's does
// (releasing media, flushing shared objects).
class TeardownPlayer : public CorePlayer {
public:
    TeardownPlayer(VHgc::GC* gc, int* destroyed, int* teardownEntries)
        : CorePlayer(gc)
        , m_destroyed(destroyed)
        , m_teardownEntries(teardownEntries)
    {
    }
    ~TeardownPlayer() override
    {
        ++*m_destroyed;
        if (enterPlayer(this, [&] { ++*m_teardownEntries; }))
            ++*m_teardownEntries;
    }

private:
    int* m_destroyed;
    int* m_teardownEntries;
};

class PlayerEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        m_heap = VHgc::GCHeap::create(settings);
        m_heap->addClient(); // keep the heap after an abort
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(m_heap, gcSettings);
    }
    void TearDown() override
    {
        {
            VHgc::EnterFrame frame;
            m_gc.reset();
        }
        m_heap->removeClient();
        VHgc::GCHeap::destroy();
    }

    // A player made inside an entry, since it allocates on its collector.
    template <class Player, class... Arguments> Player* makePlayer(Arguments... arguments)
    {
        Player* player = nullptr;
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(m_gc.get());
            player = new Player(m_gc.get(), arguments...);
        });
        return player;
    }

    VHgc::GCHeap* m_heap = nullptr;
    std::unique_ptr<VHgc::GC> m_gc;
};

TEST_F(PlayerEntryTest, NestedEntryInstallsNoSecondFrame)
{
    CorePlayer* player = makePlayer<CorePlayer>();
    VHgc::EnterFrame* outer = nullptr;
    VHgc::EnterFrame* inner = nullptr;
    bool innerRan = false;
    EXPECT_TRUE(enterPlayer(player, [&] {
        outer = VHgc::EnterFrame::current();
        enterPlayer(player, [&] {
            inner = VHgc::EnterFrame::current();
            innerRan = true;
        });
    }));
    EXPECT_TRUE(innerRan);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner, outer);
    EXPECT_EQ(VHgc::EnterFrame::current(), nullptr);
    enterPlayer(nullptr, [&] {
        VHgc::GCEnterScope enter(m_gc.get());
        delete player;
    });
}

// After the heap aborts, the next entry from a thread without a frame
// destroys the player once; the teardown's own entries enter normally.
TEST_F(PlayerEntryTest, AbortedHeapDestroysThePlayerOnce)
{
    int destroyed = 0, teardownEntries = 0;
    TeardownPlayer* player = makePlayer<TeardownPlayer>(&destroyed, &teardownEntries);
    PlatformCriticalSection lock;
    bool workRan = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(enterPlayer(player, [&] {
        CriticalSectionLocker first(&lock);
        CriticalSectionLocker second(&lock);
        CriticalSectionLocker third(&lock);
        m_heap->abortOutOfMemory();
    }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lock.holdCount(), 0u);
    EXPECT_TRUE(lock.tryRawLock());
    lock.rawUnlock();
    EXPECT_EQ(m_heap->status(), VHgc::MemoryStatus::Abort);
    EXPECT_TRUE(CorePlayer::mustAbortForOutOfMemory(player));

    EXPECT_FALSE(enterPlayer(player, [&] { workRan = true; }));
    EXPECT_FALSE(workRan);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(teardownEntries, 2) << "the teardown's entry ran its work to the end";
    // Nothing holds the player any more; a thread without a frame is refused.
    EXPECT_FALSE(enterPlayer(nullptr, [&] { workRan = true; }));
    EXPECT_FALSE(workRan);
}

TEST_F(PlayerEntryTest, RequestedAbortDestroysAtTheNextEntry)
{
    int destroyed = 0, teardownEntries = 0;
    TeardownPlayer* player = makePlayer<TeardownPlayer>(&destroyed, &teardownEntries);
    EXPECT_TRUE(enterPlayer(player, [] {}));
    player->requestOutOfMemoryAbort();
    EXPECT_FALSE(enterPlayer(player, [] { FAIL() << "no work after the request"; }));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(teardownEntries, 2);
}

} // namespace
