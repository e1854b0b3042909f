// game/minigames/tests/SkeeballTest.cpp: Zozevoz Ovoz: the power meter and
// its lights, the wall target, the aim, the lane and the jump, which hole
// takes the ball and what it pays, and the one report as the ball falls.
#include "game/minigames/tests/MiniGameFixture.h"

#include <cmath>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace {

// Drives the skeeball game one updateScreen at a time inside a running movie and reads its state
// back by property name. Play has a fixed order that the tests follow: frames run the meter until
// clickPower, then move the ball sideways until clickLaunch, then roll it up the lane, over the
// jump and to the wall. Where a stage would take many frames or leave the result to timing, a test
// writes the state directly, such as the power, the ball's x or the wall target, and then lets the
// game's own methods go on from there.
class SkeeballTest : public MiniGameTest {
protected:
    // The suite shares one game start, so the tests don't begin from a fresh player; each opens
    // its own host and game instead.
    SkeeballTest()
        : MiniGameTest(GameStart::kOncePerSuite)
    {
    }
    Atom openSkeeball(double prizesWon = 0)
    {
        // The host comes first because the game already has its difficulty and holes once it is
        // made, and the difficulty follows the host's prizes won.
        openHost(prizesWon, "skeeball");
        return makeGame("MiniGameSkeeball", "skeeball");
    }
    Atom ball(Atom g) { return get(g, "ball"); }
    // Array elements are read as properties, so the index is passed as its decimal name.
    Atom hole(Atom g, int i) { return get(get(g, "holes"), std::to_string(i)); }
};

TEST_F(SkeeballTest, ThePowerRunsUpAndDownAndSetsTheWallTarget)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSkeeball();
        EXPECT_EQ(numberOf(g, "whichDifficulty"), 1);
        EXPECT_EQ(numberOf(get(g, "holes"), "length"), 4);
        EXPECT_EQ(get(get(get(g, "clip"), "launch_btn"), "visible"), kFalseAtom);
        EXPECT_TRUE(heard("sound minigame_powermeter.wav"));
        std::vector<double> power;
        for (int i = 0; i < 15; ++i) {
            call(g, "updateScreen");
            power.push_back(numberOf(g, "currentPower"));
        }
        // Steps of 8 reach 96 after twelve frames; the next would give 104, so it stops at 100 and
        // turns, giving 92 and then 84.
        EXPECT_EQ(
            power, (std::vector<double> { 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 100, 92, 84 }));
        // The lit light is power × 8 / 100, rounded: 84 lights 7.
        const Atom lights = get(get(g, "clip"), "lights_left");
        EXPECT_EQ(numberOf(get(lights, "light7"), "currentFrame") > 1, true);
        EXPECT_EQ(numberOf(get(lights, "light0"), "currentFrame") == 1
                || numberOf(get(lights, "light0"), "currentFrame") > 4,
            true);
        // The target falls in a straight line from 280 at no power to 54 at full power: at 50 it
        // is 280 - 226 × 0.5 = 167.
        for (const auto& [p, y] : { std::pair { 0.0, 280.0 }, { 100.0, 54.0 }, { 50.0, 167.0 } }) {
            const Atom each = makeGame("MiniGameSkeeball", "skeeball");
            put(each, "currentPower", num(p));
            call(each, "clickPower", { kNullAtom });
            EXPECT_EQ(numberOf(each, "wallTargetY"), y) << p;
            EXPECT_EQ(get(get(get(each, "clip"), "power_btn"), "visible"), kFalseAtom);
            EXPECT_EQ(get(get(get(each, "clip"), "launch_btn"), "visible"), kTrueAtom);
            call(each, "destroy");
        }
        // The meter keeps its place after the press.
        call(g, "clickPower", { kNullAtom });
        frames(g, 3);
        EXPECT_EQ(numberOf(g, "currentPower"), 84);
    }),
        "");
}

TEST_F(SkeeballTest, TheBallSlidesBetweenItsLimitsAndRollsUpTheLane)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSkeeball();
        // The press ends the meter's run, and from here updateScreen moves the ball instead.
        call(g, "clickPower", { kNullAtom });
        EXPECT_EQ(numberOf(ball(g), "x"), 46);
        EXPECT_EQ(numberOf(ball(g), "y"), 386);
        // One aim step of 16 would carry the ball from 580 to 596, so it is held at the limit of
        // 588 and its direction turns.
        put(ball(g), "x", num(580));
        call(g, "updateScreen");
        EXPECT_EQ(numberOf(ball(g), "x"), 588);
        EXPECT_EQ(numberOf(g, "ballDirection"), -1);
        // The drift is worked out from the ball's x at launch, and 320 is the middle, which gives
        // none.
        put(ball(g), "x", num(320));
        call(g, "clickLaunch", { kNullAtom });
        EXPECT_EQ(numberOf(g, "ballSpeedRollX"), 0);
        std::vector<double> lane;
        for (int i = 0; i < 4; ++i) {
            call(g, "updateScreen");
            lane.push_back(numberOf(ball(g), "y"));
        }
        EXPECT_EQ(lane, (std::vector<double> { 364, 342, 320, 298 }));
        // The ball shrinks by 0.3 over 86 pixels of lane. At 298 it has rolled 88, so its scale is
        // slightly below 0.7 until the jump sets it to exactly 0.7.
        EXPECT_NEAR(numberOf(ball(g), "scaleX"), 1 - 0.3 * (1 + 2.0 / 86), 1e-9);
        call(g, "updateScreen"); // the jump from the ramp
        EXPECT_EQ(get(g, "didJump"), kTrueAtom);
        EXPECT_EQ(numberOf(ball(g), "scaleX"), 0.7);
        EXPECT_TRUE(game::get(m_t, ball(g), "parent") == get(get(g, "clip"), "backholder"));
        // Left of the middle it drifts right.
        const Atom other = makeGame("MiniGameSkeeball", "skeeball");
        call(other, "clickPower", { kNullAtom });
        put(get(other, "ball"), "x", num(160));
        call(other, "clickLaunch", { kNullAtom });
        EXPECT_EQ(numberOf(other, "ballSpeedRollX"), -11);
    }),
        "");
}

