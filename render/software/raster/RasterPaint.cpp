// render/software/raster/RasterPaint.cpp: painting the filed edges, in bands
// on the player's job threads when the area is large, and the flushes of
// surfaces that are painted over several times.
#include "render/software/raster/ScanlineRasterizer.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/core/platform/PlayerRasterCaches.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RasterPools.h"
#include "render/software/raster/RasterRecords.h"
#include "render/software/raster/RasterTables.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Sampler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace {

constexpr int kRasterBandJob = 1;

// Elements of the player's per-band pools: runs are a 16-byte header and
// 8-byte items, active edges 819 bytes, temporary blocks 65536 bytes.
constexpr uint32_t kRunHeaderBytes = 16;
constexpr uint32_t kRunItemBytes = 8;
constexpr uint32_t kActiveEdgeBytes = 819;
constexpr uint32_t kTempBlockBytes = 65536;
constexpr uint32_t kPoolTableEntries = 1024;

// The run pool's item count for a scale: room for a run's stacks.
int32_t runItemsFor(int32_t scale)
{
    const size_t bytes = RRun::bytesFor(scale);
    return int32_t((bytes - kRunHeaderBytes + kRunItemBytes - 1) / kRunItemBytes);
}

// Opaque white: the start of a span when nothing is kept below.
void readWhite(ScanlineRasterizer*, int32_t x0, int32_t x1, IPixel* out)
{
    std::fill(out, out + std::max(x1 - x0, 0), makePixel(255, 255, 255, 255));
}

// Transparent: the start of a span on a surface composited later.
void readClear(ScanlineRasterizer*, int32_t x0, int32_t x1, IPixel* out)
{
    std::fill(out, out + std::max(x1 - x0, 0), makePixel(0, 0, 0, 0));
}

void runBand(void* data);

} // namespace

// The band job's view of a band raster.
struct RasterBandAccess {
    static void run(ScanlineRasterizer* band)
    {
        band->renderRows(band->m_bandStartRow, band->m_bandFirstRow, band->m_bandEndRow);
    }
};

namespace {

void runBand(void* data)
{
    RasterBandAccess::run(static_cast<ScanlineRasterizer*>(data));
}

} // namespace

bool rasterWantsBands(int64_t widthSub, int64_t heightSub, int32_t scale, int32_t processors)
{
    const int64_t pixels = (heightSub / scale) * (widthSub / scale);
    return pixels > ScanlineRasterizer::kBandPixelThreshold && heightSub >= 8 * int64_t(processors);
}

int32_t rasterBandHeight(int32_t heightSub, int32_t scale, int32_t workers)
{
    return scale * (heightSub / ((workers + 1) * scale));
}

void ScanlineRasterizer::takePools(int32_t threadIndex)
{
    const int32_t items = runItemsFor(m_scale);
    ChunkAllocator* run = nullptr;
    ChunkAllocator* temp = nullptr;
    ChunkAllocator* edges = nullptr;
    if (m_player) {
        m_player->rasterCaches().getRasterAllocators(threadIndex, &run, &temp, &edges, items);
    } else {
        // Without a player the main raster keeps the sets; a band asks it.
        if (!m_ownedPools)
            m_ownedPools = std::make_unique<OwnedPools>();
        OwnedPools::Set& set = m_ownedPools->sets[threadIndex];
        if (!set.run || set.items != items) {
            set.run = std::make_unique<ChunkAllocator>(
                kRunHeaderBytes + uint32_t(items) * kRunItemBytes, 282, kPoolTableEntries);
            set.items = items;
        }
        if (!set.temp)
            set.temp = std::make_unique<ChunkAllocator>(kTempBlockBytes, kTempBlockBytes, kPoolTableEntries);
        if (!set.edges)
            set.edges
                = std::make_unique<ChunkAllocator>(kActiveEdgeBytes, kActiveEdgeBytes, kPoolTableEntries);
        run = set.run.get();
        temp = set.temp.get();
        edges = set.edges.get();
    }
    m_runPool = run;
    m_tempPool = temp;
    m_edgePool = edges;
    m_runCount = 0;
    m_edgeCarve = nullptr;
    m_edgeCarveLeft = 0;
    m_edgeRecords = 0;
    m_edgeBlocksUsed = 0;
    m_tempBlock = nullptr;
    m_tempUsed = 0;
}

void ScanlineRasterizer::rewindPools()
{
    if (m_runPool)
        m_runPool->reset();
    m_runCount = 0;
    m_stackBlocksUsed = 0;
    m_stackSlots = nullptr;
    m_stackSlotsLeft = 0;
    if (m_edgePool)
        m_edgePool->reset();
    m_edgeCarve = nullptr;
    m_edgeCarveLeft = 0;
    m_edgeRecords = 0;
    m_edgeBlocksUsed = 0;
    m_tempLarge.clear();
    if (m_tempPool)
        m_tempPool->reset();
    m_tempBlock = nullptr;
    m_tempUsed = 0;
    m_runs = nullptr;
    m_runCursor = nullptr;
    m_activeEdges = nullptr;
    m_freshEdges = nullptr;
    m_freeEdges = nullptr;
}

