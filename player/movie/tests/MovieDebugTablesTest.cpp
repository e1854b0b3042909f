// player/movie/tests/MovieDebugTablesTest.cpp: a legacy movie's line table,
// breakpoints, stepping depth and stop decision.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

using namespace timelinetest;

class MovieDebugTablesTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        qmvwriter::TagStream tags;
        tags.showFrame();
        movie = loadMovie(player(), movieBytes(tags, 8));
        // File 1: line 10 at offsets 100 and 140, line 11 at 120.
        movie->addLineOffset(1, 10, 100);
        movie->addLineOffset(1, 11, 120);
        movie->addLineOffset(1, 10, 140);
    }
    void TearDown() override
    {
        movie.reset();
        LegacyPlayerFixture::TearDown();
    }
    std::unique_ptr<ScriptPlayer> movie;
};

TEST_F(MovieDebugTablesTest, BreakpointsCoverEveryOffsetOfTheirLine)
{
    const int32_t line10 = ScriptPlayer::lineKey(1, 10);
    EXPECT_EQ(movie->lineForOffset(130, false), -1);
    EXPECT_EQ(movie->lineForOffset(130, true), ScriptPlayer::lineKey(1, 11));
    EXPECT_EQ(movie->lineForOffset(99, true), -1);
    // A line without code offsets takes no breakpoint and changes nothing.
    EXPECT_FALSE(movie->setBreakpoint(ScriptPlayer::lineKey(1, 12)));
    EXPECT_TRUE(movie->listBreakpoints().empty());
    ASSERT_TRUE(movie->setBreakpoint(line10));
    EXPECT_EQ(movie->listBreakpoints(), std::vector<int32_t> { line10 });
    EXPECT_TRUE(movie->checkStop(140, 3));
    EXPECT_EQ(movie->stopReason(), 1);
    EXPECT_FALSE(movie->checkStop(120, 3) && movie->stopReason() == 1);
    ASSERT_TRUE(movie->clearBreakpoint(line10));
    movie->setStepMode(0);
    EXPECT_FALSE(movie->checkStop(100, 1));
}

// Step out never leaves the outermost frame; step in starts at it; mode 4
// restores the depth before the last stop.
TEST_F(MovieDebugTablesTest, StepModesMoveTheStepDepth)
{
    const struct {
        int32_t from;
        int32_t mode;
        int32_t to;
    } cases[] = {
        { 1, 1, 1 },
        { 3, 1, 2 },
        { 0, 2, 1 },
        { 2, 2, 2 },
        { 3, 0, 0 },
        { 3, 3, 0 },
    };
    // A stop at a breakpoint takes the frame depth as the step depth.
    ASSERT_TRUE(movie->setBreakpoint(ScriptPlayer::lineKey(1, 10)));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " mode " + std::to_string(c.mode));
        movie->setStepMode(0);
        if (c.from)
            movie->checkStop(100, c.from);
        ASSERT_EQ(movie->stepDepth(), c.from);
        movie->setStepMode(c.mode);
        EXPECT_EQ(movie->stepDepth(), c.to);
    }
    // A step stops at the start of a line no deeper than the step depth.
    movie->clearAllBreakpoints();
    movie->setStepMode(0);
    movie->setStepMode(2);
    EXPECT_FALSE(movie->checkStop(100, 2));
    EXPECT_FALSE(movie->checkStop(130, 1));
    EXPECT_TRUE(movie->checkStop(120, 1));
    EXPECT_EQ(movie->stopReason(), 5);
    movie->setStepMode(4);
    EXPECT_EQ(movie->stepDepth(), 1);
}

// With the debugger serving TX3 content, legacy breakpoints never stop.
TEST_F(MovieDebugTablesTest, InTX3ModeALegacyBreakpointNeverStops)
{
    ASSERT_TRUE(movie->setBreakpoint(ScriptPlayer::lineKey(1, 11)));
    player()->setDebuggerMode(1);
    EXPECT_FALSE(movie->checkStop(120, 1));
    player()->setDebuggerMode(0);
    EXPECT_TRUE(movie->checkStop(120, 1));
}

TEST_F(MovieDebugTablesTest, TheSymbolFileFitsWhenEitherIdIsUnset)
{
    const uint8_t a[16] = { 1 };
    const uint8_t b[16] = { 2 };
    EXPECT_TRUE(movie->symbolFileMatches());
    movie->setSymbolFileId(a);
    EXPECT_TRUE(movie->symbolFileMatches());
    movie->setDebugId(b);
    EXPECT_FALSE(movie->symbolFileMatches());
    movie->setDebugId(a);
    EXPECT_TRUE(movie->symbolFileMatches());
}

} // namespace

namespace {

// Without a step, only the connection's suspend request (the host's stop
// command) stops legacy code, and the stop reports the line to the host.
TEST_F(MovieDebugTablesTest, ASuspendRequestOfTheConnectionStopsAndReportsTheLine)
{
    PlayerDebugger& session = player()->debugger();
    EXPECT_FALSE(movie->checkStop(120, 1)) << "no request";
    session.setHaltPending(true);
    EXPECT_FALSE(movie->checkStop(120, 1)) << "no connection";
    session.setSessionActive(true);
    EXPECT_TRUE(movie->checkStop(120, 1));
    EXPECT_FALSE(session.isHaltPending());
    ASSERT_EQ(session.sentMessages().size(), 2u);
    EXPECT_EQ(session.sentMessages()[0].type, uint32_t(PlayerDebugger::kMessageHalted));
    // Narrow location: file 1 in the low half, line 11 in the high.
    EXPECT_EQ(session.sentMessages()[0].payload[0], 1);
    EXPECT_EQ(session.sentMessages()[0].payload[2], 11);
    EXPECT_EQ(session.sentMessages()[1].type, uint32_t(PlayerDebugger::kMessageCallStack));
    session.setSessionActive(false);
}

} // namespace
