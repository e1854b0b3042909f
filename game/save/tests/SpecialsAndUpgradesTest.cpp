// game/save/tests/SpecialsAndUpgradesTest.cpp: specials handed over and
// served, badges with their rewards, the statistics counts, and the shop's
// upgrades and minigame payouts on a new slot.
#include "game/save/tests/SaveRecordHelpers.h"

#include <algorithm>

namespace savetest {
namespace {

using SpecialsAndUpgradesTest = RecordTest;

TEST_F(SpecialsAndUpgradesTest, SpecialsStayWithinTheirListsAndNeedEveryTopping)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // Also the first index past the end, used below; index 2 must exist for the owned special
        // further down.
        const double length = listOf(game::get(t, user, "specialsOwned"))->getLength();
        ASSERT_GT(length, 2);
        // The badge manager gone: an earning that tells it would fail.
        const Atom module = moduleOf(t, user);
        const Atom badges = game::get(t, module, "challengeManager");
        game::set(t, module, "challengeManager", kNullAtom);
        // The nearest index on either side of the valid range, 0 to length - 1.
        for (double outside : { -1.0, length }) {
            ask(t, user, "earnSpecial", { num(t, outside), num(t, 9) });
            EXPECT_FALSE(holds(t, user, "hasSpecial", { num(t, outside) }));
            EXPECT_EQ(askNumber(t, user, "getSpecialStars", { num(t, outside) }), 0);
            EXPECT_EQ(textOf(t, ask(t, user, "getSpecialCustomerName", { num(t, outside) })), "???");
        }
        EXPECT_FALSE(holds(t, user, "hasAnySpecials"));
        // Storing at index length would have grown the array by one, so an equal length shows that
        // nothing was written there.
        EXPECT_EQ(listOf(game::get(t, user, "specialsOwned"))->getLength(), length);
        // Put back before the valid earning below, which runs with the manager in place.
        game::set(t, module, "challengeManager", badges);

        EXPECT_EQ(textOf(t, ask(t, user, "getSpecialCustomerName", { num(t, 2) })), "Placeholder");
        ask(t, user, "earnSpecial", { num(t, 2), num(t, 8) });
        EXPECT_TRUE(holds(t, user, "hasSpecial", { num(t, 2) }));
        EXPECT_EQ(textOf(t, ask(t, user, "getSpecialCustomerName", { num(t, 2) })), "Alberto");
        EXPECT_TRUE(holds(t, user, "hasNewSpecials"));
        ask(t, user, "setSpecialViewed", { num(t, 2) });
        // Unowned specials unviewed are no news.
        EXPECT_FALSE(holds(t, user, "hasNewSpecials"));
        // Servings and stars are separate tallies: three servings and one star must read back as 3
        // and 1.
        for (int i = 0; i < 3; ++i)
            ask(t, user, "recordSpecialServed", { num(t, 2) });
        ask(t, user, "recordSpecialStar", { num(t, 2) });
        EXPECT_EQ(askNumber(t, user, "getSpecialsServed", { num(t, 2) }), 3);
        EXPECT_EQ(askNumber(t, user, "getSpecialStars", { num(t, 2) }), 1);

