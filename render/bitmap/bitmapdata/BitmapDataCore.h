// render/bitmap/bitmapdata/BitmapDataCore.h
//
// BitmapDataCore: the native object behind every script bitmap data: a
// 32-bit pixel buffer held in a pixel surface the core owns, read and
// written pixel by pixel and drawn by display nodes through its base
// (SBitmapCore). A core made from a library bitmap shows that bitmap (its
// backing) until the first operation that needs pixels of its own.
//
// Formats of the main surface: 1 opaque (alpha forced to 0xFF on every
// write), 2 premultiplied ARGB. Pixel (x, y) is the word at
// pixelBase + y * rowStep + x, walking image rows top-down whatever the
// surface's memory order.
//
// Invariants:
//  1. surface and backing are never both set; neither after dispose.
//  2. The main surface is locked from binding until just before it is
//     deleted, so pixelBase stays valid; pixelBase and rowStep are guarded.
//  3. refCount counts the script object, the references of display nodes
//     and every other holder; the core frees itself when removeUser takes
//     the last one.
//  4. While locked, markChanged only invalidates the copies; nodes hear of
//     changes at unlock.
//  5. reportedBytes is what the collector was told of the surfaces the
//     core holds: dispose takes it back with the surfaces, the destructor
//     whatever is left.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/core/Guarded.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class CorePlayer;
namespace VHgc {
class GC;
}
class SObject;
class SurfaceCacheItem;
class View;
struct BitmapReference;

class BitmapDataCore final : public SBitmapCore {
public:
    // Request flags handed to the view's surface factory.
    static constexpr uint32_t kForScript = 0x1;
    static constexpr uint32_t kCpuPixels = 0x100;
    static constexpr uint32_t kGpuSide = 0x400;
    static constexpr uint32_t kMainPixels = 0x10000;

    // (a) Without pixels; nothing counts it yet.
    explicit BitmapDataCore(CorePlayer* player);
    // (b) width x height filled with fillColour (straight alpha); without
    // pixels when the player's size rule refuses the size. A creator that
    // overwrites a part at once may have the fill leave it out
    // (leaveUnfilled), and must then write it, or fill it with fillNew.
    BitmapDataCore(CorePlayer* player, int32_t width, int32_t height, bool transparent, uint32_t fillColour,
        bool forScript, const SurfaceRect* leaveUnfilled = nullptr);
    // (c) Showing a library bitmap until the first write. The shared form
    // also keeps the bitmap alive while it is the backing, so that a
    // movie that lets go of its character does not take the pixels away.
    BitmapDataCore(CorePlayer* player, SBitmapCore* bitmap);
    BitmapDataCore(CorePlayer* player, std::shared_ptr<SBitmapCore> bitmap);
    // (d) A copy of source: the same backing, or a copy of its pixels.
    BitmapDataCore(CorePlayer* player, BitmapDataCore* source, bool forScript);
    ~BitmapDataCore() override;

    int32_t getWidth() const override;
    int32_t getHeight() const override;
    // The backing while there is one: a node shows it without a surface.
    SBitmapCore* shownPixels() override
    {
        SBitmapCore* shown = backing();
        return shown ? shown : this;
    }
    bool hasPixels() const;
    // Whether the pixels have alpha: the backing's, else the surface's
    // format.
    bool transparent() const;

