// render/bitmap/codecs/VideoFrames.cpp
#include "render/bitmap/codecs/VideoFrames.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/core/FrameSource.h"

#include <algorithm>

namespace {

// Fills bitmap cores from video: convertFrame copies a decoded frame into the core's own pixels,
// while bindFrameSource only attaches a source. A copy is cut by planVideoBands into bands counted
// from the top; background threads take those through runBand and the calling thread converts what
// remains. Both go through convertRows and the single converter held in g_converter.
constexpr int kFrameConversionJob = 6;
constexpr int32_t kMostWorkers = 15;
constexpr int32_t kLeastBandRows = 64;

VideoRowConverter g_converter = nullptr;

void convertRows(const VideoConversionBand& band)
{
    if (g_converter && band.endRow > band.firstRow)
        g_converter(*band.conversion, band.dest + ptrdiff_t(band.firstRow) * band.rowBytes, band.rowBytes,
            band.width, band.firstRow, band.endRow);
}

// A band handed to a job thread: kind 6 is shared with the stage-video
// planes, so the record names its own work.
struct BandJob {
    // Must stay the first member: startJob is given a pointer to it, and runBand casts that
    // pointer back to the whole BandJob.
    SelfDescribedJob job;
    VideoConversionBand band;
};

void runBand(void* data)
{
    convertRows(reinterpret_cast<BandJob*>(static_cast<SelfDescribedJob*>(data))->band);
}

} // namespace

void registerVideoRowConverter(VideoRowConverter converter)
{
    g_converter = converter;
}

// The caller counts as one more worker: 1080 rows with 3 idle threads give 1080 / 4 = 270 rows a
// band, and the caller starts at row 810. With 200 rows and 7 threads the share of 25 is too
// small, so bands become 64 rows, (200 + 63) / 64 - 1 = 3 of them, leaving the caller rows 192 to
// 199.
VideoBandPlan planVideoBands(int32_t height, int32_t idleThreads)
{
    VideoBandPlan plan;
    if (height <= 0 || idleThreads <= 0)
        return plan;
    plan.bandRows = height / (idleThreads + 1);
    plan.bands = idleThreads;
    if (plan.bandRows < kLeastBandRows) {
        // From 65 rows up one full band still leaves the caller at least a row; at 64 or fewer the
        // plan is emptied and the caller converts everything.
        if (height >= kLeastBandRows + 1) {
            plan.bandRows = kLeastBandRows;
            plan.bands = std::min(idleThreads, (height + kLeastBandRows - 1) / kLeastBandRows - 1);
        } else {
            plan = VideoBandPlan();
        }
    }
    return plan;
}

bool convertFrame(
    SBitmapCore* core, BackgroundThreadManager* threads, bool gpuCompositing, DecodedVideoFrame& frame)
{
    if (!core)
        return false;
    // 1. The bits are reused while the size stays.
    const bool reuse = core->getWidth() == frame.width && core->getHeight() == frame.height
        && !core->isSurfaceBacked() && core->hasBits() && !gpuCompositing;
    if (!reuse) {
        core->releasePixels(true);
        core->setup(SBitmapCore::kFormat32, frame.width, frame.height);
        core->setDynamicFrame(true);
    }
    // 2. Take the frame's alpha mode and geometry.
    core->setTransparent(frame.alphaMode == 2);
    core->videoGeometry() = frame.geometry;
    // 3. Lock the bits for writing.
    core->lockBits(true);
    uint8_t* pixels = core->getPixelBuffer();
    if (!pixels) {
        core->unlockBits();
        return false;
    }
    // 4., 5. Threads reserved only for the bands they get.
    const VideoConversion conversion = frame.conversion;
    const int32_t height = frame.height;
    BackgroundThread* workers[kMostWorkers] = {};
    int32_t assigned = 0;
    VideoBandPlan plan;
    if (threads) {
        // This call passes no array and its result serves only as the idle count for the plan; the
        // second call fills workers.
        plan = planVideoBands(height, threads->reserveThreads(kMostWorkers, nullptr, true));
        if (plan.bands > 0) {
            registerBackgroundJob(kFrameConversionJob, runSelfDescribedJob);
            // May come out lower than plan.bands. The caller's own range therefore starts at
            // assigned * bandRows, so rows of bands that got no thread are converted here; with
            // none assigned that is the whole frame.
            assigned = threads->reserveThreads(plan.bands, workers, true);
        }
    }
    // Lives on this stack together with conversion, and the workers hold pointers to both, so the
    // function must not return before the wait loop is through.
    BandJob bands[kMostWorkers];
    for (int32_t k = 0; k < assigned; ++k) {
        bands[k] = { { runBand },
            { pixels, core->rowBytes(), frame.width, &conversion, k * plan.bandRows,
                (k + 1) * plan.bandRows } };
        workers[k]->startJob(kFrameConversionJob, &bands[k].job);
    }
    // 6. Convert the remaining rows here, then wait for the workers.
    convertRows({ pixels, core->rowBytes(), frame.width, &conversion, assigned * plan.bandRows, height });
    for (int32_t k = 0; k < assigned; ++k)
        workers[k]->waitForJob();
    // 7. Refresh the half-size levels, unlock and release the frame.
    core->updateLevels({ 0, frame.width - 1, 0, frame.height - 1 });
    core->unlockBits();
    // Comes after the waits because the workers read the frame's planes through the copied
    // pointers until then.
    if (frame.releaseUse)
        frame.releaseUse(&frame);
    return true;
}

bool convertFrame(SBitmapCore* core, CorePlayer* player, DecodedVideoFrame& frame)
{
    BackgroundThreadManager* threads
        = player && player->globals() ? player->globals()->backgroundThreads() : nullptr;
    // A player that composites on the GPU has every frame set up afresh.
    const DisplayList* list = player ? player->mainDisplayList() : nullptr;
    return convertFrame(core, threads, list && list->getGPUCompositing(), frame);
}

bool bindFrameSource(SBitmapCore* core, CorePlayer* player, FrameSource* source, void* node)
{
    VideoFrameSize size;
    if (!core || !source || !source->describeFrame(player, node, &size))
        return false;
    // A core of the right size with a cache item keeps its setup, but the source is attached again
    // on each call.
    if (core->getWidth() != size.width || core->getHeight() != size.height || !core->cacheItem()) {
        core->releasePixels(true);
        core->setup(SBitmapCore::kFormatFrameSource, size.width, size.height);
        core->setDynamicFrame(true);
    }
    core->attachFrameSource(source);
    return true;
}