        // A recipe of tag A and the choices [B, "", null] needs A and B only.
        ArrayObject* tags = listOf(game::get(t, user, "toppingIndexes"));
        const Atom a = tags->getUintProperty(0), b = tags->getUintProperty(1), c = tags->getUintProperty(2);
        ArrayObject* unlocked = listOf(game::get(t, user, "toppingsUnlocked"));
        // toppingsUnlocked runs parallel to toppingIndexes, so unlocking positions 0 and 1 makes a
        // and b available and leaves c locked.
        for (uint32_t i = 0; i < unlocked->getLength(); ++i)
            unlocked->setUintProperty(i, intToAtom(i < 2 ? 1 : 0));
        // The rows below swap the ingredients on this object, and hasAllSpecialToppings sees them
        // because getSpecial hands back the catalogue's own entry.
        const Atom recipe = ask(t, game::get(t, module, "gameData"), "getSpecial", { num(t, 0) });
        // An inner array is a list of toppings that are all needed, not a choice of one: [b, c]
        // fails although b is unlocked. The third row fails on the outer c alone, and an empty
        // recipe needs nothing, so it passes.
        const struct {
            Atom ingredients;
            bool all;
        } recipes[] = {
            { array(t, { a, array(t, { b, str(t, ""), kNullAtom }) }), true },
            { array(t, { a, array(t, { b, c }) }), false },
            { array(t, { c, array(t, { a }) }), false },
            { array(t, {}), true },
        };
        for (const auto& r : recipes) {
            game::set(t, recipe, "ingredients", r.ingredients);
            EXPECT_EQ(holds(t, user, "hasAllSpecialToppings", { num(t, 0) }), r.all)
                << cells(t, r.ingredients);
        }
        // An index without a recipe answers false, unlike the empty recipe above.
        EXPECT_FALSE(holds(t, user, "hasAllSpecialToppings", { num(t, -1) }));
    }),
        "");
}

TEST_F(SpecialsAndUpgradesTest, BadgesPayTheirRewardAndNeverFail)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // Known starting sums make the reward exact: 50 + 200 tips gives 250 and 2 + 1 tickets
        // gives 3. Today's tips must stay at 7, since a badge's reward is not part of the day's
        // takings.
        setNumber(t, user, "totalTips", 50);
        setNumber(t, user, "totalTickets", 2);
        setNumber(t, user, "todayTips", 7);
        // Emptied first so that the event line checked below can only come from this earning.
        traceLines().clear();
        ask(t, user, "earnBadge", { num(t, 4), str(t, ""), num(t, 200), num(t, 1) });
        EXPECT_EQ(numberOf(t, user, "totalTips"), 250);
        EXPECT_EQ(numberOf(t, user, "totalTickets"), 3);
        EXPECT_EQ(numberOf(t, user, "todayTips"), 7);
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 4) }));
        EXPECT_TRUE(holds(t, user, "hasViewedBadge", { num(t, 4) }));
        EXPECT_FALSE(holds(t, user, "hasViewedBadge", { num(t, 3) }));
        EXPECT_TRUE(logged("Broadcast an event: earnedSticker"));
        // With the reward arguments left out the badge counts but pays nothing, which the tips
        // total further down confirms.
        ask(t, user, "earnBadge", { num(t, 6) });
        EXPECT_EQ(askNumber(t, user, "getTotalBadgesEarned"), 2);
        // An empty list of stickers is held by any record.
        EXPECT_TRUE(holds(t, user, "hasAllStickers", { array(t, {}) }));

        // With no API object to announce it the badge is still kept.
        const Atom module = moduleOf(t, user);
        const Atom helper = game::get(t, module, "apiHelper");
        game::set(t, module, "apiHelper", kNullAtom);
        ask(t, user, "earnBadge", { num(t, 8), str(t, "Title"), num(t, 100), num(t, 0) });
        // Restored before the checks, so only the earning itself runs without the helper.
        game::set(t, module, "apiHelper", helper);
        EXPECT_TRUE(holds(t, user, "hasBadge", { num(t, 8) }));
        // 250 from the first badge, nothing from the second and 100 from this one.
        EXPECT_EQ(numberOf(t, user, "totalTips"), 350);

        // Seals 1 to 3: bronze counts silver and gold, silver counts gold.
        game::set(t, user, "customerSeals", numberArray(t, { 0, 1, 2, 3, 3, 0 }));
        game::set(t, user, "customersUnlocked", numberArray(t, { 1, 1, 0, 1 }));
        // Of the seals 0, 1, 2, 3, 3, 0, four are at least 1, three are at least 2 and two are 3.
        EXPECT_EQ(askNumber(t, user, "getStatCustomersBronze"), 4);
        EXPECT_EQ(askNumber(t, user, "getStatCustomersSilver"), 3);
        EXPECT_EQ(askNumber(t, user, "getStatCustomersGold"), 2);
        // Counted from customersUnlocked alone; the seals, a longer list here, have no part in it.
        EXPECT_EQ(askNumber(t, user, "getStatCustomersUnlocked"), 3);
    }),
        "");
}

