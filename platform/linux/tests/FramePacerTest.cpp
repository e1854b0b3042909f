// The window's pace on the loop's clock: one frame per player frame
// interval, for a 30 fps movie and for one whose script sets the stage's
// frame rate to 24, without drift from whole milliseconds; a stall starts
// the count again instead of a burst of the frames it missed.
#include "platform/linux/FramePacer.h"
#include "platform/linux/HostSession.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frames the window's loop runs over [from, to) ms of its clock,
// looking at the clock each millisecond, and when each ran.
std::vector<uint64_t> runLoop(HostSession& session, FramePacer& pacer, uint64_t from, uint64_t to)
{
    std::vector<uint64_t> ran;
    for (uint64_t now = from; now < to; ++now) {
        if (pacer.wait(now) > 0)
            continue;
        session.runFrame();
        ran.push_back(now);
        pacer.ran(now, session.player()->frameInterval());
    }
    return ran;
}

TEST(FramePacerTest, TheWindowRunsOneFramePerPlayerFrameInterval)
{
    const struct {
        const char* movie;
        size_t perSecond;
    } cases[] = {
        { VH_RATE_30_MOVIE, 30 },
        { VH_RATE_SCRIPT_MOVIE, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        HostSession session;
        ASSERT_TRUE(session.open(c.movie, nullptr)) << session.error();
        FramePacer pacer;
        const std::vector<uint64_t> first = runLoop(session, pacer, 5000, 6000);
        EXPECT_EQ(first.size(), c.perSecond);
        // Ten seconds later still exactly so many a second: no drift.
        runLoop(session, pacer, 6000, 15000);
        EXPECT_EQ(runLoop(session, pacer, 15000, 16000).size(), c.perSecond);
    }
}

TEST(FramePacerTest, AStallStartsTheCountAgain)
{
    FramePacer pacer;
    EXPECT_EQ(pacer.wait(100), 0u) << "the first frame is due at once";
    pacer.ran(100, 1000.0 / 30);
    EXPECT_EQ(pacer.wait(100), 34u);
    EXPECT_EQ(pacer.wait(133), 1u);
    EXPECT_EQ(pacer.wait(134), 0u);
    pacer.ran(134, 1000.0 / 30);
    EXPECT_EQ(pacer.wait(150), 17u) << "due at 166.7, counted from the first frame";
    // Half a second late: one frame now, the next an interval on.
    EXPECT_EQ(pacer.wait(700), 0u);
    pacer.ran(700, 1000.0 / 30);
    EXPECT_EQ(pacer.wait(701), 33u);
    // An interval out of range is held within 1 ms and a minute.
    pacer.ran(800, 0);
    EXPECT_EQ(pacer.wait(800), 1u);
    pacer.ran(801, 1e12);
    EXPECT_EQ(pacer.wait(801), 60000u);
}

} // namespace
