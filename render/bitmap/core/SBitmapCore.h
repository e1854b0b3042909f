// render/bitmap/core/SBitmapCore.h
//
// SBitmapCore: the pixel store behind every raster image: movie bitmaps
// (decoded on first use and purgeable afterwards), the cores of script
// bitmap data (bound to a pixel surface), video frames and half-size
// levels. A core knows its format, size, stride, palette and transparency,
// owns or borrows its pixel memory, counts the locks during which its pixel
// pointer is published, and carries the per-format pixel fetcher the
// software rasteriser calls (PixelFetch.h).
//
// Formats: 0, 1, 2, 3 palette indices of 1, 2, 4, 8 bits (the first pixel
// in the most significant bits of a byte); 4 a native 16-bit word
// 0RRRRRGGGGGBBBBB, always opaque; 5 a native 32-bit premultiplied ARGB
// word; 6 pixels that a frame source holds, never locked or allocated.
// Palettes are a count word and 256 entries in format 5's form, zero-filled,
// so entries past the count are transparent black.
//
// Invariants:
//  1. bits, pixels, format, width, height and rowBytes are guarded: a
//     corrupted copy ends the process (Guarded.h).
//  2. pixels is published (non-null) only while the lock count is above
//     zero, or always for a surface-backed core, which stays locked for its
//     life and never owns bits.
//  3. rowBytes x height fits in 31 bits whenever bits exist: setup computes
//     both in 64 bits and refuses anything larger.
//  4. Width, height and format survive releasePixels, so ensureBits can
//     rebuild the same image later.
//  5. The lock and use counts belong to the player's thread. The decode
//     flags are read and written only under the core's mutex: while a
//     background decode runs, releases are recorded and finishDecode
//     performs them.
//
// The texture steps reach the GPU renderer through BitmapTextureHooks: the
// texture and renderer fields stay null until a renderer binds the core.
#pragma once

#include "player/core/base/PlatformCondition.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "render/bitmap/core/Guarded.h"

#include <cstdint>

class BitmapCache;
class BitmapCacheItem;
class BitmapDefinition;
class BitmapShare;
class GPURenderer2D;
class GPUTexture;
class GPUTextureSource;
class FrameSource;
class PixelSurface;
class SBitmapCore;

// An expanded pixel: four 16-bit lanes from the low end blue, green, red,
// alpha, each 0..255 and premultiplied (the rasteriser's intermediate
// pixel).
using ExpandedPixel = uint64_t;

// A rectangle of pixels whose maxima are inclusive (a changed area).
struct BitmapRect {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
};

// What a video frame tells its core about its placement: a rectangle and
// a pair of scales, copied as they come.
struct VideoGeometry {
    int32_t rect[4] = { 0, 0, 0, 0 };
    int32_t scale[2] = { 1, 1 };
};

// Writes the pixel at (x, y), clamped to the bitmap, into out.
using BitmapFetchPixel = void (*)(SBitmapCore* core, int32_t x, int32_t y, ExpandedPixel* out);

// 1, 2, 4, 8, 16, 32, 32 for formats 0 to 6; 0 for any other value.
uint32_t bitsPerPixelOfFormat(uint32_t format);
// Row bytes of a row of width pixels (4-byte multiples), in 64 bits so no
// width wraps; 0 for an unknown format or a negative width.
uint64_t rowBytesFor(uint32_t format, int64_t width);

class SBitmapCore {
public:
    enum Format : uint32_t {
        kFormat1 = 0,
        kFormat2 = 1,
        kFormat4 = 2,
        kFormat8 = 3,
        kFormat16 = 4,
        kFormat32 = 5,
        kFormatFrameSource = 6,
    };
    static constexpr uint32_t kPaletteEntries = 256;
    // The largest pixel memory a core holds: offsets into it stay int32.
    static constexpr uint64_t kMaxByteSize = 0x7FFFFFFF;
    // Only bitmaps of at most this many pixels get their border checked.
    static constexpr uint64_t kMaxBorderCheckPixels = 0x40000;

    SBitmapCore();
    virtual ~SBitmapCore();
    // The bitmap whose pixels show for this one: itself, or the library
    // bitmap a bitmap data shows until it has pixels of its own.
    virtual SBitmapCore* shownPixels() { return this; }
    SBitmapCore(const SBitmapCore&) = delete;
    SBitmapCore& operator=(const SBitmapCore&) = delete;

