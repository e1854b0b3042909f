// game/minigames/tests/PitchingTest.cpp: Vurure Vod!: the batter's team,
// the difficulty's bat shape and dot speed, the dot's bounces and new
// directions, which dots the bat reaches, and a pitch from the tap to the
// catch or the home run, three strikes and the one report.
#include "game/minigames/tests/MiniGameFixture.h"

#include <cmath>
#include <set>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace tvmplus::gametest::pitchingtest {

class PitchingTest : public MiniGameTest {
protected:
    PitchingTest()
        : MiniGameTest(GameStart::kOncePerSuite)
    {
    }
    static bool isNull(Atom value) { return atomIsNullOrUndefined(value); }
    Atom openPitching(double prizesWon = 0, double tickets = 0)
    {
        put(get(module(), "userData"), "totalTickets", num(tickets));
        openHost(prizesWon, "pitching");
        return makeGame("MiniGamePitching", "pitching");
    }
    Atom part(Atom g, std::initializer_list<const char*> path)
    {
        Atom at = get(g, "clip");
        for (const char* name : path)
            at = get(at, name);
        return at;
    }
    int count(const std::string& sound) const
    {
        int n = 0;
        for (const std::string& each : m_sounds)
            n += each == sound;
        return n;
    }
    // From the pause to aiming: 60 frames of pause, 50 of the box.
    void toAiming(Atom g)
    {
        for (int i = 0; i < 200 && get(g, "isAiming") != kTrueAtom; ++i)
            call(g, "updateScreen");
        ASSERT_EQ(get(g, "isAiming"), kTrueAtom);
    }
    // A tap with the dot at (x, y) of the box, then frames until the ball
    // is caught or hit back out; the frames the pitch took.
    int pitch(Atom g, double x, double y)
    {
        toAiming(g);
        put(part(g, { "batterbox", "dot" }), "x", num(x));
        put(part(g, { "batterbox", "dot" }), "y", num(y));
        call(g, "clickScreen", { kNullAtom });
        int frames = 0;
        const double strikes = numberOf(g, "strikes");
        while (frames < 100 && numberOf(g, "strikes") == strikes && get(g, "isOutro") != kTrueAtom) {
            call(g, "updateScreen");
            ++frames;
        }
        return frames;
    }
    std::string message(Atom g) { return textOf(get(part(g, { "message", "inside" }), "currentLabel")); }
};

TEST_F(PitchingTest, TheBatterWearsTheTeamOfTheTickets)
{
    ASSERT_EQ(inMovie([&] {
        // tickets → the team's cap
        struct Case {
            double tickets;
            const char* hat;
            const char* belt;
        } cases[] = { { 0, "tint_logocap:R-LO-LO", "tint_belt_1:LO-W" },
            { 12, "tint_logocap:R-LO-LO", "tint_belt_1:LO-W" },
            { 24, "tint_logocap:R-LO-LO", "tint_belt_1:LO-W" },
            { 13, "tint_logocap:S-V-V", "tint_belt_1:V-W" },
            { 23, "tint_logocap:K-MG-MG", "tint_belt_1:K-W" } };
        for (const Case& c : cases) {
            const Atom g = openPitching(0, c.tickets);
            const Atom look = get(get(g, "batter"), "workerData");
            EXPECT_EQ(textOf(get(look, "hat")), c.hat) << c.tickets;
            EXPECT_EQ(textOf(get(look, "accb")), c.belt) << c.tickets;
            EXPECT_EQ(textOf(get(look, "shoes")), "tint_shoes1:BR-MO-KH");
            EXPECT_EQ(textOf(get(look, "jacket")), "");
            EXPECT_EQ(textOf(get(get(g, "batter"), "lastAnimation")), "otherbatterstand");
            EXPECT_EQ(textOf(get(get(g, "pitcher"), "lastAnimation")), "workerpitchstand");
            call(g, "destroy");
            EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        }
        // A save record that cannot count the tickets: the default batter
        // in the first team's colours.
        const Atom g = openPitching(0, 13);
        const Atom user = get(module(), "userData");
        call(get(g, "batter"), "destroy");
        put(module(), "userData", kNullAtom);
        call(g, "setupBatter");
        put(module(), "userData", user);
        const Atom look = get(get(g, "batter"), "workerData");
        // So does a count that names no team.
        put(user, "totalTickets", num(std::nan("")));
        call(get(g, "batter"), "destroy");
        call(g, "setupBatter");
        EXPECT_EQ(textOf(get(get(get(g, "batter"), "workerData"), "pants")), "tint_pants_2:R-LO");
        EXPECT_EQ(textOf(get(look, "hat")), "tint_logocap:R-LO-LO");
        EXPECT_EQ(textOf(get(look, "shirt")), "tint_jersey_1:R-LO-R");
        EXPECT_EQ(textOf(get(look, "pants")), "tint_pants_2:R-LO");
    }),
        "");
}

