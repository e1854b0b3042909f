// game/stations/tests/IceCreamScooperTest.cpp: the ice-cream scooper and
// the darid: grabbing on the circle or while waiting, the rotation's rules,
// the end of a turn, the size by summed stroke time, the drop over the
// plate, and the darid's fall and resting place.
#include "game/stations/tests/BuildFixture.h"

#include <cmath>
#include <numbers>

namespace tvmplus::gametest {
namespace {

// The tests share one game start and drive the scooper through the screen where a finger matters,
// or call its methods directly where one rule is tried alone. The helpers turn angles into station
// points, so the tests can speak in degrees of the turn.
class IceCreamScooperTest : public BuildTest {
protected:
    IceCreamScooperTest()
        : BuildTest(GameStart::kOncePerSuite)
    {
    }
    // The station point at an angle of the darid circle (0 at the top,
    // clockwise), at the circle's radius.
    std::pair<double, double> onCircle(Atom screen, double degrees)
    {
        // Sine gives x and minus cosine gives y because y grows downwards and 0 is at the top. At
        // 90 degrees the point is 83 to the right of the centre and level with it.
        const double a = degrees * std::numbers::pi / 180;
        return { numberOf(screen, "scoopingCenterX") + 83 * std::sin(a),
            numberOf(screen, "scoopingCenterY") - 83 * std::cos(a) };
    }
    void grab(Atom screen, std::pair<double, double> at)
    {
        call(screen, "startDraggingScooper", { num(at.first), num(at.second), num(-1) });
    }
    // The finger (the dragger) moved to an angle, one station frame.
    void fingerTo(Atom screen, double degrees)
    {
        // The dragger has to be placed before updateScreen, which is the call that turns its
        // position into the scooper's rotation.
        const auto [x, y] = onCircle(screen, degrees);
        put(get(screen, "daridDragger"), "x", num(x));
        put(get(screen, "daridDragger"), "y", num(y));
        call(screen, "updateScreen");
    }
};

TEST_F(IceCreamScooperTest, AGrabWithinFifteenDegreesOfTheScooperStartsAStroke)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        // The scooper stands at 0, and the distance is taken the shorter way round: 344 is 16
        // degrees off, just like 16, and so is refused, while 345 is 15 off and still counts.
        for (const double far : { 16.0, 344.0, 180.0 }) {
            grab(screen, onCircle(screen, far));
            EXPECT_EQ(get(screen, "isDraggingDarid"), kFalseAtom) << far;
        }
        EXPECT_EQ(logged("You're too far away from the scooper to start dragging here!  0° -- "), 3);
        for (const double near : { 15.0, 345.0 }) {
            grab(screen, onCircle(screen, near));
            EXPECT_EQ(get(screen, "isDraggingDarid"), kTrueAtom) << near;
            EXPECT_EQ(get(scooper, "isScooping"), kTrueAtom);
            // The stroke is ended before the next angle, so a drag left over from 15 can't pass
            // for a grab at 345.
            call(screen, "stopDraggingScooper", { num(-1), kFalseAtom });
        }
    }),
        "");
}

TEST_F(IceCreamScooperTest, TheRotationNeverDecreasesAndIgnoresJumpsOfAQuarterTurn)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        // An angle is taken when it lies ahead by less than 90: from 60, 149 is 89 ahead and
        // counts, 150 is 90 ahead and doesn't. A small angle after the last quarter means the top
        // was passed, so 280 followed by 10 becomes a full 360 rather than a step back.
        const struct {
            double from, angle, to;
        } cases[] = {
            { 0, 100, 0 }, // first seen beyond the first quarter
            { 0, 60, 60 }, { 60, 40, 60 }, // backwards
            { 60, 150, 60 }, { 60, 149, 149 }, // a jump of 90 or more
            { 80, 300, 80 }, // backwards across the top
            { 280, 10, 360 }, // across the top after the last quarter
        };
        for (const auto& c : cases) {
            put(scooper, "currentRotation", num(c.from));
            call(scooper, "updateScoopingRotation", { num(c.angle) });
            EXPECT_EQ(numberOf(scooper, "currentRotation"), c.to) << c.from << " -> " << c.angle;
        }
    }),
        "");
}

TEST_F(IceCreamScooperTest, ThreeHundredFiftyCompletesTheDaridAndLessWaitsForTheNextStroke)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        // The rotation and the grab use the same angle, because a grab further than 15 degrees
        // from the scooper would start no stroke to release.
        put(scooper, "currentRotation", num(349));
        grab(screen, onCircle(screen, 349));
        ASSERT_EQ(get(screen, "isDraggingDarid"), kTrueAtom);
        call(screen, "releaseScreen", { touchAt(0, 0) });
        EXPECT_EQ(textOf(get(screen, "mode")), "darid");
        EXPECT_EQ(numberOf(scooper, "currentRotation"), 349);
        // A lift at 349 keeps both the rotation and the scooping state, so the next stroke goes on
        // from there instead of starting the turn again.
        EXPECT_EQ(get(scooper, "isScooping"), kTrueAtom);
        // One degree more is the boundary: 350 counts as done and sends the screen on to the drop.
        // The message logged once shows that the release at 349 did not reach that branch.
        put(scooper, "currentRotation", num(350));
        grab(screen, onCircle(screen, 350));
        call(screen, "releaseScreen", { touchAt(0, 0) });
        EXPECT_EQ(textOf(get(screen, "mode")), "dropscoop");
        EXPECT_EQ(get(scooper, "isWaiting"), kTrueAtom);
        EXPECT_EQ(logged("Scooper is near the end of the bin, that's done!"), 1);
    }),
        "");
}

