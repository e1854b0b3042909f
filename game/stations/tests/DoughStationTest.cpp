// game/stations/tests/DoughStationTest.cpp: the dough station's grids (a
// locked dough in its place, the 21 mixable places with the trash last)
// and a dough bin's life: the tutorial's gate, the wait, the jump and the
// slide up to the scooper, the held meter frame and the flight out.
#include "game/stations/tests/StationsFixture.h"

namespace tvmplus::gametest {
namespace {

// The fixture is asked for one game start per suite, so what a test puts on the module can outlive
// it. A test that turns on training has to turn it off again, while bins and grids come anew from
// the openDay call at the start of each test.
class DoughStationTest : public StationsTest {
protected:
    DoughStationTest()
        : StationsTest(GameStart::kOncePerSuite)
    {
    }
};

TEST_F(DoughStationTest, DoughsSitTwoARowAndALockedDoughKeepsItsPlace)
{
    // An ASSERT inside the lambda leaves the lambda alone, not the test. The outer one checks the
    // text inMovie hands back, which has to be empty for the run to count.
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay({ textOf(food("DOUGH_OATMEAL")) });
        const std::vector<std::string> types = textsOf(get(screen, "doughTypes"));
        const std::vector<std::string> doughs
            = textsOf(call(game::definition(m_t, "verodIred.data.FoodData"), "getDoughs"));
        ASSERT_EQ(types.size(), 8u);
        for (uint32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const Atom hole = element(get(screen, "doughHoles"), i);
            const Atom bin = element(get(screen, "doughBins"), i);
            // Even places stand in the left column, odd ones in the right, and the whole-number
            // division i / 2 gives the row. Place 5 is at x 197 in row 2: its bin at y 47 + 114 =
            // 161, its hole 6 lower at 167.
            EXPECT_EQ(numberOf(hole, "x"), i % 2 ? 197 : 11);
            EXPECT_EQ(numberOf(hole, "y"), 47 + 57 * (i / 2) + 6);
            // The full list from FoodData gives the expected order, so a locked dough that shifted
            // its neighbours would fail at their places too. The loop goes on early here because a
            // locked place has no bin whose clip could be read.
            if (doughs[i] == textOf(food("DOUGH_OATMEAL"))) {
                EXPECT_EQ(types[i], "notavailable");
                EXPECT_TRUE(isNull(bin));
                EXPECT_EQ(numberOf(hole, "currentFrame"), 2);
                continue;
            }
            EXPECT_EQ(types[i], doughs[i]);
            EXPECT_EQ(numberOf(hole, "currentFrame"), 1);
            EXPECT_EQ(numberOf(get(bin, "clip"), "x"), i % 2 ? 197 : 11);
            EXPECT_EQ(numberOf(get(bin, "clip"), "y"), 47 + 57 * (i / 2));
        }
        // A locked dough is never found.
        EXPECT_EQ(numberOf(call(screen, "getDoughBinX", { food("DOUGH_OATMEAL") })), 0);
        // The 0 for a dough that isn't found can't be mistaken for a place, since the columns
        // stand at 11 and 197.
        EXPECT_EQ(numberOf(call(screen, "getDoughBinX", { food("DOUGH_REGULAR") })), 197);
    }),
        "");
}

TEST_F(DoughStationTest, TwentyOneMixablePlacesInRowsOfSixFiveSixFourTheTrashLast)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const std::vector<std::string> types = textsOf(get(screen, "mixableTypes"));
        ASSERT_EQ(types.size(), 21u);
        // A first year's starting month: 18 mixables, 2 empty places, the trash.
        EXPECT_EQ(std::count(types.begin(), types.end(), "emptybin"), 2);
        EXPECT_EQ(types[18], "emptybin");
        EXPECT_EQ(types[20], "mix_trash");
        // Each row gives its first place, its number of places, its y and the x of its leftmost
        // bin, with 63 between neighbours. The counts 6, 5, 6 and 4 cover places 0 to 20 without a
        // gap.
        const struct {
            uint32_t first, count;
            double y, x0;
        } rows[] = { { 0, 6, 47, 12 }, { 6, 5, 105, 44 }, { 11, 6, 163, 12 }, { 17, 4, 221, 107 } };
        for (const auto& row : rows)
            for (uint32_t k = 0; k < row.count; ++k) {
                SCOPED_TRACE(row.first + k);
                const Atom bin = element(get(screen, "mixableBins"), row.first + k);
                EXPECT_EQ(numberOf(bin, "x"), row.x0 + 63 * k);
                EXPECT_EQ(numberOf(bin, "y"), row.y);
            }
        // The lookup by type has to agree with the grid: the trash is the fourth bin of the last
        // row, so x is 107 + 3 * 63 = 296.
        const Atom trash = call(screen, "getMixableBinCoord", { text("mix_trash") });
        EXPECT_EQ(numberOf(trash, "x"), 296);
        EXPECT_EQ(numberOf(trash, "y"), 221);
        // The month's holiday mixables come with the cheat, even in a first year.
        call(screen, "cheatChangeMonth", { num(2) });
        // The types are read again because the earlier vector holds copied strings, which the
        // change of month can't reach. Both empty places are now filled and the trash still has
        // index 20.
        const std::vector<std::string> cheat = textsOf(get(screen, "mixableTypes"));
        EXPECT_EQ(std::count(cheat.begin(), cheat.end(), "emptybin"), 0);
        EXPECT_EQ(cheat[18], textOf(food("MIXABLE_CANDYHEART")));
        EXPECT_EQ(cheat[20], "mix_trash");
        // Only unlocked places are bins that open.
        EXPECT_TRUE(isNull(get(get(screen, "mixableLids"), "18")));
    }),
        "");
}

