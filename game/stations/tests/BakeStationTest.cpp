// game/stations/tests/BakeStationTest.cpp: the bake station's oven (free
// spots, gauges, alarms by upgrade and their loop's volume, the boost
// buttons under one and two fingers), its plates (the drop ranges, the side
// a cookie lands on, the finish button) and the end-of-day badge.
#include "game/stations/tests/BakeFixture.h"

namespace tvmplus::gametest {
namespace {

// Drives the bake station through its script properties, its named display children and dispatched
// events. Each test builds its own station inside inMovie and compares the returned text with an
// empty one, so an error text from the script fails the test. Spots run from 0 to 9 in two rows of
// five, and spot % 5 gives the column that the boost buttons and alarm upgrades work on.
class BakeStationTest : public BakeTest {
protected:
    // Frame and rotation are both read from the meter's "inside" child, not from the meter itself.
    Atom needle(Atom bake, int spot)
    {
        return get(child(bake, ("meter_" + std::to_string(spot)).c_str()), "inside");
    }
    // A negative touch sends a mouse event; zero and above send a touch event with that number as
    // its point id, so 0 remains a usable id. Both are built as bubbling events.
    void press(Atom target, const char* type, double touch = -1)
    {
        const Atom e = touch < 0 ? game::construct(m_t, "vexa.events.MouseEvent", { text(type), kTrueAtom })
                                 : game::construct(m_t, "vexa.events.TouchEvent",
                                     { text(type), kTrueAtom, kFalseAtom, num(touch) });
        call(target, "dispatchEvent", { e });
    }
    // Only a real true counts: a column with no entry in boostingWhich, or a null one, reads as
    // not boosting.
    bool boosting(Atom bake, int column)
    {
        return get(get(bake, "boostingWhich"), std::to_string(column)) == kTrueAtom;
    }
};

TEST_F(BakeStationTest, AnyFreeSpotIsTheHighestOneLeft)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        // The search runs from the top down, so an empty oven answers 9, not 0.
        EXPECT_EQ(numberOf(call(bake, "getAnyFreeSpot")), 9);
        std::vector<Atom> cookies;
        for (double spot = 0; spot < 9; ++spot)
            cookies.push_back(inOven(bake, spot));
        EXPECT_EQ(numberOf(call(bake, "getAnyFreeSpot")), 9);
        // Moving the cookie from spot 3 to spot 9 must both fill 9 and free 3. If the old spot
        // were left taken, the next answer would be -1.
        call(cookies[3], "moveToOven", { num(9) });
        EXPECT_EQ(numberOf(call(bake, "getAnyFreeSpot")), 3);
        EXPECT_TRUE(call(bake, "isOvenFree", { num(3) }) == kTrueAtom);
        inOven(bake, 3);
        EXPECT_EQ(numberOf(call(bake, "getAnyFreeSpot")), -1);
        // -1 and 10 lie just outside the oven and 3 has just been filled again. Spots out of range
        // must read as not free, otherwise a cookie could be placed where the oven has no spot.
        for (double spot : { -1.0, 3.0, 10.0 })
            EXPECT_FALSE(call(bake, "isOvenFree", { num(spot) }) == kTrueAtom) << spot;
        EXPECT_EQ(numberOf(call(bake, "getTotalCookiesCooking")), 10);
    }),
        "");
}