TEST_F(IceCreamScooperTest, ReachingTheTopAgainEndsTheStrokeWithoutALift)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        grab(screen, onCircle(screen, 0));
        // Steps of 60 stay under the quarter turn at which a move is ignored. The loop stops at
        // 300, in the last quarter, so the following 20 is read as crossing the top.
        for (double a = 60; a < 360; a += 60)
            fingerTo(screen, a);
        EXPECT_EQ(textOf(get(screen, "mode")), "darid");
        fingerTo(screen, 20);
        EXPECT_EQ(numberOf(scooper, "currentRotation"), 360);
        // No releaseScreen was called: the frame update itself ends the drag once the rotation is
        // 360.
        EXPECT_EQ(get(screen, "isDraggingDarid"), kFalseAtom);
        EXPECT_EQ(textOf(get(screen, "mode")), "dropscoop");
    }),
        "");
}

TEST_F(IceCreamScooperTest, TheDaridSizeIsAPercentFor33MillisecondsShortOfTwoAndAHalfSeconds)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        // The figures fit one percent lost for each thirtieth of a second short of 2500 ms,
        // rounded to the nearest. 2483 is 17 ms short, 0.51 of a step, and loses 1; 2484 is 0.48
        // and loses none. 1850 is 19.5 steps short and loses 20. The loss stops there, so 300 ms
        // still gives 80.
        const struct {
            double ms, percent;
        } cases[] = { { 2500, 100 }, { 2484, 100 }, { 2483, 99 }, { 2000, 85 }, { 1851, 81 }, { 1850, 80 },
            { 300, 80 } };
        for (const auto& c : cases) {
            const Atom scooper = game::construct(m_t, "verodIred.models.IceCreamScooper",
                { module(), text("icecream_vanilla"), child(screen, "holder") });
            // The turn is set to complete for each new scooper, which leaves the stroke time as
            // the one thing that differs. moveToWaiting then works out the percent from it.
            put(scooper, "currentRotation", num(360));
            put(scooper, "daridTimeDuration", num(c.ms));
            call(scooper, "moveToWaiting");
            EXPECT_EQ(numberOf(scooper, "iceCreamPercent"), c.percent) << c.ms;
            call(scooper, "destroy");
        }
        // Two strokes of 1300 ms sum to a full darid.
        const Atom scooper = game::construct(m_t, "verodIred.models.IceCreamScooper",
            { module(), text("icecream_vanilla"), child(screen, "holder") });
        for (int stroke = 0; stroke < 2; ++stroke) {
            call(scooper, "startScooping");
            // The start is moved back after startScooping, so that stopScooping finds 1300 ms gone
            // by without the test waiting. The sum is at least 2600, above the 2500 needed, so a
            // few real milliseconds more change nothing. One such stroke alone would give the
            // floor of 80.
            put(scooper, "daridStartTime", num(now() - 1300));
            call(scooper, "stopScooping");
        }
        put(scooper, "currentRotation", num(360));
        call(scooper, "moveToWaiting");
        EXPECT_EQ(numberOf(scooper, "iceCreamPercent"), 100);
        call(scooper, "destroy");
    }),
        "");
}

TEST_F(IceCreamScooperTest, TheWaitingScooperIsPickedUpWithinFiftyAndDroppedOnlyOverThePlate)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openBuild();
        served(screen, 1);
        const Atom scooper = readyToScoop(screen);
        call(scooper, "moveToWaiting");
        const Atom clip = get(scooper, "clip");
        put(clip, "x", num(100));
        put(clip, "y", num(100));
        // The offset 30, 41 is about 50.8 from the clip and misses; 30, 40 is exactly 50 and still
        // picks the scooper up.
        grab(screen, { 130, 141 });
        EXPECT_EQ(get(screen, "isAimingDarid"), kFalseAtom);
        grab(screen, { 130, 140 });
        EXPECT_EQ(get(screen, "isAimingDarid"), kTrueAtom);
        call(scooper, "updateAimPosition", { num(240), num(400) });
        // The finger was at 400, but the aim goes no lower than 120.
        EXPECT_EQ(numberOf(scooper, "aimingTargetY"), 120);
        // The limits lie evenly about 240 and belong to the plate: 33.5 to each side for one
        // cookie, 67 for two, 98.25 for three. Four cookies don't widen it further: 300 would do
        // for two, yet it is refused here.
        const struct {
            double cookies, x;
            bool drops;
        } cases[] = { { 1, 206.5, true }, { 1, 273.5, true }, { 1, 280, false }, { 1, 206, false },
            { 2, 173, true }, { 2, 307, true }, { 2, 172.5, false }, { 3, 141.75, true }, { 3, 338.25, true },
            { 3, 338.5, false }, { 4, 240, true }, { 4, 300, false } };
        for (const auto& c : cases) {
            // Each case has a scooper of its own, as a drop would leave the last one in a state
            // the next case doesn't expect. One released off the plate goes back to waiting, so
            // exactly one of the two flags is set.
            const Atom other = game::construct(m_t, "verodIred.models.IceCreamScooper",
                { module(), text("icecream_vanilla"), child(screen, "holder") });
            call(other, "startAiming", { num(c.cookies) });
            call(other, "updateAimPosition", { num(c.x), num(100) });
            call(other, "stopAiming");
            EXPECT_EQ(get(other, "isDropping") == kTrueAtom, c.drops) << c.cookies << " at " << c.x;
            EXPECT_EQ(get(other, "isWaiting") == kTrueAtom, !c.drops);
            call(other, "destroy");
        }
    }),
        "");
}

