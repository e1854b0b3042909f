// render/gpu/device/CGPixelSurface.cpp
#include "render/gpu/device/CGPixelSurface.h"

#include "platform/ios/gl/EAGLContext.h"
#include "runtime/gc/KeptFreeList.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// What one surface may ask of memory; sizes come from content (bitmap
// dimensions), so they are checked in 64 bits first.
constexpr uint64_t kMaxSurfaceBytes = 0x7FFFFFFF;

// The pixels of a big surface are memory the C library maps for it alone
// and unmaps when it is freed: a scene's teardown that disposes of three
// screen-sized bitmaps spent over a millisecond giving their pages back,
// and the next scene, which makes three of the same size, as long again
// faulting fresh ones in. Freed big allocations are kept here instead (the
// collector's keep policy: a few at most, the oldest dropped first) and
// given to the next surface that needs about as much, cleared first.
class KeptPixelMemory {
public:
    static constexpr size_t kSmallest = size_t(1) << 20;
    static constexpr size_t kMaxBytes = size_t(16) << 20;

    // Memory of at least size bytes (and not much more), zeroed; null when
    // none is kept. capacity is what the memory holds.
    uint8_t* take(size_t size, size_t& capacity)
    {
        if (size < kSmallest)
            return nullptr;
        uint8_t* memory = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            for (size_t i = 0; i < m_kept.count(); ++i) {
                const size_t held = m_kept.unitsAt(i);
                if (held < size || held - size > size / 8)
                    continue;
                capacity = held;
                memory = m_kept.take(i);
                break;
            }
        }
        if (memory)
            std::memset(memory, 0, size);
        return memory;
    }

    // Keeps memory, or frees it when it is small or too big to keep; the
    // oldest kept memory is freed to make room (outside the lock).
    void give(uint8_t* memory, size_t size)
    {
        if (!memory)
            return;
        if (size < kSmallest || size > kMaxBytes) {
            std::free(memory);
            return;
        }
        uint8_t* dropped[kSlots] = {};
        size_t droppedCount = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_kept.keep(memory, size, kMaxBytes, [&](uint8_t* old) { dropped[droppedCount++] = old; });
        }
        for (size_t i = 0; i < droppedCount; ++i)
            std::free(dropped[i]);
    }

private:
    static constexpr size_t kSlots = 4;
    std::mutex m_lock;
    VHgc::KeptFreeList<uint8_t*, kSlots> m_kept; // in bytes
};

// Never destroyed: a surface may be freed while statics are torn down.
KeptPixelMemory& keptPixelMemory()
{
    static KeptPixelMemory* kept = new KeptPixelMemory;
    return *kept;
}

} // namespace

CGPixelSurface::CGPixelSurface(
    const void* owner, int32_t width, int32_t height, uint32_t format, uint32_t flags)
    : PixelSurface(owner, nullptr, width, height, format, flags)
{
}

CGPixelSurface::~CGPixelSurface() = default;

bool CGPixelSurface::createBitmapContext()
{
    // 1., 2. The colour space and pixel layout for the surface's format.
    const int32_t bitsPerPixel = bytesPerSurfacePixel(format()) * 8;
    m_colorSpace = CGColorSpace::createDeviceRGB();
    m_bitsPerComponent = bitsPerPixel == 16 ? 5 : 8;
    m_bitmapInfo = format() == kSurface32Opaque || format() == kSurface32Premultiplied
        ? CGBitmapContext::kInfo32Little
        : CGBitmapContext::kInfo16Little;
    // 3. The pixels come from outside, with their context, when locked.
    if (flags() & kExternalPixels)
        return true;
    // Made again after a release: over the pixels it has, so memory is
    // neither allocated twice nor lost.
    if (uint8_t* pixels = m_pixelStart.get()) {
        if (!m_bitmapContext)
            m_bitmapContext = CGBitmapContext::create(pixels, width(), height(), m_bitsPerComponent,
                getRowBytes(), m_colorSpace.get(), m_bitmapInfo);
        return m_bitmapContext != nullptr;
    }
    // 4. Refuse empty and oversized surfaces.
    if (width() < 1 || height() < 1)
        return false;
    const uint64_t stride = uint64_t(width()) * uint64_t(bitsPerPixel / 8);
    if (stride * uint64_t(height()) > kMaxSurfaceBytes)
        return false;
    // 5. Allocate the pixels and map them.
    uint8_t* pixels = allocatePixels(width(), height(), bitsPerPixel, int32_t(stride));
    if (!pixels)
        return false;
    m_pixelStart = pixels;
    setMapping(pixels, int32_t(stride), pixels + stride * uint64_t(height()));
    // 6. Make the drawing context over them.
    m_bitmapContext = CGBitmapContext::create(
        pixels, width(), height(), m_bitsPerComponent, int32_t(stride), m_colorSpace.get(), m_bitmapInfo);
    return m_bitmapContext != nullptr;
}

