// game/customers/tests/PortraitsTest.cpp: the sheet of every customer's head
// at the display's upscale: its shape, its trace, a portrait cut from it
// pixel for pixel, the sheet kept for the same worker and scale and made
// again for another, portraits cut with the sheet's own cells, and the sheet
// drawn ahead a few heads a frame, which the day's set-up takes as made.
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/tests/GalleryFixture.h"
#include "gen/game/CustomerData.h"

#include <string>

namespace tvmplus::gametest::portraitstest {
namespace {

class PortraitsTest : public GalleryFixture {
protected:
    PortraitsTest()
        : GalleryFixture(GameStart::kOncePerSuite)
    {
    }
    Atom sheet() { return get(registry(), "thumbBMP"); }
    Atom portrait(double customer, bool blank = false)
    {
        return call(registry(), "getCustomerBitmap", { num(customer), blank ? kTrueAtom : kFalseAtom });
    }
    double pixel(Atom bitmap, double x, double y)
    {
        return m_t->core()->atomToNumber(call(bitmap, "getPixel32", { num(x), num(y) }));
    }
    // The portrait equals the sheet's cell at (left, top), sampled every
    // few pixels; and something of the head is drawn in it.
    void expectCell(Atom picture, double left, double top, double size)
    {
        bool drawn = false;
        for (double y = 0; y < size; y += 3)
            for (double x = 0; x < size; x += 3) {
                const double shown = pixel(picture, x, y);
                EXPECT_EQ(shown, pixel(sheet(), left + x, top + y)) << x << "," << y;
                drawn = drawn || shown != 0;
            }
        EXPECT_TRUE(drawn);
    }
};

TEST_F(PortraitsTest, TheSheetTakesTheSmallestShapeAtTheUpscaleUpToTwice)
{
    const struct {
        double upscale, cell, perRow, width, height;
        const char* ram;
    } cases[] = {
        { 1, 47, 29, 1363, 188, "RAM = 1000.953125 K" },
        { 2, 94, 13, 1222, 846, "RAM = 4038.328125 K" },
        { 3, 94, 13, 1222, 846, "RAM = 4038.328125 K" },
    };
    ASSERT_EQ(inMovie([&] {
        newSlot();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.upscale);
            // Each case makes its own sheet.
            put(registry(), "thumbBMP", kNullAtom);
            tracedLines().clear();
            makeSheet(c.upscale);
            EXPECT_EQ(numberOf(registry(), "thumbsPerRow"), c.perRow);
            EXPECT_EQ(numberOf(sheet(), "width"), c.width);
            EXPECT_EQ(numberOf(sheet(), "height"), c.height);
            EXPECT_TRUE(logged(c.ram));
            EXPECT_TRUE(logged("(116 Customers)"));
            EXPECT_TRUE(logged("Thumbs Per Row: " + std::to_string(int(c.perRow))));
            // One pixel narrower and lower than a cell; none when blank.
            const Atom picture = portrait(1);
            EXPECT_EQ(numberOf(picture, "width"), c.cell - 1);
            EXPECT_EQ(numberOf(picture, "height"), c.cell - 1);
            EXPECT_TRUE(atomIsNull(portrait(1, true)));
        }
    }),
        "");
}

TEST_F(PortraitsTest, APortraitIsItsCustomersCell)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        makeSheet(1);
        // Customer 1 the top-left cell; customer 116 cell 115: row 3,
        // column 28 of 29.
        expectCell(portrait(1), 0, 0, 46);
        expectCell(portrait(116), 28 * 47, 3 * 47, 46);
        expectCell(portrait(10), 9 * 47, 0, 46);
    }),
        "");
}

