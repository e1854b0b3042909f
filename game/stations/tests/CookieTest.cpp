// game/stations/tests/CookieTest.cpp: a cookie's doneness picture and hop,
// its cooking on each day and the drops that decide where it goes: the
// oven's nearest spot, a swap, the plates' ranges, the trash and the falls
// back, in the tutorial and when the station is left mid-drag.
#include "game/stations/tests/BakeFixture.h"

namespace tvmplus::gametest {
namespace {

// The tests share one game and each opens the bake station for itself. Cookies are then put
// straight into the state a case needs, with a chosen cook time, instead of being baked frame by
// frame.
class CookieTest : public BakeTest {
protected:
    CookieTest()
        : BakeTest(GameStart::kOncePerSuite)
    {
    }
};

TEST_F(CookieTest, DonenessFrameFollowsTheCookTimeWithoutEnd)
{
    ASSERT_EQ(inMovie([&] {
        openBake();
        // Below 1500 the picture starts at 2 and moves on every 1500 / 9, about 166.7: 1499 has
        // passed eight steps and shows 10. From 1500 it starts at 11 and moves on every 83.3: 1583
        // is just short of a step, 1584 is past it and shows 12, and 4000 is 30 steps on, at 41.
        const struct {
            double cookTime, frame;
        } cases[] = { { 0, 2 }, { 1499, 10 }, { 1500, 11 }, { 1583, 11 }, { 1584, 12 }, { 2000, 17 },
            { 2084, 18 }, { 4000, 41 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.cookTime);
            const Atom c = cookie(row.cookTime);
            call(c, "setupCookie");
            put(c, "didStartCooking", kTrueAtom);
            call(c, "updateCookieGraphic");
            EXPECT_EQ(numberOf(c, "doughFrame"), row.frame);
            // The number goes on counting but the clip stops at 18, so a cook time of 4000 gives
            // doughFrame 41 and still shows picture 18.
            EXPECT_EQ(numberOf(get(c, "doughClip"), "currentFrame"), std::min(row.frame, 18.0));
        }
    }),
        "");
}

TEST_F(CookieTest, ADraggedOrFlyingCookieNeitherCooksNorChangesItsPicture)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        for (const char* state : { "isDragging", "isReturning" }) {
            SCOPED_TRACE(state);
            const Atom c = inOven(bake, 2, 1490);
            // Settles the picture at 10, the one for 1490, before the state is set, so that a
            // later change would show.
            call(c, "updateCookieGraphic");
            put(c, state, kTrueAtom);
            call(c, "cookCookie", { num(400) });
            // 1700 would show picture 13, so a doughFrame still at 10 proves that the picture is
            // held back and not merely unchanged.
            put(c, "cookTime", num(1700));
            call(c, "updateCookieGraphic");
            EXPECT_EQ(numberOf(c, "doughFrame"), 10);
            put(c, state, kFalseAtom);
            // With the state lifted, one call both adds the time, 1700 + 4, and brings the picture
            // up to date; no separate updateCookieGraphic is needed.
            call(c, "cookCookie", { num(4) });
            EXPECT_EQ(numberOf(c, "cookTime"), 1704);
            EXPECT_EQ(numberOf(c, "doughFrame"), 13);
            // Frees spot 2 for the second state.
            call(bake, "trashCookie", { c });
        }
    }),
        "");
}

TEST_F(CookieTest, TheHopPlaysOnlyWhileTheBakeStationIsShown)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        for (const char* station : { "bake", "dough" }) {
            SCOPED_TRACE(station);
            put(get(module(), "hud"), "currentStation", text(station));
            // 166 is just short of the first picture change at about 166.7, so going to 170
            // crosses exactly one step, from 2 to 3.
            const Atom c = inOven(bake, 1, 166);
            call(c, "updateCookieGraphic");
            ASSERT_EQ(numberOf(c, "doughFrame"), 2);
            const Atom clip = get(c, "clip");
            // The scale is put back to 1 so that only the hop from the next change is measured,
            // not one left from setting up the cookie.
            put(clip, "scaleX", num(1));
            put(clip, "scaleY", num(1));
            const double y = numberOf(clip, "y");
            put(c, "cookTime", num(170));
            call(c, "updateCookieGraphic");
            EXPECT_EQ(numberOf(c, "doughFrame"), 3);
            // On the dough station the picture still moves on to 3, but the clip keeps its scale
            // and height.
            const bool shown = std::string(station) == "bake";
            EXPECT_NEAR(numberOf(clip, "scaleX"), shown ? 0.93 : 1, 1e-3);
            EXPECT_NEAR(numberOf(clip, "scaleY"), shown ? 0.95 : 1, 1e-3);
            // The tolerance is a little over 0.05 because Flash keeps positions in twentieths of a
            // pixel.
            EXPECT_NEAR(numberOf(clip, "y"), shown ? y - 2 : y, 0.06);
            call(bake, "trashCookie", { c });
        }
    }),
        "");
}

