// media/video/frames/tests/PictureBandsTest.cpp: the band plan of tall
// pictures, and bands on real job threads (odd band heights, bottom-up
// bitmaps) giving the whole picture's pixels.
#include "media/video/frames/PictureBands.h"
#include "media/video/tests/PictureFixture.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using videotest::Bitmap;
using videotest::Picture;

TEST(PictureBandsTest, TallPicturesAreSharedOutInEqualBands)
{
    // The calling thread takes a band too, so the divisor is workers + 1: 1000 rows with 7 idle
    // give 1000 / 8 = 125. At 479 rows nothing is shared out, and 20 idle threads still give only
    // 15 workers: 1080 / 16 = 67, which leaves 8 rows over the equal shares.
    const struct {
        int32_t height, idle, bandRows, workers;
    } kPlans[] = {
        { 479, 15, 0, 0 },
        { 480, 3, 120, 3 },
        { 1000, 7, 125, 7 },
        { 480, 0, 0, 0 },
        { 1080, 20, 67, 15 },
    };
    for (const auto& p : kPlans) {
        const PictureBandPlan plan = planPictureBands(p.height, p.idle);
        EXPECT_EQ(plan.bandRows, p.bandRows) << p.height << " rows, " << p.idle << " idle";
        EXPECT_EQ(plan.workers, p.workers) << p.height << " rows, " << p.idle << " idle";
    }
}

class PictureBandsThreadsTest : public testing::Test {
protected:
    // The processor count is kept outside the fixture, so it is reset after each test and does not
    // carry over into the next.
    void TearDown() override { setProcessorCountForTesting(0); }
    std::unique_ptr<BackgroundThreadManager> threads(int workers)
    {
        // The count is set before the manager is built. With threads(7) it is 8, which fits the
        // 1000-row plan of 7 workers and the caller.
        setProcessorCountForTesting(workers + 1);
        return std::make_unique<BackgroundThreadManager>(&globals);
    }
    // Declared before globals, so the root exists when globals is constructed and is destroyed
    // after it.
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(PictureBandsThreadsTest, BandsOnWorkersGiveTheWholePictureUpright)
{
    auto pool = threads(7);
    for (bool bottomUp : { false, true }) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        Picture picture(10, 1000, false, false);
        Bitmap bitmap(10, 1000, bottomUp);
        uint8_t* first = bitmap.target.pixels;
        int32_t rowBytes = bitmap.target.rowBytes;
        // In a bottom-up bitmap the picture's top row is the last in memory, so writing starts at
        // row 999 and steps back by a negative stride.
        if (bottomUp) {
            first += intptr_t(999) * rowBytes;
            rowBytes = -rowBytes;
        }
        ASSERT_TRUE(convertPictureInBands(picture.handle(), first, rowBytes, pool.get()));
        for (int32_t y = 0; y < 1000; ++y)
            for (int32_t x = 0; x < 10; ++x)
                ASSERT_EQ(bitmap.at(x, y), picture.expected(x, y)) << x << "," << y;
    }
}

TEST_F(PictureBandsThreadsTest, MissingPlanesLeaveTheBitmapAsItWas)
{
    Picture picture(4, 4, false, false);
    Bitmap bitmap(4, 4);
    PicturePlanes* planes = picture.handle()->planes;
    uint8_t* cr = planes->v;
    planes->v = nullptr;
    convertPictureBand(bitmap.target.pixels, bitmap.target.rowBytes, 4, picture.handle(), 0, 4);
    EXPECT_EQ(bitmap.pixels[0], 0x12345678u);
    // The v plane is put back first, so that the second call is refused for the missing y plane
    // alone.
    planes->v = cr;
    planes->y = nullptr;
    EXPECT_FALSE(
        convertPictureInBands(picture.handle(), bitmap.target.pixels, bitmap.target.rowBytes, nullptr));
}

} // namespace
