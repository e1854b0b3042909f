// game/save/tests/ClothingInventoryTest.cpp: buying and winning clothing on
// a new slot, the colour remix of a duplicate prize, the new-clothing flags,
// the hired waiter's outfit and the holiday spirit of an outfit.
#include "game/save/tests/SaveRecordHelpers.h"

#include <algorithm>
#include <cmath>

namespace savetest {
namespace {

// Three tint slots, no limits, no decal colour, made for no holiday.
constexpr const char* kThreeTone = "tint_tshirt_burple";
// Two tint slots, likewise.
constexpr const char* kTwoTone = "tint_tshirt_twotone";

class ClothingInventoryTest : public RecordTest {
protected:
    static std::string sku(const char* tag, const char* codes) { return std::string(tag) + ":" + codes; }
    static Atom skuAtom(Toplevel* t, const char* tag, const char* codes)
    {
        return game::textAtom(t, sku(tag, codes));
    }
    static std::vector<std::string> inventory(Toplevel* t, Atom user)
    {
        return texts(t, game::get(t, user, "clothingInventory"));
    }
    static std::vector<std::string> savedInventory(Toplevel* t, Atom user)
    {
        return texts(t, game::get(t, slotData(t, user), "clothinginventory"));
    }
    static std::vector<std::string> flags(Toplevel* t, Atom user)
    {
        return texts(t, game::get(t, user, "hasNewClothingTypes"));
    }
    static Atom clothingCatalogue(Toplevel* t, Atom user)
    {
        return game::get(t, moduleOf(t, user), "clothingData");
    }
    static Atom item(Toplevel* t, Atom user, const char* tag)
    {
        return ask(t, clothingCatalogue(t, user), "getItemFromSKU", { str(t, tag) });
    }
    static bool contains(const std::vector<std::string>& list, const std::string& value)
    {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
};

TEST_F(ClothingInventoryTest, BuyingChargesFlagsAndSavesOnlyWhenPaidFor)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        const Atom shirt = skuAtom(t, kThreeTone, "R-G-W");
        const double price = numberOf(t, item(t, user, kThreeTone), "price");
        ASSERT_GT(price, 0);
        game::set(t, user, "hasNewClothing", kFalseAtom);
        game::set(t, user, "hasNewClothingTypes", array(t, {}));
        const std::vector<std::string> before = inventory(t, user);

        setNumber(t, user, "totalTips", price - 1);
        EXPECT_FALSE(holds(t, user, "purchaseClothing", { shirt }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), price - 1);
        EXPECT_EQ(inventory(t, user), before);
        EXPECT_FALSE(game::get(t, user, "hasNewClothing") == kTrueAtom);
        EXPECT_TRUE(flags(t, user).empty());

        setNumber(t, user, "totalTips", price + 5);
        EXPECT_TRUE(holds(t, user, "purchaseClothing", { shirt }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), 5);
        std::vector<std::string> after = before;
        after.push_back(sku(kThreeTone, "R-G-W"));
        EXPECT_EQ(inventory(t, user), after);
        EXPECT_TRUE(game::get(t, user, "hasNewClothing") == kTrueAtom);
        EXPECT_EQ(flags(t, user), std::vector<std::string> { "shirt" });
        EXPECT_TRUE(holds(t, user, "alreadyOwnsClothing", { shirt }));
        EXPECT_EQ(savedInventory(t, user), after);

        // skipSave leaves the slot's file as it was.
        setNumber(t, user, "totalTips", price);
        EXPECT_TRUE(holds(t, user, "purchaseClothing", { skuAtom(t, kTwoTone, "R-G"), kTrueAtom }));
        EXPECT_EQ(savedInventory(t, user), after);

        // A SKU the catalogue lacks is refused before anything changes.
        setNumber(t, user, "totalTips", 1e9);
        const std::vector<std::string> kept = inventory(t, user);
        std::string error;
        try {
            ask(t, user, "purchaseClothing", { str(t, "tint_nosuch:R") });
        } catch (const ScriptException& e) {
            error = textOf(t, e.atom());
        }
        EXPECT_NE(error.find("1009"), std::string::npos) << error;
        EXPECT_EQ(inventory(t, user), kept);
        EXPECT_EQ(numberOf(t, user, "totalTips"), 1e9);
    }),
        "");
}

