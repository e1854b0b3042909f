// render/bitmap/core/PixelSurface.cpp
#include "render/bitmap/core/PixelSurface.h"

#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/bitmap/core/WordFill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Surfaces are made on the player's thread, so the serial is plain.
uint32_t g_nextSurfaceId = 0;

// The largest pixel memory a surface may ask for: its byte count must stay
// a positive 32-bit value, as the drawing code computes offsets in int32.
constexpr uint64_t kMaxSurfaceBytes = 0x7FFFFFFF;

}

PixelSurface::PixelSurface(const void* owner, tvmplus::SpinLock* ownerLock, int32_t width, int32_t height,
    uint32_t format, uint32_t flags)
    : m_id(g_nextSurfaceId++)
    , m_height(height)
    , m_width(width)
    , m_format(format)
    , m_owner(owner)
    , m_lock(ownerLock ? ownerLock : &m_ownLock)
    , m_flags(flags)
{
}

PixelSurface::~PixelSurface() = default;

// The stride is 0 until a mapping has set it, so a surface that maps in mapPixels, as
// MemoryPixelSurface does, reports 0 bytes before its first lock. The sign is dropped because a
// sub-surface over a bottom-up parent has a negative stride.
size_t PixelSurface::byteSize() const
{
    const int64_t stride = getRowBytes();
    return size_t(uint64_t(std::max(height(), 0)) * uint64_t(stride < 0 ? -stride : stride));
}

bool PixelSurface::describeInto(SBitmapCore& core)
{
    // Locking with no rectangle records the whole surface as dirty; inside an outer lock it only
    // adds to the count.
    if (!lock(nullptr))
        return false;
    uint8_t* pixels = getPixels();
    int32_t stride = getRowBytes();
    // For 100 rows of 400 bytes the core starts at byte 39600 with stride -400, so its row 0 is
    // the top image row.
    if (pixels && isBottomUp()) {
        pixels += ptrdiff_t(stride) * (height() - 1);
        stride = -stride;
    }
    core.describePixels(
        format() == kSurface16Opaque ? SBitmapCore::kFormat16 : SBitmapCore::kFormat32, pixels, stride);
    unlock();
    return true;
}

uint8_t* PixelSurface::pixelAddress(const SurfaceRect& rect, int32_t* stride) const
{
    uint8_t* pixels = getPixels();
    // An unknown format gets 0 bytes here and is refused, whereas bytesPerSurfacePixel would
    // answer 4 for it.
    const uint32_t bytes = format() == kSurface16Opaque ? 2 : (format() <= kSurface32Premultiplied ? 4 : 0);
    if (!pixels || bytes == 0)
        return nullptr;
    int64_t rowBytes = getRowBytes();
    // In a bottom-up surface of height 10, image row 2 is memory row 10 - 2 - 1 = 7.
    const int64_t row = isBottomUp() ? int64_t(height()) - rect.ymin - 1 : rect.ymin;
    // 64-bit products of 32-bit values cannot overflow; the offset must fit
    // the address space's signed range as well.
    const int64_t offset = row * rowBytes + int64_t(rect.xmin) * bytes;
    if (offset > PTRDIFF_MAX / 2 || offset < PTRDIFF_MIN / 2)
        return nullptr;
    if (isBottomUp())
        rowBytes = -rowBytes;
    if (stride)
        *stride = int32_t(rowBytes);
    return pixels + offset;
}

bool PixelSurface::lock(const SurfaceRect* rect)
{
    tvmplus::SpinLockHolder hold(*m_lock);
    // A nested lock ignores its rectangle: the mapping and dirty rectangle of the first lock stay
    // in force.
    if (m_lockCount > 0) {
        ++m_lockCount;
        return true;
    }
    if (rect) {
        m_dirty = { std::max(rect->xmin, 0), std::min(rect->xmax, width()), std::max(rect->ymin, 0),
            std::min(rect->ymax, height()) };
    } else {
        m_dirty = { 0, width(), 0, height() };
    }
    // mapPixels runs with the spin lock held, and a sub-surface may share that lock with its
    // parent, so an override must not lock or unlock either one. The count is still 0 here, so
    // getPixels answers null inside it.
    if (m_dirty.isEmpty() || !mapPixels())
        return false;
    m_lockCount = 1;
    return true;
}

void PixelSurface::unlock(uint32_t flag)
{
    tvmplus::SpinLockHolder hold(*m_lock);
    // The commit comes before the count drops, so getPixels still works inside it. The flags of
    // inner unlocks are ignored; an unpaired unlock changes nothing.
    if (m_lockCount == 1)
        commit(flag);
    if (m_lockCount > 0)
        --m_lockCount;
}

void PixelSurface::clearRect(const SurfaceRect* rect)
{
    if (!lock(rect))
        return;
    uint8_t* pixels = getPixels();
    if (pixels) {
        SurfaceRect area = m_dirty;
        // Under an outer lock m_dirty may differ from rect, so the two are intersected: with
        // columns 0 to 10 locked, a clear of 5 to 20 touches 5 to 10.
        if (rect) {
            area = { std::max(area.xmin, rect->xmin), std::min(area.xmax, rect->xmax),
                std::max(area.ymin, rect->ymin), std::min(area.ymax, rect->ymax) };
        }
        if (!area.isEmpty()) {
            const int bytes = bytesPerSurfacePixel(format());
            for (int32_t y = area.ymin; y < area.ymax; ++y) {
                int32_t row = isBottomUp() ? height() - 1 - y : y;
                std::memset(pixels + ptrdiff_t(row) * getRowBytes() + ptrdiff_t(area.xmin) * bytes, 0,
                    size_t(area.xmax - area.xmin) * bytes);
            }
        }
    }
    unlock();
}