TEST_F(CookieTest, DayOneCooksByFourBelowTheTargetThenByOne)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const Atom c = inOven(bake, 4, 1490);
        std::vector<double> times;
        for (int i = 0; i < 4; ++i) {
            call(bake, "updateScreen");
            times.push_back(numberOf(c, "cookTime"));
        }
        // The step is chosen from the time before it is added: 1498 is still below 1500, gets the
        // full 4 and passes the target at 1502. Only the next frame adds 1.
        EXPECT_EQ(times, (std::vector<double> { 1494, 1498, 1502, 1503 }));
    }),
        "");
}

TEST_F(CookieTest, DayTwoCooksByFourForTheCloserOnlyWhileTheStationIsShown)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        put(get(module(), "userData"), "currentDay", num(2));
        // A plain object takes the customer manager's place, holding just the line-up of three and
        // the running total.
        const Atom customers = game::construct(m_t, "Object");
        put(customers, "customerLineup", newArray({ num(1), num(2), num(3) }));
        put(customers, "totalCustomers", num(2));
        slots().setCustomerManager(game::objectOf(customers));
        // 100 is far below 1500, where day one would add 4, so a step of 1 here comes from the
        // day-two rule and not from the target.
        const Atom c = inOven(bake, 0, 100);
        // The fast step needs both conditions: a total equal to the line-up's three, and the
        // station shown. The first row lacks the one, the second row lacks the other.
        const struct {
            double total;
            bool active;
            double amount;
        } cases[] = { { 2, true, 1 }, { 3, false, 1 }, { 3, true, 4 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.total);
            put(customers, "totalCustomers", num(row.total));
            put(bake, "isActive", row.active ? kTrueAtom : kFalseAtom);
            // The same cookie goes through all the rows, 100 to 101, 102 and 106, so each row is
            // judged by what it adds.
            const double before = numberOf(c, "cookTime");
            call(bake, "updateScreen");
            EXPECT_EQ(numberOf(c, "cookTime") - before, row.amount);
        }
    }),
        "");
}

TEST_F(CookieTest, TheNearestSpotWinsAndTheLowerOneOnATie)
{
    ASSERT_EQ(inMovie([&] {
        openBake();
        const Atom c = cookie();
        // x 89 is equally far from spots 0 and 1 and goes to the lower; 89.1 is already nearer to
        // spot 1. A point far from everything gives -1 instead of the least distant spot, so a
        // caller must check before using it as an index.
        const struct {
            double x, y, spot;
        } cases[] = { { 52, 72, 0 }, { 89, 72, 0 }, { 89.1, 72, 1 }, { 200, 96, 2 }, { 356, 150, 9 },
            { 20000, 20000, -1 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.x);
            EXPECT_EQ(numberOf(call(c, "getNearestOvenSpot", { num(row.x), num(row.y) })), row.spot);
        }
    }),
        "");
}

TEST_F(CookieTest, TheTrashTakesFrom185To255FromY267Down)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        recordEffects();
        // Both x limits and the top edge belong to the trash. Each miss is a single unit outside
        // one limit while the other coordinate is good.
        const struct {
            double x, y;
            bool trashed;
        } cases[] = { { 185, 267, true }, { 255, 400, true }, { 185, 266, false }, { 184, 300, false },
            { 256, 300, false } };
        for (const auto& row : cases) {
            // Packs both coordinates into one label: 185 and 267 read as 185.267.
            SCOPED_TRACE(row.x + row.y / 1000);
            const Atom c = inOven(bake, 3, 1500);
            drag(c, row.x, row.y);
            EXPECT_EQ(flag(c, "isTrashing"), row.trashed);
            // A trashed cookie gives up its spot at once, before it has fallen; one that misses
            // keeps spot 3.
            EXPECT_EQ(numberOf(c, "ovenSpotIndex"), row.trashed ? -1 : 3);
            if (row.trashed) {
                // The cookie is moved to x 221 and to y 280 or lower wherever in the range it was
                // let go, so it falls from the same column each time.
                EXPECT_EQ(numberOf(get(c, "clip"), "x"), 221);
                EXPECT_GE(numberOf(get(c, "clip"), "y"), 280);
                // It falls, and the station destroys it at the bottom.
                frames(bake, "updateScreen", 12);
                EXPECT_TRUE(isNull(get(c, "clip")));
            } else {
                // A cookie that missed still holds spot 3, which the next case needs.
                call(bake, "trashCookie", { c });
            }
        }
        // One sound for each of the two drops that hit; calling trashCookie directly makes none.
        EXPECT_EQ(heard("droptopping.wav"), 2);
    }),
        "");
}

