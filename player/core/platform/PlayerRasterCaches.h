// player/core/platform/PlayerRasterCaches.h
//
// PlayerRasterCaches: the memory a player's software rasteriser keeps
// between paints. Each render band has its three chunk allocators (the run
// records, the temporary elements and the active edges), made on first
// request; the gradient-ramp cache shares one counted ramp among the fills
// of equal stops.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class ChunkAllocator;
class GradRampHashTable;
struct GradientRampKey;

class PlayerRasterCaches {
public:
    PlayerRasterCaches();
    ~PlayerRasterCaches();
    PlayerRasterCaches(const PlayerRasterCaches&) = delete;
    PlayerRasterCaches& operator=(const PlayerRasterCaches&) = delete;

    // The rasteriser's allocators of render band 0 to 15, each made on first
    // request; the run allocator is made again when the band's item count
    // changes. A band out of range answers nulls.
    static constexpr int32_t kRenderBands = 16;
    void getRasterAllocators(int32_t band, ChunkAllocator** run, ChunkAllocator** temporary,
        ChunkAllocator** activeEdges, int32_t itemCount);
    // Deletes the three allocators of every band and clears its item
    // count; the player's destructor calls it once no raster paints any
    // more.
    void freeRasterAllocators();
    // The gradient-ramp cache: the shared, counted ramp of key (never
    // null), and one user less of a ramp it handed out.
    const uint32_t* acquireGradientRamp(const GradientRampKey& key);
    void releaseGradientRamp(const uint32_t* ramp);

private:
    struct RasterBand {
        int32_t itemCount = 0;
        std::unique_ptr<ChunkAllocator> run;
        std::unique_ptr<ChunkAllocator> temporary;
        std::unique_ptr<ChunkAllocator> activeEdges;
    };
    std::array<RasterBand, kRenderBands> m_rasterBands;
    std::unique_ptr<GradRampHashTable> m_gradientRamps;
};
