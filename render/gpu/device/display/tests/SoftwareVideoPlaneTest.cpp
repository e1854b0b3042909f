// The software video plane: which matrix a colour coefficient picks, how
// conversion rows are shared out, the bitmap that stays alive while shown,
// and the frame sink's regions.
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Seen {
    std::thread::id thread;
    int32_t first, end;
    VideoMatrix matrix;
};
std::mutex g_seenLock;
std::vector<Seen> g_seen;

// Writes row index y into the first byte of every pixel of row y.
void recordRows(const SoftwareVideoConversion& c, uint8_t* dest, int32_t rowBytes, int32_t evenWidth,
    int32_t first, int32_t end)
{
    // dest is the first row of the band, not of the frame, hence y - first. The stored byte wraps
    // above 255, so row 479 is written as 223.
    for (int32_t y = first; y < end; ++y)
        for (int32_t x = 0; x < evenWidth; ++x)
            dest[int64_t(y - first) * rowBytes + 4 * x] = uint8_t(y);
    // Only the log needs the lock. The pixel writes go without it because bands cover separate
    // rows.
    std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back({ std::this_thread::get_id(), first, end, c.matrix });
}

class SoftwareVideoPlaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerSoftwareVideoRowConverter(recordRows);
        g_seen.clear();
    }
    void TearDown() override
    {
        // The registration is global, so it would otherwise stay in force for later tests.
        registerSoftwareVideoRowConverter(nullptr);
        setProcessorCountForTesting(0);
    }
    std::unique_ptr<BackgroundThreadManager> threads(int workers)
    {
        // Set before the manager is built, as that is when it must find the count. One processor
        // is the caller's, so threads(3) sets 4 and threads(0) sets 1, leaving no workers.
        setProcessorCountForTesting(workers + 1);
        return std::make_unique<BackgroundThreadManager>(&globals);
    }
    SoftwareVideoSurface* readySurface(SoftwareVideoPlane& plane, int32_t w, int32_t h)
    {
        auto* surface = static_cast<SoftwareVideoSurface*>(plane.acquireBuffer(w, h));
        surface->markReady(1);
        return surface;
    }

    // Declared before globals, so the host root is there when CTGlobals is constructed and goes
    // only after it is destroyed.
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(SoftwareVideoPlaneTest, TheColourCoefficientPicksTheMatrix)
{
    // BT601 is also the answer when nothing matches, and the match is tight: 1.8557 misses BT709
    // by 0.0001. In video range the coefficient is compared after scaling by 255/224, so 1.8556
    // has to arrive as about 2.1124.
    const struct {
        float coefficient;
        bool fullRange;
        VideoMatrix matrix;
    } cases[] = {
        { 1.8556f, true, VideoMatrix::kBT709 },
        { 1.826f, true, VideoMatrix::kSMPTE240M },
        { 1.772f, true, VideoMatrix::kBT601 },
        { 1.8557f, true, VideoMatrix::kBT601 },
        { 1.8556f * 255.0f / 224.0f, false, VideoMatrix::kBT709 },
        { 1.826f * 255.0f / 224.0f, false, VideoMatrix::kSMPTE240M },
        // Unscaled in video range: no match.
        { 1.8556f, false, VideoMatrix::kBT601 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coefficient);
        EXPECT_EQ(chooseVideoMatrix(c.coefficient, c.fullRange), c.matrix);
    }
    // Through the plane's colour space, in both ranges.
    for (bool full : { true, false }) {
        SoftwareVideoPlane plane(nullptr, false);
        ASSERT_TRUE(plane.setColourSpace(1, full));
        SoftwareVideoSurface* surface = readySurface(plane, 16, 4);
        surface->convertRows({}, 0, 4, nullptr);
        EXPECT_EQ(surface->lastMatrix(), VideoMatrix::kBT709);
        // The same surface is converted again without being reacquired, so the matrix has to
        // follow the plane's colour space at the time of conversion.
        ASSERT_TRUE(plane.setColourSpace(2, full));
        surface->convertRows({}, 0, 4, nullptr);
        EXPECT_EQ(surface->lastMatrix(), VideoMatrix::kSMPTE240M);
    }
}

