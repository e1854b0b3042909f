// game/stations/tests/BuildStationTest.cpp: the build station's queue and
// doors, its widgets, the ice-cream row (taps, flings, the carousel), the
// trash and back buttons and the road of darids from choice to topping
// mode.
#include "game/stations/tests/BuildFixture.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"

#include <algorithm>
#include <cmath>

namespace tvmplus::gametest {
namespace {

// Tests the build station by calling its methods directly and stepping updateScreen by hand, so
// the state after a given number of frames can be checked. Each test opens its own day and
// station; most then use served to put a plate on the counter with the slide already finished.
class BuildStationTest : public BuildTest {
protected:
    // TEST_F needs a default constructor, and this one settles the game start for the suite. The
    // inherited constructors stay available so that a derived fixture can pass a start of its own.
    BuildStationTest()
        : BuildTest(GameStart::kOncePerSuite)
    {
    }
    using BuildTest::BuildTest;
    // The cover's height tells the state of the doors: 1 is closed and -198 is fully open.
    double coverY(Atom screen) { return numberOf(child(screen, "cover"), "y"); }
};

TEST_F(BuildStationTest, AQueuedOrderComesOnAtActivationWithAStripSizedToItsPlate)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        const Atom first = plate(1);
        call(screen, "addToWaitingQueue", { first });
        EXPECT_TRUE(isNull(get(screen, "currentOrder")));
        // Frames alone must not bring the order on: while the station hasn't been activated it
        // stays in the queue.
        frames(screen, "updateScreen", 3);
        EXPECT_TRUE(isNull(get(screen, "currentOrder")));
        call(screen, "activateScreen", { num(1) });
        EXPECT_EQ(get(screen, "currentOrder"), first);
        EXPECT_EQ(logged("Got food order, let's open doors!"), 1);
        // A second order waits while the first is on the counter, and comes
        // on when the first leaves.
        const struct {
            int cookies;
            // The bounds are half the width of the strip the scoop may be dragged over, centred on
            // x 240. Two cookies give 92, so the strip starts at 148 and is 184 wide.
            double bounds;
        } plates[] = { { 1, 66 }, { 2, 92 }, { 3, 116 } };
        for (const auto& p : plates) {
            const Atom next = plate(p.cookies);
            call(screen, "addToWaitingQueue", { next });
            call(screen, "checkForFoodOrder");
            EXPECT_NE(get(screen, "currentOrder"), next);
            // Removing the order brings the next one on within the same call, with no frame in
            // between.
            call(screen, "removeCurrentOrder", { kTrueAtom });
            ASSERT_EQ(get(screen, "currentOrder"), next) << p.cookies;
            EXPECT_EQ(numberOf(screen, "orderTargetDragBounds"), p.bounds);
            EXPECT_EQ(numberOf(get(screen, "dragRect"), "x"), 240 - p.bounds);
            EXPECT_EQ(numberOf(get(screen, "dragRect"), "width"), 2 * p.bounds);
        }
    }),
        "");
}

TEST_F(BuildStationTest, TheDoorsMoveAThirdAFrameAndServingSetsThemAtOnce)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        EXPECT_EQ(coverY(screen), 1);
        served(screen, 1);
        call(screen, "updateScreen");
        // Display positions keep twentieths of a pixel.
        EXPECT_NEAR(coverY(screen), 1 + (-198 - 1) / 3.0, 0.05);
        // Steps of a third alone would still be about 0.04 short after these 21 frames, so the
        // exact comparison asks that the doors really come to rest at -198.
        frames(screen, "updateScreen", 20);
        EXPECT_EQ(coverY(screen), -198);
        // Served with nothing waiting: closed at once.
        call(screen, "restoreAfterServing");
        EXPECT_TRUE(isNull(get(screen, "currentOrder")));
        EXPECT_EQ(coverY(screen), 1);
        EXPECT_EQ(get(screen, "doorsAreOpen"), kFalseAtom);
        // Served with one waiting: it comes on and the doors stay open.
        served(screen, 1);
        frames(screen, "updateScreen", 20);
        call(screen, "addToWaitingQueue", { plate(2) });
        call(screen, "restoreAfterServing");
        // The order that was served had one cookie, so a length of 2 shows that the waiting one
        // has taken its place.
        EXPECT_EQ(numberOf(get(get(screen, "currentOrder"), "cookies"), "length"), 2);
        EXPECT_EQ(coverY(screen), -198);
        EXPECT_EQ(textOf(get(screen, "mode")), "chooseicecream");
    }),
        "");
}