TEST_F(BakeStationTest, PlatesTakeDropsInTheirRanges)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const double x0 = 55, x1 = 224;
        const struct {
            double x, y, plate;
        } cases[] = { { x0, 200, -1 }, { x0 + 0.5, 200, 0 }, { x0 + 165.5, 200, 0 }, { x0 + 166, 200, -1 },
            { x1 - 0.5, 200, -1 }, { x1, 200, 1 }, { x1 + 165.5, 200, 1 }, { x1 + 166, 200, -1 },
            { 100, 185, -1 }, { 100, 185.5, 0 }, { 100, 256.5, 0 }, { 100, 257, -1 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
            EXPECT_EQ(
                numberOf(call(bake, "getAvailablePlate", { num(row.x), num(row.y), num(-1) })), row.plate);
        }
        // A full plate refuses, with the other plate still free.
        for (int i = 0; i < 3; ++i)
            onPlate(bake, 0);
        // The point is one that plate 0 took in the table above, so the refusal can only come from
        // its three cookies; the drop is not passed on to plate 1.
        EXPECT_EQ(numberOf(call(bake, "getAvailablePlate", { num(100), num(200), num(-1) })), -1);
        EXPECT_EQ(logged(" --- should go on Plate 0, but it already has 3 cookies!"), 1);
        // The point 0,0 lies outside both plates, so here the third argument decides: it names the
        // plate to pass over. Passing over 1 leaves only the full plate 0 and gives -1; passing
        // over 0 gives plate 1.
        EXPECT_EQ(numberOf(call(bake, "getAvailablePlate", { num(0), num(0), num(1) })), -1);
        EXPECT_EQ(numberOf(call(bake, "getAvailablePlate", { num(0), num(0), num(0) })), 1);
    }),
        "");
}

// The cookies already on the plate set where the sides divide, measured from the plate's left edge
// at 224. An empty plate gives the middle, 0. One cookie splits the plate in two between 65 and
// 66. Two cookies split it in three: -1 up to 67, 0 from 68 to 96, and 1 from 97.
TEST_F(BakeStationTest, TheSideOfAPlateADropLandsOn)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const double s = 224;
        const struct {
            int cookies;
            double x, side;
        } cases[] = { { 0, s, 0 }, { 1, s + 65, -1 }, { 1, s + 66, 1 }, { 2, s + 67, -1 }, { 2, s + 68, 0 },
            { 2, s + 96, 0 }, { 2, s + 97, 1 } };
        // Cookies are added to the same plate from row to row and not taken off, so the table must
        // stay in ascending order of cookies.
        int on = 0;
        for (const auto& row : cases) {
            SCOPED_TRACE(std::to_string(row.cookies) + " " + std::to_string(row.x));
            for (; on < row.cookies; ++on)
                onPlate(bake, 1);
            EXPECT_EQ(numberOf(call(bake, "getTargetPositionOnPlate", { num(row.x), num(1) })), row.side);
        }
    }),
        "");
}

TEST_F(BakeStationTest, TheGaugeShowsTheCookTimeAndTheBoost)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const struct {
            // The frame changes exactly at 1500 and at 2000, so each limit has a case one below
            // it. Frame 3 is absent here because it belongs to the boost.
            double cookTime, frame;
        } cases[] = { { 0, 1 }, { 1499, 1 }, { 1500, 2 }, { 1999, 2 }, { 2000, 4 }, { 3000, 4 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.cookTime);
            const Atom inside = needle(bake, 6);
            // The needle is put back to its rest at -68 before each row, so that one call measures
            // one step from a known angle.
            put(inside, "rotation", num(-68));
            call(bake, "updateOvenGauge", { num(6), kTrueAtom, num(row.cookTime) });
            EXPECT_EQ(numberOf(inside, "currentFrame"), row.frame);
            // The needle aims at a point on a 48 degree sweep that is full at 2000, and moves a
            // third of the way there per call. At 1500 the target is -68 + 36 = -32, so one call
            // gives -56. At 3000 the sweep is capped at -20, which gives -52.
            const double target = -68 + 48 * std::min(1.0, row.cookTime / 2000);
            EXPECT_NEAR(numberOf(inside, "rotation"), -68 + (target + 68) / 3, 0.01);
        }
        // The last row left the needle at -52. One call for an empty spot must bring it straight
        // back to -68, without the third-of-the-way easing.
        call(bake, "updateOvenGauge", { num(6), kFalseAtom, num(0) });
        EXPECT_EQ(numberOf(needle(bake, 6), "currentFrame"), 1);
        EXPECT_NEAR(numberOf(needle(bake, 6), "rotation"), -68, 0.01);
        // Boosted, the gauge of both spots of the column shows it.
        own("boost1");
        // The upgrade was bought after the station was opened, so the station has to read its
        // upgrades before the button is pressed.
        call(bake, "initStationUpgrades");
        press(child(bake, "boost_1"), "mouseDown");
        // Spots 1 and 6 are the back and front of column 1. At 1600 they would show frame 2
        // without the boost, as spot 2 does below.
        for (int spot : { 1, 6 }) {
            call(bake, "updateOvenGauge", { num(spot), kTrueAtom, num(1600) });
            EXPECT_EQ(numberOf(needle(bake, spot), "currentFrame"), 3) << spot;
        }
        call(bake, "updateOvenGauge", { num(2), kTrueAtom, num(1600) });
        EXPECT_EQ(numberOf(needle(bake, 2), "currentFrame"), 2);
        // Spots outside the oven have no gauge.
        call(bake, "updateOvenGauge", { num(10), kTrueAtom, num(1600) });
    }),
        "");
}