TEST_F(SpecialsAndUpgradesTest, UpgradesAreOwnedByTagAndCouponsAddUp)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // A new record has fourteen flags, but position 0 is never offered, which leaves the
        // thirteen positions 1 to 13.
        const std::string fourteenZeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0";
        const std::string allPositions = "1,2,3,4,5,6,7,8,9,10,11,12,13";
        EXPECT_EQ(cells(t, game::get(t, user, "bonusUpgrades")), fourteenZeros);
        EXPECT_EQ(cells(t, ask(t, user, "getAvailableBonuses")), allPositions);
        EXPECT_EQ(askNumber(t, user, "getTotalBonuses"), 13);

        setNumber(t, user, "totalTips", 100000);
        EXPECT_TRUE(holds(t, user, "purchaseBonus", { str(t, "boost0") }));
        // The bought tag is appended behind the flags, so one array holds both the numbered flags
        // and the tags.
        EXPECT_EQ(cells(t, game::get(t, user, "bonusUpgrades")), fourteenZeros + ",boost0");
        const double doorbell = numberOf(t,
            ask(t, game::get(t, moduleOf(t, user), "gameData"), "getUpgradeFromTag", { str(t, "doorbell") }),
            "price");
        // Read after boost0 was paid for, so the difference below is the doorbell's price alone.
        const double before = numberOf(t, user, "totalTips");
        EXPECT_TRUE(holds(t, user, "purchaseBonus", { str(t, "doorbell") }));
        // Buying an owned upgrade again is accepted and charged, so two prices come off, yet the
        // tag is listed once.
        EXPECT_TRUE(holds(t, user, "purchaseBonus", { str(t, "doorbell"), kTrueAtom }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), before - 2 * doorbell);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(holds(t, user, "purchaseBonus", { str(t, "coupon") }));
        // Each coupon raises the count, while its tag joins the list only the first time.
        EXPECT_EQ(numberOf(t, user, "numCoupons"), 3);
        EXPECT_EQ(cells(t, game::get(t, user, "bonusUpgrades")), fourteenZeros + ",boost0,doorbell,coupon");
        EXPECT_TRUE(holds(t, user, "hasBonus", { str(t, "doorbell") }));
        EXPECT_FALSE(holds(t, user, "hasBonus", { str(t, "alarm_0") }));
        // Buying sets no flag.
        EXPECT_EQ(cells(t, ask(t, user, "getAvailableBonuses")), allPositions);
        // This statistic does not count the tags, so it stays 0 with three of them in the list.
        EXPECT_EQ(askNumber(t, user, "getStatUpgradesUnlocked"), 0);
        // The last coupon bought is in the slot; the skipped save is not.
        EXPECT_EQ(numberOf(t, slotData(t, user), "coupons"), 3);

        // Short of tips: nothing changes.
        setNumber(t, user, "totalTips", doorbell - 1);
        // The tips are one short of the doorbell's price, not of alarm_0's, so this row relies on
        // alarm_0 costing at least as much as the doorbell.
        EXPECT_FALSE(holds(t, user, "purchaseBonus", { str(t, "alarm_0") }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), doorbell - 1);
        EXPECT_FALSE(holds(t, user, "hasBonus", { str(t, "alarm_0") }));

        // A prize of nothing still saves what the record holds.
        setNumber(t, user, "totalTips", 777);
        setNumber(t, user, "totalTickets", 5);
        // The 777 was written straight to the record, so it can reach the slot only through the
        // save this call makes.
        ask(t, user, "earnMinigameTips", { num(t, 0) });
        EXPECT_EQ(numberOf(t, slotData(t, user), "tips"), 777);
        // 5 held plus 4 won.
        ask(t, user, "earnMinigameTickets", { num(t, 4) });
        EXPECT_EQ(numberOf(t, slotData(t, user), "tickets"), 9);

        ask(t, user, "recordMinigamePlayed", { num(t, 3) });
        ask(t, user, "recordMinigamePlayed", { num(t, 3) });
        ask(t, user, "recordMinigamePlayed", { num(t, -1) });
        // Two plays land on index 3; the -1 changes no tally and adds no cell.
        EXPECT_EQ(cells(t, game::get(t, user, "minigamesPlayed")), "0,0,0,2,0,0,0");
    }),
        "");
    // A run of its own, because the script error ends it; inGame returns the error's text, where
    // the other runs expect an empty string.
    const std::string unknown = inGame([&](Toplevel* t, Atom user) {
        setNumber(t, user, "totalTips", 100000);
        ask(t, user, "purchaseBonus", { str(t, "nosuchupgrade") });
    });
    EXPECT_NE(unknown.find("1009"), std::string::npos) << unknown;
    // A further run finds the tips whole: the unknown tag failed before any payment was taken.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) { EXPECT_EQ(numberOf(t, user, "totalTips"), 100000); }), "");
}

