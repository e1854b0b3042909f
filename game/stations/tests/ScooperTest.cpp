// game/stations/tests/ScooperTest.cpp: the dough scooper: the reach of a
// drag, the pace judge's score, meter frame and credit, the end of the
// bin; the dip, the toss to the bake station by screen width, the trashed
// ball and its tally, and the closer-order lesson of the second day.
#include "game/stations/tests/StationsFixture.h"

namespace tvmplus::gametest {
namespace {

// Drives the game's scooper by calling its script methods one at a time and reading back the
// properties they leave, so a test sets the pace instead of a player or a frame loop. A test first
// opens a day, which puts a new dough station, bake station and ticket manager into the shared
// module. A regular dough is then chosen to bring up a scooper, and the tests that need a finished
// ball dip it into a mixable and step it on from there. That order matters, because the dip works
// on the scooper that the chosen bin gave the station. The user data is not made anew with the
// day, so what one test writes there can outlast it.
class ScooperTest : public StationsTest {
protected:
    ScooperTest()
        : StationsTest(GameStart::kOncePerSuite)
    {
    }
    // A station with the regular dough chosen and its scooper at the left
    // end of the bin.
    Atom chooseRegular(Atom screen)
    {
        // The bin is looked up by its dough's value and comes back null when the station does not
        // hold that dough, so the constant must name an unlocked one; openDay without arguments
        // unlocks them all.
        const Atom bin = binOf(screen, "DOUGH_REGULAR");
        call(bin, "selectBin");
        frames(bin, "animateBin", 20);
        const Atom scooper = get(screen, "scooper");
        // The numbers in the tests count from this place: the drag's reach runs from 20 - 45 = -25
        // to 20 + 15 = 35, and the pace from 20 to 212.
        put(get(scooper, "clip"), "x", num(20));
        return scooper;
    }
    // The station x of a place in the zoomed bin.
    Atom stationX(double binX) { return num(10 + 1.62 * binX); }
    // The scooper dipped into the mixable at that place and brought to the
    // start of its toss (or, for the trash, to the bottom of the dip).
    int dipInto(Atom screen, Atom scooper, uint32_t place)
    {
        call(scooper, "removeFromDoughBin", { child(screen, "topholder") });
        call(scooper, "moveToWaiting");
        const Atom bin = element(get(screen, "mixableBins"), place);
        call(scooper, "startDipping",
            { element(get(screen, "mixableTypes"), place), get(bin, "x"), get(bin, "y"), bin });
        // Counts the frames stepped; 200 means that the dip may never have ended, so callers check
        // the state they need afterwards.
        int count = 0;
        // A ball ends its dip in one of two ways. A good one begins to move for its toss; a
        // trashed one must also have finished dipping, as being marked for the trash is not yet
        // the end.
        const auto done = [&] {
            return get(scooper, "isMovingForToss") == kTrueAtom
                || (get(scooper, "isTrashing") == kTrueAtom && get(scooper, "isFinishDipping") == kTrueAtom);
        };
        // The cap keeps a scooper that never reaches either state from hanging the suite.
        while (!done() && count < 200) {
            call(scooper, "animateScooper", { kFalseAtom });
            ++count;
        }
        return count;
    }
};

TEST_F(ScooperTest, ADragTakesTheScooperFromFortyFiveLeftToFifteenRight)
{
    ASSERT_EQ(inMovie([&] {
        const Atom scooper = chooseRegular(openDay());
        // Places are in the bin's own scale and go through stationX before the call: -25 becomes
        // 10 - 40.5 = -30.5 on the station. Both bounds belong to the reach, and half a unit
        // beyond either is refused.
        const struct {
            double binX;
            bool taken;
        } cases[] = { { -25, true }, { -25.5, false }, { 35, true }, { 35.5, false } };
        for (const auto& c : cases)
            EXPECT_EQ(call(scooper, "canDragScooper", { stationX(c.binX) }), c.taken ? kTrueAtom : kFalseAtom)
                << c.binX;
    }),
        "");
}

TEST_F(ScooperTest, ThePaceJudgeChargesAQuarterPointAPixelAheadDownToEighty)
{
    // The full pace is 192 pixels (20 to 212) in 2500 ms, so 1250 ms allow 96 pixels, to 116. A
    // target of 125 is 9 ahead: the score loses 9 / 4 = 2.25, and the credit is 9 * 2500 / 192 =
    // 117.1875 ms. One pixel ahead costs nothing. The whole bin at once is 192 ahead, which would
    // cost 48, but the score stops at 80 while the credit still counts in full.
    const struct {
        const char* name;
        double elapsed, target, score, credit, meter;
    } cases[] = {
        { "at pace", 1250, 116, 100, 0, 1 },
        { "a pixel ahead", 1250, 117, 100, 0, 1 },
        { "4 ahead", 1250, 120, 99, 4 * 2500 / 192.0, 2 },
        { "9 ahead", 1250, 125, 97.75, 117.1875, 3 },
        { "the whole bin at once", 0, 212, 80, 2500, 3 },
    };
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const Atom scooper = chooseRegular(screen);
        const Atom bin = binOf(screen, "DOUGH_REGULAR");
        call(scooper, "startScooping");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Score, credit, target and meter frame carry over from one drag to the next, so they
            // are put back for each row to be judged alone.
            put(scooper, "doughPercentSize", num(100));
            put(scooper, "daridTimeDeduction", num(0));
            put(scooper, "scoopingTargetX", num(20));
            put(bin, "currentMeterFrame", num(1));
            // Earlier drags of this darid took the time (the clock may
            // not have run that long yet).
            put(scooper, "daridTimeDuration", num(c.elapsed));
            // Starting the current drag now leaves the elapsed time to the duration set above.
            put(scooper, "daridStartTime", num(now()));
            call(scooper, "updateDragPosition", { stationX(c.target) });
            EXPECT_EQ(numberOf(scooper, "scoopingTargetX"), c.target);
            EXPECT_DOUBLE_EQ(numberOf(scooper, "doughPercentSize"), c.score);
            EXPECT_DOUBLE_EQ(numberOf(scooper, "daridTimeDeduction"), c.credit);
            EXPECT_EQ(numberOf(bin, "currentMeterFrame"), c.meter);
        }
        // The target never moves left; the ball shows once it has moved.
        call(scooper, "updateDragPosition", { stationX(50) });
        EXPECT_EQ(numberOf(scooper, "scoopingTargetX"), 212);
        EXPECT_EQ(get(get(scooper, "doughBall"), "visible"), kTrueAtom);
        // Between drags nothing is judged.
        put(scooper, "doughPercentSize", num(100));
        // Stopping sets the start time to -1. The move to 200 that follows would be far ahead of
        // the pace from 20, so an unchanged score of 100 shows that the judge is off.
        call(scooper, "stopScooping");
        EXPECT_EQ(numberOf(scooper, "daridStartTime"), -1);
        put(scooper, "scoopingTargetX", num(20));
        call(scooper, "updateDragPosition", { stationX(200) });
        EXPECT_EQ(numberOf(scooper, "doughPercentSize"), 100);
    }),
        "");
}