TEST_F(ClothingInventoryTest, PrizesCountEvenWhenOwnedAndSpecialPrizesWaitForTheDaysSave)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        const std::string owned = inventory(t, user).front();
        const std::vector<std::string> before = inventory(t, user);
        game::set(t, user, "hasNewClothing", kFalseAtom);
        traceLines().clear();
        ask(t, user, "earnMinigameClothing", { str(t, owned.c_str()), num(t, 2) });
        EXPECT_TRUE(logged("(Already owns it, don't add again.)"));
        EXPECT_EQ(inventory(t, user), before);
        EXPECT_EQ(cells(t, game::get(t, user, "minigamePrizes")), "0,0,1,0,0,0,0");
        EXPECT_TRUE(game::get(t, user, "hasNewClothing") == kTrueAtom);
        EXPECT_EQ(cells(t, game::get(t, slotData(t, user), "minigamePrizes")), "0,0,1,0,0,0,0");

        // A special recipe's prize: added and flagged, no minigame counted, not
        // saved yet.
        game::set(t, user, "hasNewClothingTypes", array(t, {}));
        ask(t, user, "earnMinigameClothing", { skuAtom(t, kTwoTone, "R-G"), num(t, -1), kTrueAtom });
        EXPECT_TRUE(contains(inventory(t, user), sku(kTwoTone, "R-G")));
        EXPECT_FALSE(contains(savedInventory(t, user), sku(kTwoTone, "R-G")));
        EXPECT_EQ(flags(t, user), std::vector<std::string> { "shirt" });
        EXPECT_EQ(cells(t, game::get(t, user, "minigamePrizes")), "0,0,1,0,0,0,0");
    }),
        "");
}

TEST_F(ClothingInventoryTest, RemixWalksTheHolidayPalettesFromThisMonth)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // Rank 51 is month 12: red, green, white; month 1 begins purple,
        // green, yellow; month 2 red, pink, white.
        setNumber(t, user, "myRank", 51);
        const Atom given = skuAtom(t, kThreeTone, "B-B-B");
        traceLines().clear();
        EXPECT_EQ(
            textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { given })), sku(kThreeTone, "B-B-B"));
        EXPECT_TRUE(traceLines().empty());

        ArrayObject* owned = listOf(game::get(t, user, "clothingInventory"));
        // An item without colours stays as it is.
        owned->push(str(t, "newyears_hat_1"));
        EXPECT_EQ(textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { str(t, "newyears_hat_1") })),
            "newyears_hat_1");
        EXPECT_TRUE(logged("YOU ALREADY OWN newyears_hat_1 --- remix the colors for this prize."));

        owned->push(given);
        std::vector<std::string> remixes;
        for (int i = 0; i < 12; ++i) {
            const std::string remix = textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { given }));
            ASSERT_NE(remix, sku(kThreeTone, "B-B-B")) << i;
            ASSERT_FALSE(contains(inventory(t, user), remix)) << remix;
            remixes.push_back(remix);
            owned->push(str(t, remix.c_str()));
        }
        EXPECT_EQ(remixes[0], sku(kThreeTone, "R-G-W"));
        EXPECT_EQ(remixes[1], sku(kThreeTone, "V-G-Y"));
        EXPECT_EQ(remixes[2], sku(kThreeTone, "R-P-W"));
        EXPECT_TRUE(logged(" >>>> You already own " + sku(kThreeTone, "V-G-Y") + ", try again....."));
        // Twelve variants owned: the prize comes back as given.
        EXPECT_EQ(
            textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { given })), sku(kThreeTone, "B-B-B"));

        // A colour outside a slot's limits becomes the limit's first colour:
        // the pepper tee's third slot takes yellow, not white. The sauce tee
        // limits its first slot and forces the other two from it.
        owned->push(str(t, "tint_tshirt_pepper:B-B-B"));
        EXPECT_EQ(
            textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { str(t, "tint_tshirt_pepper:B-B-B") })),
            "tint_tshirt_pepper:R-G-Y");
        const Atom clothing = clothingCatalogue(t, user);
        const auto code = [&](double colour) {
            return textOf(t, ask(t, clothing, "getCodeFromColor", { num(t, colour) }));
        };
        owned->push(str(t, "tint_tshirt_sauce:B-B-B"));
        EXPECT_EQ(
            textOf(t, ask(t, user, "adjustClothingIfAlreadyOwned", { str(t, "tint_tshirt_sauce:B-B-B") })),
            "tint_tshirt_sauce:" + code(15745551) + "-" + code(14033930) + "-" + code(12063744));
    }),
        "");
}

