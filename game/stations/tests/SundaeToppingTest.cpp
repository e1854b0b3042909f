// game/stations/tests/SundaeToppingTest.cpp: the poured toppings of an
// order: the surface the plate, cookies and darids make, the distribution
// strips and layers, the spout's blobs and the end of a pour, and the sauce
// lines over the surface with the sauce baked once it rests.
#include "game/stations/tests/ToppingFixture.h"

namespace tvmplus::gametest {
namespace {

class SundaeToppingTest : public ToppingTest {
protected:
    SundaeToppingTest()
        : ToppingTest(GameStart::kOncePerSuite)
    {
    }
    // Reads the live map off the topping at the time of the call, so a test that changes the
    // surface sees the new values on its next read. The top map is the default; the bottom one has
    // to be asked for.
    Atom map(Atom topping, bool bottom = false)
    {
        return get(topping, bottom ? "heightMapBottom" : "heightMap");
    }
    // The index is a local x from 0 to 369 and the value is a y that grows downwards, so a smaller
    // number means a higher surface: 91 on top of a cookie against 147 on the bare plate.
    double column(Atom topping, uint32_t c, bool bottom = false) { return cellOf(map(topping, bottom), c); }

    // A pour of the station's selected topping: the bin filled, the spout
    // opened as the station opens it.
    void startPour(Atom screen, Atom topping, const char* name, double capacity)
    {
        // The name must be one the test gave to catalogue(), and the tests pass the same capacity
        // here as in that record. Remaining is reset on each call, so a second pour on the same
        // topping also starts from a full bin.
        put(screen, "selectedTopping", text(name));
        put(screen, "toppingCapacity", num(capacity));
        put(screen, "toppingRemaining", num(capacity));
        // This is the station's flag, the one settle() watches. The topping keeps an isPouring of
        // its own, which the pour test reads separately.
        put(screen, "isPouring", kTrueAtom);
        call(topping, "startPouring");
    }
    // Frames until the station's pour has ended (the layer finished).
    int settle(Atom screen, Atom topping, int limit = 200)
    {
        // Each screenUpdate is one frame. The limit stops a pour that never ends from hanging the
        // suite, so a result equal to the limit can mean the pour is still open, and 0 means none
        // was open at the start. Callers that ignore the count rely on the layer checks that
        // follow.
        int frames = 0;
        while (get(screen, "isPouring") == kTrueAtom && frames < limit) {
            call(topping, "screenUpdate");
            ++frames;
        }
        return frames;
    }
    // Builds a plain object with just the fields these tests need, for handing to prepareSauceLine
    // without running a pour. When done is false the property is left off altogether, so it reads
    // as undefined and not as false.
    Atom blob(double x, double y, double deep, bool done = true)
    {
        const Atom b = game::construct(m_t, "Object");
        put(b, "x", num(x));
        put(b, "y", num(y));
        put(b, "percentdeep", num(deep));
        if (done)
            put(b, "done", kTrueAtom);
        return b;
    }
};

// The expected numbers are in the topping's local space, which here is the clip position plus (32,
// 75). A cookie clip at (153, 40) is therefore centred at (185, 115), and a darid clip at (153, 0)
// at (185, 75).
TEST_F(SundaeToppingTest, ThePlateRimCookiesAndDaridsMakeTheSurface)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        // One cookie, away from the rim: the rim columns stand 10 above the rest.
        const Atom one = toppings(openOrder(screen, { 153 }));
        // The raised rim is two bands of 11 columns, 94 to 104 and 265 to 275, mirrored about the
        // middle of the 370 columns (94 + 275 = 104 + 265 = 369). Checking both ends of each band,
        // and the columns just outside in the next loop, catches a shift by one.
        for (const uint32_t c : { 94u, 104u, 265u, 275u })
            EXPECT_EQ(column(one, c), 137) << c;
        for (const uint32_t c : { 93u, 105u, 264u, 276u })
            EXPECT_EQ(column(one, c), 147) << c;
        EXPECT_EQ(column(one, 0, true), 162);
        EXPECT_EQ(column(one, 369, true), 162);
        EXPECT_EQ(length(map(one)), 370);
        // The cookie (frame 11: half axes 66 and 24) at local (185, 115).
        EXPECT_EQ(column(one, 185), 91);
        EXPECT_EQ(numberOf(one, "cookieStartingY"), 96);
        // Outside the map there is no surface; 369.4 reads column 369.
        EXPECT_EQ(numberOf(call(one, "getHeightAtX", { num(-1) })), 0);
        EXPECT_EQ(numberOf(call(one, "getHeightAtX", { num(370) })), 0);
        EXPECT_EQ(numberOf(call(one, "getHeightAtX", { num(369.4) })), 147);
        EXPECT_EQ(numberOf(call(one, "getTargetHeightAtX", { num(400), num(1) })), 0);
        // A point exactly on the surface counts as a hit: the cookie's top is 115 - 24 = 91, so y
        // 91 collides and y 90, one higher, does not.
        EXPECT_EQ(call(one, "isColliding", { num(185), num(91) }), kTrueAtom);
        EXPECT_EQ(call(one, "isColliding", { num(185), num(90) }), kFalseAtom);