TEST_F(ScooperTest, TheDaridEndsWithinTenOfTheBinsEndOrPastIt)
{
    // Either the target or the scooper's own clip can end the bin. With the clip at 100 the target
    // decides: 212 - 10 = 202 is enough and 201 is not. In the last row the target is only at 150,
    // and the clip at 213 ends it.
    const struct {
        double target, clipX;
        bool done;
    } cases[] = { { 201, 100, false }, { 202, 100, true }, { 222, 100, true }, { 223, 100, true },
        { 150, 213, true } };
    ASSERT_EQ(inMovie([&] {
        const Atom scooper = chooseRegular(openDay());
        for (const auto& c : cases) {
            put(scooper, "scoopingTargetX", num(c.target));
            put(get(scooper, "clip"), "x", num(c.clipX));
            EXPECT_EQ(call(scooper, "stopScooping"), c.done ? kTrueAtom : kFalseAtom) << c.target;
        }
    }),
        "");
}

TEST_F(ScooperTest, TheTossWaitsEasesAndPlaysEightKeyframesByTheScreensWidth)
{
    // The offset is half the width plus 40 for the two narrower screens (480 / 2 + 40 = 280, 568 /
    // 2 + 40 = 324) but just half for the widest (694 / 2 = 347).
    const struct {
        double width, offset;
    } cases[] = { { 480, 280 }, { 568, 324 }, { 694, 347 } };
    // Distances from the offset, one for each frame of the toss. At width 480 the ball starts at
    // 280 and ends at 280 + 116 = 396.
    const double kTossX[] = { 0, 29, 57, 81, 105, 109, 112, 116 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(inMovie([&] {
            const Atom screen = openDay({}, c.width);
            const Atom scooper = chooseRegular(screen);
            EXPECT_EQ(numberOf(scooper, "tossTargetXoffset"), c.offset);
            dipInto(screen, scooper, 0);
            ASSERT_EQ(get(scooper, "isMovingForToss"), kTrueAtom);
            EXPECT_FALSE(isNull(get(scooper, "mixClip")));
            // A second mixable bin tapped opens without a second dip.
            call(element(get(screen, "mixableBins"), 1), "dispatchEvent",
                { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
            EXPECT_EQ(get(element(get(screen, "mixableLids"), 1), "visible"), kFalseAtom);
            EXPECT_EQ(get(element(get(screen, "mixableInsides"), 1), "visible"), kTrueAtom);
            // The tap went to place 1 while the ball belongs to place 0; the type must stay, since
            // the cookie made below takes its mix from it.
            EXPECT_EQ(textOf(get(scooper, "mixableType")), textOf(element(get(screen, "mixableTypes"), 0)));
            EXPECT_EQ(get(scooper, "isStartDipping"), kFalseAtom);
            const Atom clip = get(scooper, "clip");
            const double x0 = numberOf(clip, "x");
            // Three frames of waiting, then eleven of easing, bring the clip to the offset; the
            // keyframes start only on the frame after those.
            for (int i = 1; i <= 3; ++i) {
                call(scooper, "animateScooper", { kFalseAtom });
                EXPECT_EQ(numberOf(clip, "x"), x0) << i;
            }
            frames(scooper, "animateScooper", 11, { kFalseAtom });
            EXPECT_EQ(get(scooper, "isTossing"), kTrueAtom);
            EXPECT_NEAR(numberOf(clip, "x"), c.offset, 0.05);
            const Atom waiting = get(get(module(), "bakeScreen"), "waitingCookies");
            for (int i = 0; i < 8; ++i) {
                // Checked before each step, so the cookie may arrive with the eighth keyframe and
                // no sooner.
                EXPECT_EQ(numberOf(waiting, "length"), 0) << i;
                call(scooper, "animateScooper", { kFalseAtom });
                EXPECT_NEAR(numberOf(clip, "x"), c.offset + kTossX[i], 0.05) << i;
            }
            ASSERT_EQ(numberOf(waiting, "length"), 1);
            const Atom cookie = element(waiting, 0);
            EXPECT_EQ(textOf(get(cookie, "type")), textOf(food("DOUGH_REGULAR")));
            EXPECT_EQ(textOf(get(cookie, "mixType")), textOf(element(get(screen, "mixableTypes"), 0)));
            EXPECT_EQ(numberOf(cookie, "percentScore"), 100);
            // The station lets go of the scooper once the ball is tossed, so a new dough can bring
            // its own; the old one is kept in the leaving list until it is out of view.
            EXPECT_TRUE(isNull(get(screen, "scooper")));
            EXPECT_EQ(element(get(screen, "leavingScoopers"), 0), scooper);
        }),
            "");
    }
}

TEST_F(ScooperTest, ATrashedBallMakesNoCookieAndDoughModeReturnsWithTheClosedDoors)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        // A tagged badge out of reach, so that none is earned.
        const Atom params = game::construct(m_t, "Object");
        put(params, "tagName", text("trashdough"));
        put(params, "targetAmount", num(1000));
        const Atom badge = game::construct(m_t, "verodIred.data.Challenge", { text("tagged"), params });
        put(badge, "tally", num(0));
        const Atom badges = game::construct(m_t, "Array");
        call(badges, "push", { badge });
        put(get(module(), "challengeManager"), "badges", badges);
        const Atom scooper = chooseRegular(screen);
        call(screen, "setMode", { text("mixable") });
        // Place 20 in the list of mixables is the trash, so this dip ends without a toss.
        dipInto(screen, scooper, 20);
        EXPECT_EQ(numberOf(screen, "numDoughTrashed"), 1);
        EXPECT_EQ(numberOf(get(get(module(), "bakeScreen"), "waitingCookies"), "length"), 0);
        EXPECT_TRUE(isNull(get(screen, "scooper")));
        // The switch back to dough is only noted here. The mode stays on mixable until an update
        // finds the doors at frame 12, which the test sets by hand.
        EXPECT_EQ(get(screen, "isWaitingToSwitchToDough"), kTrueAtom);
        EXPECT_EQ(textOf(get(screen, "whichMode")), "mixable");
        call(child(screen, "doors"), "gotoAndStop", { num(12) });
        call(screen, "updateScreen");
        EXPECT_EQ(textOf(get(screen, "whichMode")), "dough");
        EXPECT_EQ(get(screen, "isWaitingToSwitchToDough"), kFalseAtom);
        // The thrown-away scooper rises out of view and is removed.
        frames(screen, "updateScreen", 60);
        EXPECT_EQ(numberOf(get(screen, "leavingScoopers"), "length"), 0);
        EXPECT_EQ(logged("[REMOVE LEAVING SCOOPER]"), 1);
        // The 10th ball of the day and each later one tally the tag.
        frames(screen, "recordDoughTrashed", 11);
        EXPECT_EQ(numberOf(badge, "tally"), 3);
    }),
        "");
}