    // The texture face the GPU renderer samples through (BitmapTextures.cpp).
    // Binds the texture of the level skipLevels halvings down, or the
    // nearest level whose texture can be made: the core, then smaller ones.
    virtual bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t skipLevels, int32_t filter);
    virtual void unbindTexture(GPURenderer2D& renderer, int32_t unit);
    // Drops the texture's storage (flag set: forget the GL name without
    // deleting it); a renderer other than the core's own makes the core
    // leave its renderer.
    virtual void releaseTexture(GPURenderer2D* renderer, uint32_t flag);
    // The swizzle of the format's texture (GPUTextureSource flag 0x1), 0x20
    // when half levels may be made and both sides are even, 0x04 when
    // transparent.
    virtual uint32_t getTextureFlags(GPURenderer2D& renderer);
    virtual int32_t getWidth() const { return m_width; }
    virtual int32_t getHeight() const { return m_height; }

    // Forgets the image (keeping the format) and, with clearHolder, the
    // holder.
    void reset(bool clearHolder);
    // A new empty image: false (bits null) for a byte size of 0 or above
    // kMaxByteSize, or when the memory is refused. Format 6 allocates
    // nothing and answers true. palette is a count word and that many
    // entries, for formats 0 to 3.
    bool setup(uint32_t format, int32_t width, int32_t height, const uint32_t* palette = nullptr,
        bool alignRows = false, bool noHalfLevels = false);
    void setFormat(uint32_t format);
    // The size and format of an image not decoded yet: setup without the
    // memory, so a definition answers its size before its first decode.
    // Frees any bits; row bytes are 0 when the image could never be held.
    void setupWithoutPixels(uint32_t format, int32_t width, int32_t height);

    // Publishes the pixel pointer (getPixelBuffer) for the lock's length;
    // nested locks only count. A write lock forgets the border check and
    // the texture's copy.
    void lockBits(bool forWrite);
    void unlockBits();
    // The published pixels, after building them on first use; null when
    // none could be built (every caller checks).
    uint8_t* getPixelBuffer();
    // Makes sure bits exist: asks the cache item to rebuild, waits for a
    // queued background decode. Bits may still be missing afterwards.
    void ensureBits();
    // Frees the bits (kept size and format), the palette and the frame
    // source; with dropHalfLevels the half-size level too. During a
    // background decode the release is only recorded.
    void releasePixels(bool dropHalfLevels);

    const uint32_t* getPalette();
    bool isTransparent() const { return m_transparent; }
    // The transparency once it is final: a core whose flag is known only
    // after decoding (a GIF sized by its header) builds its bits first.
    bool isTransparentDecoded();
    bool transparencyNeedsDecode() const { return m_transparencyNeedsDecode; }
    void setTransparencyNeedsDecode(bool needs) { m_transparencyNeedsDecode = needs; }
    // Whether the pixels have alpha: what a decoder learns from its image.
    void setTransparent(bool transparent) { m_transparent = transparent; }
    // Sets transparentBorder when every pixel of the outermost ring has
    // alpha 0; format 5 of at most kMaxBorderCheckPixels pixels only.
    void checkTransparentBorder();
    bool transparentBorder() const { return m_transparentBorder; }
    bool borderChecked() const { return m_borderChecked; }
    // The pixels that may differ from 0 (transparent black) in *bound,
    // maxima inclusive, empty (xmin > xmax) when every pixel is 0; false
    // when unknown, and then any pixel may. Only an owner that sees every
    // write keeps one (bitmap data); a write lock forgets it.
    bool inkBound(BitmapRect* bound) const
    {
        if (m_inkKnown)
            *bound = m_ink;
        return m_inkKnown;
    }

    void addUse() { ++m_useCount; }
    void removeUse() { --m_useCount; }
    uint32_t useCount() const { return m_useCount; }
    // The bitmap cache's frame when a holder of the bitmap last let go of
    // it (0: never), which decides when its decoded pixels may go.
    uint32_t lastUseFrame() const { return m_lastUseFrame; }
    void setLastUseFrame(uint32_t frame) { m_lastUseFrame = frame; }
    // The movie freed this bitmap's character: the core and its half-size
    // chain are orphaned.
    void markOrphaned();
    bool isOrphaned() const { return m_orphaned; }
    // Lets go of the half-size chain. A level that a fill still holds
    // locked outlives it: detached from the chain and out of the cache, it
    // goes at its last unlock, so no painter is left reading freed pixels.
    void destroyLevels();
    void releaseAllTextures();
    // The pixels changed (bitmap data): every texture of the chain that a
    // renderer holds takes the change as its context says.
    void noteTexturesChanged();

    // Binds the core to a surface's pixels for its life (locked, never
    // owning bits); without a surface a format-5 core without pixels.
    void initFromSurface(PixelSurface* surface, int32_t width, int32_t height);
    // PixelSurface::describeInto's half: format, pointer and stride.
    void describePixels(uint32_t format, uint8_t* pixels, int32_t rowBytes);

    // GPU-side bitmap operations do not exist on this platform: the
    // bitmap-data operations work on the CPU pixels.
    static bool gpuCopyPixelsAvailable() { return false; }
    static bool gpuFillRect(PixelSurface*, uint32_t) { return false; }

    // The shared record that counts the core's holders, made on first use
    // with no holder counted: each holder retains it.
    BitmapShare* accessRecord();

    // Background decode coordination, under the core's mutex. Queue: false
    // when a decode is queued already. The worker marks its run begun and
    // ended (the end clears both flags and wakes every waiter); the
    // player's thread then calls finishDecode, which performs the releases
    // recorded meanwhile and puts the bits back into the cache.
    bool queueDecode();
    void beginDecodeRun();
    void endDecodeRun();
    // failed: the decode failed, and its bits (if any) stay out of the
    // cache.
    void finishDecode(bool failed = false);
    bool decodeQueued();
    bool decodeRunning();
    // Waits, when a decode is queued, until the worker ends it; true when
    // it waited (the worker's pixels are then the result).
    bool waitForQueuedDecode();
    // Takes and releases the mutex: a worker finishing under it is done.
    void syncWithDecoder();
    // A build's set-up resets the lock and use counts: they come back here,
    // and a locked core publishes its new bits.
    void restoreCounts(int32_t locks, uint32_t uses);

    // --- Movie definitions --------------------------------------------------------------
    // The definition the core decodes from (owned); null for other cores.
    BitmapDefinition* definition() const { return m_definition; }
    void setDefinition(BitmapDefinition* definition);
    // Decoded through the movie's shared JPEG tables: the bits are kept
    // while anything uses them.
    bool sharedTablesJpeg() const { return m_sharedTablesJpeg; }
    void setSharedTablesJpeg(bool shared) { m_sharedTablesJpeg = shared; }
    bool hasTexture() const { return m_texture != nullptr; }
    GPUTexture* texture() const { return m_texture; }
    GPURenderer2D* textureRenderer() const { return m_renderer; }
    // This level's texture, made, uploaded and bound: formatIndex is the
    // texture format its storage is allocated in.
    bool bindLevelTexture(GPURenderer2D& renderer, int32_t unit, int32_t filter, int32_t formatIndex);
    // What the renderer samples for this core: made on first call, owned by
    // the core; null before a renderer installed the texture hooks.
    GPUTextureSource* textureFace();
    // The renderer is going away: its texture objects may not be reached.
    void rendererDestroyed(GPURenderer2D& renderer);
    // The renderer's texture-format index of a core format: 0, 1, 2, 3, 7,
    // 11, 11 for formats 0 to 6.
    static int32_t textureFormatIndex(uint32_t format);

    // --- Half-size levels ----------------------------------------------------------------
    // The level below this core, made (without pixels, its item in cache)
    // on first call; null with noHalfLevels, an odd side or a side below 2.
    SBitmapCore* makeHalfLevel(BitmapCache* cache);
    // Rebuilds this level's pixels in rect (the whole level when null) from
    // the nearest ancestor with pixels, or from the root's definition at a
    // reduced scale when no ancestor has any.
    void rebuildLevel(const BitmapRect* rect);
    // rect of this core changed: the levels that hold bits follow.
    void updateLevels(const BitmapRect& rect);

    // --- Video frames ---------------------------------------------------------------------
    // Retains source (releasing the current one) unless it is the current.
    void attachFrameSource(FrameSource* source);
    FrameSource* frameSource() const { return m_frameSource; }
    VideoGeometry& videoGeometry() { return m_videoGeometry; }
    bool dynamicFrame() const { return m_dynamicFrame; }
    void setDynamicFrame(bool dynamic) { m_dynamicFrame = dynamic; }

    uint32_t format() const { return m_format; }
    int32_t rowBytes() const { return m_rowBytes; }
    int32_t lockCount() const { return m_lockCount; }
    bool hasBits() const { return m_bits.get() != nullptr; }
    bool isSurfaceBacked() const { return m_surfaceBacked; }
    bool noHalfLevels() const { return m_noHalfLevels; }
    // Lets a core bound with no levels make them (a drawn source that
    // content allows to, for one draw).
    void allowHalfLevels() { m_noHalfLevels = false; }
    uint8_t* publishedPixels() const { return m_pixels; }
    const uint32_t* palette() const { return m_palette; }
    BitmapFetchPixel fetchPixel() const { return m_fetchPixel; }
    BitmapShare* holder() const { return m_holder; }
    SBitmapCore* halfLevel() const { return m_halfLevel; }
    SBitmapCore* parent() const { return m_parent; }
    void setHalfLevel(SBitmapCore* level);
    BitmapCacheItem* cacheItem() const { return m_cacheItem; }
    // The core owns the item from here on.
    void setCacheItem(BitmapCacheItem* item);