TEST_F(DoughStationTest, InTrainingTheTrashDoesNothingAndOnlyStepElevensRegularDoughTakesATap)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        put(module(), "training", kTrueAtom);
        // The tap that is taken comes last. All cases use the same screen, so a regular dough
        // chosen earlier would still be selected when the step 10 case expects it not to be.
        const struct {
            double step;
            const char* dough;
            bool taken;
        } cases[]
            = { { 10, "DOUGH_REGULAR", false }, { 11, "DOUGH_FUDGE", false }, { 11, "DOUGH_REGULAR", true } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dough);
            put(module(), "trainingStep", num(c.step));
            const Atom bin = binOf(screen, c.dough);
            // The handler is called directly with null for its event, so the gate is tried without
            // a touch. The trash below gets a real mouseDown instead, which also tries its
            // listener.
            call(bin, "clickDoughBin", { kNullAtom });
            EXPECT_EQ(get(bin, "isSelected"), c.taken ? kTrueAtom : kFalseAtom);
        }
        EXPECT_EQ(logged("CLICK DOUGH: "), 1);
        // A chosen bin takes no second tap.
        call(binOf(screen, "DOUGH_REGULAR"), "clickDoughBin", { kNullAtom });
        EXPECT_EQ(logged("CLICK DOUGH: "), 1);
        // The trash bin, tapped in training, stays shut.
        call(screen, "setMode", { text("mixable") });
        const Atom trash = element(get(screen, "mixableBins"), 20);
        put(screen, "scooper", kNullAtom);
        call(trash, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
        // A visible lid means a shut bin. After the second tap the lid is hidden, which is how an
        // open bin shows.
        EXPECT_EQ(get(element(get(screen, "mixableLids"), 20), "visible"), kTrueAtom);
        // Training is the one thing changed between the two taps, so the lid's different answer
        // comes from it. This also leaves the shared module out of training for later tests.
        put(module(), "training", kFalseAtom);
        call(trash, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
        EXPECT_EQ(get(element(get(screen, "mixableLids"), 20), "visible"), kFalseAtom);
    }),
        "");
}

TEST_F(DoughStationTest, AChosenBinWaitsJumpsSlidesUpToTheScooperHoldsItsMeterAndFliesOut)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const Atom bin = binOf(screen, "DOUGH_REGULAR");
        const Atom clip = get(bin, "clip");
        // Choosing the bin directly passes by the tap's checks. It also gives the screen a scooper
        // of the same dough, which the bin attaches at the end of its slide.
        call(bin, "selectBin");
        const Atom scooper = get(screen, "scooper");
        ASSERT_FALSE(isNull(scooper));
        EXPECT_EQ(textOf(get(scooper, "type")), textOf(food("DOUGH_REGULAR")));
        for (int i = 0; i < 11; ++i) {
            call(bin, "animateBin");
            EXPECT_EQ(numberOf(clip, "y"), 47) << i;
        }
        call(bin, "animateBin"); // the 12th
        EXPECT_EQ(numberOf(clip, "y"), 320);
        EXPECT_NEAR(numberOf(clip, "scaleX"), 1.62, 1e-9);
        EXPECT_EQ(get(clip, "parent"), child(screen, "topholder"));
        // The slide takes 8 calls after the 12 of the wait and jump, 20 in all. The scooper must
        // stay unattached through the first 7, so it can't be used while the bin still moves.
        for (int i = 1; i <= 8; ++i) {
            call(bin, "animateBin");
            EXPECT_EQ(get(scooper, "isAttached"), i == 8 ? kTrueAtom : kFalseAtom) << i;
        }
        // The slide ends a fraction below 99 rather than on it, hence a range and not an exact
        // value.
        EXPECT_GT(numberOf(clip, "y"), 99);
        EXPECT_LT(numberOf(clip, "y"), 100);
        EXPECT_EQ(get(bin, "isReadyForScooping"), kTrueAtom);
        EXPECT_EQ(numberOf(get(bin, "meterDots"), "length"), 2);

        // A meter frame holds 5 calls, then falls back to 1.
        const Atom meter = get(get(clip, "base"), "meter");
        // The frame is handed to the screen, and the bin takes it up in updateMeterFrame. Calls 1
        // to 4 leave the meter on 3; the 5th is the one that shows 1 again.
        call(screen, "setDoughMeterFrame", { num(3) });
        for (int i = 1; i <= 6; ++i) {
            call(bin, "updateMeterFrame");
            EXPECT_EQ(numberOf(meter, "currentFrame"), i < 5 ? 3 : 1) << i;
        }

        // The flight out: -6, -17, -28 ... for 9 frames, then at rest, hidden.
        call(bin, "finishBin");
        EXPECT_TRUE(isNull(get(bin, "meterDots")));
        // The flight is measured by the change in each call, because it starts from a y that is
        // not a whole number. The eight moves add up to -356, which takes the clip well above its
        // grid place before the ninth call.
        double y = numberOf(clip, "y");
        for (int i = 0; i < 8; ++i) {
            call(bin, "animateBin");
            EXPECT_NEAR(numberOf(clip, "y") - y, -6 - 11 * i, 0.06) << i;
            y = numberOf(clip, "y");
        }
        EXPECT_EQ(get(bin, "isLeaving"), kTrueAtom);
        // The ninth call moves no further up: it puts the clip back at its grid y under the
        // doughholder and hides it, so the bin ends where it began but out of sight.
        call(bin, "animateBin");
        EXPECT_EQ(get(bin, "isLeaving"), kFalseAtom);
        EXPECT_EQ(get(clip, "visible"), kFalseAtom);
        EXPECT_EQ(numberOf(clip, "y"), 47);
        EXPECT_EQ(get(clip, "parent"), child(screen, "doughholder"));
    }),
        "");
}

