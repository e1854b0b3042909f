// render/bitmap/filters/tests/FilterBandsTest.cpp: the band split and the
// job threads, and that the split never shows in the pixels.
#include "render/bitmap/filters/FilterBands.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "render/bitmap/filters/tests/FilterFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using filtertest::fillRandom;
using filtertest::placeOutput;

// Records each band it is given and the thread that ran it.
class BandRecorder final : public SBitmapFilter {
public:
    int32_t classNumber() const override { return 0; }
    int32_t filterType() const override { return kColorMatrixFilter; }
    const char* className() const override { return "recorder"; }
    bool generateRect(const SurfaceRect&, const SurfaceRect& in, SurfaceRect* out, int32_t,
        const FilterScale&) const override
    {
        *out = in;
        return true;
    }
    bool apply(PixelSurface*, const SurfaceRect&, PixelSurface*, const SurfaceRect&, const SurfaceRect&,
        const FilterScale&, const FilterEnvironment&) const override
    {
        // The tests pass jobs with this filter straight to runFilterBands, so only applyBand has
        // to record anything.
        return false;
    }
    bool applyBand(const FilterBandJob& band) const override
    {
        // Workers and the calling thread can get here at the same time, and an unguarded push_back
        // would race. The order of the entries is the order of arrival, not that of the rows.
        std::lock_guard<std::mutex> hold(m_lock);
        bands.push_back({ band.dstBand, band.srcBand, band.extraBand, std::this_thread::get_id() });
        return true;
    }
    SBitmapFilter* clone() const override { return new BandRecorder; }
    bool equals(const SBitmapFilter&) const override { return false; }

    struct Seen {
        SurfaceRect dst, src, extra;
        std::thread::id thread;
    };
    // Mutable because applyBand is const. The tests read it without the lock, which relies on
    // runFilterBands returning only after every band has finished.
    mutable std::vector<Seen> bands;

private:
    mutable std::mutex m_lock;
};

class FilterBands : public ::testing::Test {
protected:
    // The processor count and the job registration are set through free functions, not held by the
    // fixture, so they are put back after each test to keep them from reaching the next one.
    void TearDown() override
    {
        setProcessorCountForTesting(0);
        registerBackgroundJob(2, nullptr);
    }
    std::unique_ptr<BackgroundThreadManager> threads(int count)
    {
        // The count has to be set before the manager is constructed, so that it is in force when
        // the manager starts. The manager keeps to the fixture's globals, which outlive a pool
        // local to a test.
        setProcessorCountForTesting(count);
        return std::make_unique<BackgroundThreadManager>(&globals);
    }

    TemporaryHostRoot root;
    CTGlobals globals;
};

TEST_F(FilterBands, SharesOutAreasAbove4000Pixels)
{
    // 63 × 63 = 3969 lies just under the limit of 4000 and 64 × 64 = 4096 just above it.
    EXPECT_FALSE(filterWantsWorkers(63, 63));
    EXPECT_TRUE(filterWantsWorkers(64, 64));
    auto pool = threads(4);
    FilterEnvironment environment { 10, pool.get() };
    for (auto [size, shared] : { std::pair { 63, false }, { 64, true } }) {
        BandRecorder recorder;
        FilterBandJob job;
        job.filter = &recorder;
        job.dstBand = { 0, size, 0, size };
        job.environment = &environment;
        EXPECT_TRUE(runFilterBands(job, filterWantsWorkers(size, size)));
        // Four workers and the calling thread take one band each, making five; without sharing,
        // the whole area is a single band.
        EXPECT_EQ(recorder.bands.size(), shared ? 5u : 1u);
    }
}

