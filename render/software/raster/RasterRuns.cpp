// render/software/raster/RasterRuns.cpp: anti-aliasing runs. Each sub-row
// records which fills are visible over which sub-pixel range; after the
// N-th sub-row the runs of the pixel row are resolved into pixels, each the
// average of its N x N samples computed from run lengths. Whole pixels under
// one unchanging stack are painted as spans without averaging.
#include "render/software/raster/Compositing.h"
#include "render/software/raster/RasterRecords.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include "player/core/platform/ChunkAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

int32_t log2Of(int32_t scale)
{
    return scale == 16 ? 4 : scale == 8 ? 3 : scale == 4 ? 2 : 1;
}

// Linear light: v / 12.92 below 0.04045, else ((v + 0.055) / 1.055)^2.4.
double toLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double fromLinear(double v)
{
    return v <= 0.003130805 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// A premultiplied pixel with its colour channels moved into linear light.
IPixel linearPixel(IPixel p)
{
    const uint32_t a = pixelAlpha(p) & 0xff;
    if (a == 0)
        return p;
    auto channel = [a](uint32_t c) {
        return uint32_t(std::lround(a * toLinear(std::min(double(c & 0xff) / a, 1.0))));
    };
    return makePixel(channel(pixelRed(p)), channel(pixelGreen(p)), channel(pixelBlue(p)), a);
}

// Whether two sub-rows of a run record the same fills.
bool sameFills(const RRun* run, int32_t a, int32_t b)
{
    const int32_t depth = run->depths[a];
    if (depth != run->depths[b])
        return false;
    const RColor* const* first = run->stacks[a];
    const RColor* const* second = run->stacks[b];
    for (int32_t i = 0; i < depth; ++i) {
        if (first[i] != second[i])
            return false;
    }
    return true;
}

} // namespace

// Sums of samples in a pixel's four 16-bit lanes, as the row sums keep
// theirs, and how many samples they hold. A pixel holds at most 16 x 16
// samples of at most 255 a lane, 65,280, so a lane never carries into the
// next and one 64-bit add or multiply sums all four.
struct LaneSums {
    uint64_t lanes = 0;
    uint32_t samples = 0;

    void add(IPixel p, uint32_t weight)
    {
        lanes += p * weight;
        samples += weight;
    }
};

// The resolve of one pixel row.
//
// Over a kept destination (a paint after a flush) every sample is
// composited over the destination pixel, and the samples no run covers are
// that pixel, before the average is taken: as the pass before the flush
// would have, had it gone on, with what it painted as the bottom fill of
// every sample. Averaging first and compositing the average over the
// destination rounds differently (a level off, on every edge), so a frame
// painted in several passes would not equal the same frame painted in one.
class RasterRunResolver {
public:
    // sums: the changes of the row's summed samples from pixel to pixel (the
    // raster's row sums); the pixels written here take theirs out of them.
    // Null without any.
    RasterRunResolver(ScanlineRasterizer* raster, int32_t pixelRow, uint64_t* sums)
        : m_raster(raster)
        , m_scale(raster->m_scale)
        , m_shift(log2Of(raster->m_scale))
        , m_row(pixelRow)
        , m_fine(raster->m_scale >= 8 && raster->m_linearLight)
        , m_clipX0(raster->m_clip.xmin >> m_shift)
        , m_clipX1(raster->m_clip.xmax >> m_shift)
        , m_overDestination(raster->m_keepDestination)
        , m_sums(sums)
        , m_sumsAt(raster->m_sumsFrom)
        , m_sumsTo(raster->m_sumsTo)
    {
    }