void ScanlineRasterizer::copyForBand(const ScanlineRasterizer& main)
{
    m_scale = main.m_scale;
    m_qualityFlags = main.m_qualityFlags;
    m_dither = main.m_dither;
    m_linearLight = main.m_linearLight;
    m_layerCounter = main.m_layerCounter;
    m_keepDestination = main.m_keepDestination;
    m_hasEdges = main.m_hasEdges;
    m_noEdges = main.m_noEdges;
    m_layerSurface = main.m_layerSurface;
    m_readBackOpaque = main.m_readBackOpaque;
    m_surface = main.m_surface;
    m_clip = main.m_clip;
    m_pixelClip = main.m_pixelClip;
    m_player = main.m_player;
    m_buckets = main.m_buckets;
    m_outlinesRight = main.m_outlinesRight;
    m_bucketCapacity = main.m_bucketCapacity;
    m_rowCount = main.m_rowCount;
    m_contentVersion = main.m_contentVersion;
    m_stackDepth = main.m_stackDepth;
    m_writeSpan = main.m_writeSpan;
    m_readSpan = main.m_readSpan;
    m_destinationReader = main.m_destinationReader;
    m_floatStepping = main.m_floatStepping;
    m_mayPaintSums = main.m_mayPaintSums;
    m_claimed = main.m_claimed;
    m_stackTop = m_stackBottom = m_topHider = nullptr;
    m_activeEdges = m_freeEdges = m_freshEdges = nullptr;
    m_runs = m_runCursor = nullptr;
    m_pixelBase = main.m_pixelBase;
    m_rowBytes = main.m_rowBytes;
    m_pixelLimit = main.m_pixelLimit;
    // The band asks the surface again: its guarded height and format are
    // checked on every read, so a band never paints by a forged size.
    if (m_surface) {
        m_flipped = m_surface->isBottomUp();
        m_xOffset = m_surface->xOffset();
        m_pixelFormat = std::min<uint32_t>(m_surface->format(), 2);
        m_surfaceHeight = m_surface->height();
    } else {
        m_flipped = main.m_flipped;
        m_xOffset = main.m_xOffset;
        m_pixelFormat = main.m_pixelFormat;
        m_surfaceHeight = main.m_surfaceHeight;
    }
}

void ScanlineRasterizer::renderRows(int32_t firstRow, int32_t bandFirstRow, int32_t endRow)
{
    static std::atomic<uint64_t> paints { 0 };
    m_stackStamp = paints.fetch_add(1, std::memory_order_relaxed) + 1;
    m_needsSort = true;
    m_movesCommon = false;
    for (int32_t r = firstRow; r < bandFirstRow; ++r) {
        m_currentRow = r;
        addActiveEdges(bandFirstRow);
    }
    m_currentRow = bandFirstRow;
    if (m_scale < 2) {
        for (int32_t y = bandFirstRow; y < endRow; ++y) {
            addActiveEdges(y);
            sortActiveEdges(true);
            scanRow();
            ++m_currentRow;
        }
    } else {
        if (m_mayPaintSums) {
            const int32_t shift = std::countr_zero(uint32_t(m_scale));
            m_rowSums.assign(size_t((m_clip.xmax >> shift) - (m_clip.xmin >> shift)) + 2, 0);
            m_sumShift = shift;
            m_sumFirst = m_clip.xmin >> shift;
        }
        m_subRowRepeatable = false;
        m_subRowRepeats = 0;
        m_edgesMoved = true;
        m_movesFollow = false;
        while (m_currentRow < endRow) {
            addActiveEdges(m_currentRow);
            if (paintAlignedRows(endRow)) {
                m_subRowRepeatable = false;
                continue;
            }
            for (int32_t k = 0; k < m_scale; ++k) {
                const bool edgesAdded = m_needsSort;
                sortActiveEdges(true);
                if (subRowRepeats(m_currentRow, edgesAdded))
                    repeatSubRow();
                else
                    scanRow();
                if (k + 1 < m_scale) {
                    ++m_currentRow;
                    addActiveEdges(m_currentRow);
                }
            }
            addRepeatedSums();
            resolveRuns();
            ++m_currentRow;
            m_runCount = 0;
        }
    }
    m_activeEdges = nullptr;
    m_freshEdges = nullptr;
    m_freeEdges = nullptr;
    m_edgeClassCount = {};
    m_expectedMoves = 0;
}