// Three cookies are compared frame by frame: two share column 2, at 1600 and at 100, and one in
// column 3 shows that the boost stays within its column.
TEST_F(BakeStationTest, AHeldBoostCooksItsColumnByTwoPastTheTargetToo)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        own("boost2");
        call(bake, "initStationUpgrades");
        EXPECT_TRUE(flag(child(bake, "boost_2"), "visible"));
        EXPECT_FALSE(flag(child(bake, "boost_1"), "visible"));
        const Atom back = inOven(bake, 2, 1600);
        const Atom front = inOven(bake, 7, 100);
        const Atom other = inOven(bake, 3, 1600);
        // The units each cookie gets in one frame.
        auto frame = [&] {
            std::vector<double> before;
            for (const Atom c : { back, front, other })
                before.push_back(numberOf(c, "cookTime"));
            call(bake, "updateScreen");
            std::vector<double> added;
            // The size of added is read before the push, so it is the index of the current cookie
            // in before. Both loops must therefore go through the cookies in the same order.
            for (const Atom c : { back, front, other })
                added.push_back(numberOf(c, "cookTime") - before[added.size()]);
            return added;
        };
        // Without a boost the cookie at 100 gains 4 in a frame, and the two at 1600 gain 1 each.
        EXPECT_EQ(frame(), (std::vector<double> { 1, 4, 1 }));
        press(child(bake, "boost_2"), "mouseDown");
        EXPECT_EQ(numberOf(child(bake, "boost_2"), "currentFrame"), 2);
        // While the button is held, both spots of the column gain 2 whatever their cook time, and
        // spot 3 still gains 1.
        EXPECT_EQ(frame(), (std::vector<double> { 2, 2, 1 }));
        // The release is sent to the module, not to the button, so it counts even when the pointer
        // has left the button.
        press(module(), "mouseUp");
        EXPECT_FALSE(boosting(bake, 2));
        EXPECT_EQ(numberOf(child(bake, "boost_2"), "currentFrame"), 1);
        EXPECT_EQ(frame(), (std::vector<double> { 1, 4, 1 }));
    }),
        "");
}