TEST_F(CookieTest, ASwapReArmsBothAlarms)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        own("alarm_2");
        own("alarm_3");
        // 1600 is past the target of 1500, so a single update is enough to set off both alarms.
        const Atom a = inOven(bake, 2, 1600);
        const Atom b = inOven(bake, 3, 1600);
        call(bake, "updateScreen");
        ASSERT_TRUE(flag(a, "isTimerActivated") && flag(b, "isTimerActivated"));
        EXPECT_EQ(numberOf(call(bake, "alarmsRunning")), 2);
        drag(a, 273, 72);
        EXPECT_EQ(numberOf(a, "ovenSpotIndex"), 3);
        EXPECT_EQ(numberOf(b, "ovenSpotIndex"), 2);
        // Both timers are cleared by the swap although both cookies are still past the target, and
        // the running count has to drop with them.
        EXPECT_FALSE(flag(a, "isTimerActivated") || flag(b, "isTimerActivated"));
        EXPECT_EQ(numberOf(call(bake, "alarmsRunning")), 0);
        // Both cookies fly to their new spots, and a flying cookie does not cook. They must arrive
        // before the next update can set the alarms off again.
        settle(bake, a);
        settle(bake, b);
        call(bake, "updateScreen");
        EXPECT_TRUE(flag(a, "isTimerActivated") && flag(b, "isTimerActivated"));
        EXPECT_EQ(numberOf(call(bake, "alarmsRunning")), 2);
        // Dropped back on its own spot it stays there.
        drag(a, 273, 72);
        EXPECT_EQ(numberOf(a, "ovenSpotIndex"), 3);
        EXPECT_EQ(numberOf(b, "ovenSpotIndex"), 2);
    }),
        "");
}

TEST_F(CookieTest, ARawBallDroppedOnAPlateSlidesBackToItsQueuePlace)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        recordEffects();
        const Atom c = queued(bake);
        // Gives the ball time to reach its place in the queue; x is read only then, as the place
        // it must come back to.
        frames(bake, "updateScreen", 20);
        const double x = numberOf(get(c, "clip"), "x");
        // This point is on plate 0, which refuses a raw ball: the plate stays empty and the ball
        // goes on waiting.
        drag(c, 100, 220);
        EXPECT_EQ(heard("trayslide.wav"), 1);
        EXPECT_TRUE(flag(c, "isWaiting"));
        EXPECT_FALSE(flag(c, "isOnPlate"));
        EXPECT_EQ(numberOf(get(get(plate(bake, 0), "cookies"), "length")), 0);
        frames(bake, "updateScreen", 20);
        EXPECT_NEAR(numberOf(get(c, "clip"), "x"), x, 0.1);
        EXPECT_NEAR(numberOf(get(c, "clip"), "y"), 241, 0.1);
        // Dropped on a taken spot, a raw ball has no spot to swap with.
        const Atom baking = inOven(bake, 0, 10);
        drag(c, 52, 82);
        EXPECT_TRUE(flag(c, "isWaiting"));
        EXPECT_EQ(numberOf(baking, "ovenSpotIndex"), 0);
        EXPECT_EQ(heard("trayslide.wav"), 2);
    }),
        "");
}