    void resolve(RRun* runs);

private:
    IPixel fillColour(RColor* fill, int32_t x, uint32_t key, bool forceOpaque);
    IPixel compositeSubRow(RRun* run, int32_t subRow, int32_t x, uint32_t key);
    // The lanes of the run's sub-rows at x (run->subRows samples).
    uint64_t sumColours(RRun* run, int32_t x);
    void accumulate(int32_t x, uint64_t lanes, uint32_t samples, uint32_t weight);
    void flush();
    // The destination pixel at x of the row (read once a pixel).
    IPixel destination(int32_t x);
    // sum with the samples short of total made the destination at x.
    void completeWithDestination(LaneSums* sum, int32_t x, uint32_t total);
    // The pixel of sum's average over 1 << bits samples.
    IPixel averageOf(const LaneSums& sum, int32_t bits) const;
    // Adds pixel x's summed samples to sum, taking them from the row.
    void takeSums(LaneSums* sum, int32_t x);
    // Moves the sums' walk past pixel x, which holds no summed samples.
    void passSums(int32_t x);

    ScanlineRasterizer* m_raster;
    int32_t m_scale;
    int32_t m_shift;
    int32_t m_row;
    bool m_fine;
    int32_t m_clipX0;
    int32_t m_clipX1;
    bool m_overDestination;
    uint64_t* m_sums;
    // The next change to add to m_sum, and the end of the changes.
    size_t m_sumsAt;
    size_t m_sumsTo;
    uint64_t m_sum = 0;
    int32_t m_accX = -32000;
    LaneSums m_acc;
    int32_t m_destinationX = -32000;
    IPixel m_destination = 0;
};

IPixel RasterRunResolver::destination(int32_t x)
{
    if (x != m_destinationX) {
        m_destination = 0;
        m_raster->m_destinationReader(m_raster, x, x + 1, &m_destination);
        m_destinationX = x;
    }
    return m_destination;
}

void RasterRunResolver::completeWithDestination(LaneSums* sum, int32_t x, uint32_t total)
{
    if (sum->samples < total) {
        const IPixel d = destination(x);
        sum->add(m_fine ? linearPixel(d) : d, total - sum->samples);
    }
}

IPixel RasterRunResolver::fillColour(RColor* fill, int32_t x, uint32_t key, bool forceOpaque)
{
    if (fill->kind != RColor::kSolid && fill->pixelKey != key) {
        fill->fetchPixel(fill, x);
        if (forceOpaque && fill->kind != RColor::kErase)
            fill->colour = (fill->colour & 0x0000ffffffffffffull) | (IPixel(255) << 48);
        fill->pixelKey = key;
    }
    return fill->colour;
}

IPixel RasterRunResolver::compositeSubRow(RRun* run, int32_t subRow, int32_t x, uint32_t key)
{
    RColor** stack = run->stack(subRow);
    const int32_t depth = run->depths[subRow];
    RColor* bottom = stack[depth - 1];
    if (!run->needsPixelCompositing && !m_overDestination && !m_fine) {
        // No fill above the bottom blends in a group or by channel (the run
        // would need pixel compositing), so each is a plain source-over.
        IPixel value = fillColour(bottom, x, key, false);
        for (int32_t i = depth - 1; i > 0; --i)
            value = sourceOver(fillColour(stack[i - 1], x, key, false), value);
        return value;
    }
    IPixel value;
    int32_t i = depth;
    if (run->needsPixelCompositing) {
        if (bottom->kind == RColor::kErase)
            value = 0;
        else
            m_raster->m_readSpan(m_raster, x, x + 1, &value);
    } else {
        value = fillColour(bottom, x, key, false);
        // A bottom that does not cover what lies below lies over the kept
        // destination.
        if (m_overDestination && bottom->compositing != 0 && bottom->kind != RColor::kErase)
            value = sourceOver(value, destination(x));
        i = depth - 1;
    }
    while (i > 0) {
        RColor* fill = stack[i - 1];
        if (fill->blendStack) {
            const int32_t left = paintLayerGroup(m_raster, stack, i, x, x + 1, &value, -1, 0);
            if (left < i) {
                i = left;
                continue;
            }
        }
        if (fill->kind == RColor::kGlyphLcd) {
            // An LCD run blends its channels onto the pixel below itself.
            fill->colour = value;
            fill->fetchPixel(fill, x);
            value = fill->colour;
            fill->pixelKey = RColor::kNoPixelKey;
        } else {
            value = sourceOver(fillColour(fill, x, key, false), value);
        }
        --i;
    }
    return m_fine ? linearPixel(value) : value;
}

