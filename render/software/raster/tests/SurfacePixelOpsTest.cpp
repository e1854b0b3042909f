// render/software/raster/tests/SurfacePixelOpsTest.cpp: scrolling, flood
// fill, the pixel dissolve and the colour bounds search on memory
// surfaces.
#include "render/software/raster/SurfacePixelOps.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <vector>

namespace {

// Holds one 32-bit surface locked from construction to destruction, so that tests can read and
// write its words through at() between calls to the operations under test.
class Pixels {
public:
    Pixels(int32_t width, int32_t height, uint32_t format = kSurface32Premultiplied)
        : surface(nullptr, nullptr, width, height, format)
    {
        surface.lock(nullptr);
    }
    ~Pixels() { surface.unlock(); }
    // Rows are found by the surface's own byte stride, not by width times four. Nothing checks the
    // range: x and y must lie inside the surface.
    uint32_t& at(int32_t x, int32_t y)
    {
        return reinterpret_cast<uint32_t*>(surface.getPixels() + int64_t(y) * surface.getRowBytes())[x];
    }
    // Every pixel a distinct word: its position.
    void number()
    {
        for (int32_t y = 0; y < surface.height(); ++y)
            for (int32_t x = 0; x < surface.width(); ++x)
                at(x, y) = 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
    }
    // The word number() stores at (x, y): (3, 7) gives 0xFF007003. Words are distinct only while x
    // and y stay below 4096; the alpha byte keeps them all different from a cleared 0.
    static uint32_t numbered(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x); }

    MemoryPixelSurface surface;
};

// Works out for each destination pixel which source must have landed there. A copy walking in the
// wrong direction would overwrite sources before reading them, and the distinct words would show
// it; hence shifts of both signs.
TEST(SurfacePixelOps, ScrollMovesInPlaceAndLeavesTheUncoveredPixels)
{
    struct Case {
        int32_t dx, dy;
    };
    const Case cases[] = { { 10, -5 }, { -10, 5 }, { 3, 7 }, { -1, -1 }, { 0, 4 }, { 99, 0 } };
    for (const Case& c : cases) {
        Pixels p(100, 50);
        p.number();
        scrollPixels(&p.surface, c.dx, c.dy, 50, 100);
        int32_t moved = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                const int32_t fromX = x - c.dx, fromY = y - c.dy;
                // A pixel whose source would lie off the surface keeps its old word. For (99, 0)
                // only column 99 is covered, fed from column 0.
                const bool covered = fromX >= 0 && fromX < 100 && fromY >= 0 && fromY < 50;
                const uint32_t expected = covered ? Pixels::numbered(fromX, fromY) : Pixels::numbered(x, y);
                ASSERT_EQ(p.at(x, y), expected) << c.dx << "," << c.dy << " at " << x << "," << y;
                moved += covered;
            }
        EXPECT_EQ(moved, (100 - std::abs(c.dx)) * (50 - std::abs(c.dy)));
    }
}

TEST(SurfacePixelOps, ScrollByTenLeavesTheLeftColumnsAsTheyWere)
{
    // (10, -5) on 100 x 50: 45 rows of 90 pixels move right and up; the
    // columns a move to the right uncovers are the left-hand ten.
    Pixels p(100, 50);
    p.number();
    scrollPixels(&p.surface, 10, -5, 50, 100);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(p.at(x, y), Pixels::numbered(x, y));
    for (int32_t y = 45; y < 50; ++y)
        for (int32_t x = 10; x < 100; ++x)
            EXPECT_EQ(p.at(x, y), Pixels::numbered(x, y));
    // Two opposite corners of the moved block: (10 - 10, 0 + 5) is (0, 5), and (99 - 10, 44 + 5)
    // is (89, 49).
    EXPECT_EQ(p.at(10, 0), Pixels::numbered(0, 5));
    EXPECT_EQ(p.at(99, 44), Pixels::numbered(89, 49));
}