TEST_F(FilterBands, ThreeWorkersAndTenRows)
{
    auto pool = threads(3);
    FilterEnvironment environment { 10, pool.get() };
    BandRecorder recorder;
    FilterBandJob job;
    job.filter = &recorder;
    // Rectangles list xmin, xmax, ymin, ymax. The three areas are ten rows high but start at
    // different rows, 20, 100 and 7, so a band cut from the wrong origin would show.
    job.dstBand = { 5, 9, 20, 30 };
    job.srcBand = { -3, 1, 100, 110 };
    job.extraBand = { 0, 4, 7, 17 };
    job.environment = &environment;
    ASSERT_TRUE(runFilterBands(job, true));
    ASSERT_EQ(recorder.bands.size(), 4u);
    std::vector<int32_t> starts, heights;
    for (const auto& seen : recorder.bands) {
        const int32_t offset = seen.dst.ymin - 20;
        starts.push_back(offset);
        heights.push_back(rectHeight(seen.dst));
        // Source and extra bands follow the destination's rows.
        EXPECT_EQ(seen.src.ymin, 100 + offset);
        EXPECT_EQ(seen.extra.ymin, 7 + offset);
        EXPECT_EQ(rectHeight(seen.src), rectHeight(seen.dst));
        EXPECT_EQ(seen.src.xmin, -3);
    }
    // Threads record in no fixed order, so the starts are sorted first. Three workers and the
    // caller split ten rows into 10 / 4 = 2 each, starting at 0, 2, 4 and 6.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int32_t> { 0, 2, 4, 6 }));
    // The calling thread's band is the last, with the remainder; the
    // workers ran the others.
    int32_t mine = 0;
    for (const auto& seen : recorder.bands) {
        if (seen.thread != std::this_thread::get_id()) {
            EXPECT_EQ(rectHeight(seen.dst), 2);
            continue;
        }
        ++mine;
        // The last band starts at 20 + 3 × 2 = 26 and takes its own two rows plus the two left
        // over, four in all.
        EXPECT_EQ(seen.dst.ymin, 26);
        EXPECT_EQ(rectHeight(seen.dst), 4);
    }
    EXPECT_EQ(mine, 1);

    // An empty area: every band empty, and success.
    BandRecorder empty;
    job.filter = &empty;
    job.dstBand = { 5, 9, 20, 20 };
    EXPECT_TRUE(runFilterBands(job, true));
    for (const auto& seen : empty.bands)
        EXPECT_EQ(rectHeight(seen.dst), 0);
}

TEST_F(FilterBands, WorkerCountsGiveTheSameBytes)
{
    std::mt19937 random(17);
    // 90 × 70 = 6300 pixels, above the 4000 at which work is shared out.
    auto src = filtertest::surface(90, 70);
    fillRandom(*src, random);
    SBevelFilter bevel;
    bevel.quality = 3;
    bevel.blurX = 12;
    bevel.blurY = 9;
    bevel.inner = 0;
    SGlowFilter glow;
    glow.quality = 2;
    glow.blurY = 15;
    SDropShadowFilter shadow;
    shadow.quality = 3;
    shadow.blurX = shadow.blurY = 20;
    shadow.distance = 7.3;
    const SurfaceRect bounds = surfaceBounds(*src);
    for (const SDropShadowFilter* f :
        std::initializer_list<const SDropShadowFilter*> { &bevel, &glow, &shadow }) {
        SCOPED_TRACE(f->className());
        const filtertest::OutputPlacement place = placeOutput(*f, bounds, bounds);
        // Declared per filter, so each one is compared with its own first run, the one without a
        // thread manager.
        std::vector<uint32_t> first;
        for (int workers : { 0, 1, 2, 15 }) {
            // One worker: two threads, one of them kept busy.
            std::unique_ptr<BackgroundThreadManager> pool
                = workers ? threads(workers == 1 ? 2 : workers + 1) : nullptr;
            BackgroundThread* held = nullptr;
            if (workers == 1) {
                ASSERT_EQ(pool->reserveThreads(1, &held, true), 1);
                held->startJob(5, nullptr);
            }
            // A new destination for each run keeps pixels of an earlier run from hiding rows that
            // a band missed.
            auto dst = filtertest::surface(place.width, place.height);
            FilterEnvironment environment { 10, pool.get() };
            ASSERT_TRUE(f->apply(src.get(), bounds, dst.get(), place.dstRect, bounds, {}, environment));
            // The held thread's job is waited for before the pool is destroyed at the end of this
            // pass.
            if (held)
                held->waitForJob();
            const std::vector<uint32_t> bytes = filterref::readSurface(*dst).px;
            if (first.empty())
                first = bytes;
            else
                EXPECT_EQ(bytes, first) << workers << " workers";
        }
    }
}

} // namespace