TEST_F(IceCreamScooperTest, ADaridFallsFasterToItsRestingPlaceAndSitsByTheCookiesAndTheDaridsBelow)
{
    ASSERT_EQ(inMovie([&] {
        openBuild();
        const auto darid = [&](Atom order, double x) {
            return game::construct(m_t, "verodIred.models.IceCream",
                { module(), order, text("icecream_vanilla"), get(order, "toppingHolder"), num(x), num(-100),
                    num(100) });
        };
        // 5, 8, 11 ... capped at 30, landing exactly on 16.
        const Atom one = plate(1);
        const Atom falling = darid(one, 153);
        const Atom clip = get(falling, "clip");
        std::vector<double> ys;
        // The count of 50 ends the loop should the darid never land, so a broken fall fails on the
        // list of heights instead of hanging.
        while (get(falling, "isLanded") != kTrueAtom && ys.size() < 50) {
            call(falling, "updateDarid");
            ys.push_back(numberOf(clip, "y"));
        }
        // The last step would be 26, from -2 to 24, and is cut short at 16. The speed still grows
        // by 3 on that frame, so it reads 29 afterwards.
        EXPECT_EQ(ys, (std::vector<double> { -95, -87, -76, -62, -45, -25, -2, 16 }));
        EXPECT_EQ(numberOf(falling, "fallSpeed"), 29);
        // Landing and being done are separate: it takes another update after the touch for the
        // darid to be done, with its base at full scale.
        call(falling, "updateDarid");
        EXPECT_EQ(get(falling, "isDoneLanding"), kTrueAtom);
        EXPECT_EQ(numberOf(get(clip, "base"), "scaleX"), 1);
        // From higher up the speed stops growing at 30.
        const Atom high = darid(one, 153);
        // From -1000 the 12 frames add up to 243, so the darid is still in the air at the end. The
        // ninth move is 29, and from the tenth on the cap of 30 holds.
        put(get(high, "clip"), "y", num(-1000));
        double last = -1000;
        for (int frame = 0; frame < 12; ++frame) {
            call(high, "updateDarid");
            const double y = numberOf(get(high, "clip"), "y");
            EXPECT_LE(y - last, 30);
            last = y;
        }
        EXPECT_EQ(numberOf(high, "fallSpeed"), 30);
        // With one or two cookies the darid rests at 16. With three the height depends on x: 0
        // around the middle at 108 and 153, and 11, lower down, out at 90 and 199.
        const struct {
            int cookies;
            double x, y;
        } rests[]
            = { { 1, 100, 16 }, { 2, 153, 16 }, { 3, 153, 0 }, { 3, 108, 0 }, { 3, 90, 11 }, { 3, 199, 11 } };
        for (const auto& r : rests)
            EXPECT_EQ(numberOf(darid(plate(r.cookies), r.x), "targetY"), r.y) << r.cookies << " at " << r.x;
        // Over one darid 30 lower and in front, over two 20 higher and behind.
        const Atom three = plate(3);
        // The plate's holder holds its cookies too: the darids are layered
        // against each other.
        const Atom holder = get(three, "toppingHolder");
        // The child index gives the drawing order, and a higher one is drawn in front.
        const auto depth
            = [&](Atom scoop) { return numberOf(call(holder, "getChildIndex", { get(scoop, "clip") })); };
        const Atom first = darid(three, 90);
        // The test adds the darid to the order itself, and must do so before the next is made: a
        // new darid takes its resting height from the scoops already there.
        call(get(three, "scoops"), "push", { first });
        const Atom second = darid(three, 90);
        call(get(three, "scoops"), "push", { second });
        EXPECT_EQ(numberOf(second, "targetY"), 11 + 30);
        EXPECT_EQ(depth(second), depth(first) + 1);
        const Atom third = darid(three, 90);
        // The 20 is taken from the resting height of 11, not from the second darid's 41, so the
        // third rests at -9. It goes directly behind the first one.
        EXPECT_EQ(numberOf(third, "targetY"), 11 - 20);
        EXPECT_EQ(depth(third), depth(first) - 1);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
