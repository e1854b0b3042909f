// Bitmap-context surfaces: the layout createBitmapContext gives each
// format, external-pixel surfaces that allocate nothing, and the commit
// that copies a locked rectangle into the owner's texture only when asked to.
#include "render/gpu/device/CGPixelSurface.h"

#include "platform/ios/gl/GLTestTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Runs memory-backed surfaces through their life without a real screen. createBitmapContext comes
// before any locking, because it supplies the memory and the context that lock, getPixels and the
// row size then describe; a surface over external pixels gets both later, from its caller. The
// upload checks nest two locks on one surface while a fake GL device records texture uploads and
// an owner records the rectangles it is told of. The last test dirties, frees and remakes large
// surfaces, so that memory handed on would show its old contents.
constexpr uint32_t kCpu = PixelSurface::kCpuAccessible;

TEST(CGPixelSurfaceTest, TheBitmapContextDescribesEachFormatsMemory)
{
    // Width 30 is chosen so that padding would show: the rows are 60 and 120 bytes, and rounding
    // them up to 16 would give 64 and 128. Both 32-bit formats expect the same info value, so only
    // format() tells them apart.
    const struct {
        uint32_t format;
        int32_t bitsPerComponent;
        uint32_t info;
        int32_t stride;
    } cases[] = {
        { kSurface16Opaque, 5, 0x1006, 2 * 30 },
        { kSurface32Opaque, 8, 0x2006, 4 * 30 },
        { kSurface32Premultiplied, 8, 0x2006, 4 * 30 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        CGMemoryPixelSurface surface(nullptr, 30, 7, c.format, kCpu, nullptr);
        EXPECT_FALSE(surface.hasPixels());
        ASSERT_TRUE(surface.createBitmapContext());
        EXPECT_TRUE(surface.hasPixels());
        EXPECT_EQ(surface.format(), c.format);
        EXPECT_EQ(surface.bitsPerComponent(), c.bitsPerComponent);
        EXPECT_EQ(surface.bitmapInfo(), c.info);
        EXPECT_EQ(surface.getRowBytes(), c.stride) << "rows are not padded";
        CGBitmapContext* context = surface.bitmapContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->bytesPerRow(), c.stride);
        // Only the start of the memory is aligned to 16. With 60-byte rows the second row starts
        // at offset 60, so code must not assume that each row is aligned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(context->data()) % 16, 0u);
        ASSERT_TRUE(surface.lock(nullptr));
        EXPECT_EQ(surface.getPixels(), context->data());
        // The limit is one past the last row: 7 rows of 60 bytes end at offset 420, 7 rows of 120
        // at 840.
        EXPECT_EQ(surface.getPixelLimit(), context->data() + c.stride * 7);
        surface.unlock();
    }
    // Released and made again: the same memory, described again.
    CGMemoryPixelSurface again(nullptr, 8, 8, kSurface32Opaque, kCpu, nullptr);
    ASSERT_TRUE(again.createBitmapContext());
    uint8_t* memory = again.bitmapContext()->data();
    // Releasing drops the context but not the memory, so hasPixels stays true while bitmapContext
    // is null.
    again.releaseBitmapContext();
    EXPECT_EQ(again.bitmapContext(), nullptr);
    EXPECT_TRUE(again.hasPixels());
    ASSERT_TRUE(again.createBitmapContext());
    EXPECT_EQ(again.bitmapContext()->data(), memory);

    // The height is valid here, so a zero or negative width alone must be enough to refuse.
    for (int32_t size : { 0, -4 }) {
        CGMemoryPixelSurface none(nullptr, size, 8, kSurface32Opaque, kCpu, nullptr);
        EXPECT_FALSE(none.createBitmapContext());
        EXPECT_FALSE(none.hasPixels());
    }
    // 0x40000 squared is 2^36 pixels, or 2^38 bytes. In 32 bits that product wraps to 0 and would
    // look like a tiny surface, although a single row of 2^20 bytes is still in range.
    CGMemoryPixelSurface huge(nullptr, 0x40000, 0x40000, kSurface32Opaque, kCpu, nullptr);
    EXPECT_FALSE(huge.createBitmapContext()) << "checked before anything is asked of memory";
}