    // Gives the core pixels of its own from its backing; nothing without
    // one.
    void commitChanges();
    // rect changed: copies go stale; unless locked, nodes that show the
    // core are invalidated for it.
    void markChanged(const SRECT& rect, bool notifyTextures);
    void markWholeChanged(bool notifyTextures);
    // Whether the pixels that may differ from 0 all lie inside rect (the
    // bound that SBitmapCore::inkBound answers); then a fill of rect with
    // 0 leaves none, which clearedToZero records.
    bool inkWithin(const SRECT& rect) const;
    void clearedToZero() { setInk({ 0, -1, 0, -1 }); }
    // The bound takes in rect (half-open) and the pixels beside it, in case
    // a write's rectangle is rounded in. markChanged and fillNew do this;
    // a write that marks nothing, or may raise before it marks, says so
    // itself, first.
    void widenInk(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

    // node may be null: then only the count changes. reference is the
    // bitmap reference of the node's bitmap display character, when the
    // node shows the core through one.
    void addUser(SObject* node, BitmapReference* reference = nullptr);
    // Frees the core when it takes the last reference.
    void removeUser(SObject* node);
    int32_t refCount() const { return m_refCount; }
    bool hasUsersTable() const { return m_users != nullptr; }

    // Lets go of every pixel; the core lives on for its holders.
    void dispose();

    PixelSurface* getScaledSurface(int32_t width, int32_t height, int32_t rasterScale);
    // The pixels (or the backing's) in a surface of the view's GPU, kept
    // until they change or the GPU holds newer ones. Null when the context
    // makes no GPU surface (asked again next time), or, until the pixels
    // change, when the surface it makes has no compositing face or the core
    // has no pixels.
    PixelSurface* getGpuCopy(void* key);

    void updateMemoryAccounting();

    // Single pixels in straight alpha; outside the bitmap or without valid
    // pixels the getter answers 0 and the setters do nothing.
    uint32_t getPixel32(int32_t x, int32_t y) const;
    void setPixel32(int32_t x, int32_t y, uint32_t colour);
    void setPixel(int32_t x, int32_t y, uint32_t colour);
    // The stored word at (x, y), which must lie inside.
    uint32_t* pixelAt(int32_t x, int32_t y) const
    {
        return m_pixelBase.get() + int64_t(y) * m_rowStep.get() + x;
    }
    // Fills rect (clipped to the surface) as the sized constructor fills.
    void fillNew(const SurfaceRect& rect, uint32_t fillColour);
    // The pixel value fillNew writes for fillColour on this surface.
    uint32_t surfaceFill(uint32_t fillColour) const;
    bool pixelsValid() const { return m_surface && m_surface->hasPixels() && m_pixelBase.get(); }

    // --- Area operations (BitmapDataRegions.cpp, BitmapDataNoise.cpp) ---------------
    // Moves the pixels in place; uncovered pixels keep their values.
    void scroll(int32_t dx, int32_t dy);
    // Alpha-coverage tests with the receiver placed at `at` (its area
    // at..at + size, half-open; false when that leaves 32 bits). Thresholds
    // are 0-255 and compare with stored alpha, as each test describes.
    bool hitTestRect(SPOINT at, uint32_t threshold, const SRECT& rect) const;
    bool hitTestPoint(SPOINT at, uint32_t threshold, SPOINT point) const;
    bool hitTestBitmap(SPOINT at, uint32_t threshold, const BitmapDataCore* second, SPOINT secondAt,
        uint32_t secondThreshold) const;
    // Independent random channel values per pixel of rect (inside the
    // bitmap); low <= high <= 255.
    void noise(
        const SRECT& rect, int32_t seed, uint32_t low, uint32_t high, uint32_t channels, bool grayscale);
    // Gradient noise over octaves; offsets hold octaves values each. False
    // when the surface could not be written.
    bool perlinNoise(const SRECT& rect, uint32_t octaves, int32_t seed, bool stitch, bool fractalNoise,
        uint32_t channels, bool grayscale, double baseX, double baseY, const double* offsetX,
        const double* offsetY);

    CorePlayer* player() const { return m_player; }
    PixelSurface* surface() const { return m_surface; }
    PixelSurface* scaledSurface() const { return m_scaledSurface; }
    SBitmapCore* backing() const { return m_backing ? m_backing->core() : nullptr; }
    bool locked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    bool scriptOwned() const { return m_scriptOwned; }
    void setScriptOwned(bool owned) { m_scriptOwned = owned; }
    uint64_t reportedBytes() const { return m_reportedBytes; }
    bool scaledValid() const { return m_scaledValid; }

private:
    enum class SurfaceRole { kMain, kScaled, kGpuCopy };

    // The view whose display context makes the core's surfaces.
    View* mainView() const;
    // Steps 1-6 of binding: a locked, registered surface (the sized
    // constructor keeps an invalid one, so that it answers no pixels).
    PixelSurface* bindSurface(View* view, int32_t width, int32_t height, uint32_t format, uint32_t flags,
        int32_t kind, SurfaceRole role, bool keepInvalid = false);
    void bindMain(PixelSurface* surface);
    void buildSurfaceFromBitmap(SBitmapCore* bitmap);
    void releaseBacking(bool allowPurge, bool force);
    void invalidateUserRect(SObject* node, BitmapReference* reference, const SRECT& rect);
    void deleteMainSurface();
    void deleteScaledSurface();
    void deleteGpuCopy();
    void redrawScaled(int32_t width, int32_t height, int32_t rasterScale);

    CorePlayer* m_player;
    // The collector outlives the player: script objects, and with them
    // their cores, may be finalised after the player is gone.
    VHgc::GC* m_gc;
    PixelSurface* m_surface = nullptr;
    std::unique_ptr<SurfaceCacheItem> m_surfaceItem;
    PixelSurface* m_scaledSurface = nullptr;
    std::unique_ptr<SurfaceCacheItem> m_scaledItem;
    bool m_scaledValid = false;
    bool m_locked = false;
    bool m_scriptOwned = false;
    uint64_t m_reportedBytes = 0;
    std::unique_ptr<std::unordered_map<SObject*, BitmapReference*>> m_users;
    int32_t m_refCount = 0;
    BitmapShare* m_backing = nullptr;
    std::shared_ptr<SBitmapCore> m_backingHold;
    Guarded<uint32_t*> m_pixelBase { nullptr };
    Guarded<int32_t> m_rowStep { 0 };
    bool m_gpuCopyValid = false;
    PixelSurface* m_gpuCopy = nullptr;
    std::unique_ptr<SurfaceCacheItem> m_gpuCopyItem;
};

// Adds rect grown by one pixel on every side to pending (an empty pending
// rectangle takes it; an empty rect changes nothing).
void growChangeRect(SRECT* pending, const SRECT& rect);