// The cookie taken off plate 0, which then fills up; dropped where there
// is no place it goes to plate 1, else the highest free spot, else the
// trash.
TEST_F(CookieTest, ACookieOffAPlateThatFilledMeanwhileFindsAnotherPlace)
{
    // Each row closes one more way out, which shows the order of choice: the other plate, then the
    // oven, then the trash.
    const struct {
        const char* name;
        bool otherPlateFull, ovenFull;
    } cases[] = { { "other plate", false, false }, { "highest spot", true, false }, { "trash", true, true } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(inMovie([&] {
            const Atom bake = openBake();
            const Atom c = onPlate(bake, 0);
            // Picking the cookie up takes it off the plate at once, so the three added next fill
            // plate 0 while it is in the hand.
            call(c, "clickOnBakeScreen", { pointer(1) });
            EXPECT_FALSE(flag(c, "isOnPlate"));
            for (int i = 0; i < 3; ++i)
                onPlate(bake, 0);
            if (row.otherPlateFull)
                for (int i = 0; i < 3; ++i)
                    onPlate(bake, 1);
            // Stopping at 8 leaves spots 8 and 9 free, so landing on 9 shows that the search
            // starts from the top. Going to 10 leaves none.
            for (double spot = 0; spot < (row.ovenFull ? 10 : 8); ++spot)
                inOven(bake, spot, 10);
            // The cookie is already in the hand, so it is moved and released directly; a drag
            // would pick it up a second time.
            put(get(c, "clip"), "x", num(10));
            put(get(c, "clip"), "y", num(220));
            call(c, "releaseOnBakeScreen", { pointer(1), kFalseAtom });
            if (!row.otherPlateFull) {
                EXPECT_TRUE(flag(c, "isOnPlate"));
                EXPECT_EQ(get(c, "foodOrder"), plate(bake, 1));
            } else if (!row.ovenFull) {
                EXPECT_EQ(numberOf(c, "ovenSpotIndex"), 9);
                EXPECT_TRUE(flag(c, "isCooking"));
            } else {
                EXPECT_TRUE(flag(c, "isTrashing"));
            }
            // However the cookie ends up, plate 0 keeps its three and never takes a fourth.
            EXPECT_EQ(numberOf(get(get(plate(bake, 0), "cookies"), "length")), 3);
        }),
            "");
    }
}

TEST_F(CookieTest, TheTutorialAimsAtSpotSevenTakesOnlyPlateZeroAndKeepsTheTrashShut)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        recordEffects();
        const Atom m = module();
        const Atom c = queued(bake, 0);
        put(m, "training", kTrueAtom);
        put(m, "trainingStep", num(16));
        // The drop is aimed exactly at spot 0, yet at this step the cookie must go to spot 7.
        drag(c, 52, 72);
        EXPECT_EQ(numberOf(c, "ovenSpotIndex"), 7);
        settle(bake, c);
        // Brings the cookie to the target without running the frames, since a plate does not take
        // a raw one.
        put(c, "cookTime", num(1500));
        put(m, "trainingStep", num(18));
        // A drop on plate 1, which the tutorial refuses: the cookie goes back to spot 7.
        drag(c, 300, 220);
        EXPECT_FALSE(flag(c, "isOnPlate"));
        EXPECT_EQ(numberOf(c, "ovenSpotIndex"), 7);
        // This point lies inside the trash's range of 185 to 255 from 267 down, so only the
        // tutorial keeps the cookie out. The two refusals together make one boing.
        drag(c, 220, 300);
        EXPECT_FALSE(flag(c, "isTrashing"));
        EXPECT_EQ(heard("boing.wav"), 1);
        drag(c, 100, 220);
        EXPECT_TRUE(flag(c, "isOnPlate"));
        EXPECT_EQ(get(c, "foodOrder"), plate(bake, 0));
    }),
        "");
}

TEST_F(CookieTest, LeavingOrPausingDropsADraggedCookieButNeverIntoTheTrash)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const Atom c = inOven(bake, 5, 800);
        // The point is inside the trash's range; the last argument marks the release as forced by
        // leaving. The cookie then flies back to the spot it still owns.
        drag(c, 220, 300, true);
        EXPECT_FALSE(flag(c, "isDragging"));
        EXPECT_FALSE(flag(c, "isTrashing"));
        EXPECT_TRUE(flag(c, "isReturning"));
        EXPECT_EQ(numberOf(c, "ovenSpotIndex"), 5);
        // No frame has run since the forced release, so this pick-up comes while the cookie is
        // still on its way back. Pausing has to end the drag without any release from the pointer.
        call(c, "clickOnBakeScreen", { pointer(1) });
        call(bake, "handleStartPausing");
        EXPECT_FALSE(flag(c, "isDragging"));
        EXPECT_EQ(numberOf(c, "ovenSpotIndex"), 5);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