TEST_F(PitchingTest, TheDifficultySetsTheBatAndTheDotBouncesInTheBox)
{
    ASSERT_EQ(inMovie([&] {
        // prizes won → difficulty, dot speed, bat shape
        for (const auto& [won, difficulty, speed] : { std::tuple { 0.0, 1.0, 5.0 }, { 13.0, 14.0, 18.0 } }) {
            const Atom g = openPitching(won);
            EXPECT_EQ(numberOf(g, "whichDifficulty"), difficulty);
            EXPECT_EQ(numberOf(g, "dotSpeed"), speed);
            const double shape = numberOf(g, "whichBatShape");
            if (difficulty == 1) {
                EXPECT_EQ(shape, 1);
            } else {
                EXPECT_GE(shape, 2);
                EXPECT_LE(shape, 7);
            }
            EXPECT_TRUE(logged("Bat Shape: "));
            call(g, "destroy");
        }
        // Each pause draws a whole angle in radians; one along an axis gets
        // 1.5 across it (0, and 3 at speed 5: 5 × sin 3 is 0.71).
        const Atom g = openPitching();
        std::set<int> angles;
        for (int i = 0; i < 200; ++i) {
            call(g, "cooldown");
            const double sx = numberOf(g, "dotSpeedX");
            const double sy = numberOf(g, "dotSpeedY");
            int found = -1;
            for (int a = 0; a <= 6; ++a) {
                double ex = 5 * std::cos(a);
                double ey = 5 * std::sin(a);
                if (ex > -1 && ex < 1)
                    ex = 1.5;
                else if (ey > -1 && ey < 1)
                    ey = 1.5;
                if (std::fabs(sx - ex) < 1e-12 && std::fabs(sy - ey) < 1e-12)
                    found = a;
            }
            ASSERT_GE(found, 0) << sx << " " << sy;
            angles.insert(found);
        }
        EXPECT_TRUE(angles.count(0) && angles.count(3));
        // The dot turns back at 10 and 85 on either axis.
        const Atom dot = part(g, { "batterbox", "dot" });
        put(g, "isCoolingDown", kFalseAtom);
        put(g, "isAiming", kTrueAtom);
        put(dot, "x", num(80));
        put(dot, "y", num(12));
        put(g, "dotSpeedX", num(10));
        put(g, "dotSpeedY", num(-5));
        call(g, "updateScreen");
        EXPECT_EQ(numberOf(dot, "x"), 85);
        EXPECT_EQ(numberOf(dot, "y"), 10);
        EXPECT_EQ(numberOf(g, "dotSpeedX"), -10);
        EXPECT_EQ(numberOf(g, "dotSpeedY"), 5);
        // Taps count only while aiming.
        put(g, "isAiming", kFalseAtom);
        call(g, "clickScreen", { kNullAtom });
        EXPECT_EQ(get(g, "isWindingUp"), kFalseAtom);
    }),
        "");
}

TEST_F(PitchingTest, ADotTouchingTheBatIsAHomeRun)
{
    ASSERT_EQ(inMovie([&] {
        // Bat shape 1 fills x 55 to 85, y 10 to 30 of the box.
        struct Case {
            double x, y;
            bool hit;
        } cases[] = {
            { 70, 20, true }, // centre inside
            { 46, 20, true }, // centre outside, the rim inside
            { 47.1, 35.25, false }, // the corner within the radius, between two rim points
            { 20, 80, false },
        };
        for (const Case& c : cases) {
            const Atom g = openPitching();
            toAiming(g);
            put(part(g, { "batterbox", "dot" }), "x", num(c.x));
            put(part(g, { "batterbox", "dot" }), "y", num(c.y));
            call(g, "checkHitting");
            EXPECT_EQ(get(g, "shouldHitBall") == kTrueAtom, c.hit) << c.x << ", " << c.y;
            call(g, "destroy");
        }
        EXPECT_TRUE(logged("Center Point X/Y: "));
        EXPECT_TRUE(logged(" --- HIT EDGE: RADIUS = 10 --> "));
    }),
        "");
}

