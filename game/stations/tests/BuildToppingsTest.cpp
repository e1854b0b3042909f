// game/stations/tests/BuildToppingsTest.cpp: the build station's topping
// bins (the carousel of owned toppings, the bin under the spout), a dropped
// piece's fall and landing, and a pour's capacity by the cookies on the plate.
#include "game/stations/tests/ToppingFixture.h"

#include <cmath>

namespace tvmplus::gametest {
namespace {

// The helpers write straight into the module's userData. A test that cares which toppings are
// owned calls own before setupToppingBins, since the bins are built from that record.
class BuildToppingsTest : public ToppingTest {
protected:
    BuildToppingsTest()
        : ToppingTest(GameStart::kOncePerSuite)
    {
    }
    // The save record owns exactly these toppings.
    void own(const std::vector<std::string>& names)
    {
        // Both lists are replaced, not added to, and stay the same length: three names give three
        // indexes and an unlocked list of 1, 1, 1.
        const Atom user = get(module(), "userData");
        const Atom indexes = game::construct(m_t, "Array");
        for (const std::string& name : names)
            call(indexes, "push", { text(name.c_str()) });
        put(user, "toppingIndexes", indexes);
        put(user, "toppingsUnlocked", game::numbers(m_t, std::vector<double>(names.size(), 1))->toAtom());
    }
    // The month's candidates, syrups and shakers first, then the drops,
    // without (or only) long drops.
    std::vector<std::string> candidates(bool longDrops = false)
    {
        // What is on offer depends on the month and on isNewYear, so the tests pick toppings by
        // position in this list and not by a fixed name.
        const Atom food = game::definition(m_t, "verodIred.data.FoodData");
        const Atom user = get(module(), "userData");
        const Atom month = call(user, "getMonth");
        const Atom newYear = call(user, "isNewYear");
        std::vector<std::string> out;
        for (const Atom list : { call(food, "getSyrupsAndShakers", { month, newYear }),
                 call(food, "getDrops", { month, newYear }) })
            for (const std::string& name : textsOf(list))
                if ((call(food, "isLongDrop", { text(name.c_str()) }) == kTrueAtom) == longDrops)
                    out.push_back(name);
        return out;
    }
    // The topping indexes that pass under the spout while the row coasts
    // right at 50 a frame, one entry a bin.
    std::vector<double> passing(Atom screen, int frames)
    {
        std::vector<double> out;
        // -2 is neither a bin nor the -1 of a closed spout, so the first open bin is recorded
        // whatever its number.
        double last = -2;
        for (int i = 0; i < frames; ++i) {
            // Set again before each update so the row never slows down: 50 / 0.95 is about 52.63,
            // and 0.95 of that is the 50 a frame wanted.
            put(screen, "scrollSpeed", num(50 / 0.95));
            call(screen, "updateBins");
            const double open = numberOf(screen, "openWhichBin");
            // A bin 101 wide stays under the spout for about two frames at this speed and must
            // count once. A closed frame leaves last alone, so the same bin opening again after a
            // gap is not counted twice.
            if (open == last || open < 0)
                continue;
            last = open;
            // The topping index is kept, not the bin number: with more toppings than bins the same
            // clip carries different toppings as it comes round.
            out.push_back(cellOf(get(screen, "binToppingIndexes"), uint32_t(open)));
        }
        return out;
    }
    // Moving this clip moves the whole row. A bin's place on the station is its own x plus the
    // holder's x, which the spout test relies on.
    Atom binholder(Atom screen) { return get(get(screen, "clip"), "binholder"); }
};

TEST_F(BuildToppingsTest, TheCarouselCyclesOverTheBinsOrTheToppingsWhicheverIsMore)
{
    ASSERT_EQ(inMovie([&] {
        std::vector<std::string> names = candidates();
        // The larger case below copies the first ten names, and with fewer the range would run
        // past the end of the list.
        ASSERT_GE(names.size(), 10u);
        // The two sizes lie on either side of the eight bin clips: five toppings leave three bins
        // empty, while ten have to share the eight clips.
        for (const size_t owned : { size_t(5), size_t(10) }) {
            SCOPED_TRACE(owned);
            own(std::vector<std::string>(names.begin(), names.begin() + long(owned)));
            const Atom screen = openStation();
            call(screen, "setupToppingBins");
            EXPECT_EQ(length(get(screen, "toppingBinTypes")), owned);
            EXPECT_EQ(length(get(screen, "binClips")), 8);
            // 400 frames at 50 move the row 20000, or nearly 200 bins of 101, far more than the
            // two turns asked for next.
            const std::vector<double> seen = passing(screen, 400);
            const size_t places = std::max(size_t(8), owned);
            ASSERT_GT(seen.size(), 2 * places);
            // Periodic over the places, each topping once a turn, the rest empty.
            for (size_t i = places; i < seen.size(); ++i)
                EXPECT_EQ(seen[i], seen[i - places]) << i;
            // A turn may begin at any topping, so it is checked by counting its entries and not by
            // their order.
            std::vector<double> turn(seen.begin(), seen.begin() + long(places));
            std::sort(turn.begin(), turn.end());
            // Any value outside 0 to owned - 1 counts as an empty bin. Five toppings over eight
            // places must give three of them, ten over ten places none.
            EXPECT_EQ(std::count_if(turn.begin(), turn.end(), [&](double v) { return v < 0 || v >= owned; }),
                long(places - owned));
            for (size_t k = 0; k < owned; ++k)
                EXPECT_EQ(std::count(turn.begin(), turn.end(), double(k)), 1) << k;
            // With false the call takes the bins down, and binClips must end up null rather than
            // as an empty list.
            call(screen, "setupToppingBins", { kFalseAtom });
            EXPECT_TRUE(isNull(get(screen, "binClips")));
        }
    }),
        "");
}

TEST_F(BuildToppingsTest, TheBinWithinHalfItsSpacingOfTheSpoutOpens)
{
    ASSERT_EQ(inMovie([&] {
        std::vector<std::string> names = candidates();
        const std::vector<std::string> longs = candidates(true);
        ASSERT_FALSE(longs.empty());
        // Two toppings, then a long drop in bin 2.
        own({ names[0], names[1], longs[0] });
        const Atom screen = openStation();
        call(screen, "setupToppingBins");
        // The cases below use a spacing of 201 for bin 2 and 101 for the others, which holds only
        // if the long drop really sits there.
        EXPECT_EQ(call(screen, "isLongDrop", { num(2) }), kTrueAtom);
        const Atom bins = get(screen, "binClips");
        // The offset runs from the spout at 240 to the middle of the bin. Bin 1 at 50 reaches from
        // 239.5 to 340.5 and holds the spout; at 50.5 its left edge is exactly 240, shared with
        // bin 0, which is visited first and opens. At -50.5 the shared edge is with bin 2, so bin
        // 1 wins.
        const struct {
            uint32_t bin;
            double centreOffset;
            double opens;
        } cases[] = { // At the shared edge of two reaches the first bin visited (from the left) opens.
            { 1, 50, 1 }, { 1, 50.5, 0 }, { 1, -50.5, 1 }, { 2, 100, 2 }, { 2, 100.5, 1 }, { 2, -100.5, 2 },
            { 2, -101, 3 }
        };
        for (const auto& c : cases) {
            const double spacing = c.bin == 2 ? 201 : 101;
            const double x = numberOf(at(bins, c.bin), "x");
            // Solved from holder x + bin x + half the spacing = 240 + offset, so the case holds
            // wherever setupToppingBins put the bin.
            put(binholder(screen), "x", num(240 + c.centreOffset - x - spacing / 2));
            // Any speed left over would move the row during updateBins, before the spout is
            // compared with the edges.
            put(screen, "scrollSpeed", num(0));
            call(screen, "updateBins");
            EXPECT_EQ(numberOf(screen, "openWhichBin"), c.opens) << c.bin << " " << c.centreOffset;
        }
        // The spout over the open bin; 240 with none open.
        const double pouringX = numberOf(call(screen, "getPouringX"));
        // The last case left bin 3 open. The expected x uses the clip's own width, not the
        // spacing, and is rounded to a whole number.
        const Atom open = at(bins, uint32_t(numberOf(screen, "openWhichBin")));
        EXPECT_EQ(pouringX,
            std::round(numberOf(open, "x") + numberOf(open, "width") / 2 + numberOf(binholder(screen), "x")));
        // -1 means that no bin is open, and both getters must answer without using it as an index
        // into binClips.
        put(screen, "openWhichBin", num(-1));
        EXPECT_EQ(numberOf(call(screen, "getPouringX")), 240);
        EXPECT_EQ(textOf(call(screen, "getOpenBinTopping")), "");
    }),
        "");
}

TEST_F(BuildToppingsTest, ADroppedPieceFallsFasterEachFrameAndLandsOnItsTarget)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        const Atom order = openOrder(screen, { 153 });
        // Raised by hand because the piece is built here directly and not by releaseDrop; the
        // landing has to lower it again.
        put(screen, "isDroppingDrop", kTrueAtom);
        call(get(module(), "gameData"), "setupPlaceableBitmaps", { text("drop_cherry") });
        // Only the landing level differs between the two falls; both pieces start at 0, 0 and aim
        // at x 0.
        const auto drop = [&](double targetY) {
            const Atom piece = game::construct(m_t, "verodIred.models.PlaceableTopping",
                { module(), text("drop_cherry"), get(screen, "clip"), num(0), num(0) });
            call(piece, "dropTopping",
                { get(order, "placeableHolder"), order, num(0), num(0), num(0), num(targetY) });
            return piece;
        };
        const Atom piece = drop(300);
        std::vector<double> ys;
        // The limit of 40 turns a piece that never lands into a failed count below instead of an
        // endless loop.
        while (get(piece, "isFalling") == kTrueAtom && ys.size() < 40) {
            call(piece, "animateClip", { kNullAtom });
            ys.push_back(numberOf(get(piece, "clip"), "y"));
        }
        // The first step is 15 and each later one is 1 longer: 15, 31, and so on to 273 after 13
        // frames. The 14th step would reach 301, so the piece is held at exactly 300.
        ASSERT_EQ(ys.size(), 14u);
        EXPECT_EQ(ys[0], 15);
        EXPECT_EQ(ys[1], 31);
        EXPECT_EQ(ys[13], 300);
        EXPECT_EQ(get(screen, "isDroppingDrop"), kFalseAtom) << "the station hears of the landing";