TEST_F(BakeStationTest, LiftingOneOfTwoFingersReleasesOnlyItsColumn)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake(true);
        // The two fingers have different point ids, and the station must remember which id pressed
        // which column to tell their releases apart.
        press(child(bake, "boost_0"), "touchBegin", 11);
        press(child(bake, "boost_3"), "touchBegin", 12);
        EXPECT_TRUE(boosting(bake, 0) && boosting(bake, 3));
        const Atom loop = get(bake, "boostSound");
        EXPECT_FALSE(isNull(loop));
        press(module(), "touchEnd", 11);
        EXPECT_FALSE(boosting(bake, 0));
        EXPECT_TRUE(boosting(bake, 3));
        // The very same sound object must still be there: lifting one finger may neither stop nor
        // restart the loop while another column is held.
        EXPECT_EQ(get(bake, "boostSound"), loop);
        press(module(), "touchEnd", 12);
        EXPECT_FALSE(boosting(bake, 3));
        // The loop ends with the last held column, and the field goes back to null.
        EXPECT_TRUE(isNull(get(bake, "boostSound")));
    }),
        "");
    // With the mouse any release lets go of every column.
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        press(child(bake, "boost_0"), "mouseDown");
        press(child(bake, "boost_4"), "mouseDown");
        press(module(), "mouseUp");
        // A mouse release carries no point id to match to a button, so a single mouseUp has to
        // clear both presses.
        EXPECT_FALSE(boosting(bake, 0) || boosting(bake, 4));
        EXPECT_TRUE(isNull(get(bake, "boostSound")));
        // Nothing is boosted in the tutorial.
        put(module(), "training", kTrueAtom);
        press(child(bake, "boost_0"), "mouseDown");
        EXPECT_FALSE(boosting(bake, 0));
    }),
        "");
}

TEST_F(BakeStationTest, AColumnsAlarmUpgradeServesItsTwoSpotsOnly)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        own("alarm_2");
        call(bake, "initStationUpgrades");
        std::vector<Atom> cookies;
        for (int spot = 0; spot < 10; ++spot) {
            // The column's upgrade covers spots 2 and 7, the two for which spot % 5 is 2.
            EXPECT_EQ(flag(child(bake, ("alarm_" + std::to_string(spot)).c_str()), "visible"), spot % 5 == 2)
                << spot;
            // 1499 is one short of the 1500 at which the gauge changes, so a single updateScreen
            // is enough to set off the alarms.
            cookies.push_back(inOven(bake, spot, 1499));
        }
        call(bake, "updateScreen");
        for (int spot = 0; spot < 10; ++spot) {
            SCOPED_TRACE(spot);
            const bool rings = spot % 5 == 2;
            // The running flag and the alarm clip's frame must agree for each spot. A cookie in a
            // spot without the upgrade reaches the same cook time and stays silent.
            EXPECT_EQ(get(get(bake, "timerAlarmRunning"), std::to_string(spot)) == kTrueAtom, rings);
            EXPECT_EQ(numberOf(child(bake, ("alarm_" + std::to_string(spot)).c_str()), "currentFrame"),
                rings ? 2 : 1);
        }
        EXPECT_EQ(numberOf(call(bake, "alarmsRunning")), 2);
        EXPECT_FALSE(isNull(get(bake, "alarmSound")));
        // Picking the cookie up stops its alarm.
        call(cookies[7], "clickOnBakeScreen", { pointer(1) });
        // Spot 2 still rings, so the count falls to 1 and not to 0.
        EXPECT_EQ(numberOf(call(bake, "alarmsRunning")), 1);
        EXPECT_EQ(numberOf(child(bake, "alarm_7"), "currentFrame"), 1);
    }),
        "");
}

TEST_F(BakeStationTest, TheAlarmLoopRestartsSilentWhilePausedMutedOrQuiet)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const Atom m = module();
        const Atom sounds = get(m, "soundManager");
        // With no alarm running, the update must not start a loop.
        call(bake, "updateAlarmSound", { kFalseAtom });
        EXPECT_TRUE(isNull(get(bake, "alarmSound")));
        own("alarm_1");
        call(bake, "soundAlarm", { num(6) });
        // Each of the three states alone is enough to bring the volume to 0; only the last row,
        // with none of them set, gives 1.
        const struct {
            const char* name;
            bool paused, muted, quiet;
            double volume;
        } cases[] = { { "paused", true, false, false, 0 }, { "muted", false, true, false, 0 },
            { "quiet", false, false, true, 0 }, { "none", false, false, false, 1 } };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            // Both flags are written in every row, so a state set by one row doesn't reach the
            // next.
            put(m, "isPaused", row.paused ? kTrueAtom : kFalseAtom);
            put(sounds, "isMute", row.muted ? kTrueAtom : kFalseAtom);
            const Atom before = get(bake, "alarmSound");
            call(bake, "updateAlarmSound", { row.quiet ? kTrueAtom : kFalseAtom });
            const Atom loop = get(bake, "alarmSound");
            ASSERT_FALSE(isNull(loop));
            // Each update replaces the loop, silent or not, with a new sound object. A reference
            // kept from before the call is therefore stale and must be read again from alarmSound.
            EXPECT_NE(loop, before);
            EXPECT_EQ(numberOf(get(loop, "soundTransform"), "volume"), row.volume);
        }
        // Spot 6 holds the only alarm, so stopping it also ends the loop.
        call(bake, "stopAlarm", { num(6) });
        EXPECT_TRUE(isNull(get(bake, "alarmSound")));
    }),
        "");
}

