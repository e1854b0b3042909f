// game/save/tests/WaiterHireTest.cpp: hiring the waiter in the save record:
// the name and kind, the outfit's SKUs added where not owned yet (in their
// order, none twice), the hired flag, and all of it saved with the slot.
#include "game/save/tests/SaveFixture.h"

namespace waiterhiretest {

using namespace tvmplus;

class WaiterHireTest : public savetest::SaveFixture { };

TEST_F(WaiterHireTest, TheWaiterAndTheOutfitAreSavedWithTheSlot)
{
    size_t owned = 0;
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Tess"), game::textAtom(t, "zorev") });
        const Atom inventory = game::get(t, user, "clothingInventory");
        owned = size_t(numberOf(t, inventory, "length"));
        ASSERT_GT(owned, 0u);
        const Atom first = game::get(t, inventory, "0");
        const Atom items = game::construct(t, "Array");
        for (const Atom sku : { game::textAtom(t, "tint_dress_1:W"), first, game::textAtom(t, "tint_clogs:R"),
                 game::textAtom(t, "tint_dress_1:W") })
            game::call(t, items, "push", { sku });
        game::call(t, user, "setWaiter", { game::textAtom(t, "Zevivu"), game::textAtom(t, "zaro"), items });
        EXPECT_EQ(textOf(t, game::get(t, user, "waiterName")), "Zevivu");
        EXPECT_EQ(textOf(t, game::get(t, user, "whichWaiter")), "zaro");
        EXPECT_EQ(game::get(t, user, "didCreateWaiter"), kTrueAtom);
        ASSERT_EQ(size_t(numberOf(t, inventory, "length")), owned + 2);
        EXPECT_EQ(textOf(t, game::get(t, inventory, std::to_string(owned))), "tint_dress_1:W");
        EXPECT_EQ(textOf(t, game::get(t, inventory, std::to_string(owned + 1))), "tint_clogs:R");
    }),
        "");
    // A new run finds the waiter in the slot.
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        game::call(t, user, "loadData", { game::number(t, 1) });
        EXPECT_EQ(textOf(t, game::get(t, user, "whichWaiter")), "zaro");
        EXPECT_EQ(textOf(t, game::get(t, user, "waiterName")), "Zevivu");
        EXPECT_EQ(game::get(t, user, "didCreateWaiter"), kTrueAtom);
        EXPECT_EQ(size_t(numberOf(t, game::get(t, user, "clothingInventory"), "length")), owned + 2);
    }),
        "");
}

} // namespace waiterhiretest
