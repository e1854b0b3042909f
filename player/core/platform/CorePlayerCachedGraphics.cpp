// player/core/platform/CorePlayerCachedGraphics.cpp: what the player lets
// go of when the device runs short of memory.
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "render/bitmap/cache/BitmapCache.h"

#include <cstdint>

void CorePlayer::releaseCachedGraphics()
{
    // The cached nodes' surfaces are items of the bitmap cache: a purged
    // one is marked evicted and painted again by the next frame's update.
    if (m_bitmapCache)
        m_bitmapCache->purgeBytes(UINT64_MAX);
    DisplayListIterator lists(*m_displayLists);
    while (DisplayList* list = lists.next())
        list->invalidateAll();
    if (m_globals)
        m_globals->releaseGlyphCaches();
}