        // A darid at 50 % with no cookie: half axes 24 and 23 at local (185, 75).
        const Atom darid = toppings(openOrder(screen, {}, 11, { 153 }, 50));
        // The top is 75 - 23 = 52. The ellipse reaches 185 - 24 = 161 and 185 + 24 = 209
        // inclusive, where its height is zero and the column holds the centre's 75; one column
        // further out, at 160 and 210, the plate's 147 is back.
        EXPECT_EQ(column(darid, 185), 52);
        EXPECT_EQ(column(darid, 209), 75);
        EXPECT_EQ(column(darid, 210), 147);
        EXPECT_EQ(column(darid, 161), 75);
        EXPECT_EQ(column(darid, 160), 147);
        EXPECT_EQ(column(darid, 94), 147) << "no rim without cookies";
    }),
        "");
}

TEST_F(SundaeToppingTest, ABurntCookieKeepsTheLastFramesSurface)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        const Atom last = toppings(openOrder(screen, { 153 }, 17));
        const Atom burnt = toppings(openOrder(screen, { 153 }, 18));
        const Atom charcoal = toppings(openOrder(screen, { 153 }, 30));
        // Frame 17 has a half height of 23, one less than frame 11's 24, so the top lies at 92.
        // Frames 18 and 30 must give these same columns.
        EXPECT_EQ(column(last, 185), 115 - 23);
        for (uint32_t c = 0; c < 370; ++c) {
            // ASSERT leaves the lambda at the first differing column, which avoids up to 370
            // near-identical failures; the streamed c names that column.
            ASSERT_EQ(column(burnt, c), column(last, c)) << c;
            ASSERT_EQ(column(charcoal, c), column(last, c)) << c;
            ASSERT_EQ(column(burnt, c, true), column(last, c, true)) << c;
        }
        // Frame 0 has no surface at all.
        const Atom raw = toppings(openOrder(screen, { 153 }, 0));
        // 147 is the bare plate, so the cookie adds nothing at its own centre.
        EXPECT_EQ(column(raw, 185), 147);
    }),
        "");
}

TEST_F(SundaeToppingTest, StripsFollowTheCookiesAndBlobsCountIntoTheirBins)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        const struct {
            std::vector<double> cookies;
            // Start and width describe four equal strips, centred on local x 185 in each case: 117
            // + 2 * 34, 83 + 2 * 51 and 51 + 2 * 67 all give 185.
            double start, width;
        } cases[] = { { { 153 }, 117, 34 }, { { 100, 200 }, 83, 51 }, { { 60, 153, 246 }, 51, 67 } };
        for (const auto& c : cases) {
            const Atom topping = toppings(openOrder(screen, c.cookies));
            EXPECT_EQ(numberOf(topping, "distributionStartingX"), c.start);
            EXPECT_EQ(numberOf(topping, "distributionWidth"), c.width);
        }
        // One cookie: strips 117 .. 253. The edges, and a whipped piece that
        // tumbled out after starting inside.
        const Atom topping = toppings(openOrder(screen, { 153 }));
        put(topping, "sauceNodeDistributions", game::numbers(m_t, std::vector<double>(6, 0))->toAtom());
        const struct {
            double x, origin;
            bool whipped;
            // There are six bins: 0 is left of the strips, 1 to 4 are the strips and 5 is right of
            // them. A strip includes its left edge and excludes its right, so 117 goes to bin 1
            // and 253 to bin 5, while 252 gives (252 - 117) / 34 = 3.97 and lands in bin 4. The
            // origin matters for whipped pieces: x 100 from origin 130 is pulled back into bin 1,
            // but from origin -1 it stays in bin 0.
            uint32_t bin;
        } blobs[] = { { 117, 117, false, 1 }, { 116.9, 116.9, false, 0 }, { 253, 253, false, 5 },
            { 252, 0, false, 4 }, { 100, 130, true, 1 }, { 100, -1, true, 0 }, { 300, 250, true, 4 },
            { 300, 260, true, 5 } };
        for (const auto& b : blobs) {
            // Fresh zeros for each blob, so the expected bin must hold exactly 1 and counts from
            // earlier rows cannot hide a miss.
            put(topping, "sauceNodeDistributions", game::numbers(m_t, std::vector<double>(6, 0))->toAtom());
            call(topping, "saveNodeDistribution",
                { num(0), num(b.x), num(b.origin), kTrueAtom, game::stations::boolAtom(b.whipped) });
            EXPECT_EQ(cellOf(get(topping, "sauceNodeDistributions"), b.bin), 1) << b.x;
        }
    }),
        "");
}

