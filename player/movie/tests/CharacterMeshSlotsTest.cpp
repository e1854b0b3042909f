// A character's GPU mesh slots: filled and dropped by their owner, emptied
// by an eviction, dropped with the character and never shared with a copy.
#include "player/movie/CharacterDefinition.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int*> g_dropped;

void drop(void* mesh)
{
    g_dropped.push_back(static_cast<int*>(mesh));
}

class CharacterMeshSlotsTest : public ::testing::Test {
protected:
    void SetUp() override { g_dropped.clear(); }
    int first = 1, second = 2, third = 3;
};

TEST_F(CharacterMeshSlotsTest, AFilledSlotIsDroppedWhenReplacedButNotWhenEvicted)
{
    CharacterMeshSlots slots;
    slots.set(0, &first, drop);
    slots.set(1, &third, drop);
    EXPECT_EQ(slots.mesh(0), &first);
    EXPECT_EQ(slots.mesh(1), &third);
    EXPECT_EQ(slots.mesh(2), nullptr);
    slots.set(0, &second, drop);
    EXPECT_EQ(g_dropped, std::vector<int*> { &first });
    // The cache that evicts a mesh deletes it itself.
    EXPECT_TRUE(slots.forget(&second));
    EXPECT_EQ(slots.mesh(0), nullptr);
    EXPECT_EQ(slots.mesh(1), &third);
    EXPECT_FALSE(slots.forget(&second));
    EXPECT_EQ(g_dropped.size(), 1u);
}

TEST_F(CharacterMeshSlotsTest, AFreedCharacterDropsItsMeshesAndACopyHasNone)
{
    {
        auto character = std::make_unique<CharacterDefinition>();
        character->meshSlots.set(1, &first, drop);
        const CharacterDefinition copy = *character;
        EXPECT_EQ(copy.meshSlots.mesh(1), nullptr);
        CharacterDefinition assigned;
        assigned.meshSlots.set(0, &second, drop);
        assigned = *character;
        // Assignment keeps the mesh the target made for itself.
        EXPECT_EQ(assigned.meshSlots.mesh(0), &second);
        EXPECT_EQ(assigned.meshSlots.mesh(1), nullptr);
        character.reset();
        EXPECT_EQ(g_dropped, std::vector<int*> { &first });
    }
    EXPECT_EQ(g_dropped, (std::vector<int*> { &first, &second }));
}

} // namespace