uint64_t RasterRunResolver::sumColours(RRun* run, int32_t x)
{
    const uint32_t key = uint32_t(m_row) << 16 | (uint32_t(x) & 0xffff);
    if (!run->multiFill) {
        if (!run->variesBySubRow) {
            IPixel c = fillColour(run->stack(0)[0], x, key, true);
            if (m_fine)
                c = linearPixel(c);
            return c * uint64_t(run->subRows);
        }
        uint64_t lanes = 0;
        for (int32_t i = 0; i < run->subRows; ++i) {
            IPixel c = fillColour(run->stack(i)[0], x, key, true);
            lanes += m_fine ? linearPixel(c) : c;
        }
        return lanes;
    }
    if (!run->variesBySubRow)
        return compositeSubRow(run, run->subRows - 1, x, key) * uint64_t(run->subRows);
    // Neighbouring sub-rows often hold the same fills (an edge crosses only
    // some of them): those take the value composited for the one above,
    // unless compositing reads the destination or changes a fill.
    IPixel above = compositeSubRow(run, 0, x, key);
    uint64_t lanes = above;
    for (int32_t i = 1; i < run->subRows; ++i) {
        if (run->needsPixelCompositing || !sameFills(run, i - 1, i))
            above = compositeSubRow(run, i, x, key);
        lanes += above;
    }
    return lanes;
}

// Runs every run a pixel of the row touches: inlined into resolve.
[[gnu::always_inline]] inline void RasterRunResolver::accumulate(
    int32_t x, uint64_t lanes, uint32_t samples, uint32_t weight)
{
    if (x != m_accX) {
        flush();
        m_accX = x;
    }
    m_acc.lanes += lanes * weight;
    m_acc.samples += samples * weight;
}

void RasterRunResolver::takeSums(LaneSums* sum, int32_t x)
{
    // Pixels come in order of x, so the sums are added up as they go.
    const size_t i = size_t(x - m_clipX0);
    if (i >= m_sumsTo)
        return;
    while (m_sumsAt <= i)
        m_sum += m_sums[m_sumsAt++];
    const IPixel p = m_sum;
    if (p == 0)
        return;
    // Every summed sample has an alpha of 255.
    sum->lanes += p;
    sum->samples += pixelAlpha(p) / 255;
    // Taken out of this pixel alone: the changes into it and out of it.
    m_sums[i] -= p;
    m_sums[i + 1] += p;
    m_sum = 0;
}

void RasterRunResolver::passSums(int32_t x)
{
    // The running sum up to a pixel is that pixel's summed samples, and one
    // every sub-row recorded whole has none: the walk goes on past it from
    // zero, without adding up the changes (all zero) under the run.
    const size_t i = size_t(x - m_clipX0);
    if (m_sums && i < m_sumsTo && m_sumsAt <= i) {
        m_sumsAt = i + 1;
        m_sum = 0;
    }
}

void RasterRunResolver::flush()
{
    if (m_accX == -32000)
        return;
    if (m_sums)
        takeSums(&m_acc, m_accX);
    if (m_overDestination) {
        completeWithDestination(&m_acc, m_accX, uint32_t(m_scale * m_scale));
        m_raster->writePixel(m_accX, averageOf(m_acc, 2 * m_shift), false);
    } else if (pixelAlpha(m_acc.lanes) != 0) {
        m_raster->writePixel(m_accX, averageOf(m_acc, 2 * m_shift));
    } else if (!m_raster->m_keepDestination && m_accX >= m_clipX0 && m_accX < m_clipX1) {
        m_raster->writePixel(m_accX, 0);
    }
    m_acc = LaneSums();
}