TEST_F(SundaeToppingTest, APourMakesBlobsAtItsRateAndEndsWhenTheBinIsEmpty)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        // The third argument is the drop rate in frames per blob, so chocolate drops on every
        // third frame and strawberry on every frame.
        catalogue({ { "syrup_chocolate", record("syrup_chocolate", 5, 3, true, { 0x603010 }) },
            { "syrup_strawberry", record("syrup_strawberry", 2, 1, true, { 0xE04060 }) } });
        const Atom topping = toppings(openOrder(screen, { 153 }));
        startPour(screen, topping, "syrup_chocolate", 5);
        std::vector<double> counts;
        for (int frame = 0; frame < 7; ++frame) {
            call(topping, "screenUpdate");
            counts.push_back(length(get(topping, "coords")));
        }
        // With a rate of 3 the first blob comes at once and the next ones on frames 4 and 7. Three
        // blobs leave 5 - 3 = 2 in the bin.
        EXPECT_EQ(counts, (std::vector<double> { 1, 1, 1, 2, 2, 2, 3 }));
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 2);
        // The first blob of a full bin rests on the top surface; later ones sink.
        EXPECT_EQ(numberOf(at(get(topping, "coords"), 0), "percentdeep"), 1);
        // The depth follows how full the bin was when the blob left: 5/5 gives 1 for the first and
        // 4/5 gives 0.8 for the second.
        EXPECT_EQ(numberOf(at(get(topping, "coords"), 1), "percentdeep"), 0.8);

        // A bin of 2 empties on the second frame and ends the pour there.
        const Atom other = toppings(openOrder(screen, { 153 }));
        startPour(screen, other, "syrup_strawberry", 2);
        call(other, "screenUpdate");
        EXPECT_EQ(get(other, "isPouring"), kTrueAtom);
        call(other, "screenUpdate");
        // The topping's own flag drops on the frame that empties the bin, and the last blob
        // carries the end mark. That blob may still be falling; the layer is made later, once
        // everything rests.
        EXPECT_EQ(get(other, "isPouring"), kFalseAtom);
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 0);
        EXPECT_EQ(get(at(get(other, "coords"), 1), "end"), kTrueAtom);
    }),
        "");
}

TEST_F(SundaeToppingTest, NoBlobFromASpoutAtTheBottomOrInsideTheFood)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        catalogue({ { "syrup_chocolate", record("syrup_chocolate", 5, 1, true, { 0x603010 }) } });
        // The order's resting place moved so far up that the spout's local y is 175.
        put(screen, "orderTargetY", num(123 + 75 * 0.78 - 175 / 0.78));
        const Atom low = toppings(openOrder(screen, { 153 }));
        startPour(screen, low, "syrup_chocolate", 5);
        // addBlob is called directly, without a frame around it, so an empty coords list and an
        // untouched bin of 5 can only come from its own refusal.
        call(low, "addBlob");
        EXPECT_EQ(length(get(low, "coords")), 0);
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 5);
        // The spout inside the cookie: no blob either.
        put(screen, "orderTargetY", num(123 + 75 * 0.78 - 100 / 0.78));
        const Atom inside = toppings(openOrder(screen, { 153 }));
        startPour(screen, inside, "syrup_chocolate", 5);
        // Confirms the setup first: the cookie's top is at 91, so local y 100 is inside it.
        // Without this check the empty list below could pass for another reason.
        EXPECT_EQ(call(inside, "isColliding", { num(185), num(100) }), kTrueAtom);
        call(inside, "addBlob");
        EXPECT_EQ(length(get(inside, "coords")), 0);
    }),
        "");
}

