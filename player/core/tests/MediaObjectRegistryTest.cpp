// player/core/tests/MediaObjectRegistryTest.cpp: the player's weak registry
// of media objects: made with the player, holding the player, its entries
// weak (a collected object drops out, a held one stays, past the first 128
// places too) and gone after the player's cleanup.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "player/core/MediaObjectRegistry.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"

#include <vector>

namespace {

class MediaObjectRegistryTest : public LegacyPlayerFixture { };

// Enters count new objects, every third one also kept in the next free
// slot of held; nothing else refers to them once this returns.
[[gnu::noinline]] size_t enterObjects(
    VHgc::GC* gc, MediaObjectRegistry& registry, int count, std::vector<void*>& held)
{
    size_t kept = 0;
    for (int i = 0; i < count; ++i) {
        void* object = gc->alloc(48);
        EXPECT_TRUE(registry.add(object));
        EXPECT_FALSE(registry.add(object)) << "an object is entered once";
        if (i % 3 == 0)
            held[kept++] = object;
    }
    return kept;
}

TEST_F(MediaObjectRegistryTest, EntriesAreWeakAndTheRegistryGoesWithTheCleanup)
{
    MediaObjectRegistry* registry = player()->mediaObjects();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->player(), player());
    EXPECT_FALSE(registry->add(nullptr));

    std::vector<void*> held(101, nullptr);
    VHgc::GCRoot heldRoot(gc(), held.data(), held.size() * sizeof(void*));
    // More than the first places: the handles' storage moves as it grows.
    ASSERT_EQ(enterObjects(gc(), *registry, 300, held), 100u);
    EXPECT_EQ(registry->entryCount(), 300u);

    gc()->collect(false);
    const std::vector<void*> kept(held.begin(), held.begin() + 100);
    EXPECT_EQ(registry->liveObjects(), kept) << "the held ones, oldest first; the others were collected";
    for (void* object : kept)
        EXPECT_TRUE(registry->contains(object));
    // The next entry takes the places of the gone ones.
    held[100] = gc()->alloc(48);
    ASSERT_TRUE(registry->add(held[100]));
    EXPECT_EQ(registry->entryCount(), 101u);
    registry->remove(held.front());
    EXPECT_FALSE(registry->contains(held.front()));
    EXPECT_EQ(registry->entryCount(), 100u);

    player()->cleanup();
    EXPECT_EQ(player()->mediaObjects(), nullptr);
}

} // namespace