TEST_F(BuildStationTest, TheBackWidgetShowsOnlyInDaridModeAndTheTrashHidesOnceAFlavourIsChosen)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        // Twelve frames give the widgets time to finish gliding, which the exact comparison in
        // shown depends on.
        const auto settle = [&] { frames(screen, "updateScreen", 12); };
        // A widget counts as shown only when it stands exactly at the given target. One still on
        // its way matches neither its on-screen nor its off-screen place.
        const auto shown = [&](const char* widget, const char* target) {
            return numberOf(child(screen, widget), "x") == numberOf(screen, target);
        };
        settle();
        EXPECT_TRUE(shown("trash_widget", "trashWidgetTargetX"));
        EXPECT_TRUE(shown("back_widget", "backWidgetOffscreenX"));
        call(screen, "selectNearestIceCream", { num(72), num(50) });
        call(screen, "updateScreen");
        // After a single frame the trash has only begun to move, so this checks that it has left
        // its place, not that it has arrived off screen.
        EXPECT_FALSE(shown("trash_widget", "trashWidgetTargetX"));
        readyToScoop(screen);
        settle();
        EXPECT_TRUE(shown("back_widget", "backWidgetTargetX"));
        EXPECT_TRUE(shown("trash_widget", "trashWidgetOffscreenX"));
        // While the scoop is being dropped neither widget is offered: the back widget leaves again
        // and the trash stays away.
        call(screen, "setMode", { text("dropscoop") });
        settle();
        EXPECT_TRUE(shown("back_widget", "backWidgetOffscreenX"));
        EXPECT_TRUE(shown("trash_widget", "trashWidgetOffscreenX"));
    }),
        "");
}

// Bins are 144 apart with their centres 72 in from the left, so bin i is centred at 144 * i + 72.
// A tap picks a bin only when it lands less than 72 from that centre.
TEST_F(BuildStationTest, ATapPicksTheNearestBinWithinHalfASpacingAndAnEmptyBinOnlyTraces)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild(4);
        served(screen, 1);
        const Atom bins = get(screen, "iceCreamBins");
        // Four flavours leave bins 4 and 5 without one, and an empty bin shows frame 2.
        EXPECT_EQ(numberOf(element(bins, 4), "currentFrame"), 2);
        EXPECT_EQ(numberOf(element(bins, 0), "currentFrame"), 1);
        // Bin 4 (x 576) is empty.
        call(screen, "selectNearestIceCream", { num(576 + 72), num(50) });
        EXPECT_EQ(logged("Clicked an empty/locked ice cream bin."), 1);
        EXPECT_TRUE(isNull(get(screen, "selectedIceCream")));
        // 72 from a centre is too far: between bins 0 and 1 nothing is picked.
        call(screen, "selectNearestIceCream", { num(144), num(50) });
        EXPECT_EQ(logged("whichBin: -1"), 1);
        // 287 is 71 from the centre of bin 1 at 216 and 73 from that of bin 2 at 360, so bin 1 is
        // picked just inside the limit.
        call(screen, "selectNearestIceCream", { num(144 + 72 + 71), num(50) });
        EXPECT_EQ(textOf(get(screen, "selectedIceCream")), m_flavours[1]);
        EXPECT_EQ(numberOf(screen, "risingIceCreamBin"), 1);
        EXPECT_FALSE(isNull(get(screen, "iceCreamLargeBin")));
    }),
        "");
}

