// render/software/raster/tests/BandsTest.cpp: painting in bands on the job
// threads gives the bytes of one thread; the split of the rows.
#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/core/platform/PlayerRasterCaches.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/tests/RasterScene.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

using rastertest::Canvas;
using rastertest::EdgeBuilder;
using rastertest::Segment;
using rastertest::solidFill;

TEST(BandPlan, ThresholdsAndBandHeights)
{
    // 100 x 50 pixels is exactly 5000: one thread.
    EXPECT_FALSE(rasterWantsBands(200, 100, 2, 1));
    EXPECT_TRUE(rasterWantsBands(200, 102, 2, 1));
    // At least 8 sub-rows per processor.
    EXPECT_FALSE(rasterWantsBands(4000, 63, 1, 8));
    EXPECT_TRUE(rasterWantsBands(4000, 64, 1, 8));
    // 3 workers, 100 sub-rows at scale 2: 24 each, the caller the last 28.
    EXPECT_EQ(rasterBandHeight(100, 2, 3), 24);
    EXPECT_EQ(100 - 3 * rasterBandHeight(100, 2, 3), 28);
}

class Bands : public ::testing::Test {
protected:
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        registerBackgroundJob(1, nullptr);
        BackgroundThread::s_beforeClaimHookForTesting = nullptr;
    }

    // A scene of overlapping translucent and opaque shapes with curves,
    // painted with the given job threads (null: the calling thread only).
    std::vector<uint8_t> paintScene(BackgroundThreadManager* threads, int32_t scale)
    {
        Canvas canvas(160, 120, scale, kSurface32Premultiplied, threads);
        paintSceneWith(canvas.raster, scale);
        return canvas.bytes();
    }

    // The scene filed into raster (attached to a 160 x 120 surface) and
    // painted.
    static void paintSceneWith(ScanlineRasterizer& raster, int32_t scale)
    {
        raster.setBackground(0x102030, false, nullptr, 0);
        std::mt19937 random(11);
        std::vector<std::unique_ptr<RColor>> fills;
        std::vector<EdgeBuilder> builders(40);
        for (size_t i = 0; i < builders.size(); ++i) {
            const uint32_t alpha = i % 3 == 0 ? 0xFF : 0x40 + uint32_t(random() % 0x80);
            fills.push_back(solidFill(alpha << 24 | (random() & 0xFFFFFF)));
            fills.back()->buildCache(&raster);
            auto point = [&] {
                return SPOINT { int32_t(random() % (160 * scale)), int32_t(random() % (120 * scale)) };
            };
            const SPOINT a = point(), b = point(), c = point();
            builders[i].polygon({ a, b, c }, fills.back().get(), uint8_t(1 + i % 2));
            const SPOINT top = point();
            const SPOINT bottom { top.x + 5 * scale, top.y + 30 * scale };
            builders[i].add(Segment { top, { top.x + 40 * scale, top.y + 15 * scale }, bottom, false },
                fills.back().get(), uint8_t(1 + i % 2));
            builders[i].add(Segment { bottom, {}, top, true }, fills.back().get(), uint8_t(1 + i % 2));
            raster.addShape(builders[i].list(), fills.back().get(), 0, nullptr);
        }
        raster.paint();
    }

    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(Bands, TwoFourAndEightWorkersGiveOneThreadsBytes)
{
    for (int32_t scale : { 1, 2, 4 }) {
        setProcessorCountForTesting(1);
        const std::vector<uint8_t> alone = paintScene(nullptr, scale);
        for (int workers : { 2, 4, 8 }) {
            setProcessorCountForTesting(workers);
            BackgroundThreadManager threads(&globals);
            ASSERT_EQ(threads.threadCount(), workers);
            const std::vector<uint8_t> banded = paintScene(&threads, scale);
            ASSERT_EQ(banded.size(), alone.size());
            size_t differing = 0, first = banded.size();
            for (size_t i = 0; i < banded.size(); ++i) {
                if (banded[i] != alone[i]) {
                    ++differing;
                    first = std::min(first, i);
                }
            }
            EXPECT_EQ(differing, 0u) << workers << " workers at scale " << scale << ", first at byte "
                                     << first;
        }
    }
}

// 200,000 tiny edges: a checkerboard of pixel-sized squares, each its own
// pair of edges, more than the pools' first tables hold. Alone and in bands
// every square is painted, so every pixel is exactly black or white.
TEST_F(Bands, TwoHundredThousandTinyEdgesPaintAloneAsInBands)
{
    constexpr int32_t kWidth = 500, kHeight = 400, kScale = 4;
    auto paint = [&](BackgroundThreadManager* threads) {
        Canvas canvas(kWidth, kHeight, kScale, kSurface32Premultiplied, threads);
        canvas.raster.setBackground(0xFFFFFF, false, nullptr, 0);
        auto black = solidFill(0xFF000000u);
        black->buildCache(&canvas.raster);
        EdgeBuilder squares;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = y % 2; x < kWidth; x += 2)
                squares.polygon(
                    { { x * kScale, y * kScale }, { (x + 1) * kScale, y * kScale },
                        { (x + 1) * kScale, (y + 1) * kScale }, { x * kScale, (y + 1) * kScale } },
                    black.get(), 1);
        canvas.raster.addShape(squares.list(), black.get(), 0, nullptr);
        canvas.raster.paint();
        size_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                wrong += canvas.pixel(x, y) != ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(wrong, 0u) << (threads ? "in bands" : "alone");
        return canvas.bytes();
    };
    setProcessorCountForTesting(1);
    const std::vector<uint8_t> alone = paint(nullptr);
    setProcessorCountForTesting(4);
    BackgroundThreadManager threads(&globals);
    EXPECT_TRUE(paint(&threads) == alone);
}

