// render/bitmap/codecs/tests/VideoFramesTest.cpp: frames converted into
// a core in bands shared out to idle workers, the core set up again when
// the frame size changes, and frame sources retained once.
#include "render/bitmap/codecs/VideoFrames.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/PixelFetch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Which rows each thread converted.
struct Seen {
    std::thread::id thread;
    // A half-open range: end is the first row not converted.
    int32_t first, end;
};
// Bands are converted on several threads at once, so appends to g_seen take this lock.
std::mutex g_seenLock;
std::vector<Seen> g_seen;

// Packed RGB planes: plane 0, three bytes a pixel.
void convertPackedRgb(const VideoConversion& c, uint8_t* dest, int32_t rowBytes, int32_t width,
    int32_t firstRow, int32_t endRow)
{
    {
        // Held only for the append, so that the bands themselves can still run in parallel.
        std::lock_guard<std::mutex> hold(g_seenLock);
        g_seen.push_back({ std::this_thread::get_id(), firstRow, endRow });
    }
    for (int32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* in = c.planes[0] + ptrdiff_t(y) * c.strides[0];
        // dest is the band's own first row, while the source is indexed by the row in the frame:
        // for a band starting at 64, row 64 is written at dest + 0.
        auto* out = reinterpret_cast<uint32_t*>(dest + ptrdiff_t(y - firstRow) * rowBytes);
        // Bytes 1, 2, 3 become the opaque word 0xFF010203.
        for (int32_t x = 0; x < width; ++x)
            out[x] = 0xFF000000u | uint32_t(in[3 * x]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x + 2];
    }
}

// Owns the samples together with a frame that points into them. The owner and plane pointers refer
// to this very object, so it must stay where it was built.
struct Frame {
    Frame(int32_t width, int32_t height)
        : rgb(size_t(width) * size_t(height) * 3)
    {
        // The i / 997 term breaks the 256-byte period of i * 7. Without it a 640-pixel row, 1920
        // bytes long, would repeat every second row, and a band converted from the wrong rows
        // could go unnoticed.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 7 + i / 997);
        frame.width = width;
        frame.height = height;
        frame.conversion.planes[0] = rgb.data();
        frame.conversion.strides[0] = width * 3;
        frame.geometry.rect[2] = width;
        frame.owner = this;
        // The lambda captures nothing, so it finds its Frame through owner, and the count shows
        // how often the frame was given back.
        frame.releaseUse = [](DecodedVideoFrame* f) { ++static_cast<Frame*>(f->owner)->released; };
    }
    std::vector<uint8_t> rgb;
    DecodedVideoFrame frame;
    int released = 0;
};

// Copies just the visible width of each row, leaving out padding up to rowBytes, and reads every
// pixel as a 32-bit word.
std::vector<uint32_t> videoPixelsOf(SBitmapCore& core)
{
    std::vector<uint32_t> out;
    core.lockBits(false);
    for (int32_t y = 0; y < core.getHeight(); ++y) {
        const auto* row
            = reinterpret_cast<const uint32_t*>(core.getPixelBuffer() + ptrdiff_t(y) * core.rowBytes());
        out.insert(out.end(), row, row + core.getWidth());
    }
    core.unlockBits();
    return out;
}

class VideoFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerVideoRowConverter(convertPackedRgb);
        g_seen.clear();
    }
    void TearDown() override
    {
        // Takes back the converter registered in SetUp and the processor count set by threads(),
        // so neither carries over into later tests.
        registerVideoRowConverter(nullptr);
        setProcessorCountForTesting(0);
    }
    // count workers, one thread more than the workers being idle.
    std::unique_ptr<BackgroundThreadManager> threads(int workers)
    {
        setProcessorCountForTesting(workers + 1);
        return std::make_unique<BackgroundThreadManager>(&globals);
    }

    // Declared before globals, so it is built first and destroyed last.
    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(VideoFrames, BandsOfAtLeast64RowsGoToIdleWorkers)
{
    // The expected band height is the rows divided among the idle workers plus the caller, but at
    // least 64. For 1080 rows and 15 idle, 1080 / 16 gives 67; 15 bands cover 1005 rows and leave
    // 75 for the caller. For 480 rows, 30 is raised to 64, and 7 bands leave 32. A frame of 64
    // rows or fewer gets no bands.
    const struct {
        int32_t height, idle;
        int32_t bandRows, bands;
    } kRows[] = {
        { 480, 15, 64, 7 },
        { 64, 15, 0, 0 },
        { 65, 15, 64, 1 },
        { 1080, 15, 67, 15 },
        { 480, 1, 240, 1 },
        { 480, 0, 0, 0 },
        { 200, 15, 64, 3 },
    };
    for (const auto& row : kRows) {
        const VideoBandPlan plan = planVideoBands(row.height, row.idle);
        EXPECT_EQ(plan.bandRows, row.bandRows) << row.height << " rows, " << row.idle;
        EXPECT_EQ(plan.bands, row.bands) << row.height << " rows, " << row.idle;
    }
}

TEST_F(VideoFrames, A640By480FrameGives7BandsAndThePlayerThreadTheRest)
{
    auto pool = threads(15);
    Frame f(640, 480);
    SBitmapCore core;
    ASSERT_TRUE(convertFrame(&core, pool.get(), false, f.frame));
    EXPECT_EQ(f.released, 1);
    std::vector<std::pair<int32_t, int32_t>> bands, mine;
    // Read without the lock, which relies on convertFrame returning only after all its bands are
    // done.
    for (const Seen& s : g_seen)
        (s.thread == std::this_thread::get_id() ? mine : bands).push_back({ s.first, s.end });
    // Workers may finish in any order, so the bands are sorted by first row before they are
    // compared.
    std::sort(bands.begin(), bands.end());
    ASSERT_EQ(bands.size(), 7u);
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(bands[size_t(k)], std::make_pair(64 * k, 64 * (k + 1)));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0], std::make_pair(448, 480));
    // Getting all 15 shows that convertFrame gave back every thread it had reserved.
    EXPECT_EQ(pool->reserveThreads(15, nullptr, true), 15) << "every worker is idle again";
}

