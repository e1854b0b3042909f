#include "render/bitmap/core/PixelSurface.h"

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
    SurfaceRect left { -10, 0, 0, 4 };
    EXPECT_FALSE(surface.lock(&left));
    EXPECT_EQ(surface.lockCount(), 0);
    EXPECT_EQ(surface.getPixels(), nullptr);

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
    std::memset(pixels, 0xEE, surface.byteSize());
    surface.unlock();

    SurfaceRect middle { 1, 2, 1, 2 };
    surface.clearRect(&middle);
    ASSERT_TRUE(surface.lock(nullptr));
    const uint8_t expect[2][6] = { { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE }, { 0xEE, 0xEE, 0, 0, 0xEE, 0xEE } };
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(surface.getPixels() + y * 8, expect[y], 6)) << "row " << y;
    surface.unlock();
}

TEST(PixelSurface, RefusedSizesHaveNoPixels)
{
    MemoryPixelSurface tooLarge(nullptr, nullptr, 40000, 40000, kSurface32Opaque);
    MemoryPixelSurface empty(nullptr, nullptr, 0, 5, kSurface32Opaque);
    EXPECT_FALSE(tooLarge.hasPixels());
    EXPECT_FALSE(tooLarge.lock(nullptr));
    EXPECT_FALSE(empty.hasPixels());
    EXPECT_NE(tooLarge.id(), empty.id());
}

}