TEST_F(BuildStationTest, ARowThatMovesFiveIsAScrollAndAStillOneATap)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom row = child(screen, "icecreamholder");
        const double rowX = numberOf(row, "x");
        const struct {
            double moved, releasedAt;
            // The middle case moves by 5 and comes back to 0 before the release. It must still
            // count as a scroll, so the station has to remember the movement and not just compare
            // the start with the end.
            bool picked;
        } cases[] = { { 4, 4, true }, { 5, 0, false }, { 0, 0, true } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.moved);
            // The choice made by an earlier row is cleared, otherwise the check below would see
            // that one.
            put(screen, "selectedIceCream", kNullAtom);
            call(screen, "clickIceCreamBins", { touchAt(0, 0) });
            put(row, "x", num(rowX + c.moved));
            call(screen, "updateIceCreamBins");
            put(row, "x", num(rowX + c.releasedAt));
            call(screen, "updateIceCreamBins");
            // The point is converted from the row's current place, so it falls on the centre of
            // the same bin however far the row was moved.
            call(screen, "releaseIceCreamBins", { touchOn(row, 72, 100) });
            EXPECT_EQ(!isNull(get(screen, "selectedIceCream")), c.picked);
            // The row's place and its speed are both reset, so that the next case doesn't start
            // with a row still coasting.
            put(row, "x", num(rowX));
            put(screen, "iceCreamScrollSpeed", num(0));
        }
    }),
        "");
}

TEST_F(BuildStationTest, AFlungRowCoastsAtFiftyLosingFivePercentAFrame)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        const Atom row = child(screen, "icecreamholder");
        put(screen, "iceCreamScrollSpeed", num(-80));
        call(screen, "updateIceCreamBins");
        // The speed is first limited to 50 and then slowed: -80 becomes -50 and then -47.5. The
        // row moves by the slowed value.
        EXPECT_NEAR(numberOf(screen, "iceCreamScrollSpeed"), -47.5, 1e-9);
        EXPECT_NEAR(numberOf(row, "x"), -47.5, 1e-9);
        int coasting = 1;
        while (numberOf(screen, "iceCreamScrollSpeed") != 0 && coasting < 500) {
            const double before = numberOf(screen, "iceCreamScrollSpeed");
            call(screen, "updateIceCreamBins");
            const double after = numberOf(screen, "iceCreamScrollSpeed");
            // A speed may drop to 0 only once the slowed value is 1 or less. From 47.5 that takes
            // 76 more calls, well within the limit of 500.
            if (after != 0)
                EXPECT_NEAR(after, before * 0.95, 1e-9);
            else
                EXPECT_LE(std::fabs(before * 0.95), 1);
            ++coasting;
        }
        EXPECT_LT(coasting, 500);
        // A release at 3 or less stops the row at once, faster coasts on.
        for (const double speed : { 3.0, -3.5 }) {
            call(screen, "clickIceCreamBins", { touchAt(0, 0) });
            put(screen, "iceCreamScrollSpeed", num(speed));
            // The null event gives no point to pick a bin from, so only the row's speed matters
            // here.
            call(screen, "releaseIceCreamBins", { kNullAtom, kTrueAtom });
            // The size of the speed decides, not its sign: 3 is stopped, while -3.5 is kept and
            // not yet slowed by the release itself.
            EXPECT_EQ(numberOf(screen, "iceCreamScrollSpeed"), speed == 3 ? 0 : speed);
        }
    }),
        "");
}

// The flavours the six bins show, left to right, after the row has moved a
// whole bin leftwards n times.
class BuildCarouselTest : public BuildStationTest {
protected:
    // The start is handed on through the constructors that BuildStationTest inherits.
    BuildCarouselTest()
        : BuildStationTest(GameStart::kOncePerSuite)
    {
    }
    // A bin that leaves on one side is put back on the other, so the order of the array stops
    // matching the order on screen. Sorting by x restores the latter; -1 stands for an empty bin.
    std::vector<int> shown(Atom screen)
    {
        std::vector<std::pair<double, int>> byX;
        for (uint32_t i = 0; i < 6; ++i)
            byX.emplace_back(numberOf(element(get(screen, "iceCreamBins"), i), "x"),
                int(numberOf(element(get(screen, "iceCreamBinIndexes"), i))));
        std::sort(byX.begin(), byX.end());
        std::vector<int> out;
        for (const auto& [x, k] : byX)
            out.push_back(k);
        return out;
    }
    void stepLeft(Atom screen)
    {
        const Atom row = child(screen, "icecreamholder");
        // Dragged: the row's movement is its speed.
        put(screen, "isScrollingIceCream", kTrueAtom);
        // 144 is the spacing of the bins, so one update moves the view on by exactly one bin.
        put(row, "x", num(numberOf(row, "x") - 144));
        call(screen, "updateIceCreamBins");
        put(screen, "isScrollingIceCream", kFalseAtom);
    }
};

