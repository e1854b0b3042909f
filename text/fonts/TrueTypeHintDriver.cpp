// text/fonts/TrueTypeHintDriver.cpp
#include "text/fonts/TrueTypeHintDriver.h"

#include <cstring>
#include <new>

namespace fontengine {

namespace {

uint64_t alignTo8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

// Has to run before each program, because ppem, stretches and transform bits are read from the
// state while the program runs.
void bindSize(TTGlobalState& gs, const TTSizeScale& size)
{
    // Stores the address and not a copy, so the caller's size must stay alive and unchanged while
    // programs run on this state.
    gs.scale = &size;
    gs.ppem = uint16_t(size.ppem < 0 ? 0 : size.ppem > 0xFFFF ? 0xFFFF : size.ppem);
    gs.pointSize = uint16_t(size.pointSize < 0 ? 0 : size.pointSize > 0xFFFF ? 0xFFFF : size.pointSize);
    gs.square = size.square;
    // A stretch of zero or less becomes 0x10000, 1.0 in 16.16, so later divisions by it have a
    // usable value.
    gs.xStretch = size.xStretch > 0 ? size.xStretch : 0x10000;
    gs.yStretch = size.yStretch > 0 ? size.yStretch : 0x10000;
    gs.transformBits = (size.rotated ? 1u : 0u) | (size.stretched ? 2u : 0u);
    gs.grayscale = size.grayscale;
}

// The twilight zone's arrays lie in one block that starts at its on-curve
// flags (ttBindZone), so a snapshot copies them in one piece.
uint64_t zoneArrayBytes(const TTZone* zone)
{
    return ttZoneBytes(uint64_t(zone->pointCapacity) + kPhantomPoints, zone->contourCapacity);
}

// Must add up to exactly what transferSnapshot moves. The 8 covers the twilight zone's two 4-byte
// counts.
uint64_t snapshotBytes(const TTGlobalState& gs, const TTZone* twilight)
{
    return 4 * uint64_t(gs.storageSize) + 4 * uint64_t(gs.cvtCount) + 2 * sizeof(TTGraphicsState) + 8
        + zoneArrayBytes(twilight);
}

// Copies the program's results into (save) or out of (restore) a snapshot.
void transferSnapshot(TTGlobalState& gs, TTZone* twilight, uint8_t* bytes, bool save)
{
    // Saving and restoring share this one sequence of moves, so both directions use the same
    // layout. A field added below needs its size added in snapshotBytes.
    auto move = [&](void* live, uint64_t length) {
        if (save)
            std::memcpy(bytes, live, size_t(length));
        else
            std::memcpy(live, bytes, size_t(length));
        bytes += length;
    };
    move(gs.storage, 4 * uint64_t(gs.storageSize));
    move(gs.cvt, 4 * uint64_t(gs.cvtCount));
    move(&gs.defaults, sizeof(TTGraphicsState));
    move(&gs.live, sizeof(TTGraphicsState));
    move(&twilight->pointCount, 4);
    move(&twilight->contourCount, 4);
    // The length comes from the zone's capacities and not from the counts just moved, so it is the
    // same when saving and when restoring.
    move(twilight->onCurve, zoneArrayBytes(twilight));
}

} // namespace

// Puts the state, its arrays and both programs in one zeroed block, so a single free releases
// them. Both fetched ranges are given back on success and when the allocation fails.
TTHintMemory* ttHintCreate(FontAllocator* allocator, FontStatus* status, TTLoader* loader, const TTMaxp& maxp)
{
    const uint8_t* fpgm = nullptr;
    const uint8_t* prep = nullptr;
    uint32_t fpgmLength = 0, prepLength = 0;
    if (ttLoadPrograms(loader, &fpgm, &fpgmLength, &prep, &prepLength))
        return nullptr;
    const uint32_t cvtCount = loader->directory.length[TTTableCvt] / 2 > 0xFFFF
        ? 0xFFFF
        : loader->directory.length[TTTableCvt] / 2;
    // Storage and stack get room for at least one entry. storageSize still keeps the declared
    // count, while stackSize takes the raised one.
    const uint32_t storage = maxp.maxStorage ? maxp.maxStorage : 1;
    const uint32_t stack = maxp.maxStackElements ? maxp.maxStackElements : 1;
    const uint64_t header = alignTo8(sizeof(TTHintMemory));
    // Each region that p walks over below has to be counted here. The programs come last because
    // they are plain bytes of any length and would otherwise misalign the 32-bit arrays.
    const uint64_t bytes = header + 4 * uint64_t(storage) + 8 * uint64_t(maxp.maxFunctionDefs)
        + 8 * uint64_t(maxp.maxInstructionDefs) + 4 * uint64_t(cvtCount) + 4 * uint64_t(stack) + fpgmLength
        + prepLength;
    auto* block
        = static_cast<uint8_t*>(fontAllocZeroed(allocator, status, size_t(bytes), FontModuleTrueType));
    if (!block) {
        if (fpgm)
            loader->release(loader->client, fpgm);
        if (prep)
            loader->release(loader->client, prep);
        return nullptr;
    }
    auto* hint = new (block) TTHintMemory {};
    TTGlobalState& gs = hint->state;
    uint8_t* p = block + header;
    gs.storage = reinterpret_cast<int32_t*>(p);
    gs.storageSize = maxp.maxStorage;
    p += 4 * uint64_t(storage);
    gs.functions = reinterpret_cast<TTDefinition*>(p);
    p += 8 * uint64_t(maxp.maxFunctionDefs);
    gs.instructionDefs = reinterpret_cast<TTDefinition*>(p);
    p += 8 * uint64_t(maxp.maxInstructionDefs);
    gs.cvt = reinterpret_cast<int32_t*>(p);
    gs.cvtCount = uint16_t(cvtCount);
    p += 4 * uint64_t(cvtCount);
    gs.stack = reinterpret_cast<int32_t*>(p);
    gs.stackSize = stack;
    p += 4 * uint64_t(stack);
    if (fpgmLength) {
        // Copied because the fetched range is released below, while the state keeps pointing at
        // the program.
        std::memcpy(p, fpgm, fpgmLength);
        gs.fontProgram = p;
        gs.fontProgramLength = fpgmLength;
        p += fpgmLength;
    }
    if (prepLength) {
        std::memcpy(p, prep, prepLength);
        gs.controlValueProgram = p;
        gs.controlValueProgramLength = prepLength;
    }
    if (fpgm)
        loader->release(loader->client, fpgm);
    if (prep)
        loader->release(loader->client, prep);
    gs.maxp = maxp;
    ttResetGraphicsDefaults(&gs);
    return hint;
}

void ttHintDestroy(FontAllocator* allocator, TTHintMemory* hint)
{
    if (!hint)
        return;
    // The snapshot buffers are separate allocations whose pointers live inside the block, so they
    // go first.
    for (TTPrepSnapshot& snapshot : hint->snapshots)
        fontFree(allocator, snapshot.bytes);
    // Pairs with the placement new in ttHintCreate; the memory itself is freed separately.
    hint->~TTHintMemory();
    fontFree(allocator, hint);
}

int32_t ttHintRunFontProgram(
    TTHintMemory* hint, const TTSizeScale& size, TTZone* twilight, TTZone* glyph, TTGlyphRequest* request)
{
    bindSize(hint->state, size);
    return ttRunFontProgram(twilight, glyph, &hint->state, request);
}

int32_t ttHintRunControlValueProgram(TTHintMemory* hint, TTLoader* loader, const TTSizeScale& size,
    TTZone* twilight, TTZone* glyph, TTGlyphRequest* request)
{
    TTGlobalState& gs = hint->state;
    bindSize(gs, size);
    // An earlier control value program may have changed the defaults, so each run starts from
    // fresh ones.
    ttResetGraphicsDefaults(&gs);
    if (gs.cvtCount) {
        // Values are scaled in place, so the font units are read again for each run. Scaling the
        // previous size's values would compound the two scales.
        if (ttLoadCvt(loader, gs.cvt))
            return TTErrorCvtRange;
        for (uint32_t i = 0; i < gs.cvtCount; ++i)
            gs.cvt[i] = ttScaleValue(size.cvt, gs.cvt[i]);
    }
    ttClearZone(twilight);
    ttInitZone(twilight, gs.maxp.maxTwilightPoints, 1);
    gs.scaledOriginals = 1;
    const int32_t code = ttRunControlValueProgram(twilight, glyph, &gs, request);
    hint->sizeUnhinted = code != 0;
    hint->controlValueRuns += 1;
    return code;
}

void ttHintMarkStale(TTHintMemory* hint)
{
    for (TTPrepSnapshot& snapshot : hint->snapshots)
        snapshot.fresh = 0;
}

int32_t ttHintPrepareSize(TTHintMemory* hint, FontAllocator* allocator, TTLoader* loader,
    const TTSizeScale& size, TTScaleVariant variant, TTZone* twilight, TTZone* glyph, TTGlyphRequest* request)
{
    TTGlobalState& gs = hint->state;
    TTPrepSnapshot& snapshot = hint->snapshots[variant];
    if (snapshot.fresh) {
        // The size's scale, ppem and stretches are not part of the snapshot, so they are bound
        // again even when the results are restored.
        bindSize(gs, size);
        transferSnapshot(gs, twilight, snapshot.bytes, false);
        hint->sizeUnhinted = snapshot.unhinted;
        return 0;
    }
    const int32_t code = ttHintRunControlValueProgram(hint, loader, size, twilight, glyph, request);
    // Allocated once per variant and reused, which relies on the storage size, the cvt count and
    // the twilight zone's capacities staying as they were at first use.
    if (!snapshot.bytes) {
        FontStatus status = 0;
        snapshot.bytes = static_cast<uint8_t*>(
            fontAllocZeroed(allocator, &status, size_t(snapshotBytes(gs, twilight)), FontModuleTrueType));
        if (!snapshot.bytes)
            return -4;
    }
    // Taken even when the program failed. A later restore then returns 0, and only sizeUnhinted
    // still tells of the failure.
    transferSnapshot(gs, twilight, snapshot.bytes, true);
    snapshot.unhinted = hint->sizeUnhinted;
    snapshot.fresh = 1;
    return code;
}

int32_t ttHintRunGlyphProgram(TTHintMemory* hint, TTZone* twilight, TTZone* glyph,
    const uint8_t* instructions, uint32_t length, int32_t scaledOriginals, TTGlyphRequest* request)
{
    // Set for each glyph, because the control value program run leaves it at 1.
    hint->state.scaledOriginals = scaledOriginals;
    return ttRunGlyphProgram(twilight, glyph, instructions, instructions + length, &hint->state, nullptr,
        nullptr, nullptr, request);
}

} // namespace fontengine
