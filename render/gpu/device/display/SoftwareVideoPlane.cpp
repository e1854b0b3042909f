// render/gpu/device/display/SoftwareVideoPlane.cpp
#include "render/gpu/device/display/SoftwareVideoPlane.h"

#include "player/core/BackgroundJobs.h"
#include "player/core/BackgroundThread.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// The job kind of frame pixel conversion bands.
constexpr int kConversionJob = 6;
// The 32-bit pixel format of the surfaces' bitmaps.
constexpr uint32_t kPixelFormat = 5;
// About 0.878. setColourSpace divides a video-range coefficient by it and chooseVideoMatrix
// multiplies it back, so both must use this same value.
constexpr float kVideoRangeScale = 224.0f / 255.0f;
// Dividing and multiplying floats need not give back the exact value, so matches allow a little
// slack. The two coefficients compared lie about 0.03 apart, so one value cannot match both.
constexpr float kMatchTolerance = 0.0001f;

std::atomic<SoftwareVideoRowConverter> g_converter { nullptr };

// One run of rows, firstRow up to but not including endRow. frame and pixels are borrowed, so both
// must outlive the conversion.
struct Band {
    const SoftwareVideoConversion* frame;
    uint8_t* pixels;
    int32_t rowBytes;
    int32_t evenWidth;
    int32_t firstRow;
    int32_t endRow;
};

void convertBand(const Band& band)
{
    // The acquire pairs with the release store at registration, so a job thread that sees the
    // pointer also sees what was written before it was registered.
    SoftwareVideoRowConverter converter = g_converter.load(std::memory_order_acquire);
    if (converter && band.endRow > band.firstRow)
        converter(*band.frame, band.pixels + ptrdiff_t(band.firstRow) * band.rowBytes, band.rowBytes,
            band.evenWidth, band.firstRow, band.endRow);
}

// A band handed to a job thread: kind 6 is shared with the decoded video
// frames' conversion, so the record names its own work.
struct BandJob {
    // Must stay the first member: runBand gets a pointer to this job and casts it back to the
    // enclosing BandJob.
    SelfDescribedJob job;
    Band band;
};

void runBand(void* data)
{
    convertBand(reinterpret_cast<BandJob*>(static_cast<SelfDescribedJob*>(data))->band);
}

// The memory kind of native buffers.
constexpr int kNativeBuffers = 1;

// Walks from plane to view to player and gives null at the first missing link; the callers then
// skip the memory accounting.
VHgc::GC* gcOf(const SoftwareVideoPlane* plane)
{
    View* view = plane ? const_cast<SoftwareVideoPlane*>(plane)->getView() : nullptr;
    CorePlayer* player = view ? view->player() : nullptr;
    return player ? player->gc() : nullptr;
}

// The blue-difference coefficient of each colour space, full range.
constexpr float kCoefficients[] = { 1.772f, 1.8556f, 1.826f, 1.772f };

} // namespace

void registerSoftwareVideoRowConverter(SoftwareVideoRowConverter converter)
{
    g_converter.store(converter, std::memory_order_release);
}

SoftwareVideoRowConverter softwareVideoRowConverter()
{
    return g_converter.load(std::memory_order_acquire);
}

VideoMatrix chooseVideoMatrix(float coefficient, bool fullRange)
{
    // BT.709 in video range: the plane stores 1.8556 / 0.8784, about 2.1124, and scaling brings it
    // back to 1.8556. A result of 1.772 matches neither test and falls through to BT.601.
    const float c = fullRange ? coefficient : coefficient * kVideoRangeScale;
    if (std::fabs(c - 1.8556f) < kMatchTolerance)
        return VideoMatrix::kBT709;
    if (std::fabs(c - 1.826f) < kMatchTolerance)
        return VideoMatrix::kSMPTE240M;
    return VideoMatrix::kBT601;
}

VideoRowBands planVideoRowBands(int32_t rows, int32_t idleThreads)
{
    VideoRowBands plan;
    if (rows < SoftwareVideoSurface::kLeastSharedRows || idleThreads <= 0)
        return plan;
    plan.workers = std::min(idleThreads, SoftwareVideoSurface::kMostWorkers);
    // The division rounds down and the caller takes the remainder: 1000 rows with 6 workers give
    // bands of 142, 852 rows in all, and leave 148 to the caller. With at least 64 rows and at
    // most 15 workers a band never has fewer than 4 rows.
    plan.bandRows = rows / (plan.workers + 1);
    return plan;
}

// --- Surfaces -----------------------------------------------------------------------------

SoftwareVideoSurface::SoftwareVideoSurface(SoftwareVideoPlane* plane)
    : m_plane(plane)
{
}