TEST_F(BuildCarouselTest, FourFlavoursCycleWithTwoEmptyBinsAndNineComeByInTurn)
{
    ASSERT_EQ(inMovie([&] {
        const Atom four = openBuild(4);
        // Fewer than six flavours are filled up with empty slots, so the cycle is six long and not
        // four.
        EXPECT_EQ(shown(four), (std::vector<int> { 0, 1, 2, 3, -1, -1 }));
        stepLeft(four);
        stepLeft(four);
        // The first bin re-enters on the right six places on: empty slots
        // 4 and 5 of six, then flavour 0 again.
        EXPECT_EQ(shown(four)[4], 6 % 6);
    }),
        "");
}

TEST_F(BuildCarouselTest, NineFlavoursComeByInTurnThroughTheSixBins)
{
    ASSERT_EQ(inMovie([&] {
        const Atom nine = openBuild(9);
        ASSERT_EQ(numberOf(get(nine, "iceCreamTypes"), "length"), 9);
        std::vector<int> seen;
        for (int step = 0; step < 9; ++step) {
            // The leftmost bin is read before each step, so the nine readings start at flavour 0.
            seen.push_back(shown(nine)[0]);
            stepLeft(nine);
        }
        EXPECT_EQ(seen, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
        // The tenth reading is flavour 0 again: with more flavours than bins the cycle is as long
        // as the list and has no empty slots.
        EXPECT_EQ(shown(nine)[0], 0);
    }),
        "");
}

TEST_F(BuildStationTest, ThreeCookiesTakeThreeDaridsBeforeTheToppings)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        const Atom order = served(screen, 3);
        for (int darid = 1; darid <= 3; ++darid) {
            SCOPED_TRACE(darid);
            // The choice and the lowering of the bin are gone through anew each round, since the
            // station returns to choosing after the first and second.
            readyToScoop(screen);
            call(screen, "finishedScooping");
            EXPECT_EQ(textOf(get(screen, "mode")), "dropscoop");
            // The darid is added to the order directly, in place of a carry and drop by hand. The
            // frames that follow let the station count it and change mode.
            call(order, "addIceCreamDarid", { text("icecream_vanilla"), num(240), num(100), num(100) });
            frames(screen, "updateScreen", 30);
            EXPECT_EQ(textOf(get(screen, "mode")), darid < 3 ? "chooseicecream" : "topping");
        }
        // The counts cover the whole test: two darids leave the plate short, and the third alone
        // turns the station to toppings.
        EXPECT_EQ(logged("Not enough scoops, switch to chooser!"), 2);
        EXPECT_EQ(logged("Enough scoops, switch to Topping"), 1);
        EXPECT_EQ(get(order, "isTopping"), kTrueAtom);
        EXPECT_EQ(get(screen, "doorsAreOpen"), kTrueAtom);
    }),
        "");
}

TEST_F(BuildStationTest, TrashIsRefusedInDaridModeAndWithAFlavourChosen)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        const Atom order = served(screen, 1);
        // A chosen flavour blocks the trash even before the station has reached darid mode.
        call(screen, "selectNearestIceCream", { num(72), num(50) });
        call(screen, "clickTrashButton", { kNullAtom });
        EXPECT_EQ(get(order, "isTrashingBuild"), kFalseAtom);
        readyToScoop(screen);
        call(screen, "clickTrashButton", { kNullAtom });
        EXPECT_EQ(get(order, "isTrashingBuild"), kFalseAtom);
        // Back to the choice: now it goes, and the doors close.
        call(screen, "clickBackButton", { kNullAtom });
        call(screen, "clickTrashButton", { kNullAtom });
        // Going back must also have cleared the chosen flavour, as that alone was enough to refuse
        // the first press.
        EXPECT_EQ(get(order, "isTrashingBuild"), kTrueAtom);
        EXPECT_EQ(logged("Trash - choose mode, close doors."), 1);
        EXPECT_EQ(get(screen, "doorsAreOpen"), kFalseAtom);
        // The order is marked at once but leaves the counter only while the doors close, so the
        // station needs these frames.
        frames(screen, "updateScreen", 20);
        EXPECT_TRUE(isNull(get(screen, "currentOrder")));
    }),
        "");
}