        // No landing level: it falls off the bottom and still finishes.
        tracedLines().clear();
        // The first landing lowered this flag, so it is raised again to show that the second fall
        // lowers it too.
        put(screen, "isDroppingDrop", kTrueAtom);
        // Every comparison with NaN is false, so no target is ever reached and only the bottom of
        // the screen can end the fall. With the same steps y is 525 after 21 frames and 561 after
        // 22, well within the limit of 60.
        const Atom lost = drop(std::nan(""));
        int frames = 0;
        while (get(lost, "isFalling") == kTrueAtom && frames < 60) {
            call(lost, "animateClip", { kNullAtom });
            ++frames;
        }
        EXPECT_GE(numberOf(get(lost, "clip"), "y"), 550);
        EXPECT_TRUE(traced("WHOOPS! This topping dropped right off-screen."));
        EXPECT_EQ(get(screen, "isDroppingDrop"), kFalseAtom);
        // Destroying twice must be harmless: the second call finds the clip already gone.
        call(lost, "destroy");
        call(lost, "destroy");
        EXPECT_TRUE(isNull(get(lost, "clip")));
    }),
        "");
}

TEST_F(BuildToppingsTest, AReleasedDropLandsOnTheSurfaceOrALongDropAtItsFixedLevel)
{
    ASSERT_EQ(inMovie([&] {
        const std::vector<std::string> longs = candidates(true);
        ASSERT_FALSE(longs.empty());
        const Atom screen = openStation();
        const Atom order = openOrder(screen, { 153 });
        const Atom topping = toppings(order);
        // With no bin open the spout's x falls back to 240, which fixes the x expected for the
        // cherry below.
        put(screen, "openWhichBin", num(-1));
        for (const std::string& name : { std::string("drop_cherry"), longs[0] })
            call(get(module(), "gameData"), "setupPlaceableBitmaps", { text(name.c_str()) });
        // A long drop: 104 less half its height, whatever lies below.
        put(screen, "whichDrop", text(longs[0].c_str()));
        call(screen, "releaseDrop");
        ASSERT_EQ(length(get(order, "placeables")), 1);
        const Atom wafer = at(get(order, "placeables"), 0);
        EXPECT_EQ(numberOf(wafer, "targetY"), 104 - numberOf(get(wafer, "clip"), "height") / 2);
        // No frame is run in this test, so the wafer is still falling when the cherry is released.
        // A drop in flight does not hold back the next one.
        EXPECT_EQ(get(screen, "isDroppingDrop"), kTrueAtom);
        EXPECT_EQ(numberOf(get(wafer, "clip"), "rotation"), 0);
        // A drop sinks 20 into the surface under the spout's x.
        put(screen, "whichDrop", text("drop_cherry"));
        call(screen, "releaseDrop");
        const Atom cherry = at(get(order, "placeables"), 1);
        const Atom clip = get(cherry, "clip");
        // The spout's x turned into the order's own coordinates, by its offset and scale: 119 /
        // 0.78 is about 152.6, close to the cookie at 153.
        const double x = (240 - 121) / 0.78;
        EXPECT_EQ(numberOf(cherry, "targetX"), x);
        // Measured in the clip's own space, y is the top edge from its origin, so height + y is
        // how far the bottom edge hangs below it. A height of 20 with y at -10 would give 10, and
        // the origin stops that much higher.
        const Atom bounds = call(clip, "getBounds", { clip });
        EXPECT_EQ(numberOf(cherry, "targetY"),
            numberOf(call(topping, "getHeightAtX", { num(x) })) - 75
                - (numberOf(bounds, "height") + numberOf(bounds, "y")) + 20);
        // Nothing aimed: nothing dropped.
        put(screen, "whichDrop", kNullAtom);
        call(screen, "releaseDrop");
        EXPECT_EQ(length(get(order, "placeables")), 2);
    }),
        "");
}