TEST(SurfacePixelOps, ScrollOfTheWholeSizeChangesNothing)
{
    // A shift of at least the full size in one axis is enough to leave everything in place: -200
    // exceeds the width, although 3 rows alone would be a valid move.
    for (auto [dx, dy] : { std::pair { 100, 0 }, { 0, -50 }, { 0, 0 }, { -200, 3 } }) {
        Pixels p(100, 50);
        p.number();
        scrollPixels(&p.surface, dx, dy, 50, 100);
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 100; ++x)
                ASSERT_EQ(p.at(x, y), Pixels::numbered(x, y)) << dx << "," << dy;
    }
}

// A maze of walls: the fill must take exactly the 4-connected region a
// breadth-first search finds.
TEST(SurfacePixelOps, FloodFillTakesTheFourConnectedRegion)
{
    const char* rows[] = {
        "..........#.........",
        ".########.#.#######.",
        ".#......#.#.#.....#.",
        ".#.####.#...#.###.#.",
        ".#.#..#.#####.#.#.#.",
        ".#.#.##.......#.#.#.",
        ".#.#....#######.#.#.",
        ".#.######.....#...#.",
        ".#........###.#####.",
        ".##########.#.......",
        "............#.#####.",
        "#############.#...#.",
    };
    const int32_t w = 20, h = 12;
    constexpr uint32_t kWall = 0xFF000000, kOpen = 0xFFFFFFFF, kFill = 0xFF00FF00;
    // (16, 11) lies in a closed pocket of three pixels, columns 15 to 17 of the last row, so its
    // changed rectangle must be xmin 15, xmax 18, ymin 11, ymax 12.
    for (auto [sx, sy] : { std::pair { 0, 0 }, { 4, 4 }, { 19, 11 }, { 16, 11 } }) {
        Pixels p(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                p.at(x, y) = rows[y][x] == '#' ? kWall : kOpen;
        std::set<std::pair<int32_t, int32_t>> region;
        std::deque<std::pair<int32_t, int32_t>> queue { { sx, sy } };
        const char seed = rows[sy][sx];
        while (!queue.empty()) {
            auto [x, y] = queue.front();
            queue.pop_front();
            // The range tests come first, so rows is never indexed outside the maze; a cell
            // already in region fails the insert, which lets the search end.
            if (x < 0 || y < 0 || x >= w || y >= h || rows[y][x] != seed || !region.insert({ x, y }).second)
                continue;
            queue.insert(queue.end(), { { x + 1, y }, { x - 1, y }, { x, y + 1 }, { x, y - 1 } });
        }
        SurfaceRect changed;
        EXPECT_TRUE(floodFill(&p.surface, { 0, w, 0, h }, sx, sy, kFill, &changed));
        // Starts inside out, so that the first filled pixel sets all four sides; the maxima are
        // exclusive, hence x + 1 and y + 1 below.
        SurfaceRect expected { w, 0, h, 0 };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool inside = region.count({ x, y }) != 0;
                const uint32_t before = rows[y][x] == '#' ? kWall : kOpen;
                ASSERT_EQ(p.at(x, y), inside ? kFill : before) << sx << "," << sy << " at " << x << "," << y;
                if (inside)
                    expected = { std::min(expected.xmin, x), std::max(expected.xmax, x + 1),
                        std::min(expected.ymin, y), std::max(expected.ymax, y + 1) };
            }
        EXPECT_EQ(changed.xmin, expected.xmin);
        EXPECT_EQ(changed.xmax, expected.xmax);
        EXPECT_EQ(changed.ymin, expected.ymin);
        EXPECT_EQ(changed.ymax, expected.ymax);
    }
}

