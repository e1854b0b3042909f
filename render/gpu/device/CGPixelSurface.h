// render/gpu/device/CGPixelSurface.h
//
// CGPixelSurface: a pixel surface whose memory a bitmap context
// (CGBitmapContext) describes, so device text can draw into it. The
// memory is the subclass's (allocatePixels), or, for surfaces made with
// kExternalPixels, memory someone else maps in while the surface is
// locked (setExternalPixels); those get their bitmap context over the
// locked rectangle only, on first request.
//
// CGMemoryPixelSurface: the kind over memory of its own, 16-byte aligned,
// rows width x bytes per pixel apart with no padding. The software stage
// context's root surface is one: with kCommitsToOwner its last unlock
// copies the locked rectangle into the texture its owner has bound.
//
// Invariants:
//  1. The pixel pointer, the end pointer and the stride are guarded
//     fields (the base's, and the start kept here); createBitmapContext
//     sets them, once.
//  2. A kExternalPixels surface never allocates.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/CGBitmapContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class EAGLContext;

class CGPixelSurface : public PixelSurface {
public:
    // Flags of the surfaces: pixels mapped in from outside; the rows go to
    // the owner's screen texture on commit.
    static constexpr uint32_t kExternalPixels = 0x40;
    static constexpr uint32_t kCommitsToOwner = 0x800;

    CGPixelSurface(const void* owner, int32_t width, int32_t height, uint32_t format, uint32_t flags);
    ~CGPixelSurface() override;

    bool hasPixels() const override { return getPixelPointer() != nullptr; }

    // Lays the memory out and describes it; false when the memory or the
    // context cannot be made (the surface then has no pixels).
    bool createBitmapContext();
    void releaseBitmapContext();

    bool setExternalPixels(uint8_t* pixels)
    {
        m_externalPixels = pixels;
        return true;
    }
    void releaseExternalContext();
    // The bitmap context to draw into; for an external-pixel surface made
    // over the locked rectangle when pixels are set, else null.
    CGBitmapContext* getLockedRectContext();

    int32_t bitsPerComponent() const { return m_bitsPerComponent; }
    uint32_t bitmapInfo() const { return m_bitmapInfo; }
    CGBitmapContext* bitmapContext() const { return m_bitmapContext.get(); }
    const CGColorSpace* colorSpace() const { return m_colorSpace.get(); }

protected:
    // stride x height bytes for the pixels, or null.
    virtual uint8_t* allocatePixels(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t stride) = 0;
    // The start of the pixels, unlocked too (the base shows them only
    // while locked); guarded like the base's copy.
    uint8_t* getPixelPointer() const { return m_pixelStart.get(); }

private:
    Guarded<uint8_t*> m_pixelStart { nullptr };
    uint8_t* m_externalPixels = nullptr;
    int32_t m_bitsPerComponent = 8;
    std::unique_ptr<CGColorSpace> m_colorSpace;
    uint32_t m_bitmapInfo = 0;
    std::unique_ptr<CGBitmapContext> m_bitmapContext;
};

// What a committing surface asks of its owner: the context whose bound
// texture receives the pixels, and the note of the rectangle it sent there
// (surface pixels, within the surface, not empty).
class CGSurfaceOwner {
public:
    virtual EAGLContext* screenContext() = 0;
    virtual void rectCommitted(const SurfaceRect& rect) = 0;
    // False while the owner shows the surface's own pixels: the rows then
    // go to no texture, and only the note is made.
    virtual bool takesUploads() { return true; }

protected:
    ~CGSurfaceOwner() = default;
};

class CGMemoryPixelSurface final : public CGPixelSurface {
public:
    // owner: the display context that made the surface (the base's owner);
    // screenOwner: where committed rows go, null for free-standing ones.
    CGMemoryPixelSurface(const void* owner, int32_t width, int32_t height, uint32_t format, uint32_t flags,
        CGSurfaceOwner* screenOwner);
    ~CGMemoryPixelSurface() override;

    // Its own pixels come zeroed (from calloc, or cleared when taken from
    // the memory a freed surface left).
    bool madeZeroed() const override { return m_allocation != nullptr; }

protected:
    uint8_t* allocatePixels(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t stride) override;
    void commit(uint32_t discard) override;

private:
    uint8_t* m_allocation = nullptr;
    size_t m_allocationSize = 0;
    CGSurfaceOwner* m_screenOwner;
    // A locked rectangle narrower than the surface, its rows packed for
    // the upload.
    std::vector<uint32_t> m_uploadScratch;
};

// The free-standing CPU-memory surface a display context hands its view:
// only with the CPU-access flag and a format 0..2, and only when its
// pixels could be allocated; null otherwise.
PixelSurface* createCpuPixelSurface(
    const void* owner, int32_t width, int32_t height, int32_t format, uint32_t flags);