void SoftwareVideoSurface::reportBitmap()
{
    // The former report goes first, so a surface has at most one bitmap counted at a time.
    forgetReport();
    if (!m_bitmap || !m_bitmap->hasBits())
        return;
    m_reportedBytes = size_t(m_bitmap->rowBytes()) * size_t(m_height);
    if (VHgc::GC* gc = gcOf(m_plane))
        gc->addExternalAllocation(m_reportedBytes, kNativeBuffers);
}

void SoftwareVideoSurface::forgetReport()
{
    // Zero means nothing is reported, which makes a second call harmless.
    if (m_reportedBytes == 0)
        return;
    if (VHgc::GC* gc = gcOf(m_plane))
        gc->removeExternalAllocation(m_reportedBytes, kNativeBuffers);
    m_reportedBytes = 0;
}

SoftwareVideoSurface::~SoftwareVideoSurface()
{
    // The hand-out slots are compared and perhaps filled below, so the lock must cover the whole
    // teardown.
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    forgetReport();
    // A bitmap still shown outlives its surface (invariant 2).
    if (m_bitmap && m_plane->isHandedOut(m_bitmap.get()))
        m_plane->adoptHandedOut(std::move(m_bitmap));
    else if (m_bitmap && m_bitmap->hasBits())
        m_bitmap->unlockBits();
}

void SoftwareVideoSurface::setSize(int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    if (width == m_width && height == m_height)
        return;
    // A refused size is stored as 0 x 0: 20000 x 100 drops the old bitmap and sets up no new
    // pixels, so later writes find none.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        width = height = 0;
    forgetReport();
    if (m_bitmap && m_plane->isHandedOut(m_bitmap.get())) {
        // The move leaves m_bitmap null, so a fresh bitmap is made below and the one being drawn
        // is not resized under its reader.
        m_plane->adoptHandedOut(std::move(m_bitmap));
    } else if (m_bitmap && m_width > 0 && m_height > 0) {
        m_bitmap->unlockBits();
        m_bitmap->releasePixels(true);
    }
    if (!m_bitmap)
        m_bitmap = std::make_unique<SBitmapCore>();
    if (width > 0 && height > 0) {
        m_ready = false;
        // Set before reportBitmap, which multiplies the row bytes by m_height.
        m_height = height;
        if (m_bitmap->setup(kPixelFormat, width, height)) {
            // The bits stay locked while the surface keeps this size; the unlock comes on resize,
            // on destruction or, for a bitmap left to the plane, at the next hand-out.
            m_bitmap->lockBits(true);
            reportBitmap();
        }
        m_finished = false;
        m_changed = false;
    }
    m_width = width;
    m_height = height;
}

void SoftwareVideoSurface::convertRows(
    const SoftwareVideoConversion& source, int32_t first, int32_t count, BackgroundThreadManager* threads)
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    // 1. Clip the rows to the frame.
    const int32_t rows = std::min(count, m_height - first);
    if (rows <= 0 || first < 0)
        return;
    // 2. Ready bits are needed; pick the colour matrix for the plane's range.
    uint8_t* pixels = m_bitmap && m_bitmap->hasBits() ? m_bitmap->getPixelBuffer() : nullptr;
    if (!pixels || !m_ready)
        return;
    // A copy, because range and matrix come from the plane and replace whatever the caller put in.
    // The bands point at this local.
    SoftwareVideoConversion frame = source;
    frame.fullRange = m_plane->fullRange();
    frame.matrix = chooseVideoMatrix(m_plane->colourCoefficient(), frame.fullRange);
    m_matrix = frame.matrix;
    const int32_t rowBytes = m_bitmap->rowBytes();
    // Clears the lowest bit: a width of 641 passes 640 to the converter.
    const int32_t evenWidth = m_width & ~1;
    // 3. Convert bands of rows on reserved workers, the last band here.
    BackgroundThread* workers[kMostWorkers] = {};
    int32_t reserved = 0;
    VideoRowBands plan;
    if (threads && rows >= kLeastSharedRows) {
        // The call without an array only supplies the thread count for the plan. The second call
        // fills workers and its own result counts from there on, since it may differ from the
        // plan.
        plan = planVideoRowBands(rows, threads->reserveThreads(kMostWorkers, nullptr, true));
        if (plan.workers > 0) {
            registerBackgroundJob(kConversionJob, runSelfDescribedJob);
            reserved = threads->reserveThreads(plan.workers, workers, true);
        }
    }
    // The job threads read these records on this stack, so the waits below must finish before the
    // method returns.
    BandJob bands[kMostWorkers];
    for (int32_t k = 0; k < reserved; ++k) {
        bands[k] = { { runBand },
            { &frame, pixels, rowBytes, evenWidth, first + k * plan.bandRows,
                first + (k + 1) * plan.bandRows } };
        workers[k]->startJob(kConversionJob, &bands[k].job);
    }
    // Starts after the bands really handed out. For 100 rows planned as 3 workers of 25 with only
    // 2 reserved, this thread converts rows 50 to 99; with none reserved it converts them all.
    convertBand({ &frame, pixels, rowBytes, evenWidth, first + reserved * plan.bandRows, first + rows });
    for (int32_t k = 0; k < reserved; ++k)
        workers[k]->waitForJob();
    // 4. The plane has a new frame.
    m_changed = true;
}