TEST(SurfacePixelOps, FloodFillEdgeCases)
{
    // The seed's own colour changes nothing.
    Pixels same(4, 4);
    same.surface.fillRect({ 0, 4, 0, 4 }, 0xFF112233);
    SurfaceRect changed;
    EXPECT_FALSE(floodFill(&same.surface, { 0, 4, 0, 4 }, 1, 1, 0xFF112233, &changed));
    EXPECT_TRUE(changed.isEmpty());
    // A seed outside the bounds changes nothing.
    EXPECT_FALSE(floodFill(&same.surface, { 0, 4, 0, 4 }, -1, 0, 0xFF000000, &changed));
    EXPECT_EQ(same.at(0, 0), 0xFF112233u);
    // An opaque surface gets the alpha byte.
    Pixels opaque(3, 3, kSurface32Opaque);
    opaque.surface.fillRect({ 0, 3, 0, 3 }, 0xFF000000);
    EXPECT_TRUE(floodFill(&opaque.surface, { 0, 3, 0, 3 }, 0, 0, 0x00FF0000, &changed));
    EXPECT_EQ(opaque.at(2, 2), 0xFFFF0000u);
    // Bounds larger than the surface stop at its edges.
    Pixels small(3, 2);
    small.surface.fillRect({ 0, 3, 0, 2 }, 0);
    // Cleared so that a maximum of 3 left by the 3 x 3 fill above cannot satisfy the check below.
    changed = SurfaceRect {};
    // The changed rectangle comes back in surface coordinates: counted from the bounds' left side
    // at -5, xmax would be 8 instead of 3.
    EXPECT_TRUE(floodFill(&small.surface, { -5, 4000, -5, 4000 }, 2, 1, 0xFF00FF00, &changed));
    EXPECT_EQ(changed.xmax, 3);
    EXPECT_EQ(changed.ymax, 2);
    EXPECT_EQ(small.at(0, 0), 0xFF00FF00u);
}

TEST(SurfacePixelOps, FloodFillOfAHugeCheckerStopsWithTheStackFull)
{
    // Every other pixel of every other row joins by thin paths: a pattern
    // that needs many segments; the fill ends early but never overruns.
    Pixels p(2000, 200);
    // Even rows are open throughout and odd rows only at every fourth pixel, so each odd row has
    // 500 bridges to the rows beside it.
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 2000; ++x)
            p.at(x, y) = (y % 2 == 0 || x % 4 == 0) ? 0xFFFFFFFF : 0xFF000000;
    SurfaceRect changed;
    EXPECT_TRUE(floodFill(&p.surface, { 0, 2000, 0, 200 }, 0, 0, 0xFF0000FF, &changed));
    EXPECT_EQ(p.at(0, 0), 0xFF0000FFu);
}

TEST(SurfacePixelOps, DissolveTapMasksAndTheFirstState)
{
    EXPECT_EQ(dissolveTapMask(4), 0xCu);
    EXPECT_EQ(dissolveTapMask(32), 0xA3000000u);
    EXPECT_EQ(dissolveTapMask(1), 0u);
    // 4 x 4, seed 0: (0, 0) first, then state 0xC is column 0, row 3.
    Pixels p(4, 4);
    p.surface.fillRect({ 0, 4, 0, 4 }, 0);
    // A count of 1 still writes two pixels: a shift register at zero stays there and never returns
    // to it from another state, so (0, 0) has to be written apart from the counted step.
    const uint32_t next
        = pixelDissolve(&p.surface, { 0, 4, 0, 4 }, &p.surface, { 0, 0 }, 0, 1, 0xFFFFFFFF, nullptr);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFFFu);
    // The low two bits of 0xC give the column, 0, and the next two the row, 3.
    EXPECT_EQ(p.at(0, 3), 0xFFFFFFFFu);
    int32_t written = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            written += p.at(x, y) != 0;
    EXPECT_EQ(written, 2);
    // One step of the register from 0xC: 0xC >> 1 = 6, its low bit was 0.
    EXPECT_EQ(next, 6u);
}

