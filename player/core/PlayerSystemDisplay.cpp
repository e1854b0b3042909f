// player/core/PlayerSystemDisplay.cpp: the one pixel surface of a view
// the player lends out, kept between uses.
#include "player/core/PlayerSystemDisplay.h"
#include "player/core/CorePlayer.h"
#include "player/core/SystemDisplay.h"
#include "player/input/View.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"

#include <cstdlib>

namespace {

// A corrupted size must never size a write: the process ends.
void verifyGuarded(int32_t value, int32_t check)
{
    // A check word is the bitwise complement of its size, so a width of 640 is paired with -641
    // and any other pair ends the process here.
    if (value != ~check)
        abort();
}

} // namespace

// The system display as the bitmap cache sees it: display memory, which
// it may throw away only between uses.
class SystemDisplayCacheItem final : public BitmapCacheItem {
public:
    static constexpr int32_t kKind = 11;

    // Holds bare pointers: the surface stays owned by the SystemDisplay, which must drop this item
    // before the surface goes.
    SystemDisplayCacheItem(CorePlayer* player, const PixelSurface* surface)
        : BitmapCacheItem(kKind, &player->bitmapCache())
        , m_player(player)
        , m_surface(surface)
    {
    }
    uint64_t byteSize() const override { return m_surface->byteSize(); }
    // Asks the player at the moment of the call, so a display that is lent out is refused and one
    // given back becomes purgeable without being registered again.
    bool canPurge() const override { return !m_player->systemDisplay().systemDisplayInUse(); }
    // Destroys the display and this item with it: nothing of it is touched
    // after.
    void purge() override { m_player->systemDisplay().releaseSystemDisplay(); }

private:
    CorePlayer* m_player;
    const PixelSurface* m_surface;
};

SystemDisplay::SystemDisplay() = default;
// The cache item goes first because byteSize reads the surface through it. The unlock then
// balances the lock acquireSystemDisplay took; a display whose lock failed has a lock count of 0
// and skips it.
SystemDisplay::~SystemDisplay()
{
    cacheItem.reset();
    if (surface && surface->lockCount() > 0)
        surface->unlock();
}

SystemDisplay* PlayerSystemDisplay::acquireSystemDisplay(View* view, const SRECT& rect, int32_t format)
{
    if (m_systemDisplayInUse || !view || rect.isEmpty())
        return nullptr;
    // Subtracted in 64 bits, since edges at the two int32 extremes differ by 4294967295, which the
    // check below can then reject instead of seeing a wrapped value.
    const int64_t width = int64_t(rect.xmax) - rect.xmin;
    const int64_t height = int64_t(rect.ymax) - rect.ymin;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    if (SystemDisplay* kept = m_systemDisplay) {
        verifyGuarded(kept->width, kept->widthCheck);
        verifyGuarded(kept->height, kept->heightCheck);
        // A kept display may be larger than asked for: 800 by 600 serves 640 by 480 for the same
        // view and format, but 640 by 700 replaces it. Releasing clears m_systemDisplay, which
        // sends control into the creation block below.
        if (kept->view != view || kept->width < width || kept->height < height || kept->format != format)
            releaseSystemDisplay();
        else
            kept->cacheItem->touch();
    }
    if (!m_systemDisplay) {
        PixelSurface* surface
            = view->createPixelSurface(int32_t(width), int32_t(height), format, PixelSurface::kCpuAccessible);
        if (!surface)
            return nullptr;
        auto made = std::make_unique<SystemDisplay>();
        made->surface.reset(surface);
        // The lock taken here stays for as long as the display is kept, across uses; the
        // destructor gives it back.
        if (!surface->hasPixels() || !surface->lock(nullptr))
            return nullptr;
        made->view = view;
        made->width = int32_t(width);
        made->height = int32_t(height);
        made->widthCheck = ~made->width;
        made->heightCheck = ~made->height;
        made->format = format;
        made->cacheItem = std::make_unique<SystemDisplayCacheItem>(&m_player, surface);
        made->cacheItem->addToCache();
        // Ownership moves to the bare member only after every step that can fail, and
        // releaseSystemDisplay is what deletes it.
        m_systemDisplay = made.release();
    }
    // The clip is the size requested now, not the surface's: the 640 by 480 request on an 800 by
    // 600 surface gets 0 to 640 and 0 to 480.
    m_systemDisplay->clip = SRECT { 0, int32_t(width), 0, int32_t(height) };
    m_systemDisplayInUse = true;
    return m_systemDisplay;
}

// Clears the in-use mark as well, so the next acquire starts from nothing. With no display kept it
// only resets the members.
void PlayerSystemDisplay::releaseSystemDisplay()
{
    delete m_systemDisplay;
    m_systemDisplay = nullptr;
    m_systemDisplayInUse = false;
}