TEST_F(BakeStationTest, TheFinishButtonSendsThePlateOnAndBringsANewOne)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const Atom finish = child(bake, "finish_0");
        EXPECT_FALSE(flag(finish, "visible"));
        // The plate object is kept so that later checks can tell by identity whether the station
        // still holds the same one.
        const Atom sent = plate(bake, 0);
        // An empty plate stays.
        press(finish, "mouseDown");
        EXPECT_EQ(plate(bake, 0), sent);
        const Atom c = onPlate(bake, 0);
        EXPECT_EQ(logged("[Added cookie to Plate]"), 1);
        EXPECT_TRUE(flag(finish, "visible"));
        // A plate whose cookie is held stays.
        put(c, "isDragging", kTrueAtom);
        press(finish, "mouseDown");
        EXPECT_EQ(plate(bake, 0), sent);
        put(c, "isDragging", kFalseAtom);
        press(finish, "mouseDown");
        const Atom queue = get(get(module(), "buildScreen"), "waitingQueue");
        // A length of 1 also shows that the two refused presses, on the empty plate and with the
        // held cookie, put nothing in the queue.
        ASSERT_EQ(numberOf(queue, "length"), 1);
        EXPECT_EQ(element(queue, 0), sent);
        // One and the same plate stands in two queues: the build station's waiting queue and this
        // station's leaving queue, which holds it while it slides away.
        EXPECT_EQ(element(get(bake, "leavingQueue"), 0), sent);
        EXPECT_TRUE(flag(sent, "isLeavingBake"));
        const Atom fresh = plate(bake, 0);
        EXPECT_FALSE(isNull(fresh));
        EXPECT_NE(fresh, sent);
        // The new plate is empty, so the button hides again just as it was at the start.
        EXPECT_FALSE(flag(finish, "visible"));
        // The sent plate slides off over the station.
        EXPECT_EQ(get(get(sent, "clip"), "parent"), child(bake, "topholder"));
        call(bake, "removeFromLeavingQueue", { sent });
        EXPECT_EQ(numberOf(get(bake, "leavingQueue"), "length"), 0);
    }),
        "");
}

TEST_F(BakeStationTest, NineCookiesLeftInTheOvenAtClosingRaiseTheBadgeOnce)
{
    // The counts lie around the limit: 8 earns nothing, while 9 and a full oven of 10 earn one
    // badge each, not one per cookie.
    for (int count : { 8, 9, 10 }) {
        SCOPED_TRACE(count);
        ASSERT_EQ(inMovie([&] {
            const Atom bake = openBake();
            for (int spot = 0; spot < count; ++spot)
                inOven(bake, spot);
            call(bake, "checkForEndingFoods");
            EXPECT_EQ(m_tags,
                count >= 9 ? std::vector<std::string> { "leavecookies" } : std::vector<std::string> {});
            // The tags belong to the test object and outlast the station, so they are emptied for
            // the next count.
            m_tags.clear();
        }),
            "");
    }
}

