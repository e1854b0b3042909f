// render/bitmap/core/PixelSurface.h
//
// PixelSurface: a rectangle of pixels that a display context hands out (the
// stage's back buffer, a script bitmap's pixels, cached renderings, filter
// buffers). The base owns size, format, stride and the pixel pointer and
// implements nested locking: the first lock records the dirty rectangle and
// maps the pixels, later locks only count, and the last unlock commits.
//
// Formats: 0 is a 16-bit opaque 0RRRRRGGGGGBBBBB word, 1 a 32-bit word whose
// alpha byte is ignored, 2 a 32-bit premultiplied ARGB word.
//
// Lock and unlock take the owner's spin lock, one for all surfaces of that
// owner, so the present path and the rasteriser's worker bands see
// consistent counts; the pixels themselves are not protected by it.
//
// Height, width, format, the pixel pointer, the stride and the pixel limit
// are guarded (Guarded.h): a corrupted copy ends the process.
//
// Bottom-up surfaces keep their bottom image row first in memory; clearRect
// and describeInto convert image rows to memory rows, so callers always
// address the image from its top row down.
#pragma once

#include "render/bitmap/core/Guarded.h"
#include "runtime/gc/platform/SpinLock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A pixel rectangle, right and bottom edges excluded; the field order of
// the display list's SRECT, so callers copy one into the other.
struct SurfaceRect {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;

    bool isEmpty() const { return xmin >= xmax || ymin >= ymax; }
};

// Columns [xmin, xmax) of a row.
struct SurfaceColumns {
    int32_t xmin = 0;
    int32_t xmax = 0;
};

// Records of the display list that a texture interface is shown; the
// interface reads them only through its own operations.
class IGPUCompositing;
class SObject;
struct ColorTransform;

// The drawing interface a surface may offer (a GPU texture's): the display
// list fills, outlines and presents rectangles through it, and asks whether
// it draws a node itself. Rectangles are in pixels.
class TextureInterface {
public:
    virtual ~TextureInterface() = default;
    virtual void fillRect(const SurfaceRect& rect, uint32_t argb) = 0;
    virtual void presentRect(const SurfaceRect& rect) = 0;
    virtual void drawRectOutline(const SurfaceRect& rect, uint32_t argb, int32_t width) = 0;
    // Whether the interface draws node, of blend mode blendMode under
    // transform, itself.
    virtual bool acceptsNode(SObject* node, int blendMode, const ColorTransform& transform) = 0;
};

enum PixelSurfaceFormat : uint32_t {
    kSurface16Opaque = 0,
    kSurface32Opaque = 1,
    kSurface32Premultiplied = 2,
};

inline int bytesPerSurfacePixel(uint32_t format)
{
    return format == kSurface16Opaque ? 2 : 4;
}

class SBitmapCore;

class PixelSurface {
public:
    // Creation flag: the CPU may read and write the pixels.
    static constexpr uint32_t kCpuAccessible = 0x100;