IPixel RasterRunResolver::averageOf(const LaneSums& sum, int32_t bits) const
{
    // A lane's average is at most 255, so the next lane's bits shifted
    // down into it stay above its low byte.
    if (!m_fine)
        return (sum.lanes >> bits) & 0x00ff00ff00ff00ffull;
    const uint32_t alpha = pixelAlpha(sum.lanes) >> bits;
    auto channel = [&](uint32_t lane) -> uint32_t {
        if (alpha == 0)
            return 0;
        const double v = double(lane) / (double(1u << bits) * alpha);
        return uint32_t(std::lround(alpha * fromLinear(std::min(v, 1.0))));
    };
    return makePixel(
        channel(pixelRed(sum.lanes)), channel(pixelGreen(sum.lanes)), channel(pixelBlue(sum.lanes)), alpha);
}

void RasterRunResolver::resolve(RRun* runs)
{
    const int32_t m = m_scale - 1;
    const int32_t s = m_shift;
    const uint32_t n = uint32_t(m_scale);
    IPixel chunk[kSpanChunk];
    for (RRun* run = runs; run; run = run->next) {
        if (run->subRows <= 0)
            continue;
        const uint32_t subRows = uint32_t(run->subRows);
        const int32_t g = run->xStart & m;
        int32_t f = run->xStart >> s;
        const int32_t e = run->xEnd;
        const int32_t o = e >> s;
        if (f == o) {
            accumulate(o, sumColours(run, o), subRows, uint32_t((e & m) - g));
            continue;
        }
        // Over the destination a sum holds that pixel's destination.
        const bool perPixel = run->variesByX || m_overDestination;
        uint64_t sum = 0;
        bool haveSum = false;
        if (g != 0) {
            sum = sumColours(run, f);
            haveSum = true;
            accumulate(f, sum, subRows, n - uint32_t(g));
            ++f;
        }
        if (f < o) {
            if (run->variesBySubRow || subRows < n) {
                // Partly covered or changing stacks: every pixel is the
                // average of its sub-rows, written whole.
                flush();
                m_accX = -32000;
                for (int32_t a = f; a < o; a += kSpanChunk) {
                    const int32_t b = std::min(o, a + kSpanChunk);
                    for (int32_t x = a; x < b; ++x) {
                        if (perPixel || !haveSum) {
                            sum = sumColours(run, x);
                            haveSum = true;
                        }
                        if (m_sums) {
                            // A sub-row's sum weighs a whole row of samples.
                            LaneSums whole { sum * n, subRows * n };
                            takeSums(&whole, x);
                            if (m_overDestination)
                                completeWithDestination(&whole, x, n * n);
                            chunk[x - a] = averageOf(whole, 2 * s);
                        } else if (m_overDestination) {
                            LaneSums whole { sum, subRows };
                            completeWithDestination(&whole, x, n);
                            chunk[x - a] = averageOf(whole, s);
                        } else {
                            chunk[x - a] = averageOf(LaneSums { sum, subRows }, s);
                        }
                    }
                    if (subRows == n && !run->multiFill)
                        m_raster->m_writeSpan(m_raster, a, b, chunk, m_raster->m_keepDestination);
                    else if (m_overDestination) // the chunk holds the destination already
                        m_raster->m_writeSpan(m_raster, a, b, chunk, false);
                    else
                        m_raster->blendSpanOver(a, b, chunk);
                }
                if (perPixel)
                    haveSum = false;
            } else if (run->multiFill) {
                flush();
                m_accX = -32000;
                m_raster->compositeStack(f, o, run->stack(0), run->depths[0]);
                passSums(o - 1);
            } else {
                flush();
                m_accX = -32000;
                RColor* fill = run->stack(0)[0];
                fill->paintSpan(fill, f, o, true);
                passSums(o - 1);
            }
        }
        const int32_t weight = e & m;
        if (weight == 0)
            continue;
        if (perPixel || !haveSum)
            sum = sumColours(run, o);
        accumulate(o, sum, subRows, uint32_t(weight));
    }
    flush();
}

