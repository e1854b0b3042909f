// render/software/raster/RasterPools.h
//
// The pool sets a raster without a player keeps for itself: one per
// thread that paints (index 0 the calling thread, i + 1 band i). Defined
// where every file that constructs or destroys a raster sees it.
#pragma once

#include "player/core/platform/ChunkAllocator.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <memory>

constexpr int32_t kPoolSets = ScanlineRasterizer::kMaxBands + 1;

struct ScanlineRasterizer::OwnedPools {
    struct Set {
        int32_t items = 0;
        std::unique_ptr<ChunkAllocator> run, temp, edges;
    };
    Set sets[kPoolSets];
};