TEST_F(SkeeballTest, TheFirstListedHoleTakesTheBallAndPays)
{
    ASSERT_EQ(inMovie([&] {
        // Layout 1: (201, 171) 50, (333, 104) the prize, (317, 238) 100,
        // (443, 203) 200.
        struct Case {
            double x, wallY;
            int hole;
            // Null for the prize and for a miss, where the sku is not checked.
            const char* sku;
            double amount;
        } cases[]
            = { { 443, 203, 3, "tips", 200 }, { 333, 104, 1, nullptr, 1 }, { 600, 60, -1, nullptr, 0 } };
        for (const Case& c : cases) {
            const Atom g = openSkeeball();
            call(g, "clickPower", { kNullAtom });
            put(g, "wallTargetY", num(c.wallY));
            // Strike the wall exactly at (x, wallY): no drift.
            put(ball(g), "x", num(320));
            call(g, "clickLaunch", { kNullAtom });
            // The frame cap turns a ball that never jumps into a failed expectation rather than an
            // endless loop.
            for (int i = 0; i < 60 && get(g, "didJump") != kTrueAtom; ++i)
                call(g, "updateScreen");
            // Moved only after the jump: set before the launch, an x of 443 would have given the
            // ball a drift.
            put(ball(g), "x", num(c.x));
            put(g, "ballSpeedRollX", num(0));
            for (int i = 0; i < 60 && get(g, "didHitWall") != kTrueAtom; ++i)
                call(g, "updateScreen");
            EXPECT_EQ(numberOf(g, "hitWhichHole"), c.hole) << c.x;
            if (c.sku) {
                EXPECT_EQ(textOf(get(g, "skuToWin")), c.sku);
            }
            EXPECT_EQ(numberOf(g, "amountToWin"), c.amount) << c.x;
            EXPECT_EQ(heard("sound minigame_ballhitwall.wav"), c.hole < 0);
            EXPECT_EQ(heard("sound blenderball_blend.wav"), c.hole >= 0);
            // Dropped so that this case's strike sounds can't satisfy or break the next case's
            // checks.
            m_sounds.clear();
            // One report, as the ball falls past 640.
            markHost();
            int frames = 0;
            while (!hostHeard() && frames < 60) {
                call(g, "updateScreen");
                ++frames;
            }
            EXPECT_TRUE(hostHeard());
            EXPECT_GE(frames, 27);
            EXPECT_LE(frames, 35);
            EXPECT_EQ(numberOf(m_host, "wonPrizeAmount"), c.amount);
            // Marked afresh, so the 20 frames that follow would show a second report.
            markHost();
            // The local counter hides the fixture's method of the same name, hence the explicit
            // this.
            this->frames(g, 20);
            EXPECT_FALSE(hostHeard());
            call(g, "destroy");
            EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        }
        // Overlapping circles: the first listed wins. Two holes at one place.
        const Atom g = openSkeeball();
        call(g, "clickPower", { kNullAtom });
        // Hole 0 is laid over hole 3, with the ball at the centre of both. A payout of 50 rather
        // than 200 shows that list order decides.
        put(hole(g, 0), "x", num(443));
        put(hole(g, 0), "y", num(203));
        put(ball(g), "x", num(443));
        put(ball(g), "y", num(203));
        put(ball(g), "scaleX", num(0.7));
        call(g, "checkForHittingHole");
        EXPECT_EQ(numberOf(g, "hitWhichHole"), 0);
        EXPECT_EQ(textOf(get(g, "skuToWin")), "tips");
        EXPECT_EQ(numberOf(g, "amountToWin"), 50);
        // The ball sits in the hole's swirl, at its place.
        EXPECT_EQ(numberOf(ball(g), "x"), 0);
        EXPECT_EQ(get(get(hole(g, 0), "prizelabel"), "visible"), kFalseAtom);
    }),
        "");
}

TEST_F(SkeeballTest, TheDifficultySetsTheSpeedsAndTheLayout)
{
    ASSERT_EQ(inMovie([&] {
        struct Case {
            double won, difficulty, power, aim, holes;
        } cases[] = { { 0, 1, 8, 16, 4 }, { 2, 3, 9, 16, 4 }, { 3, 4, 10, 17, 3 }, { 13, 14, 14, 27, 7 } };
        for (const Case& c : cases) {
            const Atom g = openSkeeball(c.won);
            EXPECT_EQ(numberOf(g, "whichDifficulty"), c.difficulty);
            EXPECT_EQ(numberOf(g, "powerSpeed"), c.power);
            EXPECT_EQ(numberOf(g, "ballAimSpeed"), c.aim);
            EXPECT_EQ(numberOf(get(g, "holes"), "length"), c.holes);
            call(g, "destroy");
        }
        const Atom g = openSkeeball(0);
        // The diameter shrinks as the argument grows, from 150 at 1 to 62 at 26.
        EXPECT_EQ(numberOf(call(g, "getHoleDiameter", { num(1) })), 150);
        EXPECT_EQ(numberOf(call(g, "getHoleDiameter", { num(26) })), 62);
    }),
        "");
}

} // namespace