uint8_t* SoftwareVideoSurface::lockForWrite(const SRECT& rect, int32_t* stride)
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    // Cleared even when null is returned, so convertRows writes nothing until markReady is called
    // again.
    m_ready = false;
    if (!m_bitmap || !m_bitmap->hasBits())
        return nullptr;
    if (rect.xmin < 0 || rect.ymin < 0 || rect.xmin >= m_width || rect.ymin >= m_height)
        return nullptr;
    const int32_t rowBytes = m_bitmap->rowBytes();
    *stride = rowBytes;
    // With 2560 bytes per row, corner (10, 2) lies at 2 * 2560 + 4 * 10 = 5160 bytes. The 64-bit
    // products keep large surfaces from overflowing.
    return m_bitmap->getPixelBuffer() + int64_t(rowBytes) * rect.ymin + 4 * int64_t(rect.xmin);
}

bool SoftwareVideoSurface::copyRows(const uint8_t* source, int32_t stride, bool threeBytePixels)
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    // A source row must hold at least the packed pixels: 100 pixels need a stride of 300 with
    // three bytes each, 400 with four.
    if (!source || !m_bitmap || !m_bitmap->hasBits() || stride < m_width * (threeBytePixels ? 3 : 4))
        return false;
    uint8_t* out = m_bitmap->getPixelBuffer();
    const int32_t rowBytes = m_bitmap->rowBytes();
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* in = source + int64_t(y) * stride;
        uint8_t* row = out + int64_t(y) * rowBytes;
        if (threeBytePixels) {
            // Only three bytes of each pixel are written; the fourth keeps its earlier value.
            for (int32_t x = 0; x < m_width; ++x)
                std::memcpy(row + 4 * x, in + 3 * x, 3);
        } else {
            std::memcpy(row, in, size_t(m_width) * 4);
        }
    }
    return true;
}

void SoftwareVideoSurface::finishFrame()
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    // In forced software mode a small marker shows which path drew the
    // frame: opaque blue in the top corners.
    if (m_plane->softwareSetting() && m_bitmap && m_bitmap->hasBits() && m_width >= 7 && m_height >= 5) {
        static constexpr uint8_t kMarker[4] = { 0xff, 0x00, 0x00, 0xff };
        uint8_t* pixels = m_bitmap->getPixelBuffer();
        const int32_t rowBytes = m_bitmap->rowBytes();
        for (int32_t y = 1; y <= 4; ++y) {
            uint8_t* row = pixels + int64_t(y) * rowBytes;
            for (int32_t x = 1; x <= 4; ++x)
                std::memcpy(row + 4 * x, kMarker, 4);
            for (int32_t x = m_width - 6; x <= m_width - 3; ++x)
                std::memcpy(row + 4 * x, kMarker, 4);
        }
    }
    m_finished = true;
    m_presentation = 0;
}

void SoftwareVideoSurface::markNotReady()
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    m_ready = false;
}

void SoftwareVideoSurface::markReady(int64_t presentation)
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    m_ready = true;
    m_presentation = presentation;
}

SBitmapCore* SoftwareVideoSurface::takeBitmap()
{
    std::lock_guard<std::recursive_mutex> hold(m_plane->mutex());
    // The flag is cleared along with the notice, so taking the same frame again does not mark its
    // textures changed once more.
    if (m_changed && m_bitmap) {
        m_changed = false;
        m_bitmap->noteTexturesChanged();
    }
    return m_bitmap.get();
}

// --- The plane ----------------------------------------------------------------------------

SoftwareVideoPlane::SoftwareVideoPlane(View* view, bool softwareSetting)
    : BufferedStagePlane(view)
    , m_softwareSetting(softwareSetting)
{
}

SoftwareVideoPlane::~SoftwareVideoPlane()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // Surfaces go before the slots are cleared: their destructors ask the slots whether a bitmap
    // is still shown and may leave it there. They lock m_mutex again, which works because it is
    // recursive.
    destroyAllBuffers();
    for (auto& surface : m_sink)
        surface.reset();
    m_ringOut = {};
    m_sinkOut = {};
}

bool SoftwareVideoPlane::setColourSpace(int32_t space, bool fullRange)
{
    // When the base class refuses, the coefficient and range stay as they were.
    if (!StagePlane::setColourSpace(space, fullRange))
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // A space outside 0 to 3 gets the first entry, 1.772.
    const float c = space >= 0 && space < 4 ? kCoefficients[space] : kCoefficients[0];
    // The video-range matrix carries the coefficient scaled up.
    m_coefficient = fullRange ? c : c / kVideoRangeScale;
    m_fullRange = fullRange;
    return true;
}