TEST_F(ClothingInventoryTest, FlagsAndTheHiredWaiter)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        EXPECT_EQ(flags(t, user), (std::vector<std::string> { "shirt", "pants", "acca", "shoes" }));
        ask(t, user, "setNewClothingFlags", { str(t, "zaro"), kTrueAtom });
        EXPECT_EQ(flags(t, user),
            (std::vector<std::string> { "shirt", "pants", "acca", "shoes", "hat", "accb", "accc" }));
        ask(t, user, "removeNewClothingFlag", { str(t, "jacket") });
        ask(t, user, "removeNewClothingFlag", { str(t, "pants") });
        EXPECT_EQ(
            flags(t, user), (std::vector<std::string> { "shirt", "acca", "shoes", "hat", "accb", "accc" }));
        EXPECT_TRUE(holds(t, user, "hasNewClothingFlag", { str(t, "hat") }));
        EXPECT_FALSE(holds(t, user, "hasNewClothingFlag", { str(t, "pants") }));

        std::vector<std::string> expected = inventory(t, user);
        const std::string owned = expected[1];
        expected.push_back(sku(kTwoTone, "R-G"));
        expected.push_back(sku(kThreeTone, "R-G-W"));
        ask(t, user, "setWaiter",
            { str(t, "Pim"), str(t, "custom"),
                array(t,
                    { skuAtom(t, kTwoTone, "R-G"), str(t, owned.c_str()), skuAtom(t, kThreeTone, "R-G-W"),
                        skuAtom(t, kTwoTone, "R-G") }) });
        EXPECT_EQ(inventory(t, user), expected);
        EXPECT_EQ(textOf(t, game::get(t, user, "waiterName")), "Pim");
        EXPECT_EQ(textOf(t, game::get(t, user, "whichWaiter")), "custom");
        EXPECT_TRUE(game::get(t, user, "didCreateWaiter") == kTrueAtom);
        EXPECT_EQ(savedInventory(t, user), expected);
        EXPECT_EQ(textOf(t, game::get(t, slotData(t, user), "waitername")), "Pim");
    }),
        "");
}

class HolidaySpiritTest : public ClothingInventoryTest {
protected:
    struct Outfit {
        const char* shirt;
        const char* pants;
        const char* shoes;
        std::vector<const char*> accessories = {};
    };
    // Dresses the worker; accessories go to acca, accb, accc, accd in turn.
    static void dress(Toplevel* t, Atom user, const Outfit& outfit)
    {
        const Atom worker = game::get(t, moduleOf(t, user), "workerData");
        game::set(t, worker, "shirt", str(t, outfit.shirt));
        game::set(t, worker, "pants", str(t, outfit.pants));
        game::set(t, worker, "shoes", str(t, outfit.shoes));
        for (const char* slot : { "hat", "jacket", "acca", "accb", "accc", "accd" })
            game::set(t, worker, slot, str(t, ""));
        const char* slots[] = { "acca", "accb", "accc", "accd" };
        for (size_t i = 0; i < outfit.accessories.size(); ++i)
            game::set(t, worker, slots[i], str(t, outfit.accessories[i]));
    }
    static double spirit(Toplevel* t, Atom user) { return askNumber(t, user, "getClothingHolidaySpirit"); }
};

