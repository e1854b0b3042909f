/*
 * Checks how pixel surfaces lock, clear, fill and describe their memory. Two small surfaces with
 * memory of their own stand beside the library's: one counts commits, the other stores its rows
 * bottom-up. Rectangles run xmin, xmax, ymin, ymax, with the upper bounds excluded. Most tests
 * lock, fill the memory with a known pattern, unlock, call the operation and lock again to read,
 * because pixel pointers are fetched under a lock.
 */
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts commits, so a test sees that only the last unlock commits.
class CountingSurface final : public PixelSurface {
public:
    CountingSurface()
        : PixelSurface(nullptr, nullptr, 4, 4, kSurface32Premultiplied, kCpuAccessible)
    {
    }
    bool hasPixels() const override { return true; }
    int commits = 0;

protected:
    // Rows of 16 bytes hold four 32-bit pixels, and the last argument points one past the end of
    // the 64 bytes.
    bool mapPixels() override
    {
        setMapping(m_pixels, 16, m_pixels + sizeof m_pixels);
        return true;
    }
    void commit(uint32_t) override { ++commits; }

private:
    uint8_t m_pixels[64] = {};
};

TEST(PixelSurface, LocksNestAndTheFirstRectangleStays)
{
    CountingSurface surface;
    // Cut to the surface, the columns -10 to 0 leave nothing. Such a lock must fail without
    // raising the count, so the caller owes no unlock.
    SurfaceRect left { -10, 0, 0, 4 };
    EXPECT_FALSE(surface.lock(&left));
    EXPECT_EQ(surface.lockCount(), 0);
    EXPECT_EQ(surface.getPixels(), nullptr);

    // Cut to the 4 x 4 surface this becomes columns 0 to 2 and rows 1 to 4. The second lock covers
    // more, yet the dirty rectangle stays that of the first.
    SurfaceRect first { -2, 2, 1, 9 };
    SurfaceRect second { 0, 4, 0, 4 };
    ASSERT_TRUE(surface.lock(&first));
    ASSERT_TRUE(surface.lock(&second));
    EXPECT_EQ(surface.lockCount(), 2);
    EXPECT_EQ(surface.dirtyRect().xmin, 0);
    EXPECT_EQ(surface.dirtyRect().xmax, 2);
    EXPECT_EQ(surface.dirtyRect().ymax, 4);
    surface.unlock();
    EXPECT_EQ(surface.commits, 0);
    surface.unlock();
    EXPECT_EQ(surface.commits, 1);
    EXPECT_EQ(surface.lockCount(), 0);
}

TEST(PixelSurface, ClearRectClearsWholePixelsOfTheFormat)
{
    MemoryPixelSurface surface(nullptr, nullptr, 3, 2, kSurface16Opaque);
    ASSERT_TRUE(surface.hasPixels());
    ASSERT_TRUE(surface.lock(nullptr));
    uint8_t* pixels = surface.getPixels();
    EXPECT_EQ(surface.getRowBytes(), 8); // 6 bytes rounded up to 4
    // A pattern that is not zero lets cleared bytes be told from untouched ones.
    std::memset(pixels, 0xEE, surface.byteSize());
    surface.unlock();

    SurfaceRect middle { 1, 2, 1, 2 };
    surface.clearRect(&middle);
    ASSERT_TRUE(surface.lock(nullptr));
    // Column 1 of row 1 is bytes 2 and 3 at two bytes a pixel. Only six bytes a row are compared,
    // since the last two are padding.
    const uint8_t expect[2][6] = { { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, { 0xEE, 0xEE, 0, 0, 0xEE, 0xEE } };
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(surface.getPixels() + y * 8, expect[y], 6)) << "row " << y;
    surface.unlock();
}

// fillRect's long rows are stored from an aligned word: every word of the
// rectangle takes the colour and no word beside it does, whatever the
// start's alignment and the row's length.
TEST(PixelSurface, FillRectSetsTheRectanglesWordsAtAnyStartAndLength)
{
    const int32_t w = 120;
    // The widest case ends at 5 + 100 = 105, inside the 120 columns, so words on both sides of the
    // rectangle can be checked, as can the rows above and below.
    for (int32_t xmin : { 0, 1, 2, 3, 5 })
        for (int32_t width : { 1, 4, 31, 32, 33, 47, 100 }) {
            SCOPED_TRACE(testing::Message() << "from " << xmin << ", " << width << " wide");
            MemoryPixelSurface surface(nullptr, nullptr, w, 3, kSurface32Premultiplied);
            ASSERT_TRUE(surface.lock(nullptr));
            std::memset(surface.getPixels(), 0xEE, surface.byteSize());
            surface.unlock();
            surface.fillRect({ xmin, xmin + width, 1, 2 }, 0x80402010u);
            ASSERT_TRUE(surface.lock(nullptr));
            // Mismatches are counted and tested once, so a bad fill reports one failure per case
            // and not one per pixel.
            int wrong = 0;
            for (int32_t y = 0; y < 3; ++y) {
                const auto* row
                    = reinterpret_cast<const uint32_t*>(surface.getPixels() + y * surface.getRowBytes());
                for (int32_t x = 0; x < w; ++x) {
                    const bool inside = y == 1 && x >= xmin && x < xmin + width;
                    wrong += row[x] != (inside ? 0x80402010u : 0xEEEEEEEEu);
                }
            }
            surface.unlock();
            EXPECT_EQ(wrong, 0);
        }
}

