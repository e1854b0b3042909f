// net/p2p/base/tests/P2PTimerTest.cpp: timer order on the wrapping clock,
// repeating timers that fall behind, and timers that reschedule or cancel
// during a pass of fireDueTimers.
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PTimerList.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <functional>
#include <vector>

namespace p2p {
namespace {

class ClockList : public P2PTimerList {
public:
    uint32_t now() const override { return time; }
    void changed() override { ++changes; }

    uint32_t time = 0;
    int changes = 0;
};

// A timer that records its fires and runs an action in them.
class ActionTimer : public P2PTimer {
public:
    ActionTimer(std::vector<const P2PTimer*>& fired, std::function<void()> action = {})
        : m_action(std::move(action))
        , m_fired(fired)
    {
    }
    void fire(uint32_t) override
    {
        m_fired.push_back(this);
        if (m_action)
            m_action();
    }
    std::function<void()> m_action;

private:
    std::vector<const P2PTimer*>& m_fired;
};

struct SeenCall {
    P2PTimer* timer;
    uint32_t now;
    P2PObject* object;
};
std::vector<SeenCall> seenCalls;

void recordCall(P2PTimer* timer, uint32_t now, P2PObject* object)
{
    seenCalls.push_back({ timer, now, object });
}

class P2PTimerTest : public P2PFixture {
protected:
    std::vector<const P2PTimer*> fired;
};

TEST_F(P2PTimerTest, OrdersByDueTimeAcrossTheWrapThenByAddress)
{
    EXPECT_TRUE(p2pTimeBefore(0xfffffff0u, 16));
    EXPECT_FALSE(p2pTimeBefore(16, 0xfffffff0u));
    EXPECT_FALSE(p2pTimeBefore(5, 5));

    ClockList list;
    list.time = 0xffffffe0u;
    ActionTimer pair[2] = { ActionTimer(fired), ActionTimer(fired) };
    ActionTimer late(fired);
    ActionTimer early(fired);
    // Scheduled from the later address first: equal due times still fire
    // lower address first.
    ASSERT_EQ(pair[1].scheduleOn(&list, 0x30), 1); // due 16, past the wrap
    ASSERT_EQ(pair[0].scheduleOn(&list, 0x30), 1);
    ASSERT_EQ(late.scheduleOn(&list, 0x40), 1);
    ASSERT_EQ(early.scheduleOn(&list, 0x10), 1); // due 2^32 - 16
    EXPECT_EQ(list.earliest(), &early);
    list.time = 16;
    EXPECT_EQ(list.fireDueTimers(), 3);
    EXPECT_EQ(fired, (std::vector<const P2PTimer*> { &early, &pair[0], &pair[1] }));
    EXPECT_EQ(list.earliest(), &late);
    EXPECT_EQ(pair[0].owner(), &list);
    // A fired one-shot timer keeps its list and goes back with scheduleIn.
    ASSERT_EQ(pair[0].scheduleIn(100), 1);
    EXPECT_EQ(list.count(), 2);
    while (list.earliest())
        list.earliest()->cancel();
}

TEST_F(P2PTimerTest, RepeatingTimerSkipsToTheFirstIntervalAfterNow)
{
    ClockList list;
    list.time = 1000;
    ActionTimer timer(fired);
    ASSERT_EQ(timer.scheduleRepeatingOn(&list, 100, 100), 1);
    list.time = 1100 + 250;
    EXPECT_EQ(list.fireDueTimers(), 1);
    EXPECT_EQ(timer.dueTime(), 1400u);
    EXPECT_EQ(list.earliest(), &timer);
    // Exactly on a multiple: the next one after now.
    list.time = 1600;
    EXPECT_EQ(list.fireDueTimers(), 1);
    EXPECT_EQ(timer.dueTime(), 1700u);
    EXPECT_EQ(timer.scheduleRepeatingOn(&list, 0, -1), 0);
    timer.cancel();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(timer.setDue(5), 0);
    EXPECT_EQ(timer.scheduleRepeatingOn(&list, 0, 10), 0);
}

TEST_F(P2PTimerTest, FiresReschedulingAndCancellingDuringAPass)
{
    ClockList list;
    ActionTimer victim(fired);
    ActionTimer canceller(fired, [&] { victim.cancel(); });
    ActionTimer self(fired);
    self.m_action = [&] { self.setDue(list.time + 7); };
    ASSERT_EQ(self.scheduleRepeatingOn(&list, 5, 100), 1);
    ASSERT_EQ(canceller.scheduleOn(&list, 6), 1);
    ASSERT_EQ(victim.scheduleOn(&list, 8), 1);
    list.time = 10;
    EXPECT_EQ(list.fireDueTimers(), 2);
    EXPECT_EQ(fired, (std::vector<const P2PTimer*> { &self, &canceller }));
    // Its own new due time, not advanced by the interval.
    EXPECT_EQ(self.dueTime(), 17u);
    EXPECT_TRUE(victim.isCancelled());
    EXPECT_EQ(list.count(), 1);

    // A timer that a fire schedules for now fires in the same pass.
    ActionTimer again(fired);
    ActionTimer starter(fired, [&] { again.scheduleOn(&list, 0); });
    ASSERT_EQ(starter.scheduleOn(&list, 0), 1);
    fired.clear();
    EXPECT_EQ(list.fireDueTimers(), 2);
    EXPECT_EQ(fired, (std::vector<const P2PTimer*> { &starter, &again }));
    self.cancel();
}

TEST_F(P2PTimerTest, ListQueriesAndOwnership)
{
    ClockList list;
    EXPECT_EQ(list.timeUntilNext(1000), 1000u);
    uint32_t due = 7;
    EXPECT_EQ(list.nextDueTime(&due), 0);
    ActionTimer timer(fired);
    EXPECT_EQ(timer.scheduleIn(5), 0);
    ASSERT_EQ(timer.scheduleOn(&list, 300), 1);
    EXPECT_EQ(list.timeUntilNext(1000), 300u);
    EXPECT_EQ(list.timeUntilNext(100), 100u);
    ASSERT_EQ(list.nextDueTime(&due), 1);
    EXPECT_EQ(due, 300u);
    list.time = 301;
    EXPECT_EQ(list.timeUntilNext(1000), 0u);
    // A timer of one list cannot be scheduled on another.
    ClockList other;
    EXPECT_EQ(timer.scheduleOn(&other, 1), 0);
    EXPECT_EQ(other.count(), 0);
    const int changes = list.changes;
    EXPECT_EQ(list.remove(&timer), 1);
    EXPECT_EQ(list.remove(&timer), 0);
    EXPECT_EQ(list.changes, changes + 1);
    EXPECT_EQ(list.add(nullptr), 0);
}

TEST_F(P2PTimerTest, CallbackTimerCallsWithItsUserObject)
{
    int destroyed = 0;
    Tracked* user = new Tracked(destroyed);
    seenCalls.clear();
    {
        ClockList list;
        P2PCallbackTimer* timer = new P2PCallbackTimer(recordCall, user, true);
        EXPECT_EQ(user->referenceCount(), 2);
        ASSERT_EQ(timer->scheduleOn(&list, 4), 1);
        p2pRelease(timer); // the list holds it now
        list.time = 9;
        EXPECT_EQ(list.fireDueTimers(), 1);
        ASSERT_EQ(seenCalls.size(), 1u);
        EXPECT_EQ(seenCalls[0].timer, timer);
        EXPECT_EQ(seenCalls[0].now, 9u);
        EXPECT_EQ(seenCalls[0].object, user);
    }
    EXPECT_EQ(user->referenceCount(), 1);
    P2PCallbackTimer unowned(nullptr, user, false);
    unowned.fire(0);
    EXPECT_EQ(user->referenceCount(), 1);
    p2pRelease(user);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace p2p