void CGPixelSurface::releaseBitmapContext()
{
    m_bitmapContext.reset();
    m_colorSpace.reset();
}

void CGPixelSurface::releaseExternalContext()
{
    if (flags() & kExternalPixels)
        m_bitmapContext.reset();
    m_externalPixels = nullptr;
}

CGBitmapContext* CGPixelSurface::getLockedRectContext()
{
    if (m_bitmapContext || !(flags() & kExternalPixels))
        return m_bitmapContext.get();
    if (!m_externalPixels || !m_colorSpace)
        return nullptr;
    const SurfaceRect& locked = dirtyRect();
    const int64_t stride = int64_t(width()) * (m_bitsPerComponent == 5 ? 2 : 4);
    if (stride > INT32_MAX)
        return nullptr;
    m_bitmapContext = CGBitmapContext::create(m_externalPixels, locked.xmax - locked.xmin,
        locked.ymax - locked.ymin, m_bitsPerComponent, int32_t(stride), m_colorSpace.get(), m_bitmapInfo);
    return m_bitmapContext.get();
}

// --- CGMemoryPixelSurface -----------------------------------------------------------------

CGMemoryPixelSurface::CGMemoryPixelSurface(const void* owner, int32_t width, int32_t height, uint32_t format,
    uint32_t flags, CGSurfaceOwner* screenOwner)
    : CGPixelSurface(owner, width, height, format, flags)
    , m_screenOwner(screenOwner)
{
}

CGMemoryPixelSurface::~CGMemoryPixelSurface()
{
    keptPixelMemory().give(m_allocation, m_allocationSize);
    releaseBitmapContext();
}

uint8_t* CGMemoryPixelSurface::allocatePixels(int32_t, int32_t height, int32_t, int32_t stride)
{
    // Zeroed, so a surface never shows what its memory held before.
    const size_t size = size_t(stride) * size_t(height) + 15;
    size_t capacity = size;
    m_allocation = keptPixelMemory().take(size, capacity);
    if (!m_allocation)
        m_allocation = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!m_allocation)
        return nullptr;
    m_allocationSize = capacity;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_allocation) + 15) & ~uintptr_t(15));
}

void CGMemoryPixelSurface::commit(uint32_t discard)
{
    // 1. Only a kept commit to the owner, of 32-bit pixels with a locked area.
    if (discard || !(flags() & kCommitsToOwner))
        return;
    // The texture takes 32-bit BGRA rows: a 16-bit surface's rows are half
    // as long, and reading them as 32-bit words would run past the memory.
    if (bytesPerSurfacePixel(format()) != 4)
        return;
    uint8_t* pixels = getPixelPointer();
    const SurfaceRect& locked = dirtyRect();
    if (!pixels || locked.isEmpty())
        return;
    if (m_screenOwner && !m_screenOwner->takesUploads()) {
        m_screenOwner->rectCommitted(locked);
        return;
    }
    // 2. Make the screen's context current.
    if (m_screenOwner)
        if (EAGLContext* context = m_screenOwner->screenContext())
            EAGLContext::setCurrentContext(context);
    // 3. Only the locked rectangle. This GL takes no row length for an
    // upload, so a rectangle narrower than the surface goes through a
    // packed copy; whole rows go straight from the surface.
    const int32_t stride = getRowBytes();
    const int32_t columns = locked.xmax - locked.xmin;
    const int32_t rows = locked.ymax - locked.ymin;
    const uint8_t* first = pixels + ptrdiff_t(stride) * locked.ymin + ptrdiff_t(locked.xmin) * 4;
    if (columns < width()) {
        m_uploadScratch.resize(size_t(columns) * size_t(rows));
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(m_uploadScratch.data() + size_t(y) * size_t(columns), first + ptrdiff_t(stride) * y,
                size_t(columns) * 4);
        first = reinterpret_cast<const uint8_t*>(m_uploadScratch.data());
    }
    gl().glTexSubImage2D(
        GL_TEXTURE_2D, 0, locked.xmin, locked.ymin, columns, rows, GL_BGRA_EXT, GL_UNSIGNED_BYTE, first);
    if (m_screenOwner)
        m_screenOwner->rectCommitted(locked);
}

PixelSurface* createCpuPixelSurface(
    const void* owner, int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    if (!(flags & PixelSurface::kCpuAccessible))
        return nullptr;
    if (format < int32_t(kSurface16Opaque) || format > int32_t(kSurface32Premultiplied))
        return nullptr;
    auto surface
        = std::make_unique<CGMemoryPixelSurface>(owner, width, height, uint32_t(format), flags, nullptr);
    if (!surface->createBitmapContext())
        return nullptr;
    return surface.release();
}