TEST(CGPixelSurfaceTest, AnExternalPixelSurfaceDrawsOnlyOverPixelsMappedIn)
{
    CGMemoryPixelSurface surface(
        nullptr, 16, 16, kSurface32Premultiplied, kCpu | CGPixelSurface::kExternalPixels, nullptr);
    // Success here does not mean that a context exists: for external pixels the call returns true
    // and leaves bitmapContext null.
    ASSERT_TRUE(surface.createBitmapContext());
    EXPECT_FALSE(surface.hasPixels()) << "no memory of its own";
    EXPECT_EQ(surface.bitmapContext(), nullptr);
    EXPECT_EQ(surface.getLockedRectContext(), nullptr);

    uint32_t outside[16 * 16] = {};
    // The order is xmin, xmax, ymin, ymax with exclusive ends, so this is 10 - 2 = 8 columns by 7
    // - 4 = 3 rows.
    const SurfaceRect rect { 2, 10, 4, 7 };
    surface.lock(&rect); // nothing to map: the count stays 0, the rectangle is kept
    surface.setExternalPixels(reinterpret_cast<uint8_t*>(outside));
    CGBitmapContext* context = surface.getLockedRectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->width(), 8);
    EXPECT_EQ(context->height(), 3);
    // The context covers 8 columns, but its row step stays that of the whole surface, 16 * 4 = 64
    // bytes. A step of 8 * 4 = 32 would land in the middle of a row.
    EXPECT_EQ(context->bytesPerRow(), 64);
    EXPECT_EQ(surface.getLockedRectContext(), context) << "kept";
    // This ends the mapping as well as the context: getLockedRectContext must not build a new one
    // from the pixels set earlier.
    surface.releaseExternalContext();
    EXPECT_EQ(surface.bitmapContext(), nullptr);
    EXPECT_EQ(surface.getLockedRectContext(), nullptr);
}

// An owner without a screen context that keeps the committed rectangles in order, so each upload
// can be matched with its notice.
struct NoScreen final : CGSurfaceOwner {
    EAGLContext* screenContext() override { return nullptr; }
    void rectCommitted(const SurfaceRect& rect) override { noted.push_back(rect); }
    std::vector<SurfaceRect> noted;
};