[[gnu::always_inline]] inline RRun* ScanlineRasterizer::allocateRun()
{
    // Runs are cut from blocks the raster keeps, as many as the run pool
    // would give, without clearing each: a run is split at every crossing,
    // and every field a reader looks at is written first (newRun sets the
    // header, splitRun copies it).
    if (!m_runPool)
        return nullptr;
    const size_t size = m_runPool->elementSize();
    if (m_runBlockRunBytes != size) {
        if (m_runCount != 0)
            return nullptr;
        m_runBlocks.clear();
        m_runBlockRunBytes = size;
    }
    // The block table doubles when full, up to the pools' table limit.
    if (m_runCount >= int64_t(ChunkAllocator::kMaxTableEntries) * ChunkAllocator::kElementsPerChunk)
        return nullptr;
    const size_t block = size_t(m_runCount) / ChunkAllocator::kElementsPerChunk;
    if (block == m_runBlocks.size())
        m_runBlocks.push_back(
            std::make_unique_for_overwrite<uint8_t[]>(size * ChunkAllocator::kElementsPerChunk));
    uint8_t* at = m_runBlocks[block].get() + (size_t(m_runCount) % ChunkAllocator::kElementsPerChunk) * size;
    ++m_runCount;
    return reinterpret_cast<RRun*>(at);
}

RRun* ScanlineRasterizer::newRun()
{
    RRun* run = allocateRun();
    if (!run)
        return nullptr;
    std::memset(run, 0, offsetof(RRun, stacks));
    run->xStart = m_clip.xmin;
    run->xEnd = m_clip.xmax;
    return run;
}

[[gnu::always_inline]] inline RRun* ScanlineRasterizer::splitRun(RRun* run, int32_t at)
{
    RRun* right = allocateRun();
    if (!right)
        return nullptr;
    std::memcpy(right, run, offsetof(RRun, stacks));
    for (int32_t i = 0; i < run->subRows; ++i)
        right->stacks[i] = run->stacks[i];
    right->xStart = at;
    right->next = run->next;
    run->xEnd = at;
    run->next = right;
    return right;
}

namespace {

// Fill slots per block of the runs' stacks: room for many spans' stacks.
constexpr size_t kStackBlockSlots = 4096;

} // namespace

[[gnu::always_inline]] inline bool ScanlineRasterizer::visibleSubRow(RSubRowStack* out)
{
    if (m_stackSlotsLeft < size_t(kMaxStackDepth)) {
        if (m_stackBlocksUsed == m_stackBlocks.size()) {
            RColor** block = new (std::nothrow) RColor*[kStackBlockSlots];
            if (!block)
                return false;
            m_stackBlocks.emplace_back(block);
        }
        m_stackSlots = m_stackBlocks[m_stackBlocksUsed++].get();
        m_stackSlotsLeft = kStackBlockSlots;
    }
    RColor** slots = m_stackSlots;
    int32_t count = 0;
    uint32_t flags = 0;
    uint32_t overflow = 0;
    for (RColor* fill = m_stackTop; fill; fill = fill->stackNext) {
        if (fill->kind == RColor::kClip || (fill->clipLink > 1 && !fill->clipChainInside()))
            continue;
        if (count < m_stackDepth)
            slots[count++] = fill;
        else {
            slots[m_stackDepth - 1] = fill;
            overflow = 1;
        }
        if (fill->kind != RColor::kSolid)
            flags |= RSubRowStack::kVariesByX;
        if (fill->compositing == 0 && !fill->blendStack)
            break;
        if (fill->kind == RColor::kGlyphLcd || fill->blendStack)
            flags |= RSubRowStack::kPixelCompositing | RSubRowStack::kVariesByX;
        flags |= RSubRowStack::kMultiFill;
    }
    m_stackSlots += count;
    m_stackSlotsLeft -= size_t(count);
    out->fills = slots;
    out->count = count;
    out->runFlags = flags;
    out->overflow = overflow;
    return true;
}

