// render/bitmap/filters/FilterBands.h
//
// The band driver of the filters' apply: the destination rows are split
// into horizontal bands, all but the last handed to idle job threads (job
// kind 2) and the last computed on the calling thread, which then waits for
// the others. Bands write disjoint rows and only read the source and the
// filter, so they share nothing but the locks the caller took; the result
// never depends on the split.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"

#include <cstdint>
#include <memory>

// At most this many workers join one apply.
constexpr int32_t kMostFilterWorkers = 15;

// Areas above 4000 pixels are worth sharing out.
inline bool filterWantsWorkers(int64_t width, int64_t height)
{
    return width * height > 4000;
}

// Rows of each worker's band for n workers; the calling thread takes the
// rest.
inline int32_t filterBandRows(int32_t rows, int32_t workers)
{
    return rows / (workers + 1);
}

// Band k (0-based; the last is the calling thread's) of a rectangle for
// n workers: rows [ymin + k × h, ymin + (k + 1) × h), the last to ymax.
SurfaceRect filterBandOf(const SurfaceRect& area, int32_t k, int32_t workers);

// Runs the bands of job over job.dstBand (and the matching rows of
// job.srcBand and job.extraBand): with workers when wantWorkers and the
// environment offers threads. Returns the calling thread's band result.
bool runFilterBands(const FilterBandJob& job, bool wantWorkers);

// apply's common tail: locks job.src over srcLock, job.dst over dstLock and
// job.extra (when set) over extraLock, runs the bands and unlocks. False,
// with nothing left locked, when a lock fails; else the calling thread's
// band result.
bool runLockedFilterBands(const FilterBandJob& job, const SurfaceRect& srcLock, const SurfaceRect& dstLock,
    const SurfaceRect& extraLock, bool wantWorkers);

// A copy of the whole of src in its format, made beside it for a filter
// that must not read what it writes; null when it cannot be made.
std::unique_ptr<PixelSurface> snapshotSurface(PixelSurface& src);

// A copy of src one pixel larger on every side in its format: src at
// (1, 1), the outer ring transparent; null when it cannot be made.
std::unique_ptr<PixelSurface> borderedCopy(PixelSurface& src);

// When take, src is read from a new snapshot of itself from here on, held
// in holder; false when the snapshot cannot be made.
bool readFromSnapshot(bool take, PixelSurface*& src, std::unique_ptr<PixelSurface>& holder);

// The job of one apply over the whole area, before the bands split it.
FilterBandJob filterBandJob(const SBitmapFilter* filter, PixelSurface* src, const SurfaceRect& srcBand,
    PixelSurface* dst, const SurfaceRect& dstBand, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment);