// Job threads held as if their cores were taken: a woken thread in the held
// set waits in its hook, before it claims its job, until released.
struct HeldThreads {
    std::mutex lock;
    std::condition_variable changed;
    std::set<const BackgroundThread*> held;
    bool released = false;
    int gaveUp = 0;

    static HeldThreads& instance()
    {
        static HeldThreads hold;
        return hold;
    }
    static void hook(BackgroundThread* thread)
    {
        HeldThreads& hold = instance();
        std::unique_lock guard(hold.lock);
        if (!hold.held.count(thread))
            return;
        if (!hold.changed.wait_for(guard, std::chrono::seconds(5), [&] { return hold.released; }))
            ++hold.gaveUp;
    }
    void release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// Bands whose threads are held off are painted by the paint's own thread:
// the paint ends without them, gives one thread's bytes, and the threads,
// let go afterwards, paint nothing (the canvas, cleared after the paint,
// stays clear; with the raster gone, they touch none of its memory) and
// can be reserved again.
TEST_F(Bands, BandsWhoseThreadsHaveNotStartedArePaintedByThePaintsThread)
{
    constexpr int kWorkers = 4;
    setProcessorCountForTesting(1);
    const std::vector<uint8_t> alone = paintScene(nullptr, 2);
    const struct {
        std::vector<int> held;
        bool rasterGoneFirst;
    } cases[] = {
        { { 0, 1, 2, 3 }, false },
        { { 0, 1, 2, 3 }, true },
        { { 0 }, false },
        { { 3 }, true },
    };
    HeldThreads& hold = HeldThreads::instance();
    BackgroundThread::s_beforeClaimHookForTesting = HeldThreads::hook;
    for (const auto& c : cases) {
        const std::string label
            = ::testing::PrintToString(c.held) + (c.rasterGoneFirst ? ", raster gone" : "");
        setProcessorCountForTesting(kWorkers);
        BackgroundThreadManager threads(&globals);
        ASSERT_EQ(threads.threadCount(), kWorkers);
        {
            std::lock_guard guard(hold.lock);
            hold.held.clear();
            for (int index : c.held)
                hold.held.insert(threads.thread(index));
            hold.released = false;
            hold.gaveUp = 0;
        }
        auto canvas = std::make_unique<Canvas>(160, 120, 2, kSurface32Premultiplied, &threads);
        paintSceneWith(canvas->raster, 2);
        EXPECT_TRUE(canvas->bytes() == alone) << label;
        std::memset(canvas->surface.getPixels(), 0, canvas->surface.byteSize());
        if (c.rasterGoneFirst)
            canvas.reset();
        // A held thread's band was taken back, so the thread cannot be
        // reserved until it comes back. (A thread not held may have been
        // late too on a loaded machine: its band was then taken back as well.)
        for (int index : c.held)
            EXPECT_FALSE(threads.thread(index)->isAvailable()) << label << ", thread " << index;
        hold.release();
        for (int wait = 0; wait < 5000 && threads.reserveThreads(kWorkers, nullptr, true) < kWorkers; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(threads.reserveThreads(kWorkers, nullptr, true), kWorkers) << label;
        if (canvas) {
            const std::vector<uint8_t> after = canvas->bytes();
            EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t b) { return b == 0; })) << label;
        }
        std::lock_guard guard(hold.lock);
        EXPECT_EQ(hold.gaveUp, 0) << label;
    }
    BackgroundThread::s_beforeClaimHookForTesting = nullptr;
}