TEST_F(BuildToppingsTest, APoursCapacityGrowsWithTheCookiesOnThePlate)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        catalogue({ { "syrup_chocolate", record("syrup_chocolate", 5, 1, true, { 0x603010 }) } });
        // Capacity does not grow in proportion: two cookies take 8 and three take 10, only twice
        // what one takes.
        const struct {
            std::vector<double> cookies;
            double capacity;
            const char* logged;
        } cases[]
            = { { { 153 }, 5, "Cookies :1, Capacity: 5" }, { { 100, 200 }, 8, "Cookies :2, Capacity: 8" },
                  { { 60, 153, 246 }, 10, "Cookies :3, Capacity: 10" } };
        for (const auto& c : cases) {
            tracedLines().clear();
            const Atom order = openOrder(screen, c.cookies);
            toppings(order);
            call(screen, "startPouring", { text("syrup_chocolate") });
            EXPECT_EQ(numberOf(screen, "toppingCapacity"), c.capacity);
            EXPECT_EQ(numberOf(screen, "toppingRemaining"), c.capacity);
            EXPECT_TRUE(traced(std::string("Start Pouring syrup_chocolate, ") + c.logged));
            EXPECT_EQ(get(screen, "isPouring"), kTrueAtom);
            // Starting the pour also takes hold of the order; the test makes no drag of its own.
            EXPECT_EQ(get(screen, "isDraggingOrder"), kTrueAtom);
            // Ends this pour before the next case opens another order, so that each startPouring
            // begins with none running.
            call(screen, "pouringFinished");
            EXPECT_EQ(get(screen, "isPouring"), kFalseAtom);
            EXPECT_EQ(call(screen, "isPlayingPouringSound"), kFalseAtom);
        }
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