// A count far above the number of pixels must end and still have copied each one. 5 x 3 has 14
// pixels besides (0, 0), which no full period of 2^n - 1 states equals, so sizes like this need
// states that name no pixel to be passed over.
TEST(SurfacePixelOps, DissolveAskedForMoreThanTheRectangleEndsAfterOnePeriod)
{
    struct Case {
        int32_t w, h;
    };
    for (const Case& c : { Case { 4, 4 }, Case { 5, 3 }, Case { 7, 9 } }) {
        Pixels source(c.w, c.h), dest(c.w, c.h);
        source.number();
        dest.surface.fillRect({ 0, c.w, 0, c.h }, 0);
        pixelDissolve(&source.surface, { 0, c.w, 0, c.h }, &dest.surface, { 0, 0 }, 0, 1000000, 0, nullptr);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                ASSERT_EQ(dest.at(x, y), Pixels::numbered(x, y))
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(SurfacePixelOps, DissolveOfOneColumnChangesNothing)
{
    Pixels p(1, 100);
    p.surface.fillRect({ 0, 1, 0, 100 }, 0);
    // The return value is the state to continue from; getting the seed 77 back shows that the
    // register took no step.
    EXPECT_EQ(
        pixelDissolve(&p.surface, { 0, 1, 0, 100 }, &p.surface, { 0, 0 }, 77, 50, 0xFFFFFFFF, nullptr), 77u);
    for (int32_t y = 0; y < 100; ++y)
        EXPECT_EQ(p.at(0, y), 0u);
}

TEST(SurfacePixelOps, ColourBounds)
{
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> opaque;
        bool findColour;
        SurfaceRect expected;
    };
    // Expected sides are xmin, xmax, ymin, ymax with exclusive maxima: the points (3, 7), (9, 2)
    // and (1, 5) give 1, 9 + 1, 2 and 7 + 1.
    const Case cases[] = {
        // Mask 0xFF000000, colour 0, not finding: the opaque pixels.
        { { { 3, 7 } }, false, { 3, 4, 7, 8 } },
        { { { 3, 7 }, { 9, 2 }, { 1, 5 } }, false, { 1, 10, 2, 8 } },
        { {}, false, { 0, 0, 0, 0 } },
        // Finding colour 0 in alpha: everything transparent.
        { {}, true, { 0, 12, 0, 10 } },
    };
    for (const Case& c : cases) {
        Pixels p(12, 10);
        p.surface.fillRect({ 0, 12, 0, 10 }, 0);
        for (auto [x, y] : c.opaque)
            p.at(x, y) = 0xFF102030;
        SurfaceRect found;
        // 0xFF102030 under the mask is 0xFF000000, which differs from colour 0, so it counts when
        // not finding. The call answers true even when no pixel counts, with an all-zero
        // rectangle.
        EXPECT_TRUE(getColorBoundsRect(&p.surface, { 0, 12, 0, 10 }, 0xFF000000, 0, &found, c.findColour));
        EXPECT_EQ(found.xmin, c.expected.xmin);
        EXPECT_EQ(found.xmax, c.expected.xmax);
        EXPECT_EQ(found.ymin, c.expected.ymin);
        EXPECT_EQ(found.ymax, c.expected.ymax);
    }
    // Bounds larger than the surface: only its pixels are searched, and
    // the answer is relative to the bounds given.
    Pixels small(3, 2);
    small.surface.fillRect({ 0, 3, 0, 2 }, 0);
    small.at(2, 1) = 0xFF000000;
    SurfaceRect found;
    // The pixel at x = 2 lies 3 columns from the left bound of -1, so xmin is 3; y is unshifted
    // because its bound starts at 0.
    EXPECT_TRUE(getColorBoundsRect(&small.surface, { -1, 4000, 0, 4000 }, 0xFF000000, 0, &found, false));
    EXPECT_EQ(found.xmin, 3);
    EXPECT_EQ(found.xmax, 4);
    EXPECT_EQ(found.ymin, 1);
    EXPECT_EQ(found.ymax, 2);
}

} // namespace