bool ScanlineRasterizer::paintAlignedRows(int32_t endRow)
{
    const int32_t n = m_scale;
    if (n > 4 || m_edgeClassCount[2] != 0 || !m_buckets)
        return false;
    // Until the next sub-row where edges start, nothing changes but at
    // pixel rows: every active edge is vertical and ends on one.
    int64_t index = int64_t(m_currentRow) - m_clip.ymin + 1;
    while (index < m_rowCount && !m_buckets[index])
        ++index;
    int64_t until = std::min<int64_t>(int64_t(m_clip.ymin) + index, endRow);
    until -= ((until % n) + n) % n;
    if (m_currentRow >= until)
        return false;
    // The first row's scan links the new edges in, as scanRow does.
    sortActiveEdges(true);
    // Painted aliased at pixel resolution, compositing no more fills than
    // a run would record, so the bytes are the anti-aliased ones.
    const int32_t shift = std::countr_zero(uint32_t(n));
    const SRECT clip = m_clip;
    m_clip.xmin >>= shift;
    m_clip.xmax >>= shift;
    m_scale = 1;
    m_visibleLimit = m_stackDepth;
    if (m_edgeClassCount[1] > 0) {
        for (; m_currentRow < until; m_currentRow += n)
            scanAlignedRow(true, m_currentRow + n, shift);
    } else {
        // Only clip edges: nothing to paint, only edges to retire.
        scanAlignedRow(false, int32_t(until), shift);
        if (!m_keepDestination && compositingTarget())
            clearSkippedRows(m_currentRow >> shift, int32_t(until >> shift));
        m_currentRow = int32_t(until);
    }
    m_clip = clip;
    m_scale = n;
    m_visibleLimit = 255;
    return true;
}

void ScanlineRasterizer::clearSkippedRows(int32_t first, int32_t end)
{
    // Painted rows start from clear on such a surface; the rows between
    // them would otherwise show what the surface held before. m_clip is
    // in pixels here, and the raster writes nothing outside it.
    const SurfaceColumns bounds = m_surface->clearBounds();
    const int32_t x0 = std::max(bounds.xmin, m_clip.xmin);
    const int32_t x1 = std::min(bounds.xmax, m_clip.xmax);
    if (x0 >= x1)
        return;
    const size_t pixel = m_pixelFormat == 0 ? 2 : 4;
    const size_t bytes = size_t(x1 - x0) * pixel;
    const int32_t rowIndex = m_rowIndex;
    uint8_t* const rowPixels = m_rowPixels;
    for (int32_t row = first; row < end; ++row) {
        setRow(row);
        uint8_t* from = m_rowPixels ? m_rowPixels + size_t(x0) * pixel : nullptr;
        if (from && (!m_pixelLimit || from + bytes <= m_pixelLimit))
            std::memset(from, 0, bytes);
    }
    m_rowIndex = rowIndex;
    m_rowPixels = rowPixels;
}

