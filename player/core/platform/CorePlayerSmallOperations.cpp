// player/core/platform/CorePlayerSmallOperations.cpp: small operations of
// the player that other subsystems call.
#include "player/core/CorePlayer.h"

#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <cstdint>

void CorePlayer::setRedrawRegionsShown(bool on)
{
    // Turning the regions off redraws every display list; the display lists
    // invalidate themselves when they exist.
    m_redrawRegionsShown = on;
}

namespace {

// A run record: a header and one entry per item of the band.
constexpr uint32_t kRunHeaderBytes = 16;
constexpr uint32_t kRunEntryBytes = 8;
constexpr uint32_t kRunInitialValue = 282;
constexpr uint32_t kActiveEdgeElements = 819;
constexpr uint32_t kTemporaryElements = 65536;
constexpr uint32_t kChunkTableEntries = 1024;

} // namespace

void CorePlayer::getRasterAllocators(int32_t band, ChunkAllocator** run, ChunkAllocator** temporary,
    ChunkAllocator** activeEdges, int32_t itemCount)
{
    *run = *temporary = *activeEdges = nullptr;
    if (band < 0 || band >= kRenderBands)
        return;
    RasterBand& allocators = m_rasterBands[size_t(band)];
    if (!allocators.run || allocators.itemCount != itemCount) {
        const uint64_t elementSize
            = kRunHeaderBytes + uint64_t(uint32_t(std::max(itemCount, 0))) * kRunEntryBytes;
        if (elementSize > UINT32_MAX)
            VHgc::abortTooLargeAllocation();
        allocators.run.reset();
        allocators.run
            = std::make_unique<ChunkAllocator>(uint32_t(elementSize), kRunInitialValue, kChunkTableEntries);
        allocators.itemCount = itemCount;
    }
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

bool CorePlayer::atomsIdentical(ScriptAtom a, ScriptAtom b, bool strict)
{
    if (a.word == b.word)
        return true;
    // A string and a name, or values seen through holders, may hold one
    // string object.
    return !strict && a.isText() && b.isText() && a.stringValue() == b.stringValue();
}
