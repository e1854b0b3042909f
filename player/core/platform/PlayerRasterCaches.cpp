// player/core/platform/PlayerRasterCaches.cpp: the rasteriser's allocators
// by render band and the gradient-ramp cache of a player.
#include "player/core/platform/PlayerRasterCaches.h"

#include "player/core/GradRampHashTable.h"
#include "player/core/platform/ChunkAllocator.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <cstdint>

PlayerRasterCaches::PlayerRasterCaches() = default;

PlayerRasterCaches::~PlayerRasterCaches() = default;

namespace {

// A run record: a header and one entry per item of the band.
constexpr uint32_t kRunHeaderBytes = 16;
constexpr uint32_t kRunEntryBytes = 8;
constexpr uint32_t kRunInitialValue = 282;
constexpr uint32_t kActiveEdgeElements = 819;
constexpr uint32_t kTemporaryElements = 65536;
constexpr uint32_t kChunkTableEntries = 1024;

} // namespace

// Allocators are made on first use of a band and reused afterwards. The band keeps ownership: the
// returned pointers die with freeRasterAllocators, and the run pointer also when the same band is
// asked for with another itemCount. A band out of range leaves all three null.
void PlayerRasterCaches::getRasterAllocators(int32_t band, ChunkAllocator** run, ChunkAllocator** temporary,
    ChunkAllocator** activeEdges, int32_t itemCount)
{
    *run = *temporary = *activeEdges = nullptr;
    if (band < 0 || band >= kRenderBands)
        return;
    RasterBand& allocators = m_rasterBands[size_t(band)];
    if (!allocators.run || allocators.itemCount != itemCount) {
        // Computed in 64 bits so that a large count cannot wrap. 100 items give 16 + 100 x 8 = 816
        // bytes, a negative count gives the bare 16, and a result above UINT32_MAX aborts.
        const uint64_t elementSize
            = kRunHeaderBytes + uint64_t(uint32_t(std::max(itemCount, 0))) * kRunEntryBytes;
        if (elementSize > UINT32_MAX)
            VHgc::abortTooLargeAllocation();
        // Drops the old allocator before building the new one, so the two never exist together.
        allocators.run.reset();
        allocators.run
            = std::make_unique<ChunkAllocator>(uint32_t(elementSize), kRunInitialValue, kChunkTableEntries);
        allocators.itemCount = itemCount;
    }
    // This size and the active-edge size do not depend on itemCount, so both allocators survive a
    // change of count.
    if (!allocators.temporary)
        allocators.temporary
            = std::make_unique<ChunkAllocator>(kTemporaryElements, kTemporaryElements, kChunkTableEntries);
    if (!allocators.activeEdges)
        allocators.activeEdges
            = std::make_unique<ChunkAllocator>(kActiveEdgeElements, kActiveEdgeElements, kChunkTableEntries);
    *run = allocators.run.get();
    *temporary = allocators.temporary.get();
    *activeEdges = allocators.activeEdges.get();
}

void PlayerRasterCaches::freeRasterAllocators()
{
    for (RasterBand& allocators : m_rasterBands) {
        // The null run pointer is what forces a rebuild on the next request. The gradient ramps
        // are left alone here.
        allocators.itemCount = 0;
        allocators.run.reset();
        allocators.activeEdges.reset();
        allocators.temporary.reset();
    }
}

const uint32_t* PlayerRasterCaches::acquireGradientRamp(const GradientRampKey& key)
{
    // The table is created by the first request, so a player that draws no gradients never pays
    // for it.
    if (!m_gradientRamps)
        m_gradientRamps = std::make_unique<GradRampHashTable>();
    return m_gradientRamps->acquire(key);
}

void PlayerRasterCaches::releaseGradientRamp(const uint32_t* ramp)
{
    // Without a table no ramp was handed out, so there is nothing to release.
    if (m_gradientRamps)
        m_gradientRamps->release(ramp);
}