TEST_F(SundaeToppingTest, ASauceBakesOnceAllRestsAndLayersFollowTheToppings)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        catalogue({ { "syrup_chocolate", record("syrup_chocolate", 4, 2, true, { 0x603010 }) },
            { "rainbowsprinkles",
                record("rainbowsprinkles", 3, 1, false, {}, false, "shaker_rainbowsprinkles_pieces") } });
        const Atom order = openOrder(screen, { 153 });
        const Atom topping = toppings(order);
        startPour(screen, topping, "syrup_chocolate", 4);
        // While any blob falls, the sauce stays live and no layer is made.
        for (int frame = 0; frame < 12; ++frame)
            call(topping, "screenUpdate");
        // At a rate of 2 the four blobs leave on frames 1, 3, 5 and 7, so by frame 12 the bin is
        // empty while blobs are still live. An empty bin alone must not finish the layer.
        EXPECT_GT(length(get(topping, "coords")), 0);
        EXPECT_EQ(length(get(topping, "layerTypes")), 0);
        EXPECT_GT(settle(screen, topping), 0);
        EXPECT_EQ(get(screen, "isPouring"), kFalseAtom);
        EXPECT_EQ(length(get(topping, "coords")), 0);
        EXPECT_EQ(textsOf(get(topping, "layerTypes")), (std::vector<std::string> { "syrup_chocolate" }));
        // The tally covers at least the four poured blobs. It is kept so that the second pour can
        // be shown to raise the same entry.
        const double first = cellOf(get(topping, "layerNodeTallies"), 0);
        EXPECT_GE(first, 4);
        // The baked sauce shows in the bitmap over the cookie, from its top down.
        const double s = numberOf(topping, "drawScale");
        // Samples a 21 by 41 grid in local units, starting a little above the cookie's top at 91,
        // and scales each point to bitmap pixels. A pixel value of 0 is fully transparent, so
        // anything else counts as sauce.
        int painted = 0;
        for (double x = 175; x <= 195; ++x)
            for (double y = 85; y <= 125; ++y)
                painted += numberOf(call(get(topping, "bakedBMP"), "getPixel32",
                               { num(std::round(x * s)), num(std::round(y * s)) }))
                    != 0;
        EXPECT_GT(painted, 10);
        // The same syrup again adds to its layer; sprinkles between start new ones.
        startPour(screen, topping, "syrup_chocolate", 4);
        settle(screen, topping);
        EXPECT_EQ(length(get(topping, "layerTypes")), 1);
        EXPECT_GT(cellOf(get(topping, "layerNodeTallies"), 0), first);
        startPour(screen, topping, "rainbowsprinkles", 3);
        settle(screen, topping);
        startPour(screen, topping, "syrup_chocolate", 4);
        settle(screen, topping);
        // A pour joins a layer only when that layer is the latest one. The last syrup therefore
        // opens a third entry, although the same syrup already has the first.
        EXPECT_EQ(textsOf(get(topping, "layerTypes")),
            (std::vector<std::string> { "syrup_chocolate", "rainbowsprinkles", "syrup_chocolate" }));
        EXPECT_EQ(cellOf(get(topping, "layerNodeTallies"), 1), 3);
    }),
        "");
}

TEST_F(SundaeToppingTest, RestedBlobsFarApartFollowTheSurfaceAndUseUpTheBinOnce)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        catalogue({ { "syrup_chocolate", record("syrup_chocolate", 20, 1, true, { 0x603010 }) } });
        const Atom topping = toppings(openOrder(screen, { 153 }));
        startPour(screen, topping, "syrup_chocolate", 20);
        // Lays one sauce line between two rested blobs with a chosen amount left in the bin. The
        // four path lists are emptied first, so they hold this line's output alone, and the
        // current blob is returned because the line stores its steps there.
        const auto pair = [&](double x1, double x2, double remaining) {
            put(screen, "toppingRemaining", num(remaining));
            const Atom previous = blob(x1, 100, 1);
            const Atom current = blob(x2, 100, 1);
            for (const char* path : { "drawCommands", "drawCoords", "sheenCommands", "sheenCoords" })
                put(get(topping, path), "length", num(0));
            call(topping, "prepareSauceLine",
                { num(x1), num(100), num(x2), num(100), kTrueAtom, kTrueAtom, get(topping, "drawCommands"),
                    get(topping, "drawCoords"), get(topping, "sheenCommands"), get(topping, "sheenCoords"),
                    current, previous });
            return current;
        };
        // 40 apart: three steps on the surface, the bin untouched.
        Atom current = pair(165, 205, 10);
        EXPECT_EQ(length(get(current, "fillersX")), 3);
        // Both blobs lie at y 100, yet the first step sits at 91: steps take their y from the
        // surface and not from the straight line between the blobs.
        EXPECT_EQ(numberOf(at(get(current, "fillersY"), 0)), 91);
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 10);
        // 120 apart: eight steps, 7 taken from the bin, never below 1.
        current = pair(125, 245, 10);
        EXPECT_EQ(length(get(current, "fillersX")), 8);
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 3);
        // Taking 7 from 5 would give -2, so the floor of 1 applies.
        current = pair(125, 245, 5);
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 1);
        // A later frame of the same pair takes nothing more.
        call(topping, "prepareSauceLine",
            { num(125), num(100), num(245), num(100), kTrueAtom, kTrueAtom, get(topping, "drawCommands"),
                get(topping, "drawCoords"), get(topping, "sheenCommands"), get(topping, "sheenCoords"),
                current, blob(125, 100, 1) });
        EXPECT_EQ(numberOf(screen, "toppingRemaining"), 1);
        // The steps already stored on the current blob are kept: still 8, not 16 from adding them
        // a second time.
        EXPECT_EQ(length(get(current, "fillersX")), 8);
        // The main path: a move, then one command a step.
        EXPECT_EQ(numberOf(at(get(topping, "drawCommands"), 0)), 1);
    }),
        "");
}

