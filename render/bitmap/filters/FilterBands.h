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