// Bodies no working day calls: a chosen bin taken back to rest from its
// zoomed pose, and a wiped bin, which keeps every bin from a tap.
TEST_F(DoughStationTest, ADeselectedBinRestsInItsGridAndAWipedBinStopsEveryTap)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openDay();
        const Atom bin = binOf(screen, "DOUGH_REGULAR");
        const Atom clip = get(bin, "clip");
        const std::string type = textOf(food("DOUGH_REGULAR"));
        // The traced lines without their time of day.
        const auto traced = [] {
            // The cut falls just after the bracket and three spaces that close the time, 4
            // characters in all, so the lines can be compared as whole texts. Each traced line has
            // to carry that mark.
            std::vector<std::string> lines;
            for (const std::string& line : tracedLines())
                lines.push_back(line.substr(line.find("]   ") + 4));
            return lines;
        };
        call(bin, "selectBin");
        // Twenty calls are the 12 of the wait and jump and the 8 of the slide, which brings the
        // bin to its zoomed pose, the one deselectBin has to undo.
        frames(bin, "animateBin", 20);
        ASSERT_EQ(get(bin, "isReadyForScooping"), kTrueAtom);
        ASSERT_EQ(get(clip, "parent"), child(screen, "topholder"));
        tracedLines().clear();
        call(bin, "deselectBin");
        EXPECT_EQ(get(bin, "isSelected"), kFalseAtom);
        EXPECT_EQ(get(bin, "isReadyForScooping"), kFalseAtom);
        EXPECT_TRUE(isNull(get(bin, "meterDots")));
        EXPECT_TRUE(isNull(get(bin, "doughBitmap")));
        EXPECT_EQ(get(get(bin, "doughClip"), "visible"), kTrueAtom);
        EXPECT_EQ(get(clip, "parent"), child(screen, "doughholder"));
        EXPECT_EQ(numberOf(clip, "y"), 47);
        EXPECT_NEAR(numberOf(clip, "scaleX"), 0.8, 1e-9);
        EXPECT_EQ(get(clip, "visible"), kTrueAtom);
        EXPECT_EQ(get(get(clip, "sign"), "visible"), kTrueAtom);
        // The expected line is built from the bin's own index and depth. Without the casts to int,
        // to_string would write the numbers with six decimals and the texts would differ.
        const std::string readd = "C: Re-add bin " + std::to_string(int(numberOf(bin, "index"))) + " at "
            + std::to_string(int(numberOf(bin, "targetDepth")));
        EXPECT_EQ(traced(), (std::vector<std::string> { "DESELECT " + type, readd }));

        // Put back already, a reset moves nothing and says nothing.
        tracedLines().clear();
        // The trace was cleared just before, so an empty list shows that a bin already in its
        // holder is not added a second time.
        call(bin, "resetBin");
        EXPECT_TRUE(tracedLines().empty());

        // The same question is asked before and after the wipe begins. The first yes shows that
        // nothing else was blocking the tap.
        EXPECT_EQ(call(screen, "canClickDoughBin", { text(type.c_str()) }), kTrueAtom);
        call(bin, "startWiping");
        EXPECT_EQ(get(bin, "isWiping"), kTrueAtom);
        EXPECT_EQ(traced(), (std::vector<std::string> { "Start bin wiping" }));
        EXPECT_EQ(call(screen, "canClickDoughBin", { text(type.c_str()) }), kFalseAtom);
        // No call in this test ends the wipe, so the flag is taken back by hand.
        put(bin, "isWiping", kFalseAtom);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