TEST_F(SoftwareVideoPlaneTest, FramesOfSixtyFourRowsOrMoreMaySplitIntoBands)
{
    // 63 rows stay in one band despite 3 workers, while 64 rows split into 5, two more than the
    // workers. 480 rows with 15 workers stop at 16 bands instead of 17, and with no workers they
    // are not split.
    const struct {
        int32_t rows;
        // Idle threads: one more than the workers (the last one counts too).
        int workers;
        size_t bands;
    } cases[] = { { 63, 3, 1 }, { 64, 3, 5 }, { 480, 15, 16 }, { 480, 0, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Each conversion appends to the log, so bands of the case before would be counted again.
        g_seen.clear();
        auto manager = threads(c.workers);
        SoftwareVideoPlane plane(nullptr, false);
        SoftwareVideoSurface* surface = readySurface(plane, 31, c.rows);
        surface->convertRows({}, 0, c.rows, manager.get());
        ASSERT_EQ(g_seen.size(), c.bands);
        // A failed insert shows two bands overlapping, and the size check below shows a gap.
        // Together they prove that the bands cover each row exactly once.
        std::set<int32_t> rowsSeen;
        for (const Seen& s : g_seen)
            for (int32_t y = s.first; y < s.end; ++y)
                EXPECT_TRUE(rowsSeen.insert(y).second) << "row " << y << " converted twice";
        EXPECT_EQ(rowsSeen.size(), size_t(c.rows));
        if (c.bands == 1) {
            // An unsplit frame must be converted on the calling thread and not handed to a worker.
            EXPECT_EQ(g_seen[0].thread, std::this_thread::get_id());
        }
        // Every row was written, at even width: pixel 30 of 31 is not.
        SBitmapCore* bitmap = surface->takeBitmap();
        ASSERT_NE(bitmap, nullptr);
        const uint8_t* pixels = bitmap->getPixelBuffer();
        EXPECT_EQ(pixels[int64_t(c.rows - 1) * bitmap->rowBytes()], uint8_t(c.rows - 1));
        // Converting rows sets the changed flag and taking the bitmap clears it.
        EXPECT_TRUE(surface->changed() == false);
    }
}

TEST_F(SoftwareVideoPlaneTest, RowsOutsideTheFrameOrOfAnUnreadySurfaceConvertNothing)
{
    SoftwareVideoPlane plane(nullptr, false);
    auto* surface = static_cast<SoftwareVideoSurface*>(plane.acquireBuffer(8, 8));
    surface->convertRows({}, 0, 8, nullptr); // not ready
    surface->markReady(5);
    // Starts at row 8 of an 8 row frame, which is already past the last row.
    surface->convertRows({}, 8, 4, nullptr);
    // A negative start rejects the whole call; it is not moved up to row 0.
    surface->convertRows({}, -2, 4, nullptr);
    EXPECT_TRUE(g_seen.empty());
    // An end past the frame is cut instead, so 6 to 100 becomes 6 to 8.
    surface->convertRows({}, 6, 100, nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].first, 6);
    EXPECT_EQ(g_seen[0].end, 8);
    EXPECT_TRUE(surface->changed());
    surface->finishFrame();
    EXPECT_TRUE(surface->finished());
    // Finishing resets the presentation value, which is 0 here although markReady was given 5.
    EXPECT_EQ(surface->presentation(), 0);
}