[[gnu::always_inline]] inline void ScanlineRasterizer::appendSubRow(RRun* run, const RSubRowStack& visible)
{
    const int32_t row = run->subRows;
    const int32_t count = visible.count;
    if (row >= m_scale || count == 0)
        return;
    RColor** slots = visible.fills;
    run->stacks[row] = slots;
    // The four flag bytes are read, updated and written as one word.
    uint32_t flags;
    std::memcpy(&flags, &run->variesByX, sizeof flags);
    if (row > 0 && !(flags & RSubRowStack::kVariesBySubRow)) {
        // The stack differs from the first sub-row's in depth or in a fill;
        // fills overflowing into the last slot are distinct, so one of them
        // differs from the first sub-row's there.
        bool differs = visible.overflow || count != run->depths[0];
        const RColor* const* first = run->stack(0);
        for (int32_t i = 0; i < count && !differs; ++i)
            differs = first[i] != slots[i];
        if (differs)
            flags |= RSubRowStack::kVariesBySubRow;
    }
    flags |= visible.runFlags;
    std::memcpy(&run->variesByX, &flags, sizeof flags);
    run->depths[row] = uint8_t(count);
    run->subRows = row + 1;
}

void ScanlineRasterizer::recordRun(int32_t from, int32_t to)
{
    m_rowRecorded = true;
    const int32_t b = std::max(from, m_clip.xmin);
    const int32_t a = std::min(to, m_clip.xmax);
    if (a <= b)
        return;
    RRun* run = m_runCursor;
    while (run && run->xEnd <= b)
        run = run->next;
    if (!run) {
        // The runs cover the clip: only a span lost before leaves none.
        m_runCursor = nullptr;
        m_subRowRunsLost = true;
        return;
    }
    if (run->xStart >= a) {
        m_runCursor = run;
        return;
    }
    RSubRowStack visible;
    if (!visibleSubRow(&visible)) {
        m_runCursor = nullptr;
        m_subRowRunsLost = true;
        return;
    }
    if (run->xStart < b) {
        run = splitRun(run, b);
        if (!run) {
            m_runCursor = nullptr;
            m_subRowRunsLost = true;
            return;
        }
    }
    const auto append = [&](RRun* into) {
        appendSubRow(into, visible);
        if (m_keepSpans)
            m_subRowAppends.push_back(
                { into, visible.fills, visible.count, visible.runFlags, visible.overflow });
    };
    while (run && run->xStart < a) {
        if (run->xEnd > a) {
            RRun* right = splitRun(run, a);
            if (!right) {
                m_runCursor = nullptr;
                m_subRowRunsLost = true;
                return;
            }
            append(run);
            m_runCursor = right;
            return;
        }
        append(run);
        run = run->next;
    }
    m_runCursor = run;
}

void ScanlineRasterizer::repeatRecordedRuns()
{
    for (const SubRowAppend& recorded : m_subRowAppends)
        appendSubRow(recorded.run,
            RSubRowStack { recorded.fills, recorded.count, recorded.runFlags, recorded.overflow });
}

void ScanlineRasterizer::resolveRuns()
{
    const int32_t pixelRow = m_currentRow >> log2Of(m_scale);
    setRow(pixelRow);
    RRun* runs = m_runs;
    m_runs = nullptr;
    m_runCursor = nullptr;
    // Pixels the runs write take their summed samples with them; the sums
    // then write the pixels no run touches.
    const bool summed = m_sumsFrom < m_sumsTo;
    if (m_rowRecorded || !summed) {
        RasterRunResolver resolver(this, pixelRow, summed ? m_rowSums.data() : nullptr);
        resolver.resolve(runs);
    }
    if (summed)
        resolveSums();
    m_rowRecorded = false;
    // The runs are gone with the row: the next pixel row scans its first
    // sub-row.
    if (m_subRowRecorded)
        m_subRowRepeatable = false;
    m_subRowRecorded = false;
    m_subRowAppends.clear();
    m_stackBlocksUsed = 0;
    m_stackSlots = nullptr;
    m_stackSlotsLeft = 0;
}

