// render/bitmap/filters/FilterBands.cpp
#include "render/bitmap/filters/FilterBands.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/SurfaceCopy.h"

#include <vector>

namespace {

// Splits one filter pass into horizontal bands and runs them on reserved background threads plus
// the calling thread. A caller describes the whole pass with filterBandJob, may first swap the
// source for a private copy, and then enters through runLockedFilterBands, which keeps the
// surfaces locked while bands run. Each band is a copy of the whole job with its own rows and
// result slot, so the surfaces and the filter are shared but the job records are not.
constexpr int kFilterBandJob = 2;

void runBand(void* data)
{
    // data points at a slot of the bands vector in runFilterBands, which stays alive until that
    // call has waited for this worker.
    auto* job = static_cast<FilterBandJob*>(data);
    job->result = job->filter->applyBand(*job);
}

// Rows [from, to) of area, counted from its top.
SurfaceRect rowsOf(const SurfaceRect& area, int32_t from, int32_t to)
{
    return { area.xmin, area.xmax, area.ymin + from, area.ymin + to };
}

} // namespace

SurfaceRect filterBandOf(const SurfaceRect& area, int32_t k, int32_t workers)
{
    const int32_t rows = area.ymax > area.ymin ? area.ymax - area.ymin : 0;
    const int32_t h = filterBandRows(rows, workers);
    // The last band absorbs the remainder: 10 rows for 3 workers give h = 2, so the bands are 0-2,
    // 2-4, 4-6 and 6-10. With fewer rows than bands h is 0, and the calling thread computes them
    // all.
    return rowsOf(area, k * h, k == workers ? rows : (k + 1) * h);
}

bool runFilterBands(const FilterBandJob& job, bool wantWorkers)
{
    BackgroundThread* workers[kMostFilterWorkers] = {};
    int32_t n = 0;
    // Without an environment or thread manager n stays 0, and a single band covers the whole area
    // on the calling thread.
    BackgroundThreadManager* threads = job.environment ? job.environment->threads : nullptr;
    if (wantWorkers && threads) {
        registerBackgroundJob(kFilterBandJob, runBand);
        n = threads->reserveThreads(kMostFilterWorkers, workers, true);
    }
    // The source and extra bands follow the destination's rows; their
    // heights equal it by construction.
    std::vector<FilterBandJob> bands(size_t(n) + 1, job);
    for (int32_t k = 0; k <= n; ++k) {
        FilterBandJob& band = bands[size_t(k)];
        band.dstBand = filterBandOf(job.dstBand, k, n);
        // Offsets are taken from the destination's top, so source and extra rows correspond even
        // when their rectangles start elsewhere.
        const int32_t from = band.dstBand.ymin - job.dstBand.ymin, to = band.dstBand.ymax - job.dstBand.ymin;
        band.srcBand = rowsOf(job.srcBand, from, to);
        band.extraBand = rowsOf(job.extraBand, from, to);
    }
    // Workers keep pointers into bands, so the vector must not be resized from here on.
    for (int32_t k = 0; k < n; ++k)
        workers[k]->startJob(kFilterBandJob, &bands[size_t(k)]);
    FilterBandJob& last = bands[size_t(n)];
    last.result = job.filter->applyBand(last);
    // Returning earlier would free bands and let the caller unlock the surfaces under running
    // workers.
    for (int32_t k = 0; k < n; ++k)
        workers[k]->waitForJob();
    return last.result;
}

bool runLockedFilterBands(const FilterBandJob& job, const SurfaceRect& srcLock, const SurfaceRect& dstLock,
    const SurfaceRect& extraLock, bool wantWorkers)
{
    if (!job.src->lock(&srcLock))
        return false;
    if (!job.dst->lock(&dstLock)) {
        job.src->unlock();
        return false;
    }
    if (job.extra && !job.extra->lock(&extraLock)) {
        job.dst->unlock();
        job.src->unlock();
        return false;
    }
    const bool result = runFilterBands(job, wantWorkers);
    if (job.extra)
        job.extra->unlock();
    job.dst->unlock();
    job.src->unlock();
    return result;
}

std::unique_ptr<PixelSurface> snapshotSurface(PixelSurface& src)
{
    auto copy = std::make_unique<MemoryPixelSurface>(
        src.owner(), src.ownerLock(), src.width(), src.height(), src.format());
    if (!copy->hasPixels())
        return nullptr;
    copySurfaceRect(&src, { 0, src.width(), 0, src.height() }, copy.get(), 0, 0, true);
    return copy;
}

std::unique_ptr<PixelSurface> borderedCopy(PixelSurface& src)
{
    // Widened first, because adding 2 to a width near INT32_MAX would overflow 32 bits.
    const int64_t w = int64_t(src.width()) + 2, h = int64_t(src.height()) + 2;
    if (w > INT32_MAX || h > INT32_MAX)
        return nullptr;
    auto copy = std::make_unique<MemoryPixelSurface>(
        src.owner(), src.ownerLock(), int32_t(w), int32_t(h), src.format());
    if (!copy->hasPixels())
        return nullptr;
    const int32_t cw = int32_t(w), ch = int32_t(h);
    // Only the ring is cleared, since the copy at (1, 1) fills everything inside it.
    const SurfaceRect ring[4]
        = { { 0, cw, 0, 1 }, { 0, 1, 0, ch }, { 0, cw, ch - 1, ch }, { cw - 1, cw, 0, ch } };
    for (const SurfaceRect& edge : ring)
        copy->fillRect(edge, 0);
    copySurfaceRect(&src, surfaceBounds(src), copy.get(), 1, 1, true);
    return copy;
}

bool readFromSnapshot(bool take, PixelSurface*& src, std::unique_ptr<PixelSurface>& holder)
{
    if (!take)
        return true;
    if (!(holder = snapshotSurface(*src)))
        return false;
    // src now points into holder, so holder must outlive every use of src.
    src = holder.get();
    return true;
}

FilterBandJob filterBandJob(const SBitmapFilter* filter, PixelSurface* src, const SurfaceRect& srcBand,
    PixelSurface* dst, const SurfaceRect& dstBand, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment)
{
    FilterBandJob job;
    job.filter = filter;
    job.src = src;
    job.srcBand = srcBand;
    job.dst = dst;
    job.dstBand = dstBand;
    job.srcBounds = srcBounds;
    // Scale and environment are kept by address and must outlive the job. The extra surface is not
    // set here.
    job.scale = &scale;
    job.environment = &environment;
    return job;
}