TEST_F(PortraitsTest, TheSheetIsKeptForTheSameWorkerAndScaleOnly)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        makeSheet(1);
        const Atom first = sheet();
        // The same worker and scale: kept.
        tracedLines().clear();
        makeSheet(1);
        EXPECT_TRUE(logged("using old customer thumbs."));
        EXPECT_EQ(sheet(), first);
        // A resize to upscale 2 before the sheet is made again: portraits
        // are still cut with the sheet's own 47-pixel cells, so each shows
        // its own face.
        put(module(), "upscaleAmount", num(2));
        const Atom picture = portrait(10);
        EXPECT_EQ(numberOf(picture, "width"), 46);
        expectCell(picture, 9 * 47, 0, 46);
        // The next day's set-up makes the sheet at the new scale.
        tracedLines().clear();
        makeSheet(2);
        EXPECT_FALSE(logged("using old customer thumbs."));
        EXPECT_EQ(numberOf(sheet(), "width"), 1222);
        // Another worker's gender: made again.
        const Atom worker = get(module(), "workerData");
        put(worker, "gender", text(textOf(get(worker, "gender")) == "female" ? "male" : "female"));
        tracedLines().clear();
        makeSheet(2);
        EXPECT_FALSE(logged("using old customer thumbs."));
        EXPECT_TRUE(logged("Generate Customer Thumbs: "));
    }),
        "");
}

// Before a day is set up, each frame draws two more heads into a sheet of
// the registry's own at the current scale; the set-up takes it, drawing only
// the heads still missing, or makes its own when the scale is not the one it
// was drawn at. Either way the set-up's sheet is, pixel for pixel, the sheet
// drawn at once, and nothing of it is the registry's sheet before.
TEST_F(PortraitsTest, TheSheetDrawnAheadIsTheSheetDrawnAtOnce)
{
    const struct {
        int frames;
        double upscale;
        int framesAfterResize; // then at the set-up's scale
        double setupUpscale;
        double headsAhead; // drawn at the set-up's scale when it starts
    } cases[] = {
        { 60, 2, 0, 2, 116 }, // all drawn ahead
        { 5, 2, 0, 2, 10 }, // the set-up draws the rest
        { 5, 1, 3, 2, 6 }, // a resize starts again at the new scale
        { 60, 1, 0, 2, 0 }, // drawn at a scale the set-up does not use
    };
    ASSERT_EQ(inMovie([&] { newSlot(); }), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const auto ahead = [&] { return gamelib::CustomerDataSlotsAccess<>(game::objectOf(registry())); };
        ASSERT_EQ(inMovie([&] {
            put(registry(), "thumbBMP", kNullAtom);
            ahead().setAheadBMP(nullptr);
            ahead().setAheadHeads(0);
            put(module(), "upscaleAmount", num(c.upscale));
            registry::drawPortraitsAhead(game::objectOf(registry()));
        }),
            "");
        for (int i = 0; i < c.frames; ++i)
            step();
        ASSERT_EQ(inMovie([&] { put(module(), "upscaleAmount", num(c.setupUpscale)); }), "");
        for (int i = 0; i < c.framesAfterResize; ++i)
            step();
        ASSERT_EQ(inMovie([&] {
            EXPECT_TRUE(atomIsNull(sheet()));
            const bool atSetupScale = ahead().aheadCell() == std::ceil(c.setupUpscale * 47);
            EXPECT_EQ(atSetupScale ? ahead().aheadHeads() : 0, c.headsAhead);
            BitmapDataObject* drawnAhead = ahead().aheadBMP();
            makeSheet(c.setupUpscale);
            const Atom taken = sheet();
            EXPECT_EQ(taken == drawnAhead->toAtom(), c.headsAhead > 0);
            EXPECT_TRUE(ahead().aheadBMP() == nullptr);
            // Nothing is drawn ahead once the set-up has its sheet.
            EXPECT_EQ(call(module(), "hasEventListener", { text("enterFrame") }), kFalseAtom);
            // The same sheet drawn at once, now nothing is drawn ahead.
            put(registry(), "thumbBMP", kNullAtom);
            makeSheet(c.setupUpscale);
            EXPECT_EQ(call(taken, "compare", { sheet() }), intToAtom(0));
            const Atom drawn = call(taken, "getColorBoundsRect", { num(0xFF000000), num(0), kFalseAtom });
            EXPECT_GT(numberOf(drawn, "width"), numberOf(taken, "width") / 2);
        }),
            "");
    }
}

} // namespace
} // namespace tvmplus::gametest::portraitstest
