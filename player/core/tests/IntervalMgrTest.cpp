// player/core/tests/IntervalMgrTest.cpp: the interval timers' schedule on
// the plain and the 60 Hz grid, the passes of the frame driver, and the
// table's order, ids and access checks.
#include "player/core/IntervalMgr.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalTimer.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/tests/CollectorHost.h"

namespace {

class ClockPlayer final : public CorePlayer {
public:
    explicit ClockPlayer(VHgc::GC* gc)
        : CorePlayer(gc)
    {
    }
    int32_t clock() override { return now; }
    int32_t now = 1000;
};

class TestTimer final : public IntervalTimer {
public:
    TestTimer(CorePlayer* player, double interval, std::function<void()> onFire = nullptr,
        SecurityContext* context = nullptr, const void* owner = nullptr, bool repeats = true)
        : IntervalTimer(repeats, player, owner, context, interval)
        , m_onFire(std::move(onFire))
    {
    }
    void fire() override
    {
        ++fires;
        if (m_onFire)
            m_onFire();
    }
    void ownerCancelled() override { ++cancels; }
    int fires = 0;
    int cancels = 0;

private:
    std::function<void()> m_onFire;
};

class IntervalMgrTest : public ::testing::Test {
protected:
    IntervalMgrTest()
        : player(m_collector.gc())
        , mgr(*player.intervals())
    {
        player.rootMovie()->setFrameRate(30);
    }

    TestTimer* add(double interval, std::function<void()> onFire = nullptr,
        SecurityContext* context = nullptr, const void* owner = nullptr)
    {
        auto* timer = new TestTimer(&player, interval, std::move(onFire), context, owner);
        int32_t id = 0;
        EXPECT_TRUE(mgr.addTimer(timer, id));
        ids.push_back(id);
        return timer;
    }
    // One tick of the frame driver at time now: the fast pass when no frame
    // is due, else a frame's pass and the frame grid's advance. Answers
    // whether a frame ran.
    bool tick(int32_t now)
    {
        player.now = now;
        if (!player.pumpNetwork(true))
            return false;
        mgr.serviceTimers();
        player.nextFrameTime();
        return true;
    }
    void startClock()
    {
        player.setMovieReady(true);
        player.startMovieClock();
    }

