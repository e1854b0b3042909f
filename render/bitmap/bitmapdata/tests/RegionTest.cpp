// render/bitmap/bitmapdata/tests/RegionTest.cpp: copyPixels, fillRect,
// floodFill, scroll, pixelDissolve, getColorBoundsRect and hitTest through
// their natives.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "render/software/raster/SurfacePixelOps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tvmplus::player_vm_test {
namespace {

// Runs the BitmapData region calls on small bitmaps and checks what each leaves behind: the
// pixels, the rectangle marked as changed, the number of surfaces made, the returned value or the
// error number. Most tests start from pixels whose colour tells their position or from one flat
// colour, so that a pixel moved, missed or overwritten shows up. getPixel32 gives the colour as a
// script reads it, while stored gives the word in memory, whose colour is multiplied by its alpha.
// Rectangles in SRECT form list left, right, top, bottom with right and bottom one past the last
// pixel, and a pending change is one pixel wider on each side.
class RegionTest : public BitmapDataFixture {
protected:
    // Every pixel a distinct opaque word from its position.
    static uint32_t numbered(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
    // The words carry alpha 0xFF, so multiplying by alpha leaves them as they are and they compare
    // equal in transparent and opaque bitmaps. Pixel (3, 2) holds 0xFF000203; x must stay below
    // 256, or it would run into the bits of y.
    BitmapDataObject* numberedBitmap(int32_t w, int32_t h, bool transparent = false)
    {
        BitmapDataObject* b = bitmap(w, h, transparent, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                b->setPixel32(x, y, numbered(x, y));
        return b;
    }
};

TEST_F(RegionTest, CopyWithinOneBitmapMatchesACopyFromAnother)
{
    struct Case {
        int32_t dx, dy;
        bool temporary;
    };
    // A destination after the rectangle's corner in reading order reads
    // from a temporary copy; before it, directly.
    const Case cases[] = { { 1, 0, true }, { -1, 0, false }, { 0, 1, true }, { 0, -1, false },
        { 3, -2, false }, { -2, 2, true } };
    // Rows decide before columns: the move by (3, -2) goes to an earlier row, so it needs no
    // temporary although its column is later, and the move by (-2, 2) needs one although its
    // column is earlier. Those two also push the destination past the top or left edge, so
    // clipping is tried together with overlap.
    for (const Case& c : cases) {
        // The copy changes its bitmap, so each case starts from fresh ones. The expected pixels
        // come from a separate source, where no read can meet a pixel already written.
        BitmapDataObject* self = numberedBitmap(8, 6);
        BitmapDataObject* other = numberedBitmap(8, 6);
        BitmapDataObject* expected = numberedBitmap(8, 6);
        expected->copyPixels(other, rect(1, 1, 5, 4), point(1 + c.dx, 1 + c.dy), nullptr, nullptr, false);
        // Read after the bitmaps and the expected copy are made, so the difference counts only
        // surfaces made by the copy within self.
        const int32_t before = surfaces->made;
        self->copyPixels(self, rect(1, 1, 5, 4), point(1 + c.dx, 1 + c.dy), nullptr, nullptr, false);
        EXPECT_EQ(surfaces->made - before, c.temporary ? 1 : 0) << c.dx << "," << c.dy;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(self->getPixel32(x, y), expected->getPixel32(x, y))
                    << c.dx << "," << c.dy << " at " << x << "," << y;
    }
}

TEST_F(RegionTest, CopyMarksWhatItWroteAndANoSurfaceTemporaryDoesNothing)
{
    BitmapDataObject* self = numberedBitmap(8, 6);
    BitmapReference* changes = watchChanges(self);
    // Cut by the bitmap: columns 6 and 7 of the destination only.
    self->copyPixels(self, rect(0, 0, 4, 2), point(6, 0), nullptr, nullptr, false);
    // Columns 6 and 7 and rows 0 and 1 were written, which is { 6, 8, 0, 2 }; one pixel more on
    // each side gives { 5, 9, -1, 3 }. The two columns lost at the right edge are not marked.
    EXPECT_EQ(changes->pendingChange, (SRECT { 5, 9, -1, 3 }));
    // Destination column 7 is one to the right of the point's 6, so it takes source column 1.
    EXPECT_EQ(self->getPixel32(7, 1), numbered(1, 1));
    // From here no surface can be made. The next copy goes from (0, 0) to (1, 1), later in reading
    // order, so it depends on a temporary; had it gone ahead, pixel (1, 1) would hold the number
    // of (0, 0).
    surfaces->refuse = true;
    self->copyPixels(self, rect(0, 0, 4, 2), point(1, 1), nullptr, nullptr, false);
    EXPECT_EQ(self->getPixel32(1, 1), numbered(1, 1));
}

TEST_F(RegionTest, AnOpaqueAlphaBitmapActsAsNone)
{
    BitmapDataObject* source = bitmap(4, 4, true, 0x80FF0000);
    BitmapDataObject* plain = bitmap(4, 4, true, 0xFF0000FF);
    BitmapDataObject* masked = bitmap(4, 4, true, 0xFF0000FF);
    // An opaque bitmap has alpha 0xFF everywhere, so as a mask it must give the same blend as
    // passing no alpha bitmap at all. The half-transparent source makes a difference in the
    // blending visible.
    BitmapDataObject* opaqueMask = bitmap(4, 4, false, 0xFF000000);
    plain->copyPixels(source, rect(0, 0, 4, 4), point(0, 0), nullptr, nullptr, true);
    masked->copyPixels(source, rect(0, 0, 4, 4), point(0, 0), opaqueMask, point(0, 0), true);
    EXPECT_EQ(masked->getPixel32(2, 2), plain->getPixel32(2, 2));
    // A transparent mask of alpha 0 does mask.
    BitmapDataObject* clearMask = bitmap(4, 4, true, 0);
    BitmapDataObject* cleared = bitmap(4, 4, true, 0xFF0000FF);
    cleared->copyPixels(source, rect(0, 0, 4, 4), point(0, 0), clearMask, point(0, 0), true);
    // The mask takes the source's alpha down to 0, so blending leaves the blue that was there.
    EXPECT_EQ(cleared->getPixel32(2, 2), 0xFF0000FFu);
}

TEST_F(RegionTest, FillRect)
{
    struct Case {
        bool transparent;
        uint32_t colour, expectedStored;
    };
    // The first case shows that alpha 0 stores 0 whatever the colour. In the second, red 0xFF at
    // alpha 0x80 is stored as 0x80. In the third, the opaque bitmap ignores the given alpha of 0
    // and stores 0xFF with the colour unscaled.
    const Case cases[] = {
        { true, 0x00FFFFFF, 0 },
        { true, 0x80FF0000, 0x80800000 },
        { false, 0x00123456, 0xFF123456 },
    };
    for (const Case& c : cases) {
        BitmapDataObject* b = bitmap(5, 4, c.transparent, 0xFF00FF00);
        BitmapReference* changes = watchChanges(b);
        // The rectangle reaches from -10 to 90 on both axes, far past the 5 by 4 bitmap: the
        // pixels must be clipped, while the marked change keeps -10 - 1 = -11 and 90 + 1 = 91.
        b->fillRect(rect(-10, -10, 100, 100), c.colour);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(stored(b, x, y), c.expectedStored) << std::hex << c.colour;
        // The rectangle as given, not clipped.
        EXPECT_EQ(changes->pendingChange, (SRECT { -11, 91, -11, 91 }));
    }
}

TEST_F(RegionTest, FloodFillMarksTheFilledBounds)
{
    BitmapDataObject* b = bitmap(6, 6, false, 0xFFFFFFFF);
    // The black row spans the full width, so a fill started above it has no way round to rows 3 to
    // 5.
    b->fillRect(rect(0, 2, 6, 1), 0xFF000000);
    BitmapReference* changes = watchChanges(b);
    // A start outside the bitmap must neither fill nor mark anything. It runs first, while the
    // pending change is still empty, so that a wrong mark is not hidden by the real fill.
    b->floodFill(-1, 0, 0xFF00FF00);
    EXPECT_TRUE(changes->pendingChange.isEmpty());
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFFFFFFu);
    // The colour has alpha 0, but the opaque bitmap gives it back with 0xFF.
    b->floodFill(3, 0, 0x0000FF00);
    EXPECT_EQ(b->getPixel32(5, 1), 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(5, 3), 0xFFFFFFFFu);
    // The fill covers columns 0 to 5 and rows 0 to 1, { 0, 6, 0, 2 }, then one pixel more on each
    // side.
    EXPECT_EQ(changes->pendingChange, (SRECT { -1, 7, -1, 3 }));
}

TEST_F(RegionTest, ScrollByTheWidthChangesNoPixelButMarksAll)
{
    BitmapDataObject* b = numberedBitmap(6, 4);
    BitmapReference* changes = watchChanges(b);
    // A shift by 6 moves every column of a 6 wide bitmap out of it, so nothing is left to copy,
    // yet the whole bitmap is still marked.
    b->scroll(6, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(b->getPixel32(x, y), numbered(x, y));
    EXPECT_EQ(changes->pendingChange, (SRECT { -1, 7, -1, 5 }));
    b->scroll(2, 1);
    EXPECT_EQ(b->getPixel32(2, 1), numbered(0, 0));
    // The shift by (2, 1) brings nothing to column 1, and such pixels keep their old value instead
    // of being cleared.
    EXPECT_EQ(b->getPixel32(1, 1), numbered(1, 1));
}

TEST_F(RegionTest, PixelDissolve)
{
    BitmapDataObject* b = bitmap(4, 4, true, 0);
    std::string message;
    // Passing the bitmap as its own source makes the dissolve write the fill colour instead of
    // copying pixels.
    EXPECT_EQ(raised([&] { b->pixelDissolve(b, rect(0, 0, 4, 4), point(0, 0), 0, -1, 0); }, &message), 2027);
    EXPECT_EQ(message, "Error #2027: Parameter numPixels must be a non-negative number; got -1.");
    // One pixel after the first, from state 0xC (column 0, row 3): the
    // next seed is one register step on, 6.
    EXPECT_EQ(b->pixelDissolve(b, rect(0, 0, 4, 4), point(0, 0), 0, 1, 0xFFFFFFFF), 6);
    // 0xC is 1100 in binary: the low two bits give column 0 and the upper two row 3. Halved it is
    // 6, the seed returned above for the next call.
    EXPECT_EQ(b->getPixel32(0, 3), 0xFFFFFFFFu);
    // Content above version 9 hands the fill premultiplied whatever the
    // format: on an opaque bitmap half-transparent white stores half grey.
    ASSERT_GT(player()->currentQMVVersion(), 9);
    BitmapDataObject* opaque = bitmap(2, 2, false, 0xFF000000);
    // A count of 0 still writes one pixel, the one at (0, 0) for seed 0. White at alpha 0x80
    // becomes 0x80 in each colour, and the opaque bitmap then replaces the alpha by 0xFF.
    opaque->pixelDissolve(opaque, rect(0, 0, 2, 2), point(0, 0), 0, 0, 0x80FFFFFF);
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFF808080u);
    // More than the rectangle holds: every pixel, then it stops.
    BitmapDataObject* source = numberedBitmap(5, 3);
    BitmapDataObject* dest = bitmap(5, 3, false, 0xFF000000);
    BitmapReference* changes = watchChanges(dest);
    // With another bitmap as source the pixels are copied and the fill colour of 0 must not
    // appear. The count of 1000 is far above the 15 pixels, so the call has to end by itself once
    // all are done.
    dest->pixelDissolve(source, rect(0, 0, 5, 3), point(0, 0), 0, 1000, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            ASSERT_EQ(dest->getPixel32(x, y), numbered(x, y));
    EXPECT_EQ(changes->pendingChange, (SRECT { -1, 6, -1, 4 }));
}

TEST_F(RegionTest, ADissolveFromA16BitSourceReadsAConvertedCopy)
{
    // The surface is built by hand and handed to the pixelDissolve function that works on
    // surfaces, because the bitmaps here come from the fixture and this case needs a 16-bit
    // source.
    MemoryPixelSurface source(nullptr, nullptr, 4, 4, kSurface16Opaque);
    source.lock(nullptr);
    // Pixels are written between lock and unlock, and rows are stepped by getRowBytes, in bytes,
    // since a row may be longer than its 4 pixels of 2 bytes.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            reinterpret_cast<uint16_t*>(source.getPixels() + y * source.getRowBytes())[x] = 0x7C00; // red
    source.unlock();
    BitmapDataObject* dest = bitmap(4, 4, false, 0xFF000000);
    // Taken once dest exists, so the one surface counted is the converted copy.
    const int32_t before = surfaces->made;
    pixelDissolve(&source, { 0, 4, 0, 4 }, dest->bitmapCore()->surface(), { 0, 0 }, 0, 100, 0,
        &player()->mainDisplayList()->view());
    EXPECT_EQ(surfaces->made - before, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint32_t p = dest->getPixel32(x, y);
            // Full red in 5 bits is 31, and 31 shifted left by 3 is 0xF8; a conversion that also
            // fills the low bits gives up to 0xFF. Either is accepted, while green and blue must
            // be exactly 0.
            ASSERT_GE((p >> 16) & 0xFF, 0xF8u) << x << "," << y;
            ASSERT_EQ(p & 0xFFFF, 0u) << x << "," << y;
        }
}

TEST_F(RegionTest, ColourBoundsOfTheOnlyOpaquePixel)
{
    BitmapDataObject* b = bitmap(12, 10, true, 0);
    b->setPixel32(3, 7, 0xFF102030);
    // With the last argument false the search takes the pixels that differ from the colour under
    // the mask, here those whose alpha is not 0.
    ScriptObject* found = b->getColorBoundsRect(0xFF000000, 0, false);
    ASSERT_NE(found, nullptr);
    // One pixel at (3, 7) gives a rectangle of width and height 1, so right is 4 and bottom 8.
    EXPECT_EQ(rectangleToIntegerRect(found), (SRECT { 3, 4, 7, 8 }));
    // The colour is prepared for the bitmap: 0x80FFFFFF is stored 0x80808080.
    b->setPixel32(9, 1, 0x80FFFFFF);
    // Now the search takes pixels equal to the colour in all bits, so the pixel at (3, 7) drops
    // out and only (9, 1) remains. Comparing with 0x80FFFFFF unprepared would find nothing.
    EXPECT_EQ(
        rectangleToIntegerRect(b->getColorBoundsRect(0xFFFFFFFF, 0x80FFFFFF, true)), (SRECT { 9, 10, 1, 2 }));
}

TEST_F(RegionTest, HitTests)
{
    BitmapDataObject* opaque = bitmap(10, 10, false, 0xFF000000);
    BitmapDataObject* opaque2 = bitmap(10, 10, false, 0xFF000000);
    struct Case {
        const char* what;
        Atom second;
        ScriptObject* secondAt;
        bool expected;
    };
    // Column 10 is already outside a bitmap 10 wide, so shapes that share only an edge do not hit.
    // The hits next to them use 9, where a single row or column, or the one pixel (9, 9), is
    // shared. Only a second bitmap needs a position of its own.
    const Case cases[] = {
        { "point on the edge", point(10, 5)->toAtom(), nullptr, false },
        { "point inside", point(9, 5)->toAtom(), nullptr, true },
        { "touching bitmaps", opaque2->toAtom(), point(10, 0), false },
        { "overlapping bitmaps", opaque2->toAtom(), point(9, 9), true },
        { "rectangle touching", rect(10, 0, 5, 5)->toAtom(), nullptr, false },
        { "rectangle overlapping", rect(9, 0, 5, 5)->toAtom(), nullptr, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(opaque->hitTest(point(0, 0), 1, c.second, c.secondAt, 1), c.expected) << c.what;
}

TEST_F(RegionTest, HitTestsAtTheAlphaThreshold)
{
    // Alpha 0x80 with threshold 0x80: the rectangle test asks for at least
    // the threshold, the point test for more than it, which colour gives.
    BitmapDataObject* grey = bitmap(1, 1, true, 0x80000000);
    BitmapDataObject* red = bitmap(1, 1, true, 0x80FF0000);
    EXPECT_TRUE(grey->hitTest(point(0, 0), 0x80, rect(0, 0, 1, 1)->toAtom(), nullptr, 1));
    EXPECT_FALSE(grey->hitTest(point(0, 0), 0x80, point(0, 0)->toAtom(), nullptr, 1));
    // The results fit a comparison of the whole stored word with the threshold in the alpha byte:
    // grey's 0x80000000 is not above 0x80000000, while red's 0x80800000 is.
    EXPECT_TRUE(red->hitTest(point(0, 0), 0x80, point(0, 0)->toAtom(), nullptr, 1));
    EXPECT_FALSE(red->hitTest(point(0, 0), 0x81, rect(0, 0, 1, 1)->toAtom(), nullptr, 1));
    // Two transparent bitmaps need both thresholds at one position.
    EXPECT_TRUE(grey->hitTest(point(0, 0), 0x80, red->toAtom(), point(0, 0), 0x80));
    // The first bitmap still reaches its threshold of 0x80; the second, with alpha 0x80 against
    // 0x81, is enough to turn the hit into a miss.
    EXPECT_FALSE(grey->hitTest(point(0, 0), 0x80, red->toAtom(), point(0, 0), 0x81));
}

TEST_F(RegionTest, HitTestErrors)
{
    BitmapDataObject* b = bitmap(10, 10, false);
    std::string message;
    EXPECT_EQ(raised([&] { b->hitTest(nullptr, 1, point(0, 0)->toAtom(), nullptr, 1); }), 2007);
    // The second object must be a Point, a Rectangle or a bitmap; a byte array is none of these.
    EXPECT_EQ(raised([&] { b->hitTest(point(0, 0), 1, bytes()->toAtom(), nullptr, 1); }, &message), 2005);
    EXPECT_EQ(message, "Error #2005: Parameter 0 is of the incorrect type. Should be type BitmapData.");
    // 2147483640 fits in 32 bits by itself, but the far edge of a bitmap 10 wide placed there
    // would be 2147483650, past the largest value of 2147483647.
    EXPECT_EQ(
        raised([&] { b->hitTest(point(2147483640.0, 0), 1, point(0, 0)->toAtom(), nullptr, 1); }, &message),
        1508);
    EXPECT_EQ(message, "Error #1508: The value specified for argument firstPoint is invalid.");
    // A second bitmap without its point is refused as a missing argument, unlike a Point or
    // Rectangle, which carries its own position.
    EXPECT_EQ(raised([&] { b->hitTest(point(0, 0), 1, b->toAtom(), nullptr, 1); }), 2007);
    // The same limit for the second bitmap, tried on y so that both axes are covered across the
    // two checks.
    EXPECT_EQ(
        raised([&] { b->hitTest(point(0, 0), 1, b->toAtom(), point(0, 2147483640.0), 1); }, &message), 1508);
    EXPECT_EQ(message, "Error #1508: The value specified for argument secondBitmapDataPoint is invalid.");
}

TEST_F(RegionTest, ANewBitmapWithACopyMatchesTheBitmapMadeThenCopiedInto)
{
    // The fill is left out only where the copy lands; a fill colour other
    // than the new memory's shows any part left neither filled nor copied.
    struct Case {
        int32_t x, y, w, h; // the source rectangle
        double px, py; // the destination point
        const char* what;
    };
    // The destination is 6 by 5 and the sheet 9 by 7. The rectangle at (6, 4) has only 3 by 3
    // pixels left in the sheet, so the rest must be filled. From (-2, -1) the copy still covers
    // the whole bitmap, with sheet columns 2 to 7 and rows 1 to 5. At (5, 4) just the last pixel
    // is copied.
    const Case cases[] = {
        { 2, 1, 6, 5, 0, 0, "covers the whole bitmap" },
        { 0, 0, 3, 2, 1, 2, "inside, filled around" },
        { 6, 4, 5, 5, 0, 0, "cut by the source's edge" },
        { 0, 0, 9, 7, -2, -1, "from a point before the bitmap" },
        { 0, 0, 4, 4, 5, 4, "cut by the bitmap's edge" },
        { 0, 0, 4, 4, 9, 0, "wholly outside: only the fill" },
        { 3, 3, 0, 2, 0, 0, "an empty rectangle" },
    };
    BitmapDataObject* sheet = numberedBitmap(9, 7, true);
    for (const Case& c : cases) {
        // The reference goes the long way, filling everything and then copying; both forms of
        // newWithCopy must end with the same stored words.
        BitmapDataObject* expected = bitmap(6, 5, true, 0x80FF4020);
        expected->copyPixels(sheet, rect(c.x, c.y, c.w, c.h), point(c.px, c.py), nullptr, nullptr, false);
        BitmapDataObject* made = hold(BitmapDataObject::newWithCopy(
            toplevel, 6, 5, true, 0x80FF4020, sheet, rect(c.x, c.y, c.w, c.h), point(c.px, c.py)));
        // The same from whole numbers, without the Rectangle and Point.
        BitmapDataObject* madeFromNumbers
            = hold(BitmapDataObject::newWithCopy(toplevel, 6, 5, true, 0x80FF4020, sheet,
                SRECT { c.x, c.x + c.w, c.y, c.y + c.h }, SPOINT { int32_t(c.px), int32_t(c.py) }));
        for (BitmapDataObject* each : { made, madeFromNumbers }) {
            ASSERT_EQ(each->getWidth(), 6) << c.what;
            ASSERT_EQ(each->getHeight(), 5) << c.what;
            EXPECT_TRUE(sameStoredPixels(each, expected)) << c.what;
        }
    }
    // The core made for a bitmap is its own: a BitmapData constructed next
    // has the size it was asked for.
    EXPECT_EQ(bitmap(3, 2, true)->getWidth(), 3);
    // The errors of the two steps, in their order.
    BitmapDataObject* gone = numberedBitmap(4, 4, true);
    gone->dispose();
    // The bitmap is made before the copy starts, so an error in the size comes ahead of one in the
    // source or the rectangle. The single call has to keep that order.
    const auto twoSteps = [&](BitmapDataObject* source, ScriptObject* area, int32_t width) {
        return raised([&] {
            bitmap(width, 5, true, 0)->copyPixels(source, area, point(0, 0), nullptr, nullptr, false);
        });
    };
    const auto oneStep = [&](BitmapDataObject* source, ScriptObject* area, int32_t width) {
        return raised(
            [&] { BitmapDataObject::newWithCopy(toplevel, width, 5, true, 0, source, area, point(0, 0)); });
    };
    EXPECT_EQ(oneStep(gone, rect(0, 0, 2, 2), 6), twoSteps(gone, rect(0, 0, 2, 2), 6));
    EXPECT_EQ(oneStep(sheet, nullptr, 6), twoSteps(sheet, nullptr, 6));
    EXPECT_EQ(oneStep(nullptr, rect(0, 0, 2, 2), 6), twoSteps(nullptr, rect(0, 0, 2, 2), 6));
    EXPECT_EQ(oneStep(sheet, rect(0, 0, 2, 2), 0), twoSteps(sheet, rect(0, 0, 2, 2), 0));
    // Two calls that raise nothing would also compare equal, so the disposed source and the width
    // of 0 are checked to raise an error at all.
    EXPECT_NE(twoSteps(gone, rect(0, 0, 2, 2), 6), 0);
    EXPECT_NE(twoSteps(sheet, rect(0, 0, 2, 2), 0), 0);
    // This form takes its rectangle by value, so the missing rectangle has no counterpart here;
    // the other three failures must match.
    const auto fromNumbers = [&](BitmapDataObject* source, int32_t width) {
        return raised([&] {
            BitmapDataObject::newWithCopy(
                toplevel, width, 5, true, 0, source, SRECT { 0, 2, 0, 2 }, SPOINT { 0, 0 });
        });
    };
    EXPECT_EQ(fromNumbers(gone, 6), twoSteps(gone, rect(0, 0, 2, 2), 6));
    EXPECT_EQ(fromNumbers(nullptr, 6), twoSteps(nullptr, rect(0, 0, 2, 2), 6));
    EXPECT_EQ(fromNumbers(sheet, 0), twoSteps(sheet, rect(0, 0, 2, 2), 0));
}

// What a fill of the bitmap is told: the rectangle outside which every
// stored word is 0. Each step of a play with one transparent bitmap keeps
// that true, and the bitmap knows it is all 0 exactly when it was made or
// cleared so.
TEST_F(RegionTest, TheInkBoundHoldsEveryPixelOtherThan0)
{
    // kUnknown has two causes: the bitmap gives no bound, or the bound it gives is contradicted by
    // a pixel. A wrong bound therefore fails every step that expects one of the other two.
    enum Known { kEmpty, kSome, kUnknown };
    // kEmpty: known and empty; kSome: known, holding every word other than 0.
    auto known = [](BitmapDataObject* b) {
        BitmapRect ink;
        if (!b->bitmapCore()->inkBound(&ink))
            return kUnknown;
        // An empty bound has its minimum above its maximum. The claim is not taken on its word:
        // one stored word other than 0 turns the answer into kUnknown.
        if (ink.xmin > ink.xmax || ink.ymin > ink.ymax) {
            for (int32_t y = 0; y < b->getHeight(); ++y)
                for (int32_t x = 0; x < b->getWidth(); ++x)
                    if (stored(b, x, y) != 0)
                        return kUnknown;
            return kEmpty;
        }
        // The bound includes its xmax and ymax. It only has to contain every word other than 0, so
        // one larger than needed still passes.
        for (int32_t y = 0; y < b->getHeight(); ++y)
            for (int32_t x = 0; x < b->getWidth(); ++x)
                if (stored(b, x, y) != 0 && (x < ink.xmin || x > ink.xmax || y < ink.ymin || y > ink.ymax))
                    return kUnknown;
        return kSome;
    };
    // All the steps below work on this one bitmap, each starting from the pixels and bound the one
    // before left, so their order matters.
    BitmapDataObject* b = bitmap(12, 10, true, 0);
    BitmapDataObject* source = numberedBitmap(6, 5);
    struct Step {
        const char* name;
        std::function<void()> run;
        Known expected;
    };
    const Step kSteps[] = {
        { "made with 0", [] {}, kEmpty },
        { "a pixel", [&] { b->setPixel32(3, 4, 0x80FF0000); }, kSome },
        { "cleared", [&] { b->fillRect(rect(0, 0, 12, 10), 0x00FFFFFF); }, kEmpty },
        { "a pixel while locked, a smaller change told",
            [&] {
                // The pixel written is (9, 8), but unlock is told only of (0, 0) to (1, 1). The
                // bound must follow the write and not the rectangle told.
                b->lock();
                b->setPixel32(9, 8, 0xFF00FF00);
                b->unlock(rect(0, 0, 1, 1));
            },
            kSome },
        { "a part cleared", [&] { b->fillRect(rect(0, 0, 5, 5), 0); }, kSome },
        { "a rectangle", [&] { b->fillRect(rect(2, 2, 3, 3), 0x40102030); }, kSome },
        { "scrolled", [&] { b->scroll(4, 3); }, kSome },
        { "copied into",
            [&] { b->copyPixels(source, rect(0, 0, 6, 5), point(7, 6), nullptr, nullptr, false); }, kSome },
        { "cleared again", [&] { b->fillRect(rect(-1, -1, 20, 20), 0); }, kEmpty },
        { "rows set before the data ran out",
            [&] {
                // Four pixels need 16 bytes and only 9 are given, so the call fails after two
                // whole pixels. Those were written before the error, and the bound has to hold
                // them all the same.
                EXPECT_EQ(raised([&] {
                    b->setPixels(rect(1, 1, 2, 2), bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
                }),
                    2030);
            },
            kSome },
        { "cleared for a draw", [&] { b->fillRect(rect(0, 0, 12, 10), 0); }, kEmpty },
        { "drawn into, turned and smoothed",
            [&] {
                // The matrix turns the source by about 32 degrees and moves it by fractions of a
                // pixel, and smoothing touches pixels along the slanted edges; all of them must
                // lie in the bound. The clear just before leaves nothing from earlier steps that
                // could widen it.
                ClassClosure* type = platformClass(platformlib::classes::Matrix);
                Atom argv[7] = { type->toAtom(), core()->doubleToAtom(0.8), core()->doubleToAtom(0.5),
                    core()->doubleToAtom(-0.5), core()->doubleToAtom(0.8), core()->doubleToAtom(5.5),
                    core()->doubleToAtom(0.25) };
                auto* turned = hold(atomPointer<ScriptObject>(type->construct(6, argv)));
                b->draw(source, turned, nullptr, nullptr, nullptr, true);
            },
            kSome },
        { "a noise", [&] { b->noise(3, 0, 255, 15, false); }, kSome },
    };
    for (const Step& step : kSteps) {
        step.run();
        EXPECT_EQ(known(b), step.expected) << step.name;
    }
    // A clone is checked against its own pixels, so it must carry a bound that is right for them.
    EXPECT_EQ(known(b->clone()), kSome);
    // Red at alpha 0 is stored as 0, so the bitmap counts as empty; alpha 1 without colour is
    // stored as 0x01000000 and does not.
    EXPECT_EQ(known(bitmap(4, 4, true, 0x00FF0000)), kEmpty);
    EXPECT_EQ(known(bitmap(4, 4, true, 0x01000000)), kSome);
    // An opaque bitmap's pixels are never 0.
    EXPECT_EQ(known(bitmap(4, 4, false, 0)), kUnknown);
}

} // namespace
} // namespace tvmplus::player_vm_test