TEST(PixelSurface, RefusedSizesHaveNoPixels)
{
    // 40000 x 40000 pixels of 4 bytes are 6,400,000,000 bytes, more than 32 bits can hold. A
    // refused surface still gets an id of its own.
    MemoryPixelSurface tooLarge(nullptr, nullptr, 40000, 40000, kSurface32Opaque);
    MemoryPixelSurface empty(nullptr, nullptr, 0, 5, kSurface32Opaque);
    EXPECT_FALSE(tooLarge.hasPixels());
    EXPECT_FALSE(tooLarge.lock(nullptr));
    EXPECT_FALSE(empty.hasPixels());
    EXPECT_NE(tooLarge.id(), empty.id());
}

// Rows stored bottom-up: memory row 0 holds image row height - 1. Each
// 32-bit pixel holds its image row in its low byte and its column in the
// next, so a test reads where a pointer landed.
class BottomUpSurface final : public PixelSurface {
public:
    static constexpr int32_t kWidth = 4;
    static constexpr int32_t kHeight = 10;
    BottomUpSurface()
        : PixelSurface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied, kCpuAccessible)
    {
        // With ten rows, memory row 0 holds image row 9, so its second pixel is 9 | 1 << 8 =
        // 0x109.
        for (int32_t row = 0; row < kHeight; ++row)
            for (int32_t x = 0; x < kWidth; ++x)
                m_pixels[row][x] = uint32_t(kHeight - 1 - row) | uint32_t(x) << 8;
    }
    bool hasPixels() const override { return true; }
    bool isBottomUp() const override { return true; }
    const uint8_t* memory() const { return reinterpret_cast<const uint8_t*>(m_pixels); }

protected:
    bool mapPixels() override
    {
        // The mapping is given as it lies in memory, lowest address first with a positive row
        // size. Turning the image over is left to those who ask isBottomUp.
        setMapping(
            reinterpret_cast<uint8_t*>(m_pixels), kWidth * 4, reinterpret_cast<uint8_t*>(m_pixels + kHeight));
        return true;
    }

private:
    uint32_t m_pixels[kHeight][kWidth];
};

TEST(PixelSurface, DescribeIntoABottomUpSurfaceStartsAtItsLastMemoryRow)
{
    BottomUpSurface surface;
    SBitmapCore core;
    ASSERT_TRUE(surface.describeInto(core));
    EXPECT_EQ(surface.lockCount(), 0) << "described, then unlocked";
    EXPECT_EQ(core.format(), SBitmapCore::kFormat32);
    // Image row 0 lies in memory row 9, at byte 144. From there a row size of -16 walks down the
    // image, so a reader needs no special case for the row order.
    EXPECT_EQ(core.publishedPixels(), surface.memory() + 9 * 16);
    EXPECT_EQ(core.rowBytes(), -16);

    MemoryPixelSurface plain(nullptr, nullptr, 3, 3, kSurface16Opaque);
    ASSERT_TRUE(plain.describeInto(core));
    EXPECT_EQ(core.format(), SBitmapCore::kFormat16);
    EXPECT_EQ(core.rowBytes(), 8);
}

TEST(PixelSurface, SubSurfaceOfABottomUpParentMapsImageRows)
{
    BottomUpSurface parent;
    SurfaceRect rect { 1, 3, 5, 8 };
    {
        // The inner scope ends the view before the parent's lock count is read again.
        SubPixelSurface sub(&parent, &rect);
        EXPECT_EQ(parent.lockCount(), 1) << "the parent stays locked while the view lives";
        EXPECT_EQ(sub.width(), 2);
        EXPECT_EQ(sub.height(), 3);
        EXPECT_FALSE(sub.isBottomUp());
        ASSERT_TRUE(sub.lock(nullptr));
        // The view's first row is image row 5, which is memory row 4, and its first column is 1:
        // byte 4 x 16 + 4 = 68 of the parent.
        const uint8_t* first = sub.getPixels();
        EXPECT_EQ(sub.getRowBytes(), -16);
        for (int32_t y = 0; y < 3; ++y) {
            const uint32_t pixel
                = *reinterpret_cast<const uint32_t*>(first + ptrdiff_t(y) * sub.getRowBytes());
            EXPECT_EQ(pixel & 0xFF, uint32_t(5 + y)) << "image row";
            EXPECT_EQ(pixel >> 8, 1u) << "column";
        }
        sub.unlock();
    }
    EXPECT_EQ(parent.lockCount(), 0);

    // A rectangle reaching past the parent is cut to it.
    SurfaceRect wide { -4, 9, 8, 20 };
    // Cut to the 4 x 10 parent, the rectangle keeps columns 0 to 4 and rows 8 to 10. The view is
    // declared after its parent and so is destroyed before it.
    SubPixelSurface cut(&parent, &wide);
    EXPECT_EQ(cut.width(), 4);
    EXPECT_EQ(cut.height(), 2);
}

TEST(PixelSurface, BottomUpClearRectClearsTheImageRows)
{
    BottomUpSurface surface;
    SurfaceRect rows { 0, 4, 2, 4 };
    surface.clearRect(&rows);
    const uint32_t* memory = reinterpret_cast<const uint32_t*>(surface.memory());
    for (int32_t row = 0; row < 10; ++row) {
        const int32_t imageRow = 9 - row;
        const bool cleared = imageRow >= 2 && imageRow < 4;
        // Two pixels are needed to judge a row: image row 0, column 0 holds 0 from the start and
        // would look cleared, while column 1 holds 0x100. Image rows 2 and 3 are memory rows 7 and
        // 6.
        EXPECT_EQ(memory[row * 4] == 0 && memory[row * 4 + 1] == 0, cleared) << "memory row " << row;
    }
}

} // namespace
