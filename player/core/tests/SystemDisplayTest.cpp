// player/core/tests/SystemDisplayTest.cpp: the system display in the
// player's bitmap cache: counted as display memory, touched when reused,
// and thrown away by a purge only while nobody uses it.
#include "player/core/SystemDisplay.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerSystemDisplay.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kDisplayKind = 11;

class SystemDisplayTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        // A display context that makes pixel surfaces in memory.
        static const DisplayContextEntry entry = [] {
            DisplayContextEntry e {};
            e.getRootSurface = [](DisplayContext*) -> PixelSurface* { return nullptr; };
            e.getGPURenderer = [](DisplayContext*) -> GPURenderer2D* { return nullptr; };
            e.createPixelSurface = [](DisplayContext*, int32_t width, int32_t height, int32_t format,
                                       uint32_t) -> PixelSurface* {
                return new MemoryPixelSurface(nullptr, nullptr, width, height, uint32_t(format));
            };
            return e;
        }();
        m_savedEntry = DisplayContextEntry::get();
        DisplayContextEntry::install(&entry);
        view = &player()->mainDisplayList()->view();
        view->installDisplayContext(reinterpret_cast<DisplayContext*>(&m_context));
    }
    void TearDown() override
    {
        player()->systemDisplay().releaseSystemDisplay();
        view->installDisplayContext(nullptr);
        DisplayContextEntry::install(m_savedEntry);
        LegacyPlayerFixture::TearDown();
    }

    View* view = nullptr;
    const DisplayContextEntry* m_savedEntry = nullptr;
    int m_context = 0;
};

TEST_F(SystemDisplayTest, TheCacheCountsItAndPurgesItOnlyBetweenUses)
{
    BitmapCache& cache = player()->bitmapCache();
    const SRECT rect { 0, 40, 0, 30 };
    PlayerSystemDisplay::SystemDisplay* display
        = player()->systemDisplay().acquireSystemDisplay(view, rect, kSurface32Opaque);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(cache.count(kDisplayKind), 1);
    EXPECT_EQ(cache.totalSize(kDisplayKind), display->surface->byteSize());
    EXPECT_GE(cache.totalSize(kDisplayKind), 40u * 30u * 4u);

    cache.purgeOlderThan(BitmapCache::kPurgeAll);
    EXPECT_EQ(cache.count(kDisplayKind), 1) << "in use: kept";
    player()->systemDisplay().releaseSystemDisplayUse();

    // A smaller use takes the same display again, as the newest entry.
    cache.setFrame(cache.frame() + 5);
    EXPECT_EQ(player()->systemDisplay().acquireSystemDisplay(view, SRECT { 0, 20, 0, 10 }, kSurface32Opaque),
        display);
    EXPECT_EQ(display->cacheItem->stamp(), cache.frame()) << "touched";
    player()->systemDisplay().releaseSystemDisplayUse();

    cache.purgeOlderThan(BitmapCache::kPurgeAll);
    EXPECT_EQ(cache.count(kDisplayKind), 0) << "between uses it may go";
    EXPECT_EQ(cache.totalSize(kDisplayKind), 0u);
    PlayerSystemDisplay::SystemDisplay* again
        = player()->systemDisplay().acquireSystemDisplay(view, rect, kSurface32Opaque);
    ASSERT_NE(again, nullptr) << "made anew";
    EXPECT_EQ(cache.count(kDisplayKind), 1);
}

} // namespace