TEST_F(SundaeToppingTest, AMulticolourSauceStepsBackAndForthOverItsColours)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        catalogue({ { "syrup_kanji", record("syrup_kanji", 20, 1, true, { 10, 20, 30 }, true) },
            { "syrup_luaupunch", record("syrup_luaupunch", 20, 1, true, { 10, 20 }, true) } });
        const Atom topping = toppings(openOrder(screen, { 153 }));
        startPour(screen, topping, "syrup_kanji", 20);
        std::vector<double> seen;
        for (int i = 0; i < 6; ++i)
            seen.push_back(numberOf(call(topping, "changeSauceColor", { text("syrup_kanji") })));
        // The index starts at 0 and moves before the colour is read, so the first answer is the
        // second colour. It turns round at either end without repeating the end colour: indexes 1,
        // 2, 1, 0, 1, 2.
        EXPECT_EQ(seen, (std::vector<double> { 20, 30, 20, 10, 20, 30 }));
        startPour(screen, topping, "syrup_luaupunch", 20);
        // The first walk ended on index 2, which a list of two colours does not have, so index and
        // direction are put back to the start. With two colours the walk simply alternates.
        put(topping, "whichColor", num(0));
        put(topping, "whichColorDir", num(1));
        seen.clear();
        for (int i = 0; i < 4; ++i)
            seen.push_back(numberOf(call(topping, "changeSauceColor", { text("syrup_luaupunch") })));
        EXPECT_EQ(seen, (std::vector<double> { 20, 10, 20, 10 }));
    }),
        "");
}

TEST_F(SundaeToppingTest, TheBakedBitmapIsSizedByTheDrawScaleAndThePlaceholderAnswersBeforeAPour)
{
    ASSERT_EQ(inMovie([&] {
        const Atom screen = openStation();
        for (const double upscale : { 1.0, 1.6, 3.0 }) {
            put(module(), "upscaleAmount", num(upscale));
            const Atom topping = toppings(openOrder(screen, { 153 }));
            // The scale is capped at 2: an upscale of 1 gives 0.78, 1.6 gives 1.248, and 3 would
            // give 2.34 but becomes 2. The bitmap sizes are rounded up, so 0.78 makes 289 by 150
            // and the cap makes 740 by 384.
            const double s = std::min(2.0, upscale * 0.78);
            EXPECT_EQ(numberOf(topping, "drawScale"), s);
            EXPECT_EQ(numberOf(get(topping, "bakedBMP"), "width"), std::ceil(370 * s));
            EXPECT_EQ(numberOf(get(topping, "bakedBMP"), "height"), std::ceil(192 * s));
            // The display undoes the bitmap's scale, so the baked sauce covers the same local area
            // at each upscale; at the cap this is 0.5.
            EXPECT_EQ(numberOf(get(topping, "finalBitmap"), "scaleX"), 1 / s);
        }
        // No startPour here, so no topping has been selected and the queries below must answer
        // from the placeholder record. It is not a sauce, yet it still answers true for flat sauce
        // and for inbetweens.
        const Atom topping = toppings(openOrder(screen, { 153 }));
        const Atom a = call(topping, "getToppingData");
        EXPECT_NE(a, call(topping, "getToppingData")) << "a fresh placeholder each time";
        EXPECT_EQ(call(topping, "toppingIsSauce"), kFalseAtom);
        EXPECT_EQ(call(topping, "toppingIsFlatSauce"), kTrueAtom);
        EXPECT_EQ(call(topping, "toppingCanInbetween"), kTrueAtom);
        EXPECT_EQ(numberOf(a, "capacity"), 50);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