bool SoftwareVideoPlane::presentBuffer(PlaneBuffer* buffer)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    bool ours = false;
    // Testing buffer first keeps a null argument from matching an empty slot.
    for (int32_t i = 0; i < kMaxBuffers && !ours; ++i)
        ours = buffer && bufferAt(i) == buffer;
    if (!ours)
        return false;
    m_showing = true;
    return BufferedStagePlane::presentBuffer(buffer);
}

PlaneBuffer* SoftwareVideoPlane::createBuffer(int32_t index, int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // The ring slot holds this as a plain pointer; destroyBuffer deletes it.
    auto* surface = new SoftwareVideoSurface(this);
    surface->setSize(width, height);
    setBufferAt(index, surface);
    return surface;
}

void SoftwareVideoPlane::destroyBuffer(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    delete static_cast<SoftwareVideoSurface*>(bufferAt(index));
}

// Takes no lock itself; the surfaces call it with the plane's mutex held.
bool SoftwareVideoPlane::isHandedOut(const SBitmapCore* bitmap) const
{
    return bitmap && (m_ringOut.bitmap == bitmap || m_sinkOut.bitmap == bitmap);
}

void SoftwareVideoPlane::adoptHandedOut(std::unique_ptr<SBitmapCore> bitmap)
{
    // Expects a bitmap that isHandedOut has confirmed, since anything but the ring's goes to the
    // sink slot. slot.bitmap keeps pointing at it, now with the slot as owner.
    HandedOut& slot = m_ringOut.bitmap == bitmap.get() ? m_ringOut : m_sinkOut;
    slot.orphan = std::move(bitmap);
}

SBitmapCore* SoftwareVideoPlane::handOut(HandedOut& slot, SBitmapCore* next)
{
    // The drawer is moving on to next, so the orphan can go. Its bits are still locked from
    // setSize and are unlocked first.
    if (slot.orphan) {
        if (slot.orphan->hasBits())
            slot.orphan->unlockBits();
        slot.orphan.reset();
    }
    slot.bitmap = next;
    return next;
}

SBitmapCore* SoftwareVideoPlane::currentBitmap()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const int32_t index = currentIndex();
    SBitmapCore* next = nullptr;
    // A missing surface still leads to a hand-out, of null, which releases an orphan left in the
    // ring slot.
    if (index >= 0 && index < bufferCount())
        if (auto* surface = static_cast<SoftwareVideoSurface*>(bufferAt(index)))
            next = surface->takeBitmap();
    return handOut(m_ringOut, next);
}

void SoftwareVideoPlane::setFrameSize(int32_t width, int32_t height)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // Only recorded here; the sink surface takes the size at the next getWriteBuffer.
    m_sinkWidth = width;
    m_sinkHeight = height;
}

uint8_t* SoftwareVideoPlane::getWriteBuffer(const SRECT& rect, int32_t* stride)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    auto& surface = m_sink[m_sinkIndex];
    if (!surface)
        surface = std::make_unique<SoftwareVideoSurface>(this);
    // Returns early while the size is unchanged, so frames of one size reuse the bitmap.
    surface->setSize(m_sinkWidth, m_sinkHeight);
    return surface->lockForWrite(rect, stride);
}

bool SoftwareVideoPlane::setRegions(int32_t count, const SRECT* sources, const SRECT* targets)
{
    // Checked before anything is copied, so a refused call leaves the earlier regions in place.
    // Null arrays are accepted with a count of 0.
    if (count < 0 || count > kMaxRegions || (count > 0 && (!sources || !targets)))
        return false;
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    std::copy(sources, sources + count, m_sources);
    std::copy(targets, targets + count, m_targets);
    m_regionCount = count;
    return true;
}

int32_t SoftwareVideoPlane::getRegions(SRECT* sources, SRECT* targets) const
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // Both arrays need room for the stored count, which can reach kMaxRegions.
    std::copy(m_sources, m_sources + m_regionCount, sources);
    std::copy(m_targets, m_targets + m_regionCount, targets);
    return m_regionCount;
}

void SoftwareVideoPlane::resetSink()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // A bitmap still shown moves to m_sinkOut and lives until the next takeSinkBitmap. The frame
    // size is kept for the next write.
    for (auto& surface : m_sink)
        surface.reset();
    m_sinkIndex = 0;
    m_regionCount = 0;
}

SBitmapCore* SoftwareVideoPlane::takeSinkBitmap()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    SoftwareVideoSurface* surface = m_sink[m_sinkIndex].get();
    // Without a surface, as after resetSink, null is handed out and the orphan is released.
    return handOut(m_sinkOut, surface ? surface->takeBitmap() : nullptr);
}
