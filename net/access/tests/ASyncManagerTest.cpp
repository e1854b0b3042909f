// net/access/tests/ASyncManagerTest.cpp: closing a player's objects when it
// closes: idle objects close at once, busy ones are stopped and waited for
// within the budget, and what is finished is reaped.
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A clock that moves only when the shutdown pauses.
struct SteppedClock final : ASyncManager::ShutdownClock {
    // Starting away from zero means the time left has to come from a difference: the first wait
    // expects 60000 although the clock reads 1000.
    int64_t now = 1000;
    int32_t pauses = 0;
    int64_t nowMs() override { return now; }
    void sleepMs(int32_t ms) override
    {
        now += ms;
        ++pauses;
    }
};

// An object whose thread ends after a number of waits (never when -1).
class ThreadObject final : public ASyncObject {
public:
    // The object keeps the pointer and writes to the log even from its destructor, so the log must
    // outlive each object.
    ThreadObject(const void* owner, std::vector<std::string>* log, const char* name, int32_t waitsLeft)
        : ASyncObject(owner)
        , m_log(log)
        , m_name(name)
        , m_waitsLeft(waitsLeft)
    {
    }
    ~ThreadObject() override { m_log->push_back(m_name + " deleted"); }
    // A count of 0 is idle from the start, and -1 stays nonzero for good, which makes a thread
    // that never ends.
    bool isWorking() const override { return m_waitsLeft != 0; }
    void onClose() override { m_log->push_back(m_name + " closed"); }
    void stopThread() override { m_log->push_back(m_name + " stop"); }
    void waitForThread(int64_t timeLeft, int64_t budget) override
    {
        m_log->push_back(m_name + " waited");
        lastTimeLeft = timeLeft;
        EXPECT_EQ(budget, ASyncManager::kShutdownBudgetMs);
        // The first test keeps -1 from being counted down. When a positive count reaches 0, the
        // object stops working and becomes finished in the same call, so it can be reaped right
        // after.
        if (m_waitsLeft > 0 && --m_waitsLeft == 0)
            setFinished(true);
    }
    // Static, so the value can still be read after the shutdown has deleted the object that
    // recorded it.
    static inline int64_t lastTimeLeft = -1;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int32_t m_waitsLeft;
};

// Only the addresses of these two matter: they serve as two distinct owners.
char g_player;
char g_other;

TEST(ASyncManagerShutdown, IdleObjectsCloseAtOnceAndOnlyThePlayersFinishedOnesGo)
{
    std::vector<std::string> log;
    ASyncManager manager;
    auto* idle = new ThreadObject(&g_player, &log, "idle", 0);
    auto* done = new ThreadObject(&g_player, &log, "done", 0);
    done->setFinished(true);
    auto* active = new ThreadObject(&g_player, &log, "active", 0);
    active->setActive(true);
    auto* others = new ThreadObject(&g_other, &log, "others", 0);
    others->setFinished(true);
    for (ASyncObject* object : { static_cast<ASyncObject*>(idle), static_cast<ASyncObject*>(done),
             static_cast<ASyncObject*>(active), static_cast<ASyncObject*>(others) })
        manager.add(object);
    const uint32_t idleId = idle->id();

    SteppedClock clock;
    // This call deletes the finished object, so done must not be used afterwards. The other three
    // pointers stay valid.
    manager.closeAllForPlayer(&g_player, &clock);
    EXPECT_EQ(clock.pauses, 0) << "nothing was running: no wait";
    EXPECT_TRUE(idle->isClosed());
    EXPECT_EQ(manager.findById(idleId), nullptr) << "a closed object is found by no id";
    EXPECT_EQ(manager.findById(active->id()), active) << "an active object keeps its messages";
    EXPECT_EQ(manager.findById(others->id()), others);
    // Close runs once per object; only the player's finished object goes.
    std::sort(log.begin(), log.end());
    // Sorting leaves the order between objects out of the check, while a second close would still
    // show as an extra entry. Neither the active object nor the other player's appears at all.
    EXPECT_EQ(log, (std::vector<std::string> { "done closed", "done deleted", "idle closed" }));

    // A closed object goes once its work is over.
    idle->setFinished(true);
    manager.reapFinished(&g_player);
    EXPECT_EQ(log.back(), "idle deleted");
    // remove() takes an object out without deleting it, so the test deletes it itself. Removing
    // first keeps the manager from holding a dangling pointer.
    manager.remove(active);
    manager.remove(others);
    delete active;
    delete others;
}

TEST(ASyncManagerShutdown, BusyObjectsAreStoppedAndWaitedForWithinTheBudget)
{
    const struct {
        const char* name;
        int32_t waits; // -1: the thread never ends
        int32_t pauses;
        // Each pause moves the clock by 20 ms. Ending on the third wait takes two pauses, leaving
        // 60000 - 40 = 59960. A thread that never ends uses 3000 pauses, and its last wait begins
        // with 20 ms left.
        int64_t lastTimeLeft;
        bool reaped;
    } cases[] = {
        { "ends on the first wait", 1, 0, 60000, true },
        { "ends on the third wait", 3, 2, 59960, true },
        { "never ends", -1, 3000, 20, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        ASyncManager manager;
        auto* busy = new ThreadObject(&g_player, &log, "busy", c.waits);
        auto* idle = new ThreadObject(&g_player, &log, "idle", 0);
        manager.add(busy);
        manager.add(idle);
        SteppedClock clock;
        // The value is static and would otherwise carry over from the previous row.
        ThreadObject::lastTimeLeft = -1;
        manager.closeAllForPlayer(&g_player, &clock);
        EXPECT_EQ(clock.pauses, c.pauses);
        EXPECT_EQ(ThreadObject::lastTimeLeft, c.lastTimeLeft);
        EXPECT_TRUE(idle->isClosed());
        EXPECT_EQ(log[0], "busy stop") << "threads are asked to stop before anything closes";
        // The log tells whether the object is gone; the pointer itself may already dangle and
        // cannot be asked.
        const bool deleted = std::find(log.begin(), log.end(), "busy deleted") != log.end();
        EXPECT_EQ(deleted, c.reaped);
        if (!deleted) {
            manager.remove(busy);
            delete busy;
        }
        // The idle object was closed but never marked finished, so the manager did not reap it and
        // it is still the test's to delete.
        manager.remove(idle);
        delete idle;
    }
}

} // namespace