TEST_F(BuildStationTest, TrashInToppingModeWaitsForTheDoorsBeforeChoosingAgain)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        // The doors get time to open first, so that the trash has a closing to wait for.
        frames(screen, "updateScreen", 12);
        call(screen, "setMode", { text("topping") });
        call(screen, "clickTrashButton", { kNullAtom });
        // The new mode is only noted here. The station stays in topping mode until the doors have
        // shut.
        EXPECT_EQ(textOf(get(screen, "isTransitioningToMode")), "chooseicecream");
        EXPECT_EQ(textOf(get(screen, "mode")), "topping");
        int framesToClose = 0;
        // The limit of 60 ends the loop if the mode doesn't change, and the check after it then
        // fails.
        while (textOf(get(screen, "mode")) == "topping" && framesToClose < 60) {
            call(screen, "updateScreen");
            ++framesToClose;
        }
        EXPECT_EQ(textOf(get(screen, "mode")), "chooseicecream");
        // The loop stops in the frame the mode changes, so the doors must be fully closed in that
        // same frame and not some frames later.
        EXPECT_EQ(coverY(screen), 1);
    }),
        "");
}

TEST_F(BuildStationTest, BackFromDaridModeSendsTheLargeBinAndTheScooperAway)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        call(screen, "clickBackButton", { kNullAtom });
        // The mode changes within the call, while the large bin and the scooper are only marked as
        // leaving. Both objects must live on until their way out is done.
        EXPECT_EQ(textOf(get(screen, "mode")), "chooseicecream");
        EXPECT_EQ(get(screen, "iceCreamLargeShouldLeave"), kTrueAtom);
        EXPECT_EQ(get(scooper, "isLeaving"), kTrueAtom);
        frames(screen, "updateScreen", 40);
        // The station drops its references once the two have left, so code that runs after this
        // must expect null in both fields.
        EXPECT_TRUE(isNull(get(screen, "iceCreamLargeBin")));
        EXPECT_TRUE(isNull(get(screen, "scooper")));
        EXPECT_EQ(logged("DONE! Scooper has left!"), 1);
    }),
        "");
}

TEST_F(BuildStationTest, InTrainingTrashAndBackWarnAndChangeNothing)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        const Atom order = served(screen, 1);
        readyToScoop(screen);
        put(module(), "training", kTrueAtom);
        // The display stands in as a clip whose warning records its label.
        std::vector<std::string> warnings;
        const Atom hud = newClip();
        // An existing function serves as the pattern from which the native one is made. What join
        // itself does plays no part.
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        put(hud, "showTrainingWarning",
            array_test::NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
                [&](Atom, const std::vector<Atom>& args) {
                    warnings.push_back(textOf(args.at(0)));
                    return kUndefinedAtom;
                })
                ->toAtom());
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())))
            .setHud(game::objectOf(hud));
        call(screen, "clickBackButton", { kNullAtom });
        EXPECT_EQ(textOf(get(screen, "mode")), "darid");
        // The trash is refused in darid mode in any case, so the mode is changed first to let the
        // training check be the one that answers.
        call(screen, "setMode", { text("dropscoop") });
        call(screen, "clickTrashButton", { kNullAtom });
        EXPECT_EQ(get(order, "isTrashingBuild"), kFalseAtom);
        // The list holds one label per press in the order of the presses, so a missing or repeated
        // warning fails as well.
        EXPECT_EQ(warnings, (std::vector<std::string> { "buildback", "buildgarbage" }));
        // The function body refers to the local warnings list, so it is dropped before that list
        // goes out of scope.
        array_test::NativeFunction::bodies().clear();
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