TEST_F(PitchingTest, ThreeStrikesWinAndAHomeRunLoses)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openPitching();
        const Atom box = part(g, { "batterbox" });
        // The first pause: a practice swing at its frame 30, then the box.
        call(g, "updateScreen");
        frames(g, 29);
        EXPECT_EQ(count("sound swingbat.wav"), 1);
        frames(g, 30);
        EXPECT_EQ(get(g, "isShowingBatterBox"), kTrueAtom);
        EXPECT_EQ(get(box, "visible"), kTrueAtom);
        EXPECT_EQ(textOf(get(box, "currentLabel")), "show");
        // The shape shows once the box's opening reaches frame 19.
        call(box, "gotoAndStop", { num(19) });
        call(g, "updateScreen");
        EXPECT_EQ(textOf(get(box, "currentLabel")), "bat1");
        frames(g, 48);
        EXPECT_EQ(get(g, "isAiming"), kFalseAtom);
        call(g, "updateScreen"); // the 50th frame of the box
        EXPECT_EQ(get(g, "isAiming"), kTrueAtom);
        // A pitch clear of the bat: 18 frames of wind-up, the swing on the
        // 6th frame of flight, the catch on the 15th.
        put(part(g, { "batterbox", "dot" }), "x", num(20));
        put(part(g, { "batterbox", "dot" }), "y", num(80));
        call(g, "clickScreen", { kNullAtom });
        EXPECT_EQ(get(box, "visible"), kFalseAtom);
        EXPECT_EQ(textOf(get(part(g, { "catcher" }), "currentLabel")), "reach");
        frames(g, 17);
        EXPECT_EQ(get(g, "isBallThrown"), kFalseAtom);
        EXPECT_EQ(count("sound throwpitch.wav"), 1);
        call(g, "updateScreen");
        EXPECT_EQ(numberOf(g, "ballZ"), 20);
        frames(g, 4);
        EXPECT_EQ(get(g, "didSwing"), kFalseAtom);
        call(g, "updateScreen");
        EXPECT_EQ(get(g, "didSwing"), kTrueAtom);
        EXPECT_EQ(numberOf(g, "ballZ"), 120);
        frames(g, 8);
        EXPECT_EQ(numberOf(g, "strikes"), 0);
        call(g, "updateScreen");
        EXPECT_EQ(numberOf(g, "strikes"), 1);
        EXPECT_EQ(message(g), "strike");
        EXPECT_EQ(numberOf(part(g, { "strike_1" }), "currentFrame"), 2);
        EXPECT_EQ(numberOf(part(g, { "strike_2" }), "currentFrame"), 1);
        EXPECT_EQ(get(g, "isCoolingDown"), kTrueAtom);
        // No practice swing in the later pauses: only the pitches' swings.
        const int swings = count("sound swingbat.wav");
        EXPECT_EQ(pitch(g, 20, 80), 18 + 14);
        EXPECT_EQ(count("sound swingbat.wav"), swings + 1);
        markHost();
        pitch(g, 20, 80);
        EXPECT_EQ(message(g), "out");
        EXPECT_EQ(get(g, "isOutro"), kTrueAtom);
        EXPECT_FALSE(isNull(get(g, "skuToWin")));
        EXPECT_EQ(numberOf(g, "amountToWin"), 1);
        EXPECT_TRUE(heard("music customer_happy.wav"));
        // The end count runs from the frame of the catch: 30 with it.
        frames(g, 28);
        EXPECT_FALSE(hostHeard());
        call(g, "updateScreen");
        EXPECT_TRUE(hostHeard());
        markHost();
        frames(g, 40);
        EXPECT_FALSE(hostHeard());
        // A home run after a strike: the ball flies back, the game is lost
        // and the light keeps the strike.
        const Atom lost = openPitching();
        pitch(lost, 20, 80);
        pitch(lost, 70, 20);
        EXPECT_EQ(message(lost), "homerun");
        EXPECT_EQ(textOf(get(part(lost, { "catcher" }), "currentLabel")), "look");
        EXPECT_EQ(get(lost, "isOutro"), kTrueAtom);
        EXPECT_TRUE(isNull(get(lost, "skuToWin")));
        EXPECT_EQ(numberOf(lost, "amountToWin"), 0);
        EXPECT_EQ(numberOf(lost, "strikes"), 1);
        EXPECT_EQ(numberOf(part(lost, { "strike_1" }), "currentFrame"), 2);
        EXPECT_TRUE(heard("sound hitball.wav"));
    }),
        "");
}

} // namespace tvmplus::gametest::pitchingtest