// A locked band of whole rows uploads whole rows; a narrower rectangle only
// its columns.
void expectUploadsOfLockedArea(const SurfaceRect& band, const char* what)
{
    GLFakeDevice fake;
    NoScreen owner;
    // An upload needs the commit flag, an unlock flag of 0 and a 32-bit format. Each row after the
    // first takes away exactly one of these.
    const struct {
        const char* name;
        uint32_t flags;
        uint32_t format;
        uint32_t unlockFlag;
        size_t uploads;
    } cases[] = {
        { "committing", kCpu | CGPixelSurface::kCommitsToOwner, kSurface32Premultiplied, 0, 1 },
        { "discarded", kCpu | CGPixelSurface::kCommitsToOwner, kSurface32Premultiplied, 1, 0 },
        { "not committing", kCpu, kSurface32Premultiplied, 0, 0 },
        { "16-bit", kCpu | CGPixelSurface::kCommitsToOwner, kSurface16Opaque, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake device is shared by the cases and its list keeps growing, so each case counts
        // from its own start.
        const size_t before = fake.textureUploads().size();
        owner.noted.clear();
        CGMemoryPixelSurface surface(nullptr, 20, 10, c.format, c.flags, &owner);
        ASSERT_TRUE(surface.createBitmapContext());
        ASSERT_TRUE(surface.lock(&band));
        // The inner lock asks for the whole surface, yet the upload below must still be the band:
        // the outermost lock decides the area.
        ASSERT_TRUE(surface.lock(nullptr));
        surface.unlock(c.unlockFlag);
        EXPECT_EQ(fake.textureUploads().size(), before) << "nested unlocks commit nothing";
        surface.unlock(c.unlockFlag);
        ASSERT_EQ(fake.textureUploads().size() - before, c.uploads);
        EXPECT_EQ(owner.noted.size(), c.uploads) << "the owner hears of each upload";
        if (c.uploads) {
            const GLFakeDevice::TextureImage& upload = fake.textureUploads().back();
            EXPECT_EQ(upload.x, band.xmin);
            EXPECT_EQ(upload.y, band.ymin);
            EXPECT_EQ(upload.width, band.xmax - band.xmin) << what;
            EXPECT_EQ(upload.height, band.ymax - band.ymin);
            EXPECT_EQ(upload.format, GLenum(GL_BGRA_EXT));
            const SurfaceRect& noted = owner.noted.back();
            EXPECT_EQ((std::array { noted.xmin, noted.xmax, noted.ymin, noted.ymax }),
                (std::array { band.xmin, band.xmax, band.ymin, band.ymax }));
        }
    }
}

TEST(CGPixelSurfaceTest, OnlyACommittingSurfaceUploadsItsLockedBandOnUnlock)
{
    expectUploadsOfLockedArea(SurfaceRect { 0, 20, 3, 9 }, "whole rows");
}

TEST(CGPixelSurfaceTest, OnlyACommittingSurfaceUploadsItsLockedRectangleOnUnlock)
{
    // Five of 20 columns are locked, giving a 5 by 6 upload at (2, 3). The pixels are not
    // contiguous in memory: 20 bytes are wanted from each 80-byte row.
    expectUploadsOfLockedArea(SurfaceRect { 2, 7, 3, 9 }, "the locked columns only");
}

// A big surface's memory goes to the next surface of about its size once it
// is freed: that surface still starts with every byte zero and may use all
// of its own rows, whether it is as large, a little larger or smaller, and
// however many were freed before it.
TEST(CGPixelSurfaceTest, ASurfaceMadeAfterBigOnesWereFreedStartsZeroedOverAllItsRows)
{
    const int32_t height = 512;
    // Widths of the surfaces freed, then of those made after them.
    const struct {
        // At 512 rows, width 640 takes 1,310,720 bytes and 648 takes 16,384 more, so a freed block
        // of about the right size may still be too small. In the last row, 1200 is wider than
        // anything freed.
        std::vector<int32_t> freed;
        std::vector<int32_t> made;
    } cases[] = {
        { { 640 }, { 640 } },
        { { 640 }, { 648 } },
        { { 648 }, { 600 } },
        { { 640, 640, 640, 648, 700, 640 }, { 640, 648, 640, 700, 640, 640, 1200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made.size());
        std::vector<std::unique_ptr<CGMemoryPixelSurface>> freed;
        for (int32_t width : c.freed) {
            freed.push_back(std::make_unique<CGMemoryPixelSurface>(
                nullptr, width, height, kSurface32Premultiplied, kCpu, nullptr));
            ASSERT_TRUE(freed.back()->createBitmapContext());
            uint8_t* pixels = freed.back()->bitmapContext()->data();
            std::memset(pixels, 0xAB, size_t(freed.back()->getRowBytes()) * height);
        }
        // All the old surfaces go before the first new one is made, so their memory is available
        // for reuse.
        freed.clear();
        // The new surfaces stay alive until the case ends. If two of them shared memory, the 0xCD
        // fill of one would spoil the zero count of a later one.
        std::vector<std::unique_ptr<CGMemoryPixelSurface>> made;
        for (int32_t width : c.made) {
            made.push_back(std::make_unique<CGMemoryPixelSurface>(
                nullptr, width, height, kSurface32Premultiplied, kCpu, nullptr));
            CGMemoryPixelSurface& surface = *made.back();
            ASSERT_TRUE(surface.createBitmapContext());
            // madeZeroed is only the surface's own word; the count below checks it byte by byte.
            EXPECT_TRUE(surface.madeZeroed());
            uint8_t* pixels = surface.bitmapContext()->data();
            const size_t bytes = size_t(surface.getRowBytes()) * height;
            EXPECT_EQ(std::count(pixels, pixels + bytes, uint8_t(0)), ptrdiff_t(bytes)) << width;
            std::memset(pixels, 0xCD, bytes); // every row is the surface's own
        }
    }
}

} // namespace