    // `ownerLock` is the owner's surface lock; null gives the surface a
    // lock of its own (surfaces made without a view, as in tests).
    PixelSurface(const void* owner, tvmplus::SpinLock* ownerLock, int32_t width, int32_t height,
        uint32_t format, uint32_t flags);
    virtual ~PixelSurface();
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    uint32_t id() const { return m_id; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint32_t format() const { return m_format; }
    uint32_t flags() const { return m_flags; }
    const void* owner() const { return m_owner; }
    // The owner's spin lock, which a sub-surface shares with its parent.
    tvmplus::SpinLock* ownerLock() const { return m_lock == &m_ownLock ? nullptr : m_lock; }

    // height x |rowBytes|, in 64 bits.
    virtual size_t byteSize() const;
    virtual bool hasPixels() const = 0;
    virtual bool isBottomUp() const { return false; }
    // Every byte of the pixels was 0 when the surface was made. Only its
    // maker, before anything has locked and written it, may rely on this
    // (to skip a fill with 0).
    virtual bool madeZeroed() const { return false; }
    // Columns between each mapped row's start and the surface's column 0
    // (a surface inside a wider platform buffer); 0 for memory surfaces.
    virtual int32_t xOffset() const { return 0; }
    // The columns of each row the raster clears where it skips rows of a
    // surface composited later (one with a compositing face); every
    // column unless the surface keeps some of its own.
    virtual SurfaceColumns clearBounds() const { return { 0, width() }; }
    // The raster is about to paint into the surface (a platform surface
    // may make its pixels current).
    virtual void paintingStarts() { }
    // Points core at the pixels, from the top image row down: format 5 for
    // the 32-bit surfaces, 4 for the 16-bit one; a bottom-up surface gives
    // its last memory row and a negative stride. The core keeps the
    // pointer after the surface is unlocked again, so only surfaces whose
    // memory stays put (memory surfaces, or surfaces their owner keeps
    // locked) are described. False when the whole surface cannot be locked.
    virtual bool describeInto(SBitmapCore& core);
    // The surface's drawing interface; none for memory surfaces.
    virtual TextureInterface* getTextureInterface() { return nullptr; }
    // The surface's GPU compositing face (IGPUCompositing.h); none for
    // surfaces whose pixels live in CPU memory.
    virtual IGPUCompositing* gpuCompositing() { return nullptr; }

    // Records the dirty rectangle (clamped to the surface; the whole
    // surface without one) and maps the pixels on the first lock; nested
    // locks only count and keep the first rectangle. False, with the count
    // left at 0, for an empty rectangle or a failed mapping.
    bool lock(const SurfaceRect* rect);
    // The last unlock runs commit(flag) first.
    void unlock(uint32_t flag = 0);
    int32_t lockCount() const { return m_lockCount; }
    const SurfaceRect& dirtyRect() const { return m_dirty; }

    // Null unless locked. The first byte of the first row in memory.
    uint8_t* getPixels() const { return m_lockCount > 0 ? m_pixels.get() : nullptr; }
    int32_t getRowBytes() const { return m_rowBytes; }
    // Just past the pixel memory, or null when the surface does not know
    // it; the rasteriser's write limit.
    uint8_t* getPixelLimit() const { return m_pixelLimit; }

    // The address of pixel (rect.xmin, rect.ymin) of the locked surface,
    // from the top image row down (stride negative for bottom-up memory);
    // null when unlocked, for an unknown format, or when the offset does
    // not fit.
    uint8_t* pixelAddress(const SurfaceRect& rect, int32_t* stride) const;

    // Zeroes the part of `rect` (the whole dirty rectangle when null) that
    // the lock maps, for formats of at least 8 bits a pixel.
    void clearRect(const SurfaceRect* rect);
    // Fills rect, clipped to the surface, with one 32-bit pixel (0
    // clears to transparent black). 32-bit formats only: a 16-bit surface
    // is filled only through a GPU backing, which surfaces do not have yet.
    void fillRect(const SurfaceRect& rect, uint32_t colour);

protected:
    // Called by the first lock, after the dirty rectangle is recorded:
    // subclasses map their pixels here (pixels, rowBytes and, where known,
    // pixelLimit). The base answers whether pixels are set.
    virtual bool mapPixels() { return m_pixels != nullptr; }
    virtual void commit(uint32_t) { }

    // A surface whose storage went away (a released GPU texture) is 0 x 0.
    void setSize(int32_t width, int32_t height)
    {
        m_width = width;
        m_height = height;
    }
    void setMapping(uint8_t* pixels, int32_t rowBytes, uint8_t* pixelLimit)
    {
        m_pixels = pixels;
        m_rowBytes = rowBytes;
        m_pixelLimit = pixelLimit;
    }

private:
    uint32_t m_id;
    Guarded<int32_t> m_height;
    Guarded<int32_t> m_width;
    Guarded<uint32_t> m_format;
    const void* m_owner;
    tvmplus::SpinLock m_ownLock;
    tvmplus::SpinLock* m_lock;
    uint32_t m_flags;
    Guarded<uint8_t*> m_pixels { nullptr };
    Guarded<int32_t> m_rowBytes { 0 };
    Guarded<uint8_t*> m_pixelLimit { nullptr };
    SurfaceRect m_dirty;
    int32_t m_lockCount = 0;
};

// A surface over pixel memory of its own, rows top-down and 4-byte
// aligned: headless display surfaces, offscreen buffers and tests.
class MemoryPixelSurface final : public PixelSurface {
public:
    MemoryPixelSurface(const void* owner, tvmplus::SpinLock* ownerLock, int32_t width, int32_t height,
        uint32_t format, uint32_t flags = kCpuAccessible);

    // False when the size was refused (negative, or more memory than the
    // process may ask for).
    bool hasPixels() const override { return m_memory != nullptr; }
    bool madeZeroed() const override { return true; }

protected:
    bool mapPixels() override;

private:
    struct FreeMemory {
        void operator()(uint8_t* memory) const { std::free(memory); }
    };
    std::unique_ptr<uint8_t[], FreeMemory> m_memory;
    int32_t m_memoryRowBytes = 0;
};

// A surface that shows a rectangle of a parent surface. It keeps the parent
// locked for its whole life, so the parent's pixels stay mapped, and maps
// its own rows onto the parent's from the parent's top image row down: over
// a bottom-up parent its stride is negative and it is itself top-down.
class SubPixelSurface final : public PixelSurface {
public:
    // rect null shows the whole parent; a rectangle reaching outside the
    // parent is cut to it, so no row maps outside the parent's memory.
    SubPixelSurface(PixelSurface* parent, const SurfaceRect* rect);
    ~SubPixelSurface() override;

    bool hasPixels() const override { return m_parent->hasPixels(); }
    const SurfaceRect& area() const { return m_area; }

protected:
    bool mapPixels() override;

private:
    PixelSurface* m_parent;
    SurfaceRect m_area;
    bool m_parentLocked = false;
};
