// render/bitmap/filters/FilterBands.cpp
#include "render/bitmap/filters/FilterBands.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"

#include <vector>

namespace {

constexpr int kFilterBandJob = 2;

void runBand(void* data)
{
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
    return rowsOf(area, k * h, k == workers ? rows : (k + 1) * h);
}

bool runFilterBands(const FilterBandJob& job, bool wantWorkers)
{
    BackgroundThread* workers[kMostFilterWorkers] = {};
    int32_t n = 0;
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
        const int32_t from = band.dstBand.ymin - job.dstBand.ymin, to = band.dstBand.ymax - job.dstBand.ymin;
        band.srcBand = rowsOf(job.srcBand, from, to);
        band.extraBand = rowsOf(job.extraBand, from, to);
    }
    for (int32_t k = 0; k < n; ++k)
        workers[k]->startJob(kFilterBandJob, &bands[size_t(k)]);
    FilterBandJob& last = bands[size_t(n)];
    last.result = job.filter->applyBand(last);
    for (int32_t k = 0; k < n; ++k)
        workers[k]->waitForJob();
    return last.result;
}