void PixelSurface::fillRect(const SurfaceRect& rect, uint32_t colour)
{
    if (!hasPixels())
        return;
    const SurfaceRect area { std::max(rect.xmin, 0), std::min(rect.xmax, width()), std::max(rect.ymin, 0),
        std::min(rect.ymax, height()) };
    if (area.isEmpty())
        return;
    // A surface drawn on the GPU is filled there while its display has a
    // GPU drawing state; its CPU pixels are then left alone.
    if (IGPUCompositing* gpu = gpuCompositing(); gpu && gpu->getState() && gpu->fill(&area, colour))
        return;
    // Tested only after the GPU attempt, so a surface of another format can still be filled there.
    if (format() != kSurface32Opaque && format() != kSurface32Premultiplied)
        return;
    if (!lock(&area))
        return;
    if (uint8_t* pixels = getPixels()) {
        const size_t width = size_t(area.xmax - area.xmin);
        for (int32_t y = area.ymin; y < area.ymax; ++y) {
            const int32_t row = isBottomUp() ? height() - 1 - y : y;
            // xmin is added after the cast and so counts pixels, while the row offset counts
            // bytes.
            uint32_t* out = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(row) * getRowBytes()) + area.xmin;
            if (colour == 0)
                std::memset(out, 0, width * 4);
            else
                fillRowWords32(out, width, colour);
        }
    }
    unlock();
}

// A rectangle wholly outside the parent gives a size of 0, never a negative one. The parent is
// held by plain pointer and must outlive this surface.
SubPixelSurface::SubPixelSurface(PixelSurface* parent, const SurfaceRect* rect)
    : PixelSurface(parent->owner(), parent->ownerLock(),
        rect ? std::max(std::min(rect->xmax, parent->width()) - std::max(rect->xmin, 0), 0) : parent->width(),
        rect ? std::max(std::min(rect->ymax, parent->height()) - std::max(rect->ymin, 0), 0)
             : parent->height(),
        parent->format(), kCpuAccessible)
    , m_parent(parent)
{
    m_area = { 0, parent->width(), 0, parent->height() };
    if (rect) {
        m_area = { std::max(rect->xmin, 0), std::min(rect->xmax, parent->width()), std::max(rect->ymin, 0),
            std::min(rect->ymax, parent->height()) };
    }
    // The result is kept so that the destructor gives back only a lock that was really taken.
    m_parentLocked = parent->lock(nullptr);
}

SubPixelSurface::~SubPixelSurface()
{
    if (m_parentLocked)
        m_parent->unlock();
}

// Reads the parent through its getters alone, relying on the lock taken in the constructor. With
// no parent pixels the mapping is null yet the lock succeeds, so callers must test getPixels.
bool SubPixelSurface::mapPixels()
{
    int32_t stride = m_parent->getRowBytes();
    uint8_t* base = m_parent->getPixels();
    if (base && m_parent->isBottomUp()) {
        base += ptrdiff_t(stride) * (m_parent->height() - 1);
        stride = -stride;
    }
    uint8_t* pixels = nullptr;
    if (base && !m_area.isEmpty()) {
        // With a bottom-up parent of 100 rows, ymin 10 lands on memory row 99 - 10 = 89.
        pixels = base + ptrdiff_t(stride) * m_area.ymin
            + ptrdiff_t(m_area.xmin) * bytesPerSurfacePixel(m_parent->format());
    }
    setMapping(pixels, stride, m_parent->getPixelLimit());
    return true;
}

MemoryPixelSurface::MemoryPixelSurface(const void* owner, tvmplus::SpinLock* ownerLock, int32_t width,
    int32_t height, uint32_t format, uint32_t flags)
    : PixelSurface(owner, ownerLock, width, height, format, flags)
{
    if (width <= 0 || height <= 0)
        return;
    // Rows are rounded up to 4 bytes: three 16-bit pixels take 6 bytes and get 8. The 64-bit
    // arithmetic keeps a huge size from wrapping past the limit check below.
    uint64_t rowBytes = (uint64_t(width) * bytesPerSurfacePixel(format) + 3) & ~uint64_t(3);
    if (rowBytes * uint64_t(height) > kMaxSurfaceBytes)
        return;
    // Zeroed by calloc, which leaves memory fresh from the system as it
    // comes (already zero): a big surface's pages are then first touched
    // where it is drawn, not all at once by a clearing pass.
    m_memory.reset(static_cast<uint8_t*>(std::calloc(size_t(rowBytes * height), 1)));
    // Fits int32, since the whole size passed the limit and height is at least 1.
    m_memoryRowBytes = int32_t(rowBytes);
}

bool MemoryPixelSurface::mapPixels()
{
    // A refused size or a failed allocation shows up here as a failed lock.
    if (!m_memory)
        return false;
    setMapping(m_memory.get(), m_memoryRowBytes, m_memory.get() + size_t(m_memoryRowBytes) * height());
    return true;
}
