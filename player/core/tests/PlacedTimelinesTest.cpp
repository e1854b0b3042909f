// player/core/tests/PlacedTimelinesTest.cpp: the player's list of placed
// timelines hands back each timeline it holds, from whatever slot the
// closing-up left it in, and nothing it does not hold.
#include "player/core/PlacedTimelines.h"
#include "player/movie/ScriptThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(PlacedTimelinesTest, EachTimelineComesOutOnceFromWhereverTheListMovedIt)
{
    PlacedTimelines list;
    PlacedTimelines other;
    std::vector<ScriptThread*> placed;
    for (int i = 0; i < 300; ++i)
        placed.push_back(list.adopt(std::make_unique<ScriptThread>()));
    ScriptThread* elsewhere = other.adopt(std::make_unique<ScriptThread>());
    // Every third from the front, then the rest from the back: the list
    // closes up several times on the way.
    std::vector<ScriptThread*> order;
    for (size_t i = 0; i < placed.size(); i += 3)
        order.push_back(placed[i]);
    for (size_t i = placed.size(); i-- > 0;)
        if (i % 3)
            order.push_back(placed[i]);
    size_t left = placed.size();
    for (ScriptThread* thread : order) {
        EXPECT_EQ(list.take(elsewhere), nullptr) << "held by the other list";
        std::unique_ptr<ScriptThread> taken = list.take(thread);
        ASSERT_EQ(taken.get(), thread);
        EXPECT_EQ(thread->placedSlot(), ScriptThread::kNotPlaced);
        EXPECT_EQ(list.take(thread), nullptr) << "taken once";
        EXPECT_EQ(list.size(), --left);
        // Placed again at the end, then out again: a slot is never stale.
        ScriptThread* again = list.adopt(std::move(taken));
        ASSERT_EQ(list.take(again).get(), thread);
    }
    EXPECT_EQ(other.take(elsewhere).get(), elsewhere);
    EXPECT_EQ(other.size(), 0u);
}

} // namespace