// A frame source drawn at half size over a canvas the job threads share:
// each band keeps its frame rows in a scratch slot of its own, so the
// bytes are one thread's.
TEST_F(Bands, AFrameSourceFillGivesOneThreadsBytes)
{
    class Frame final : public FrameSource {
    public:
        void retain() override { }
        void release() override { }
        uint32_t readPixel32(int32_t x, int32_t y) override
        {
            return 0xFF000000u | uint32_t(x * 7 & 0xFF) << 16 | uint32_t(y * 5 & 0xFF) << 8 | uint32_t(x ^ y);
        }
        bool describeFrame(void*, void*, VideoFrameSize* out) override
        {
            *out = { 320, 240 };
            return true;
        }
    };
    auto paint = [](BackgroundThreadManager* threads) {
        Frame frame;
        SBitmapCore core;
        EXPECT_TRUE(core.setup(SBitmapCore::kFormatFrameSource, 320, 240));
        core.setTransparent(false);
        core.attachFrameSource(&frame);
        Canvas canvas(160, 120, 1, kSurface32Premultiplied, threads);
        RColor fill;
        MATRIX half;
        half.a = half.d = 0x20000;
        half.b = half.c = half.tx = half.ty = 0;
        fill.setBitmap(nullptr, &core, half, BitmapFillData::kClamp, true);
        fill.buildCache(&canvas.raster);
        EdgeBuilder shape;
        shape.polygon({ { 0, 0 }, { 160, 0 }, { 160, 120 }, { 0, 120 } }, &fill, 2);
        canvas.raster.addShape(shape.list(), &fill, 0, nullptr);
        canvas.raster.paint();
        fill.freeCache();
        core.attachFrameSource(nullptr);
        return canvas.bytes();
    };
    setProcessorCountForTesting(1);
    const std::vector<uint8_t> alone = paint(nullptr);
    setProcessorCountForTesting(4);
    BackgroundThreadManager threads(&globals);
    ASSERT_EQ(threads.threadCount(), 4);
    EXPECT_TRUE(paint(&threads) == alone);
}

// The main display list's raster is made inside the player's constructor,
// before the player holds its globals: its large paints still go to the
// player's job threads (band 1 takes blocks from its pool) and give the
// bytes of the calling thread alone.
TEST_F(Bands, TheMainDisplayListsRasterPaintsOnThePlayersJobThreads)
{
    setProcessorCountForTesting(4);
    installSoftwareRaster();
    {
        VHgc::CollectorHost host;
        CorePlayer player(&globals, host.gc());
        BackgroundThreadManager* threads = globals.backgroundThreads();
        ASSERT_NE(threads, nullptr);
        ASSERT_EQ(threads->threadCount(), 4);
        ScanlineRasterizer* raster = player.mainDisplayList()->rootTarget()->raster();
        ASSERT_NE(raster, nullptr);
        auto paint = [&] {
            MemoryPixelSurface surface(nullptr, nullptr, 160, 120, kSurface32Premultiplied);
            surface.lock(nullptr);
            raster->attach(&surface, nullptr, 2);
            raster->reset();
            paintSceneWith(*raster, 2);
            raster->reset();
            const uint8_t* pixels = surface.getPixels();
            std::vector<uint8_t> bytes(pixels, pixels + surface.byteSize());
            surface.unlock();
            return bytes;
        };
        auto bandOneBlocks = [&] {
            ChunkAllocator *run = nullptr, *temporary = nullptr, *edges = nullptr;
            player.rasterCaches().getRasterAllocators(1, &run, &temporary, &edges, 0);
            return temporary ? temporary->chunkCount() : 0u;
        };
        threads->setSingleCore(true);
        const std::vector<uint8_t> alone = paint();
        EXPECT_EQ(bandOneBlocks(), 0u);
        threads->setSingleCore(false);
        EXPECT_TRUE(paint() == alone);
        EXPECT_GT(bandOneBlocks(), 0u) << "band 1 painted nothing";
    }
    RenderTarget::setRasterHooks(nullptr);
}

// A raster swapped into a display list is the one its root target paints
// with, working for the list's player, and paints what the list's own
// did; swapping the own one back hands the borrowed one out again.
TEST_F(Bands, ARasterSwappedIntoADisplayListPaintsForItsPlayer)
{
    installSoftwareRaster();
    {
        VHgc::CollectorHost host;
        CorePlayer player(&globals, host.gc());
        DisplayList* list = player.mainDisplayList();
        ScanlineRasterizer* own = list->rootTarget()->raster();
        ASSERT_NE(own, nullptr);
        auto paintWith = [](ScanlineRasterizer& raster) {
            MemoryPixelSurface surface(nullptr, nullptr, 160, 120, kSurface32Premultiplied);
            surface.lock(nullptr);
            raster.attach(&surface, nullptr, 2);
            raster.reset();
            paintSceneWith(raster, 2);
            raster.reset();
            const uint8_t* pixels = surface.getPixels();
            std::vector<uint8_t> bytes(pixels, pixels + surface.byteSize());
            surface.unlock();
            return bytes;
        };
        const std::vector<uint8_t> byOwn = paintWith(*own);
        auto borrowed = std::make_unique<ScanlineRasterizer>(&globals);
        EXPECT_EQ(borrowed->player(), nullptr);
        EXPECT_EQ(list->swapRaster(borrowed.get()), own);
        EXPECT_EQ(list->rootTarget()->raster(), borrowed.get());
        EXPECT_EQ(borrowed->player(), &player);
        EXPECT_TRUE(paintWith(*list->rootTarget()->raster()) == byOwn);
        EXPECT_EQ(list->swapRaster(own), borrowed.get());
        EXPECT_EQ(list->rootTarget()->raster(), own);
    }
    RenderTarget::setRasterHooks(nullptr);
}

} // namespace