TEST_F(BakeStationTest, ItSlidesInFromTheLeftAndOutToTheLeft)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        const Atom m = module();
        // The station is marked inactive first so that activateScreen starts a real entry.
        put(bake, "isActive", kFalseAtom);
        const Atom clip = get(bake, "clip");
        const Atom stage = get(m, "gameStage");
        call(bake, "activateScreen", { num(1) });
        EXPECT_EQ(get(clip, "parent"), stage);
        // The start lies a whole screen width and the largest screen offset beyond the left edge.
        EXPECT_EQ(numberOf(clip, "x"),
            numberOf(m, "OFFSCREEN_LEFT") - numberOf(m, "screenWidth") - numberOf(m, "maxScreenOffset"));
        EXPECT_FALSE(isNull(get(bake, "blurClip")));
        EXPECT_TRUE(flag(bake, "isActivating") && flag(bake, "switchAfterPlate"));
        // The limit of 200 frames turns a slide that doesn't end into a failed check below instead
        // of an endless loop.
        for (int i = 0; i < 200 && flag(bake, "isActivating"); ++i)
            call(bake, "updateScreen");
        EXPECT_EQ(numberOf(clip, "x"), 0);
        EXPECT_TRUE(flag(bake, "isActive"));
        EXPECT_TRUE(isNull(get(bake, "blurClip")));
        // A cookie held and a boost pressed are let go on leaving.
        own("boost0");
        press(child(bake, "boost_0"), "mouseDown");
        const Atom c = inOven(bake, 4, 100);
        call(c, "clickOnBakeScreen", { pointer(1) });
        EXPECT_EQ(numberOf(child(bake, "trash_tray"), "y"), 358);
        call(bake, "updateScreen");
        // The tray rests at y 358 and begins to rise in the first update after a cookie is picked
        // up.
        EXPECT_LT(numberOf(child(bake, "trash_tray"), "y"), 358);
        call(bake, "deactivateScreen", { num(-1) });
        // Both are dropped by the call itself, before the slide out has run a frame. Otherwise the
        // cookie and the boost would stay held with no release to end them.
        EXPECT_FALSE(flag(c, "isDragging"));
        EXPECT_FALSE(boosting(bake, 0));
        for (int i = 0; i < 200 && flag(bake, "isDeactivating"); ++i)
            call(bake, "updateScreen");
        EXPECT_FALSE(flag(bake, "isActive"));
        // Once the slide is done the clip leaves the display list, but the station object lives on
        // and is still updated.
        EXPECT_TRUE(isNull(get(clip, "parent")));
        // Off screen the oven still cooks.
        const double before = numberOf(c, "cookTime");
        settle(bake, c);
        call(bake, "updateScreen");
        EXPECT_GT(numberOf(c, "cookTime"), before);
    }),
        "");
}

TEST_F(BakeStationTest, TheDaysEndTakesEverythingDown)
{
    ASSERT_EQ(inMovie([&] {
        const Atom bake = openBake();
        // Four cookies are queued because the fourth gets no clip. The teardown therefore meets
        // waiting cookies both with and without one.
        const Atom waiting = queued(bake);
        queued(bake);
        queued(bake);
        const Atom unseen = queued(bake);
        EXPECT_TRUE(isNull(get(unseen, "clip")));
        const Atom baking = inOven(bake, 2, 100);
        const Atom plated = onPlate(bake, 1);
        call(bake, "destroy");
        // The four stand for the places a cookie can be at closing: waiting with a clip, waiting
        // without one, in the oven and on a plate.
        for (const Atom c : { waiting, unseen, baking, plated })
            EXPECT_TRUE(isNull(get(c, "clip")));
        for (const char* list :
            { "cookingCookies", "waitingCookies", "leavingQueue", "plates", "clip", "gameObj" })
            EXPECT_TRUE(isNull(get(bake, list))) << list;
        // No listener of a cookie or the station is left behind.
        call(get(module(), "apiHelper"), "broadcastEvent", { text("cancelDragging") });
        call(get(module(), "apiHelper"), "broadcastEvent", { text("screenResized") });
        press(module(), "mouseUp");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