// The shop's and the cookbook's lists come from the catalogue, which asks
// the record what is owned.
TEST_F(SpecialsAndUpgradesTest, TheCatalogueListsWhatTheRecordOwns)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        const Atom catalogue = game::get(t, moduleOf(t, user), "gameData");
        // Each call asks the catalogue anew, so a list taken after a purchase reflects the record
        // at that moment.
        const auto store = [&](const char* section, const char* filter) {
            return texts(
                t, ask(t, catalogue, "getStoreTags", { str(t, section), str(t, filter), num(t, 0) }));
        };
        const auto holds_ = [](const std::vector<std::string>& list, const std::string& tag) {
            return std::find(list.begin(), list.end(), tag) != list.end();
        };
        // Both filters are checked before and after the purchase, since the poster has to move
        // from one list to the other and not merely appear in the second.
        EXPECT_FALSE(holds_(store("poster", "owned"), "poster_window"));
        EXPECT_TRUE(holds_(store("poster", "notowned"), "poster_window"));
        EXPECT_TRUE(holds_(store("upgrades", "all"), "doorbell"));
        setNumber(t, user, "totalTips", 100000);
        ASSERT_TRUE(holds(t, user, "purchaseFurniture", { str(t, "poster_window"), kTrueAtom }));
        ASSERT_TRUE(holds(t, user, "purchaseBonus", { str(t, "doorbell"), kTrueAtom }));
        ASSERT_TRUE(holds(t, user, "purchaseBonus", { str(t, "coupon"), kTrueAtom }));
        EXPECT_TRUE(holds_(store("poster", "owned"), "poster_window"));
        EXPECT_FALSE(holds_(store("poster", "notowned"), "poster_window"));
        // An owned doorbell leaves even the "all" list, although purchaseBonus itself would sell
        // it again. The coupon can be bought repeatedly and stays on offer.
        EXPECT_FALSE(holds_(store("upgrades", "all"), "doorbell"));
        EXPECT_TRUE(holds_(store("upgrades", "all"), "coupon"));

        const std::vector<std::string> earnable = texts(t, ask(t, catalogue, "getPossibleSpecialsToEarn"));
        // Stops the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(earnable.empty());
        // texts gives the specials as strings, while earnSpecial takes the index as a number.
        const double special = std::stod(earnable.front());
        ask(t, user, "earnSpecial", { num(t, special), num(t, 3) });
        EXPECT_FALSE(holds_(texts(t, ask(t, catalogue, "getPossibleSpecialsToEarn")), earnable.front()));

        const std::vector<std::string> clothing = store("clothing", "all");
        ASSERT_FALSE(clothing.empty());
        // Pushed straight into the record's array, with no purchase, to show that both the
        // ownership answer and the shop's list follow clothingInventory.
        listOf(game::get(t, user, "clothingInventory"))->push(str(t, clothing.front().c_str()));
        EXPECT_TRUE(holds(t, user, "alreadyOwnsClothing", { str(t, clothing.front().c_str()) }));
        EXPECT_FALSE(holds_(store("clothing", "all"), clothing.front()));
        EXPECT_FALSE(holds(t, user, "alreadyOwnsClothing", { str(t, "nosuchsku") }));
    }),
        "");
}

} // namespace
} // namespace savetest