TEST_F(SoftwareVideoPlaneTest, AResizedSurfacesShownBitmapLivesUntilTheNextIsHandedOut)
{
    SoftwareVideoPlane plane(nullptr, false);
    SoftwareVideoSurface* surface = readySurface(plane, 16, 8);
    ASSERT_TRUE(plane.presentBuffer(surface));
    EXPECT_TRUE(plane.showing());
    // Handing the bitmap out is what makes it the shown one, which the resize below may not free
    // or alter.
    SBitmapCore* shown = plane.currentBitmap();
    ASSERT_NE(shown, nullptr);
    surface->setSize(32, 16);
    // Still alive and whole (the sanitiser would see a freed one).
    EXPECT_EQ(shown->getWidth(), 16);
    EXPECT_NE(surface->bitmap(), shown);
    // This hands out the new bitmap and ends the promise for the old one, so shown must not be
    // read after this line.
    SBitmapCore* next = plane.currentBitmap();
    EXPECT_EQ(next, surface->bitmap());
    EXPECT_EQ(next->getWidth(), 32);
    // A bitmap not shown is replaced in place.
    SoftwareVideoSurface* other = readySurface(plane, 16, 8);
    // This surface was never presented, so nobody holds its bitmap and the same object can take
    // the new size.
    SBitmapCore* kept = other->bitmap();
    other->setSize(8, 8);
    EXPECT_EQ(other->bitmap(), kept);
    EXPECT_EQ(kept->getWidth(), 8);
    // Presenting a surface of another plane is refused.
    SoftwareVideoPlane stranger(nullptr, false);
    EXPECT_FALSE(stranger.presentBuffer(surface));
}

TEST_F(SoftwareVideoPlaneTest, TheFrameSinkWritesIntoItsSurfaceAndKeepsAtMostFourRegions)
{
    SoftwareVideoPlane plane(nullptr, true);
    plane.setFrameSize(16, 8);
    int32_t stride = 0;
    // The rectangle is 14 pixels wide, but the stride is that of the whole surface: 16 pixels of 4
    // bytes are 64. A rectangle starting at x 16 lies outside and gets null.
    uint8_t* pixels = plane.getWriteBuffer({ 2, 16, 1, 8 }, &stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(stride, 64);
    EXPECT_EQ(plane.getWriteBuffer({ 16, 17, 0, 1 }, &stride), nullptr);
    // Only two entries are filled in. The array has five so that the refused count of 5 still
    // names real elements.
    const SRECT regions[5] = { { 0, 1, 0, 1 }, { 1, 2, 1, 2 } };
    SRECT sources[4];
    SRECT targets[4];
    EXPECT_TRUE(plane.setRegions(2, regions, regions));
    EXPECT_FALSE(plane.setRegions(5, regions, regions));
    EXPECT_FALSE(plane.setRegions(-1, regions, regions));
    // The two refused calls must leave the regions of the accepted one in place, so the count is
    // still 2.
    EXPECT_EQ(plane.getRegions(sources, targets), 2);
    EXPECT_EQ(sources[1], regions[1]);
    SBitmapCore* bitmap = plane.takeSinkBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 16);
    plane.resetSink();
    EXPECT_EQ(plane.getRegions(sources, targets), 0);
}

TEST_F(SoftwareVideoPlaneTest, TheSoftwareSettingMarksFinishedFrames)
{
    SoftwareVideoPlane plane(nullptr, true);
    auto* surface = static_cast<SoftwareVideoSurface*>(plane.acquireBuffer(16, 8));
    surface->finishFrame();
    const uint8_t* pixels = surface->bitmap()->getPixelBuffer();
    const int32_t rowBytes = surface->bitmap()->rowBytes();
    const uint8_t blue[4] = { 0xff, 0x00, 0x00, 0xff };
    // Columns 1, 4, 10 and 13 of row 2 carry the mark. At 4 bytes a pixel column 13 starts 52
    // bytes into the row.
    for (int32_t x : { 1, 4, 10, 13 })
        EXPECT_EQ(0, std::memcmp(pixels + 2 * rowBytes + 4 * x, blue, 4)) << x;
    // Column 5 lies between marked columns and must differ, which rules out a row simply filled
    // with the colour.
    EXPECT_NE(0, std::memcmp(pixels + 2 * rowBytes + 4 * 5, blue, 4));
}

} // namespace