TEST_F(ScooperTest, OnDayTwoTheCloserOrderHintShowsAfterTwoBallsAndIsTrainedAfterTheThird)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(2));
        const Atom cookies = game::construct(m_t, "Array");
        call(cookies, "push", { food("DOUGH_REGULAR") });
        call(cookies, "push", { food("DOUGH_FUDGE") });
        const Atom order = game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) });
        put(order, "cookies", cookies);
        const Atom ticket = game::construct(m_t, "verodIred.models.Ticket", { module(), num(1), num(1) });
        put(ticket, "orderData", order);
        put(get(module(), "ticketManager"), "hangerTicket", ticket);
        put(screen, "isActive", kTrueAtom);
        // The mark is kept in the user data, which opening a day does not renew, so the lesson
        // must be known to be untaught before the balls are counted.
        ASSERT_EQ(call(user, "hasTrained", { text("closerorder") }), kFalseAtom);
        // The order holds two cookies, yet the lesson runs for three balls: the first two log the
        // hint again, the third logs the end and marks it trained. The fourth adds no log line and
        // leaves the count at 3, but still makes a cookie, hence four waiting.
        for (int ball = 1; ball <= 4; ++ball)
            call(screen, "tossDough", { food("DOUGH_REGULAR"), kNullAtom, num(100), kFalseAtom, kTrueAtom });
        EXPECT_EQ(logged("NOT done with closer order cookies, show training again."), 2);
        EXPECT_EQ(logged("Done with closer order cookies."), 1);
        EXPECT_EQ(numberOf(screen, "trainingCookiesMade"), 3);
        EXPECT_EQ(call(user, "hasTrained", { text("closerorder") }), kTrueAtom);
        EXPECT_EQ(numberOf(get(get(module(), "bakeScreen"), "waitingCookies"), "length"), 4);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