void ScanlineRasterizer::resolveSums()
{
    const int32_t shift = log2Of(m_scale);
    const int32_t first = m_clip.xmin >> shift;
    uint64_t* changes = m_rowSums.data();
    uint32_t* row = reinterpret_cast<uint32_t*>(m_rowPixels);
    const int32_t x0 = std::max(first, m_pixelClip.xmin);
    const int32_t x1 = std::min(m_clip.xmax >> shift, m_pixelClip.xmax);
    // Each lane is at most 255 once divided, so the shifted word's lanes,
    // masked to their low byte, are the average's. A pixel without summed
    // samples (every one has an alpha of 255) has a zero sum: a run wrote
    // it, or nothing covers it.
    const int32_t bits = 2 * shift;
    const uint32_t samples = uint32_t(m_scale * m_scale);
    uint64_t sum = 0;
    const size_t end = m_sumsTo;
    for (size_t i = m_sumsFrom; i < end;) {
        sum += changes[i];
        changes[i] = 0;
        // The sums stay the same up to the next change: most of a row lies
        // inside or outside its spans, and is written as one stretch.
        size_t next = i + 1;
        while (next + 4 <= end
            && (changes[next] | changes[next + 1] | changes[next + 2] | changes[next + 3]) == 0)
            next += 4;
        while (next < end && changes[next] == 0)
            ++next;
        const int32_t from = std::max(first + int32_t(i), x0);
        const int32_t to = std::min(first + int32_t(next), x1);
        i = next;
        if (sum == 0 || !row || from >= to)
            continue;
        const uint32_t packed = packPixel((sum >> bits) & 0x00ff00ff00ff00ffull);
        const uint32_t covered = pixelAlpha(sum) / 255;
        if (!m_keepDestination || covered >= samples) {
            fillWords32(row + from, size_t(to - from), packed);
            continue;
        }
        // The samples no span covers are the kept pixel, as the runs
        // complete theirs.
        for (int32_t x = from; x < to; ++x) {
            IPixel destination = 0;
            m_destinationReader(this, x, x + 1, &destination);
            const uint64_t total = sum + destination * uint64_t(samples - covered);
            row[x] = packPixel((total >> bits) & 0x00ff00ff00ff00ffull);
        }
    }
    m_sumsFrom = SIZE_MAX;
    m_sumsTo = 0;
}

void ScanlineRasterizer::writePixel(int32_t x, IPixel pixel, bool overDestination)
{
    if (!m_rowPixels || x < m_pixelClip.xmin || x >= m_pixelClip.xmax)
        return;
    if ((pixelAlpha(pixel) & 0xff) < 255 && m_keepDestination && overDestination) {
        IPixel destination;
        m_destinationReader(this, x, x + 1, &destination);
        const IPixel over = sourceOver(pixel, destination);
        m_writeSpan(this, x, x + 1, &over, false);
        return;
    }
    if (m_pixelFormat == 0) {
        reinterpret_cast<uint16_t*>(m_rowPixels)[x] = uint16_t(((pixelRed(pixel) & 0xff) >> 3) << 10
            | ((pixelGreen(pixel) & 0xff) >> 3) << 5 | ((pixelBlue(pixel) & 0xff) >> 3));
    } else {
        reinterpret_cast<uint32_t*>(m_rowPixels)[x] = packPixel(pixel);
    }
}

void ScanlineRasterizer::blendSpanOver(int32_t x0, int32_t x1, const IPixel* span)
{
    if (m_keepDestination) {
        IPixel destination[kSpanChunk];
        m_destinationReader(this, x0, x1, destination);
        compositeOverSpan(span, destination, x1 - x0);
        m_writeSpan(this, x0, x1, destination, false);
    } else {
        m_writeSpan(this, x0, x1, span, false);
    }
}