void ScanlineRasterizer::paint()
{
    if (!m_pixelBase || !m_buckets)
        return;
    VHgc::TelemetrySpan span(CorePlayer::telemetryOf(m_player), ".rend.paintbits");
    takePools(0);
    if (m_surface)
        m_surface->paintingStarts();
    if (m_keepDestination) {
        m_readSpan = m_destinationReader;
    } else if (compositingTarget()) {
        // A GPU surface is composited later: what is not painted stays clear.
        m_readSpan = readClear;
        m_layerSurface = false;
    } else {
        m_readSpan = readWhite;
    }
    m_floatStepping = m_contentVersion > 12;
    m_mayPaintSums = (m_pixelFormat == 1 || m_pixelFormat == 2) && !(m_scale >= 8 && m_linearLight);
    const int32_t n = m_scale;
    const PaintArea area = paintArea();
    const int64_t e = area.ymin, h = area.ymax, x0 = area.xmin, x1 = area.xmax;
    if (e >= h) {
        rewindPools();
        return;
    }
    // The main display list's raster is made while its player is still
    // being built, before the player knows its globals; the job threads
    // are looked up once the player has them.
    if (!m_threads && m_player && m_player->globals()) {
        m_globals = m_player->globals();
        m_threads = m_globals->backgroundThreads();
    }
    BackgroundThread* workers[kMaxBands] = {};
    int32_t started = 0;
    int32_t callerFirst = int32_t(e);
    if (m_threads && rasterWantsBands(std::max<int64_t>(x1 - x0, 0), h - e, n, processorCount())) {
        registerBackgroundJob(kRasterBandJob, runBand);
        const int32_t reserved = m_threads->reserveThreads(kMaxBands, workers, true);
        if (reserved > 0) {
            const int32_t bandHeight = rasterBandHeight(int32_t(h - e), n, reserved);
            for (int32_t i = 0; i < reserved; ++i) {
                auto& band = m_bands[size_t(i)];
                if (!band) {
                    band = std::make_unique<ScanlineRasterizer>(m_globals, m_player, m_threads);
                    band->m_bandIndex = i;
                }
                band->copyForBand(*this);
                band->m_bandStartRow = int32_t(e);
                band->m_bandFirstRow = int32_t(e) + i * bandHeight;
                band->m_bandEndRow = int32_t(e) + (i + 1) * bandHeight;
                if (m_player) {
                    band->takePools(i + 1);
                } else {
                    // The sets of a player-less raster live with the main
                    // raster, so the band borrows them.
                    if (!m_ownedPools)
                        m_ownedPools = std::make_unique<OwnedPools>();
                    std::swap(band->m_ownedPools, m_ownedPools);
                    band->takePools(i + 1);
                    std::swap(band->m_ownedPools, m_ownedPools);
                }
                workers[i]->startJob(kRasterBandJob, band.get());
            }
            started = reserved;
            callerFirst = int32_t(e) + reserved * bandHeight;
        }
    }
    {
        // The rows this thread paints show in the VM sampler's stacks as
        // rendering (the bands' threads run no script).
        tvmplus::TvmCore* core
            = m_player && m_player->vmBinding() ? m_player->vmBinding()->vmCore() : nullptr;
        const tvmplus::CallStackEntry activity(core, tvmplus::samplerActivityName(core, "[render]"));
        renderRows(int32_t(e), callerFirst, int32_t(h));
        // A band whose thread has not started by now is at least a band's
        // time late (this thread's rows are no fewer than a band's), so
        // this thread paints it rather than wait for a core to free up.
        for (int32_t i = started - 1; i >= 0; --i) {
            if (workers[i]->takeBack()) {
                RasterBandAccess::run(m_bands[size_t(i)].get());
                workers[i] = nullptr;
            }
        }
    }
    for (int32_t i = 0; i < started; ++i) {
        if (workers[i])
            workers[i]->waitForJob();
    }
    rewindPools();
    for (int32_t i = 0; i < started; ++i)
        m_bands[size_t(i)]->rewindPools();
}

void ScanlineRasterizer::flush()
{
    if (m_flushCount == 0 && m_clearOnFirstFlush && m_surface && !m_pixelClip.isEmpty()) {
        SurfaceRect rect { m_pixelClip.xmin, m_pixelClip.xmax, m_pixelClip.ymin, m_pixelClip.ymax };
        m_surface->fillRect(rect, 0);
    }
    ++m_flushCount;
    if (m_hasEdges) {
        if (!m_noEdges)
            paint();
        reset();
        m_keepDestination = true;
    } else {
        // Outlines left out right of the clip belong to this batch alone:
        // the next one's fills may be others, or these filed again.
        m_outlinesRight.clear();
    }
}

ScanlineRasterizer::PaintArea ScanlineRasterizer::paintArea() const
{
    const int32_t n = m_scale;
    auto floorTo = [n](int64_t v) { return v >= 0 ? v / n * n : -((-v + n - 1) / n) * n; };
    auto ceilTo = [&](int64_t v) { return -floorTo(-v); };
    return { std::max<int64_t>(floorTo(m_edgeMinX), m_clip.xmin),
        std::min<int64_t>(ceilTo(m_edgeMaxX), m_clip.xmax),
        std::max<int64_t>(floorTo(m_edgeMinY), m_clip.ymin),
        std::min<int64_t>(ceilTo(m_edgeMaxY), m_clip.ymax) };
}

void ScanlineRasterizer::paintToSurface()
{
    IGPUCompositing* face = compositingTarget();
    if (!m_hasEdges || !face)
        return;
    if (!m_noEdges) {
        m_layerSurface = true;
        const bool kept = m_keepDestination;
        m_keepDestination = true;
        // The painted area in whole pixels; the lock maps just that.
        const PaintArea area = paintArea();
        const int32_t shift = std::countr_zero(uint32_t(m_scale));
        const SurfaceRect pixels { int32_t(area.xmin >> shift), int32_t(area.xmax >> shift),
            int32_t(area.ymin >> shift), int32_t(area.ymax >> shift) };
        if (!pixels.isEmpty() && m_surface->lock(&pixels)) {
            m_pixelBase = m_surface->getPixels();
            m_rowBytes = m_surface->getRowBytes();
            m_pixelLimit = m_surface->getPixelLimit();
            paint();
            m_pixelBase = nullptr;
            m_rowBytes = 0;
            m_pixelLimit = nullptr;
            m_surface->unlock();
            face->presentRect(pixels, m_presentationArgument);
        }
        m_keepDestination = kept;
    }
    reset();
}