protected:
    void forgetInk() { m_inkKnown = false; }
    void setInk(const BitmapRect& bound)
    {
        m_ink = bound;
        m_inkKnown = true;
    }

private:
    friend class BitmapShare;

    void freeBits();
    void freePalette();
    void dropFrameSource();
    // The first steps of setup and setupWithoutPixels: the old image gone,
    // format and size stored, row bytes set; the byte size in 64 bits.
    uint64_t describeImage(uint32_t format, int32_t width, int32_t height, bool alignRows);
    void selectFetcher();

    // Deletes the texture object and leaves the renderer's list.
    void dropTexture();
    // Deletes the chain from level down, except the levels still locked:
    // each of those is detached and deletes itself at its last unlock.
    static void retireChain(SBitmapCore* level);
    // A write lock of a surface-backed core: its texture's copy is stale.
    void noteSurfaceWrite();

    GPUTexture* m_texture = nullptr;
    GPURenderer2D* m_renderer = nullptr;
    GPUTextureSource* m_textureFace = nullptr;
    Guarded<uint8_t*> m_bits;
    Guarded<uint8_t*> m_pixels;
    uint32_t* m_palette = nullptr;
    Guarded<uint32_t> m_format;
    Guarded<int32_t> m_width;
    Guarded<int32_t> m_height;
    Guarded<int32_t> m_rowBytes;
    int32_t m_lockCount = 0;
    uint32_t m_useCount = 0;
    uint32_t m_lastUseFrame = 0;
    BitmapCacheItem* m_cacheItem = nullptr;
    SBitmapCore* m_parent = nullptr;
    bool m_transparent = false;
    bool m_surfaceBacked = false;
    bool m_orphaned = false;
    bool m_transparencyNeedsDecode = false;
    PlatformCriticalSection m_mutex;
    PlatformCondition m_decodeDone;
    bool m_decodeQueued = false;
    bool m_decodeRunning = false;
    bool m_releaseDeferred = false;
    bool m_deferredReleaseLevels = false;
    bool m_textureReleaseDeferred = false;
    bool m_noHalfLevels = false;
    // A level let go of while locked: the last unlock deletes it.
    bool m_retired = false;
    SBitmapCore* m_halfLevel = nullptr;
    BitmapShare* m_holder = nullptr;
    BitmapDefinition* m_definition = nullptr;
    FrameSource* m_frameSource = nullptr;
    VideoGeometry m_videoGeometry;
    bool m_sharedTablesJpeg = false;
    bool m_dynamicFrame = false;
    BitmapFetchPixel m_fetchPixel;
    bool m_transparentBorder = false;
    bool m_borderChecked = false;
    bool m_inkKnown = false;
    BitmapRect m_ink;
};

// The count of holders of one core; the core points back to it (holder).
class BitmapShare {
public:
    explicit BitmapShare(SBitmapCore* core)
        : m_core(core)
    {
    }
    SBitmapCore* core() const { return m_core; }
    uint32_t count() const { return m_count; }
    void retain() { ++m_count; }
    // One holder less. Going from 2 to 1 purges an orphaned core's pixels;
    // with detach the share forgets the core. At zero the share is freed,
    // and the core deleted unless detach.
    static void release(BitmapShare* share, bool detach);

private:
    SBitmapCore* m_core;
    uint32_t m_count = 0;
};