TEST_F(HolidaySpiritTest, ScoresAgainstTheMonthsHolidayColours)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // Month 3's holiday: seafoam (S), light orange (LO), fuchsia (FU); red
        // (R) is neither a holiday nor a neutral colour, white (W) is neutral.
        const std::string seafoam = sku(kThreeTone, "S-S-S");
        const Outfit oneColour { seafoam.c_str(), seafoam.c_str(), seafoam.c_str() };
        dress(t, user, oneColour);
        setNumber(t, user, "myRank", 1);
        EXPECT_EQ(spirit(t, user), 0) << "the starter month has no holiday in the first year";
        setNumber(t, user, "myRank", 6);
        EXPECT_DOUBLE_EQ(spirit(t, user), 0.7);

        // A tintable shirt made for the holiday: 0.2 + 2/3, beside two pieces
        // of neutral colours only, which score 0.
        game::set(t, item(t, user, kThreeTone), "tintHolidayBonus", num(t, 3));
        const std::string mixed = sku(kThreeTone, "S-LO-R");
        const std::string neutral = sku(kTwoTone, "W-W");
        dress(t, user, { mixed.c_str(), neutral.c_str(), neutral.c_str() });
        EXPECT_NEAR(spirit(t, user), (0.2 + 2.0 / 3.0) / 3, 1e-12);
        game::set(t, item(t, user, kThreeTone), "tintHolidayBonus", num(t, 0));

        // Main pieces 1, 0.5 and 0 average 0.5; two accessories scoring 1 add
        // 0.025 each.
        const std::string whole = sku(kThreeTone, "S-LO-W");
        const std::string half = sku(kTwoTone, "S-R");
        dress(t, user, { whole.c_str(), half.c_str(), neutral.c_str() });
        EXPECT_DOUBLE_EQ(spirit(t, user), 0.5);
        dress(
            t, user, { whole.c_str(), half.c_str(), neutral.c_str(), { seafoam.c_str(), seafoam.c_str() } });
        EXPECT_DOUBLE_EQ(spirit(t, user), 0.55);

        // Four accessories on a whole outfit of one colour: held at 1, then
        // the one-colour factor.
        dress(t, user,
            { seafoam.c_str(), seafoam.c_str(), seafoam.c_str(),
                { seafoam.c_str(), seafoam.c_str(), seafoam.c_str(), seafoam.c_str() } });
        EXPECT_DOUBLE_EQ(spirit(t, user), 0.7);
    }),
        "");
}

TEST_F(HolidaySpiritTest, PlainHolidayPiecesAndUnusedSlots)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // Rank 51 is month 12 (red, green, white). A plain piece made for it
        // scores whole; its own colours still count for the one-colour factor.
        setNumber(t, user, "myRank", 51);
        const Atom hat = item(t, user, "newyears_hat_1");
        game::set(t, hat, "holidayBonus", num(t, 12));
        game::set(t, hat, "limitColor1", numberArray(t, { 0xFF3E3E }));
        dress(t, user, { "newyears_hat_1", "newyears_hat_1", "newyears_hat_1" });
        EXPECT_DOUBLE_EQ(spirit(t, user), 0.7);
        game::set(t, hat, "limitColor1", numberArray(t, { 0xFF3E3E, 0x11BC11 }));
        EXPECT_DOUBLE_EQ(spirit(t, user), 1);
        EXPECT_EQ(askNumber(t, user, "getHolidayClothingItemsWorn"), 3);

        // An unused slot ("0") is neither valid nor another colour: red and an
        // unused slot score 1; the excluded colour counts against a piece
        // without being valid: [red, red, excluded] gives (2 - 1) / 2.
        const std::string unused = sku(kThreeTone, "R-0-G");
        // Gray is neutral; white is one of this holiday's colours.
        const std::string plain = sku(kTwoTone, "GR-GR");
        dress(t, user, { unused.c_str(), plain.c_str(), plain.c_str() });
        EXPECT_NEAR(spirit(t, user), 1.0 / 3, 1e-12);
        game::set(t, hat, "holidayBonus", num(t, 0));
        game::set(t, hat, "limitColor1", numberArray(t, { 0xFF3E3E, 0xFF3E3E, 4294967295.0 }));
        dress(t, user, { "newyears_hat_1", plain.c_str(), plain.c_str() });
        EXPECT_NEAR(spirit(t, user), 0.5 / 3 * 0.7, 1e-12);
    }),
        "");
}

} // namespace
} // namespace savetest
