// render/software/text/tests/TextSurfaceCacheItemTest.cpp: the bitmap-cache
// entry of a text surface: its kind and size, and eviction held off while
// the player pins text surfaces.
#include "render/software/text/TextSurfaceCacheItem.h"
#include "player/core/CorePlayer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An owner whose release drops its surface and the item with it.
struct SurfaceOwner {
    // Members are destroyed in reverse order, so the item, built on a raw pointer to the surface,
    // goes before it.
    std::unique_ptr<MemoryPixelSurface> surface;
    std::unique_ptr<TextSurfaceCacheItem> item;
    int releases = 0;

    static void release(void* self)
    {
        auto* owner = static_cast<SurfaceOwner*>(self);
        ++owner->releases;
        // The item goes first, while the surface it was given is still alive; the null it leaves
        // is what the test checks after eviction.
        owner->item.reset();
        owner->surface.reset();
    }
};

TEST(TextSurfaceCacheItemTest, StaysWhileThePlayerPinsTextSurfaces)
{
    VHgc::CollectorHost host;
    CorePlayer player(host.gc());
    BitmapCache& cache = player.bitmapCache();
    // Declared after the host and player, so on an early return the item is destroyed while the
    // cache it was added to still exists.
    SurfaceOwner owner;
    owner.surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, 100, 20, kSurface32Premultiplied);
    owner.item = std::make_unique<TextSurfaceCacheItem>(
        owner.surface.get(), &owner, SurfaceOwner::release, &player, 100 * 20 * 4, &cache);
    owner.item->addToCache();
    EXPECT_EQ(owner.item->kind(), 13);
    EXPECT_EQ(owner.item->byteSize(), 100u * 20 * 4) << "the recorded size while the surface has no rows";
    EXPECT_EQ(cache.count(13), 1);

    player.setPinsTextSurfaces(true);
    EXPECT_FALSE(owner.item->canPurge());
    cache.purgeOlderThan(BitmapCache::kPurgeAll);
    EXPECT_EQ(owner.releases, 0);
    // Fatal, unlike the checks around it, because the next line dereferences the item.
    ASSERT_NE(owner.item, nullptr);
    EXPECT_TRUE(owner.item->isListed());

    player.setPinsTextSurfaces(false);
    // The same purge as before with only the pin changed, so the pin alone accounts for the item
    // having stayed.
    cache.purgeOlderThan(BitmapCache::kPurgeAll);
    EXPECT_EQ(owner.releases, 1) << "eviction releases the owner's surface";
    EXPECT_EQ(owner.item, nullptr);
    EXPECT_EQ(cache.count(13), 0) << "the item left the cache as it went";
}

} // namespace