TEST_F(VideoFrames, ShortFramesStayOnThePlayerThread)
{
    auto pool = threads(15);
    // 64 rows are just one minimum band, so nothing is shared out although 15 workers are idle.
    Frame f(32, 64);
    SBitmapCore core;
    ASSERT_TRUE(convertFrame(&core, pool.get(), false, f.frame));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(g_seen[0].first, 0);
    EXPECT_EQ(g_seen[0].end, 64);
}

TEST_F(VideoFrames, EveryWorkerCountGivesTheSameBytes)
{
    Frame f(320, 300);
    std::vector<uint32_t> first;
    // The three counts split 300 rows differently: no bands, one band of 150 rows, and four bands
    // of 64 with 44 rows left for the caller.
    for (int workers : { 0, 1, 15 }) {
        auto pool = workers ? threads(workers) : nullptr;
        SBitmapCore core;
        ASSERT_TRUE(convertFrame(&core, pool.get(), false, f.frame));
        const std::vector<uint32_t> pixels = videoPixelsOf(core);
        if (first.empty())
            first = pixels;
        else
            EXPECT_EQ(pixels, first) << workers << " workers";
    }
    ASSERT_EQ(first.size(), 320u * 300u);
    // Checks one pixel against the source bytes, as results that merely agree with each other
    // could all be wrong. Pixel 1 takes bytes 3 to 5.
    EXPECT_EQ(first[1], 0xFF000000u | uint32_t(f.rgb[3]) << 16 | uint32_t(f.rgb[4]) << 8 | f.rgb[5]);
}

TEST_F(VideoFrames, ASizeChangeSetsTheCoreUpAgainAndTheSameSizeReusesIt)
{
    SBitmapCore core;
    Frame small(320, 240), big(640, 480);
    // Only the small frame sets this, so the later isTransparent check on the big one shows that
    // the flag does not survive a new setup.
    small.frame.alphaMode = 2;
    ASSERT_TRUE(convertFrame(&core, static_cast<BackgroundThreadManager*>(nullptr), false, small.frame));
    EXPECT_TRUE(core.isTransparent());
    EXPECT_TRUE(core.dynamicFrame());
    EXPECT_EQ(core.videoGeometry().rect[2], 320);
    core.lockBits(false);
    // Kept for comparing addresses only; it is not read through after the unlock.
    const uint8_t* before = core.getPixelBuffer();
    core.unlockBits();
    ASSERT_TRUE(convertFrame(&core, static_cast<BackgroundThreadManager*>(nullptr), false, small.frame));
    core.lockBits(false);
    EXPECT_EQ(core.getPixelBuffer(), before) << "same size: the bits stay";
    core.unlockBits();
    ASSERT_TRUE(convertFrame(&core, static_cast<BackgroundThreadManager*>(nullptr), false, big.frame));
    EXPECT_EQ(core.getWidth(), 640);
    EXPECT_EQ(core.getHeight(), 480);
    EXPECT_FALSE(core.isTransparent());
    EXPECT_EQ(videoPixelsOf(core).size(), 640u * 480u);
    // A frame whose size cannot be held fails without pixels.
    Frame empty(0, 0);
    EXPECT_FALSE(convertFrame(&core, static_cast<BackgroundThreadManager*>(nullptr), false, empty.frame));
    // A failed conversion does not call releaseUse, so the frame remains the caller's to release.
    EXPECT_EQ(empty.released, 0);
}

// Counts its references, and returns pixels that encode their own coordinates, so a test can tell
// which position was read.
class CountedSource final : public FrameSource {
public:
    void retain() override { ++retains; }
    void release() override { ++releases; }
    uint32_t readPixel32(int32_t x, int32_t y) override
    {
        return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    }
    bool describeFrame(void*, void*, VideoFrameSize* out) override
    {
        *out = size;
        // A width of 0 stands for having no frame, which makes bindFrameSource fail.
        return size.width > 0;
    }
    int retains = 0, releases = 0;
    VideoFrameSize size { 8, 4 };
};

TEST_F(VideoFrames, FrameSourcesAreRetainedOnceAndReadPixelByPixel)
{
    // Declared outside the block, so both sources outlive the core and their counts can be read
    // after its destruction.
    CountedSource a, b;
    {
        SBitmapCore core;
        ASSERT_TRUE(bindFrameSource(&core, nullptr, &a, nullptr));
        EXPECT_EQ(core.format(), SBitmapCore::kFormatFrameSource);
        EXPECT_EQ(core.getWidth(), 8);
        core.attachFrameSource(&a);
        EXPECT_EQ(a.retains, 1) << "the current source again changes nothing";
        EXPECT_EQ(a.releases, 0);
        ExpandedPixel pixel = 0;
        // Column 20 lies outside the 8-pixel width and is clamped to 7, so the source is asked for
        // (7, 2) and answers 0xFF000702.
        core.fetchPixel()(&core, 20, 2, &pixel);
        EXPECT_EQ(pixel, expandPixelWord(0xFF000702u));
        core.attachFrameSource(&b);
        EXPECT_EQ(a.releases, 1);
        EXPECT_EQ(b.retains, 1);
        b.size = { 0, 0 };
        EXPECT_FALSE(bindFrameSource(&core, nullptr, &b, nullptr)) << "no frame";
    }
    EXPECT_EQ(b.releases, 1) << "released with the core";
}

} // namespace