    VHgc::CollectorHost m_collector;
    ClockPlayer player;
    IntervalMgr& mgr;
    std::vector<int32_t> ids;
};

TEST_F(IntervalMgrTest, TickPatternsOfTheGrid)
{
    const struct {
        double interval;
        const char* pattern; // ticks 0 to 31
    } cases[] = {
        { 10, "11111111111111111111111111111111" },
        { 16.666666666666668, "11111111111111111111111111111111" },
        { 50, "00100100100100100100100100100100" },
        { 100, "00000100000100000100000100000100" },
    };
    for (const auto& c : cases) {
        TestTimer timer(&player, c.interval);
        std::string pattern;
        for (int i = 0; i < IntervalTimer::kPatternLength; ++i)
            pattern += timer.firesOnTick(i) ? '1' : '0';
        EXPECT_EQ(pattern, c.pattern) << c.interval;
    }
}

TEST_F(IntervalMgrTest, AFastTimerFiresOnEveryTickBetweenFrames)
{
    // 30 frames a second: a frame every other 60 Hz tick.
    startClock();
    TestTimer* timer = add(10);
    EXPECT_EQ(mgr.fastTimerCount(), 1);
    // The first pass after the timer was added leaves it for the next.
    tick(1000 + int32_t(IntervalTimer::kTickInterval + 0.5));
    int frames = 0;
    int firesBetweenFrames = 0;
    for (int k = 2; k <= 61; ++k) {
        const int before = timer->fires;
        const bool frame = tick(1000 + int32_t(k * IntervalTimer::kTickInterval + 0.5));
        frames += frame;
        EXPECT_EQ(timer->fires, before + 1) << "tick " << k;
        if (!frame)
            firesBetweenFrames += timer->fires - before;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(firesBetweenFrames, 30);
}

TEST_F(IntervalMgrTest, ATimerAddedInACallbackWaitsForTheNextPass)
{
    player.setTimersOn60HzGrid(false);
    const struct {
        int version;
        double interval;
        bool firesAtOnce;
    } cases[] = {
        { 13, 0, false },
        { 12, 0, true },
        { 12, 100, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        player.setRootMovieVersion(c.version);
        TestTimer* added = nullptr;
        TestTimer* first = add(0, [&] {
            if (!added)
                added = add(c.interval);
        });
        player.now += 100;
        mgr.serviceTimers();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->fires, c.firesAtOnce ? 1 : 0);
        first->finish();
        added->finish();
        mgr.serviceTimers();
    }
}

TEST_F(IntervalMgrTest, ALateTickFiresOnceAndRealigns)
{
    player.setTimersOn60HzGrid(false);
    TestTimer* timer = add(100);
    player.now += 600;
    mgr.serviceTimers();
    EXPECT_EQ(timer->fires, 1);
    EXPECT_EQ(timer->baseTime(), double(player.now));
    mgr.serviceTimers();
    EXPECT_EQ(timer->fires, 1);
    player.now += 100;
    mgr.serviceTimers();
    EXPECT_EQ(timer->fires, 2);
}

TEST_F(IntervalMgrTest, TimersFireInBucketOrder)
{
    player.setTimersOn60HzGrid(false);
    std::string order;
    // Ids 1 to 127; all but 5, 126 and 127 are finished and removed at once,
    // so the table keeps its 127 buckets.
    for (int32_t id = 1; id <= 127; ++id) {
        TestTimer* timer = add(50, [&order, id] { order += std::to_string(id) + ";"; });
        if (id != 5 && id != 126 && id != 127) {
            timer->finish();
            mgr.removeFinished();
        }
    }
    EXPECT_EQ(mgr.timerCount(), 3);
    EXPECT_EQ(mgr.bucketCount(), IntervalMgr::kBuckets);
    player.now += 50;
    mgr.serviceTimers();
    EXPECT_EQ(order, "127;5;126;");
}

TEST_F(IntervalMgrTest, ClearingNeedsAccessToTheTimersContext)
{
    int domainA = 0;
    int domainB = 0;
    auto* a = SecurityContext::create(player.gc(), &domainA, 10);
    auto* sameDomain = SecurityContext::create(player.gc(), &domainA, 10);
    auto* b = SecurityContext::create(player.gc(), &domainB, 10);
    add(100, nullptr, a);
    const int32_t id = ids.back();
    EXPECT_TRUE(mgr.isAccessDenied(b, id));
    EXPECT_TRUE(mgr.isAccessDenied(nullptr, id));
    EXPECT_FALSE(mgr.isAccessDenied(sameDomain, id));
    EXPECT_FALSE(mgr.isAccessDenied(b, id + 1)); // no such timer
    EXPECT_TRUE(mgr.finishTimer(id));
    EXPECT_FALSE(mgr.finishTimer(id));
    mgr.serviceTimers();
    EXPECT_EQ(mgr.timerCount(), 0);
}

TEST_F(IntervalMgrTest, OwnersCancelTheirTimersAndCountsFollow)
{
    int owner = 0;
    TestTimer* fast = add(10, nullptr, nullptr, &owner);
    TestTimer* slow = add(1000, nullptr, nullptr, &owner);
    add(10);
    EXPECT_EQ(mgr.fastTimerCount(), 2);
    EXPECT_EQ(fast->cancels + slow->cancels, 0);
    mgr.cancelOwner(&owner); // outside a pass: removed at once
    EXPECT_EQ(mgr.timerCount(), 1);
    EXPECT_EQ(mgr.fastTimerCount(), 1);
    // A timer cancelled from a callback waits for the end of the pass.
    player.setTimersOn60HzGrid(false);
    int other = 0;
    int cancelsSeen = -1;
    bool victimFired = false;
    TestTimer* victim = nullptr;
    add(100, [&] {
        mgr.cancelOwner(&other);
        cancelsSeen = victim->cancels; // still there: deleted after the pass
    });
    victim = add(
        100, [&] { victimFired = true; }, nullptr, &other); // a later bucket
    const int32_t victimId = ids.back();
    player.now += 100;
    mgr.serviceTimers();
    EXPECT_FALSE(victimFired);
    EXPECT_EQ(cancelsSeen, 1);
    EXPECT_EQ(mgr.timer(victimId), nullptr);
    EXPECT_EQ(mgr.timerCount(), 2);
    mgr.removeAll();
    EXPECT_EQ(mgr.timerCount(), 0);
    EXPECT_EQ(mgr.fastTimerCount(), 0);
}

TEST_F(IntervalMgrTest, ATimerThatEndsThePlayerFinishesItsPassFirst)
{
    // The callback runs the player's teardown, which lets go of the manager
    // whose pass is calling it: the pass must still find its table.
    startClock();
    int laterFires = 0;
    add(10, [&] { player.cleanup(); });
    add(10, [&] { ++laterFires; });
    player.now += 100;
    mgr.serviceTimers();
    EXPECT_EQ(player.intervals(), nullptr);
    EXPECT_EQ(mgr.timerCount(), 0) << "the pass deleted the finished timers at its end";
    EXPECT_LE(laterFires, 1);
}

} // namespace
