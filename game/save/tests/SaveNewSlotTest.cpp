// game/save/tests/SaveNewSlotTest.cpp: a new slot's starting customers and
// toppings and the day's unlocks from the catalogue's list; creating a slot
// and reading it back key by key; a slot without a rank or with lists
// missing; and a second run of the game over the same data folder.
#include "game/save/SlotKeys.h"
#include "game/save/tests/SaveFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"

#include <algorithm>
#include <fstream>

namespace savetest {
namespace {

// Drives the game's user record from C++: a lambda given to inGame calls the record's methods by
// name, and the expectations then read its fields, the stored slot data behind them and the log.
// The static helpers turn script arrays into sorted tags, index lists or JSON text, so that whole
// lists compare at once. Within one inGame call the record keeps its state, so the order of the
// steps matters: a rank or day is set before the unlock call that reads it, and a custom catalogue
// goes in before the slot is created. The persistence tests call startGame between two inGame
// calls and carry only plain C++ values across, never atoms.
class SaveNewSlotTest : public SaveFixture {
protected:
    static ArrayObject* list(Toplevel* t, Atom object, const char* field)
    {
        // The cast gives null when the field holds something other than an array. numbersIn and
        // textsIn accept that null, but callers that go straight to getLength need the array to
        // exist.
        return dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, object, field)));
    }
    static std::vector<double> numbersIn(Toplevel* t, ArrayObject* cells)
    {
        std::vector<double> out;
        // A null list yields an empty vector, so a missing field shows up as a failed comparison
        // and not as a crash.
        for (uint32_t i = 0; cells && i < cells->getLength(); ++i)
            out.push_back(t->core()->atomToNumber(cells->getUintProperty(i)));
        return out;
    }
    static std::vector<std::string> textsIn(Toplevel* t, ArrayObject* cells)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; cells && i < cells->getLength(); ++i)
            out.push_back(textOf(t, cells->getUintProperty(i)));
        return out;
    }
    // The indexes whose cell is 1.
    static std::vector<double> ones(Toplevel* t, ArrayObject* cells)
    {
        std::vector<double> out;
        const std::vector<double> all = numbersIn(t, cells);
        // Only an exact 1 counts, and positions are zero-based: cells 0, 1, 1, 0 give 1 and 2.
        // Cell 0 of the customer lists is part of the count, which is why a new slot's expected
        // indexes start at 1 and not at 0.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == 1)
                out.push_back(double(i));
        return out;
    }
    static void create(Toplevel* t, Atom user, double slot, const char* name, const char* character = "zorev")
    {
        // The arguments go in the order slot, name, character. The call changes the live record
        // and also writes the slot's stored data, so tests can read either one afterwards.
        game::call(t, user, "createNewSlot",
            { game::number(t, slot), game::textAtom(t, name), game::textAtom(t, character) });
    }
    static Atom gameData(Toplevel* t, Atom user) { return game::get(t, moduleOf(t, user), "gameData"); }
    // The catalogue's unlock entries of a type at a rank, by tag.
    static std::vector<std::string> tagsAt(Toplevel* t, Atom user, const char* type, double rank)
    {
        std::vector<std::string> tags;
        ArrayObject* unlocks = list(t, gameData(t, user), "unlockArray");
        for (uint32_t i = 0; i < unlocks->getLength(); ++i) {
            const Atom entry = unlocks->getUintProperty(i);
            // Both comparisons are exact: asking for "topping" leaves out "toppingfiller" entries,
            // and asking for rank 1 leaves out rank 0. The tags come back in catalogue order, so
            // callers sort them before comparing with unlockedToppings.
            if (textOf(t, game::get(t, entry, "type")) == type && numberOf(t, entry, "rank") == rank)
                tags.push_back(textOf(t, game::get(t, entry, "tag")));
        }
        return tags;
    }
    static std::vector<std::string> unlockedToppings(Toplevel* t, Atom user)
    {
        std::vector<std::string> tags;
        // toppingIndexes and toppingsUnlocked run in parallel: position i in the first holds the
        // tag whose unlock state is cell i of the second. Each unlocked position must therefore
        // exist in the names list, since the lookup is not bounds-checked.
        const std::vector<std::string> names = textsIn(t, list(t, user, "toppingIndexes"));
        for (double i : ones(t, list(t, user, "toppingsUnlocked")))
            tags.push_back(names[size_t(i)]);
        // Sorting removes the difference between index order and the order in which a test appends
        // its expected tags.
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    // Replaces the catalogue's unlock list, and the topping indexes with it.
    static void useUnlocks(Toplevel* t, Atom user,
        std::initializer_list<std::tuple<double, const char*, const char*, double>> entries)
    {
        ArrayObject* unlocks = arrayClassOf(t)->newArray();
        // Each tuple is rank, type, tag and last rank. The constructor's fourth argument is passed
        // as null, and the last rank comes fifth.
        for (const auto& [rank, type, tag, maxRank] : entries)
            unlocks->push(game::construct(t, "verodIred.data.UnlockData",
                { game::number(t, rank), game::textAtom(t, type), game::textAtom(t, tag), kNullAtom,
                    game::number(t, maxRank) }));
        game::set(t, gameData(t, user), "unlockArray", unlocks->toAtom());
        // This has to follow the replacement of unlockArray. Topping positions come from that
        // list, so without the call the record would keep the positions of the former catalogue
        // and tags would resolve to the wrong cells.
        game::call(t, user, "setupToppingIndexes");
    }
    // This is the stored side of a slot, keyed by the save format's names such as "rank" and
    // "playername", while the record itself uses field names such as myRank and myName.
    static Atom slotData(Toplevel* t, Atom user) { return game::get(t, game::get(t, user, "so"), "data"); }
    static bool customerList(const std::string& key)
    {
        // These are the stored keys with a cell per customer. Loading can lengthen them, so the
        // round-trip test compares just their first cells and compares other keys whole.
        for (const char* list : { "unlocked", "stars", "seals", "visits", "first", "outfits", "wearing" })
            if (key == list)
                return true;
        return false;
    }
    static Atom firstCells(Toplevel* t, Atom cells)
    {
        // The end index of slice is exclusive, so this keeps cells 0 to 13: the unused cell 0 and
        // the 13 customers a new slot starts with.
        return game::call(t, cells, "slice", { intToAtom(0), intToAtom(14) });
    }
    static std::string json(Toplevel* t, Atom value)
    {
        // One text per value makes nested arrays comparable with a plain string check, and it
        // outlives the run that made it. Holes in an array come out as null.
        return textOf(t, game::call(t, game::definition(t, "JSON"), "stringify", { value }));
    }
};

// The largest signed 32-bit integer, used as the last rank of test entries whose window never
// closes.
constexpr double kNoBound = 2147483647;

TEST_F(SaveNewSlotTest, ANewSlotStartsWithTheRankZeroCustomersAndToppings)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        create(t, user, 1, "");
        std::vector<double> first13;
        for (double i = 1; i <= 13; ++i)
            first13.push_back(i);
        EXPECT_EQ(ones(t, list(t, user, "customersUnlocked")), first13);
        EXPECT_EQ(ones(t, list(t, user, "customerFirstVisit")), first13);
        // Starting toppings count as already revealed, so the reveal query below answers "none"
        // although 19 toppings are unlocked.
        EXPECT_EQ(ones(t, list(t, user, "toppingsUnlocked")), ones(t, list(t, user, "toppingsRevealed")));
        std::vector<std::string> starting = tagsAt(t, user, "topping", 0);
        std::sort(starting.begin(), starting.end());
        // The fixed count keeps the next comparison meaningful: if the catalogue lookup matched
        // nothing, two empty lists would still be equal.
        EXPECT_EQ(starting.size(), 19u);
        EXPECT_EQ(unlockedToppings(t, user), starting);
        EXPECT_EQ(textOf(t, game::call(t, user, "getToppingToReveal")), "none");

        // Day 1's end without a rank-up: the rank-1 entries.
        game::call(t, user, "unlockCustomerAndTopping", { kFalseAtom, kFalseAtom });
        std::vector<std::string> withRank1 = starting;
        for (const std::string& tag : tagsAt(t, user, "topping", 1))
            withRank1.push_back(tag);
        std::sort(withRank1.begin(), withRank1.end());
        EXPECT_EQ(unlockedToppings(t, user), withRank1);
        // The rank-1 toppings are unlocked but not yet marked as revealed, so there is now
        // something to present.
        EXPECT_FALSE(textOf(t, game::call(t, user, "getToppingToReveal")) == "none");
        const double afterDay1 = double(ones(t, list(t, user, "customersUnlocked")).size());
        // The count is exact: 13 starting customers plus the catalogue's rank-1 customers, with no
        // filler added on this day.
        EXPECT_EQ(afterDay1, 13 + double(tagsAt(t, user, "customer", 1).size()));

        // Any later day without a rank-up: at most one filler customer.
        for (double day = 2; day < 6; ++day) {
            // The day must move past 1 before the call, or the day-one case would apply again.
            game::set(t, user, "currentDay", game::number(t, day));
            const size_t before = ones(t, list(t, user, "customersUnlocked")).size();
            game::call(t, user, "unlockCustomerAndTopping", { kFalseAtom, kFalseAtom });
            // This is an upper bound and not an equality, because a day may also bring nobody. The
            // size before the call is taken anew for each day, so the limit is one customer per
            // call and not one for the whole loop.
            EXPECT_LE(ones(t, list(t, user, "customersUnlocked")).size(), before + 1) << day;
        }
    }),
        "");
    EXPECT_TRUE(logged("Unlocks at Day Two: "));
    EXPECT_TRUE(logged("Possible Fillers: "));
}

TEST_F(SaveNewSlotTest, ARankUpOnDayOneBringsThatRanksEntriesOnly)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        create(t, user, 1, "");
        const std::vector<std::string> before = unlockedToppings(t, user);
        // The rank is raised before the call because the rank-up case picks its entries by the
        // record's current rank. The day stays at 1, so this shows which case wins when both could
        // apply.
        game::set(t, user, "myRank", game::number(t, 2));
        game::call(t, user, "unlockCustomerAndTopping", { kTrueAtom, kFalseAtom });
        std::vector<std::string> expected = before;
        for (const std::string& tag : tagsAt(t, user, "topping", 2))
            expected.push_back(tag);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(unlockedToppings(t, user), expected);
        // The rank-1 toppings must still be locked: on day 1 a rank-up replaces the day-one
        // unlocks and does not add to them.
        for (const std::string& tag : tagsAt(t, user, "topping", 1))
            EXPECT_FALSE(game::call(t, user, "hasTopping", { game::textAtom(t, tag) }) == kTrueAtom) << tag;
    }),
        "");
    EXPECT_TRUE(logged("Unlocks at Rank 2: "));
}

TEST_F(SaveNewSlotTest, TheCataloguesScheduleByTitle)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        create(t, user, 1, "");
        const auto owned = [&](const char* title) {
            // The title is turned into its position in toppingNames, and hasTopping then gets a
            // null tag and that position as its second argument. This is the lookup by index, as
            // opposed to the lookup by tag used elsewhere.
            const double i = t->core()->atomToNumber(
                game::call(t, game::get(t, user, "toppingNames"), "indexOf", { game::textAtom(t, title) }));
            return game::call(t, user, "hasTopping", { kNullAtom, game::number(t, i) }) == kTrueAtom;
        };
        const char* byRank[]
            = { "Banana", "Toffee Chunks", "Purple Burple Ice Cream", "Peanut Butter Cookie" };
        for (double rank = 2; rank <= 5; ++rank) {
            // The table starts at rank 2, so rank 2 reads entry 0, "Banana", and rank 5 reads
            // entry 3, "Peanut Butter Cookie".
            const char* title = byRank[size_t(rank) - 2];
            // Checking just before the rank-up proves that this very call brings the topping, and
            // not an earlier pass of the loop.
            EXPECT_FALSE(owned(title)) << title;
            game::set(t, user, "myRank", game::number(t, rank));
            game::call(t, user, "unlockCustomerAndTopping", { kTrueAtom, kFalseAtom });
            EXPECT_TRUE(owned(title)) << title;
        }
        // A late rank and a late day, set directly without playing through the ranks between. The
        // call below passes false for the rank-up, and a single ordinary day brings both toppings,
        // so one call can unlock more than one.
        game::set(t, user, "myRank", game::number(t, 37));
        game::set(t, user, "currentDay", game::number(t, 60));
        EXPECT_FALSE(owned("Oatmeal Cookie") || owned("Chocolate Bacon"));
        game::call(t, user, "unlockCustomerAndTopping", { kFalseAtom, kFalseAtom });
        EXPECT_TRUE(owned("Oatmeal Cookie"));
        EXPECT_TRUE(owned("Chocolate Bacon"));
    }),
        "");
}

TEST_F(SaveNewSlotTest, FillerToppingWindowsAndSantasSeal)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // The list is replaced before the slot is created because creation takes the rank-0
        // entries from it. Topping positions follow the list: a is 0, b is 1, c is 2 and d is 3.
        // The last entry names a customer who is not in the registry; creation logs that and
        // carries on.
        useUnlocks(t, user,
            { { 0, "topping", "a", kNoBound }, { 3, "toppingfiller", "b", 8 }, { 4, "toppingfiller", "c", 5 },
                { 6, "toppingfiller", "d", 10 }, { 2, "customer", "Santa", kNoBound },
                { 2, "filler", "Edna", kNoBound }, { 0, "customer", "Nobody Such", kNoBound } });
        create(t, user, 1, "");
        const auto has = [&](const char* tag) {
            return game::call(t, user, "hasTopping", { game::textAtom(t, tag) }) == kTrueAtom;
        };
        EXPECT_TRUE(has("a"));
        // Filler toppings are not part of a new slot, and a tag unknown to the catalogue answers
        // false.
        EXPECT_FALSE(has("b") || has("c") || has("nosuch"));
        EXPECT_TRUE(game::call(t, user, "hasTopping", { kNullAtom, game::number(t, 0) }) == kTrueAtom);
        // z = 5 without a rank-up: 3-8 is taken, and 4-5 closes today.
        game::set(t, user, "myRank", game::number(t, 5));
        // Any day after the first will do; it keeps the day-one case out of the way.
        game::set(t, user, "currentDay", game::number(t, 9));
        game::call(t, user, "unlockCustomerAndTopping", { kFalseAtom, kFalseAtom });
        // Both ends of a window are inclusive: rank 5 lies inside 3 to 8 and is the last rank of 4
        // to 5. Two fillers can therefore arrive on the same day.
        EXPECT_TRUE(has("b") && has("c"));
        // Unlocked, not yet presented.
        const Atom toReveal = game::call(t, user, "getAllToppingsToReveal");
        EXPECT_EQ(textsIn(t, dynamic_cast<ArrayObject*>(game::objectOf(toReveal))),
            (std::vector<std::string> { "b", "c" }));
        game::call(t, user, "rememberRevealedTopping", { game::textAtom(t, "b") });
        // An unknown tag must leave the revealed list as it is. The next line shows that b alone
        // was ticked off, which leaves c as the one to present.
        game::call(t, user, "rememberRevealedTopping", { game::textAtom(t, "nosuch") });
        EXPECT_EQ(textOf(t, game::call(t, user, "getToppingToReveal")), "c");
        // The window 6-10 opens on the day after the rank-up to 6.
        game::set(t, user, "myRank", game::number(t, 6));
        // The record already says rank 6 here, yet d stays locked, as the rank-up day still counts
        // as rank 5 for filler windows. The second call, with the same rank and no rank-up, opens
        // it.
        game::call(t, user, "unlockCustomerAndTopping", { kTrueAtom, kFalseAtom });
        EXPECT_FALSE(has("d"));
        game::call(t, user, "unlockCustomerAndTopping", { kFalseAtom, kFalseAtom });
        EXPECT_TRUE(has("d"));

        // Santa, unlocked at the rank-up to 2, starts with silver.
        const double santa = 102;
        // The rank is set back to 2 so that the rank-up case finds the entries of exactly that
        // rank, Santa among them.
        game::set(t, user, "myRank", game::number(t, 2));
        game::call(t, user, "unlockCustomerAndTopping", { kTrueAtom, kTrueAtom });
        // Seal value 2 is the silver named in the log line checked below. The customer also counts
        // as unlocked and as visited once, without an order having been played.
        EXPECT_EQ(numbersIn(t, list(t, user, "customerSeals"))[size_t(santa)], 2);
        EXPECT_EQ(numbersIn(t, list(t, user, "customersUnlocked"))[size_t(santa)], 1);
        EXPECT_EQ(numbersIn(t, list(t, user, "customerVisits"))[size_t(santa)], 1);
    }),
        "");
    // The number in brackets is the topping's position in the list, here 1 for b and 2 for c,
    // followed by its first and last rank.
    EXPECT_TRUE(logged("Topping Filler Unlock b (1). Range 3 - 8."));
    EXPECT_TRUE(logged("Topping Filler Unlock c (2). Range 4 - 5."));
    EXPECT_TRUE(logged("Santa Starts with Silver"));
    EXPECT_TRUE(logged("Error with Default Customer Index: Nobody Such"));
}

TEST_F(SaveNewSlotTest, CreatingASlotNamesItAndWritesTheNewSlotsKeys)
{
    // Names of one or two spaces give way to a default name that depends on the character, while
    // three spaces are kept as they are, just like a typed name. The slot number must be stored as
    // given in each case.
    const struct {
        double slot;
        const char* name;
        const char* character;
        const char* stored;
    } names[] = { { 2, "  ", "zaro", "Zevivu" }, { 2, "   ", "zaro", "   " },
        { 1, "", "zorev", "Vidur Vediru" }, { 3, " ", "custom", "Zevivu" }, { 1, "Ada", "zorev", "Ada" } };
    for (const auto& c : names) {
        ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
            create(t, user, c.slot, c.name, c.character);
            EXPECT_EQ(textOf(t, game::get(t, slotData(t, user), "playername")), c.stored) << c.name;
            EXPECT_EQ(numberOf(t, user, "whichSlot"), c.slot);
        }),
            "");
    }
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // Left over on purpose from a supposed earlier game, so that the check near the end can
        // show that creating a slot clears the day's running totals.
        game::set(t, user, "todayScore", game::number(t, 40));
        create(t, user, 1, "Ada");
        const Atom data = slotData(t, user);
        std::vector<std::string> expected;
        // The expected set comes from the shared key table, so a key added there is expected here
        // at once. The three excluded keys are ones a new slot does not store.
        for (const game::SlotKey& key : game::slotKeys())
            if (key.key != "version" && key.key != "visitedlobby" && key.key != "placedfurni")
                expected.emplace_back(key.key);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> keys = keysOf(t, data);
        std::sort(keys.begin(), keys.end());
        // Comparing the whole sorted lists catches a missing key and an unexpected one alike.
        EXPECT_EQ(keys, expected);
        // The lists are stored at full length with zeros, 14 bonuses and 39 training flags, and
        // not as empty arrays.
        EXPECT_EQ(numbersIn(t, list(t, data, "bonuses")), std::vector<double>(14, 0));
        EXPECT_EQ(numbersIn(t, list(t, data, "trainingflags")), std::vector<double>(39, 0));
        EXPECT_EQ(json(t, game::get(t, data, "inventory")), R"([["wall1",0,1,1,0],["floor1",0,1,1,0]])");
        EXPECT_EQ(json(t, game::get(t, data, "lobby")), "[]");
        EXPECT_EQ(numberOf(t, data, "rank"), 1);
        EXPECT_EQ(numberOf(t, data, "day"), 1);
        // A new slot stores -1 for no coupon customer; loading also turns a stored 0 into -1.
        EXPECT_EQ(numberOf(t, data, "couponcustomer"), -1);
        EXPECT_EQ(textOf(t, game::get(t, data, "character")), "zorev");
        EXPECT_EQ(game::get(t, data, "continuedgame"), kFalseAtom);
        EXPECT_EQ(textsIn(t, list(t, data, "clothinginventory")).size(), 8u);
        EXPECT_EQ(numberOf(t, user, "todayScore"), 0);
        // The list is sized from the catalogue, one cell for each special, so the check holds when
        // specials are added.
        EXPECT_EQ(
            list(t, data, "specialsOwned")->getLength(), list(t, gameData(t, user), "specials")->getLength());
    }),
        "");
    EXPECT_TRUE(logged("Create New Slot: 1"));
    EXPECT_TRUE(logged("Generate Inventory: "));
    // Creating the slot is enough to put it on disk; no separate saveData call is made here.
    EXPECT_FALSE(slotFile(1).empty());
}

TEST_F(SaveNewSlotTest, NewClothingFlagsOfTheStartingOutfits)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // The field is read anew on each use, because setNewClothingFlags may put another array in
        // its place.
        const auto flags = [&] { return textsIn(t, list(t, user, "hasNewClothingTypes")); };
        game::call(t, user, "setNewClothingFlags", { game::textAtom(t, "zorev"), kFalseAtom });
        EXPECT_EQ(flags(), (std::vector<std::string> { "shirt", "pants", "acca", "shoes" }));
        game::call(t, user, "setNewClothingFlags", { game::textAtom(t, "zaro"), kTrueAtom });
        EXPECT_EQ(
            flags(), (std::vector<std::string> { "shirt", "pants", "acca", "shoes", "hat", "accb", "accc" }));
        const Atom worker = game::get(t, moduleOf(t, user), "workerData");
        game::set(t, worker, "accd", game::textAtom(t, ""));
        game::call(t, user, "setNewClothingFlags", { game::textAtom(t, "custom"), kFalseAtom });
        // The seven types of the previous call are gone, so a call replaces the flags and does not
        // add to them.
        EXPECT_EQ(flags(), std::vector<std::string> {});
        // For the "custom" character the flags follow the worker data's own clothing fields:
        // filling accd alone flags "accd" alone.
        game::set(t, worker, "accd", game::textAtom(t, "glasses_1:R"));
        game::call(t, user, "setNewClothingFlags", { game::textAtom(t, "custom"), kFalseAtom });
        EXPECT_EQ(flags(), std::vector<std::string> { "accd" });
    }),
        "");
    EXPECT_TRUE(logged("Set new clothing flags: zorev"));
}

TEST_F(SaveNewSlotTest, EveryKeyRoundTripsThroughASecondRun)
{
    // Declared outside the lambdas and held as JSON text, since atoms of the first run cannot be
    // used once the game has been started again.
    std::vector<std::pair<std::string, std::string>> saved;
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        create(t, user, 1, "Ada");
        // A value of its own in every field a key keeps.
        const auto put = [&](const char* field, Atom value) { game::set(t, user, field, value); };
        // The values differ from a new slot's wherever possible, so a key that is dropped on
        // saving or replaced by its default on loading shows up in the comparison.
        put("myRank", game::number(t, 7));
        put("totalScore", game::number(t, 4321));
        put("totalTips", game::number(t, 999));
        put("totalTickets", game::number(t, 4));
        put("totalMoneyEarned", game::number(t, 5000));
        put("totalTicketsEarned", game::number(t, 9));
        put("lastMonthSeen", game::number(t, 3));
        put("lastWatchedAd", game::number(t, 12));
        put("couponCustomer", game::number(t, 15));
        put("couponDay", game::number(t, 6));
        put("whichWaiter", game::textAtom(t, "zaro"));
        put("waiterName", game::textAtom(t, "Zed"));
        put("didCreateWaiter", kTrueAtom);
        put("lastRibbon", game::number(t, 2));
        put("numNapkins", game::number(t, 3));
        put("numCoupons", game::number(t, 2));
        put("lobbyWallpaper", game::number(t, 4));
        put("lobbyFlooring", game::number(t, 5));
        put("lobbyTrim", game::number(t, 0x112233));
        put("lobbyTop", game::number(t, 0xFFEEDD));
        put("furniSorting", game::textAtom(t, "price"));
        put("hasNewClothing", kTrueAtom);
        put("hasNewFurni", kTrueAtom);
        put("hasVisitedUpgradeShop", kTrueAtom);
        put("hasVisitedBadgesScreen", kTrueAtom);
        put("hasVisitedLobbyEditor", kTrueAtom);
        put("hasPlacedFurniture", kTrueAtom);
        put("didShowParade", kTrueAtom);
        put("seenFloatsInParade", game::number(t, 3));
        put("didClickTwitter", kTrueAtom);
        put("didClickFacebook", kTrueAtom);
        put("currentSpecial", game::number(t, 2));
        put("lastDaySpecialEarned", game::number(t, 5));
        put("showSpecialSign", game::number(t, 0));
        // Single cells are set inside the existing lists by their index as a property name.
        // Customer 9 lies within the first 14 cells, so the shortened comparison of the customer
        // lists still covers it.
        game::set(t, list(t, user, "customerStars")->toAtom(), "9", game::number(t, 3));
        game::set(t, list(t, user, "medalsEarned")->toAtom(), "4", game::number(t, 1));
        game::set(t, list(t, user, "medalsViewed")->toAtom(), "4", game::number(t, 1));
        game::set(t, list(t, user, "trainingFlags")->toAtom(), "6", game::number(t, 1));
        game::set(t, list(t, user, "specialsOwned")->toAtom(), "1", game::number(t, 1));
        // The fields set above reach the slot's keys through this call, so the snapshot has to be
        // taken after it.
        game::call(t, user, "saveData", { kFalseAtom });
        const Atom data = slotData(t, user);
        for (const std::string& key : keysOf(t, data))
            saved.emplace_back(key, json(t, game::get(t, data, key)));
    }),
        "");
    // A floor on the number of keys: with few or none saved, the comparison loop of the second run
    // would pass without testing much.
    EXPECT_GE(saved.size(), 66u);
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        game::call(t, user, "loadData", { game::number(t, 1) });
        EXPECT_EQ(game::get(t, user, "hasContinuedGame"), kTrueAtom);
        // Saving again right after loading sends each value from key to field and back to key.
        // Comparing the keys then tests both directions at once.
        game::call(t, user, "saveData", { kFalseAtom });
        const Atom data = slotData(t, user);
        const Atom parse = game::definition(t, "JSON");
        for (const auto& [key, value] : saved) {
            const Atom again = game::get(t, data, key);
            // This key is meant to differ: a new slot stores false, and loading marks the game as
            // continued.
            if (key == "continuedgame")
                EXPECT_EQ(json(t, again), "true");
            else if (customerList(key))
                // Loading pads the customer lists to the registry's size.
                EXPECT_EQ(json(t, firstCells(t, again)),
                    json(t, firstCells(t, game::call(t, parse, "parse", { game::textAtom(t, value) }))))
                    << key;
            else
                EXPECT_EQ(json(t, again), value) << key;
        }
    }),
        "");
    EXPECT_TRUE(logged("Load from Existing Slot 1"));
}

TEST_F(SaveNewSlotTest, LoadingTakesTheDefaultsOfMissingKeys)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        create(t, user, 1, "Ada");
        // The keys are changed in the stored data itself, and loadData on the same slot then reads
        // them as if an earlier save had left them so.
        const Atom data = slotData(t, user);
        game::set(t, data, "couponcustomer", intToAtom(0));
        game::set(t, data, "currentSpecial", intToAtom(0));
        game::set(t, data, "showSpecialSign", intToAtom(0));
        game::set(t, data, "tips", game::number(t, 777));
        // With this total missing, loading falls back on the stored tips, hence the 777 expected
        // in totalMoneyEarned.
        game::set(t, data, "allmoney", kUndefinedAtom);
        // Three flags stand for a save made when fewer lessons existed. Loading keeps 1, 0, 1 in
        // front and fills up with zeros to 39.
        game::set(t, data, "trainingflags",
            game::construct(t, "Array", { intToAtom(1), intToAtom(0), intToAtom(1) }));
        game::set(t, data, "unlocked", game::construct(t, "Array", { intToAtom(0), intToAtom(1) }));
        game::set(t, data, "wearing", game::construct(t, "Array", { intToAtom(0), intToAtom(3) }));
        // With the viewed medals missing, the earned ones count as viewed. Only the earned cells 1
        // and 3 are written, so cells 0 and 2 remain holes and print as null.
        game::set(t, data, "medalsViewed", kUndefinedAtom);
        game::set(t, data, "medalsEarned",
            game::construct(t, "Array", { intToAtom(0), intToAtom(1), intToAtom(0), intToAtom(1) }));
        game::set(t, user, "todayScore", game::number(t, 40));
        game::call(t, user, "loadData", { game::number(t, 1) });
        // A stored 0 is read as no coupon customer, whereas the special and its sign, also stored
        // as 0, keep their value.
        EXPECT_EQ(numberOf(t, user, "couponCustomer"), -1);
        EXPECT_EQ(numberOf(t, user, "currentSpecial"), 0);
        EXPECT_EQ(numberOf(t, user, "showSpecialSign"), 0);
        EXPECT_EQ(numberOf(t, user, "totalMoneyEarned"), 777);
        EXPECT_EQ(numberOf(t, user, "todayScore"), 0);
        std::vector<double> flags(39, 0);
        flags[0] = flags[2] = 1;
        EXPECT_EQ(numbersIn(t, list(t, user, "trainingFlags")), flags);
        EXPECT_EQ(list(t, user, "customersUnlocked")->getLength(), 117u);
        for (const char* field : { "customerStars", "customerSeals", "customerVisits", "customerFirstVisit" })
            EXPECT_GE(list(t, user, field)->getLength(), 117u) << field;
        EXPECT_EQ(list(t, user, "customerSecondOutfits")->getLength(), 118u);
        const std::vector<double> wearing = numbersIn(t, list(t, user, "customerWearing"));
        // This check is fatal because the lines below index the vector and step two cells past its
        // start.
        ASSERT_EQ(wearing.size(), 118u);
        EXPECT_EQ(wearing[1], 3);
        // The two stored cells stay, and the remaining 118 - 2 = 116 are filled with outfit 1, the
        // default, and not with 0.
        EXPECT_EQ(std::count(wearing.begin() + 2, wearing.end(), 1.0), 116);
        EXPECT_EQ(json(t, game::get(t, user, "medalsViewed")), "[null,1,null,1]");

        // Any other stored sign reads 1; a stored coupon stays.
        game::set(t, data, "showSpecialSign", intToAtom(5));
        game::set(t, data, "couponcustomer", intToAtom(12));
        game::call(t, user, "loadData", { game::number(t, 1) });
        EXPECT_EQ(numberOf(t, user, "showSpecialSign"), 1);
        EXPECT_EQ(numberOf(t, user, "couponCustomer"), 12);
    }),
        "");
    EXPECT_TRUE(logged("(Added some training flags since last save. Update this progress array.) 3 < 39"));
}

TEST_F(SaveNewSlotTest, ASlotWithoutARankOrItsCustomerListsStartsAfresh)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // Slot 2 has never been created in this test, so the load below has no rank to find and
        // must also clear this running total.
        game::set(t, user, "todayTips", game::number(t, 40));
        game::call(t, user, "loadData", { game::number(t, 2) });
        EXPECT_EQ(textOf(t, game::get(t, user, "myName")), "Nameless");
        EXPECT_EQ(textOf(t, game::get(t, user, "whichCharacter")), "zorev");
        EXPECT_EQ(numberOf(t, user, "whichSlot"), 2);
        EXPECT_EQ(numberOf(t, user, "todayTips"), 0);
        // The fallback does more than fill the record: it creates the slot, so the default name is
        // in the stored data too.
        EXPECT_EQ(textOf(t, game::get(t, slotData(t, user), "playername")), "Nameless");

        // A rank, but no "seals": the customers start as a new slot's.
        const Atom data = slotData(t, user);
        // An undefined value counts as missing. The rank set below keeps the slot itself valid, so
        // just the customer records are rebuilt.
        game::set(t, data, "seals", kUndefinedAtom);
        game::set(
            t, data, "unlocked", game::construct(t, "Array", { intToAtom(0), intToAtom(1), intToAtom(1) }));
        game::set(t, data, "rank", game::number(t, 4));
        game::call(t, user, "loadData", { game::number(t, 2) });
        EXPECT_EQ(numberOf(t, user, "myRank"), 4);
        // The two customers in the stored "unlocked" list are ignored: with one list missing, the
        // lists are not mixed from old and new, and the 13 starting customers return. The stored
        // rank 4 survives.
        EXPECT_EQ(ones(t, list(t, user, "customersUnlocked")).size(), 13u);
        EXPECT_EQ(list(t, user, "customerSeals")->getLength(), 117u);
    }),
        "");
    EXPECT_TRUE(logged("No Existing Slot even though it thought there was, Create New Slot"));
    EXPECT_TRUE(logged("Customer records missing from the save slot."));
}

// As far as the game reaches today: the premade male's new slot 1 made in
// one run, chosen in the next; a damaged slot reads as empty and takes a
// fresh profile.
TEST_F(SaveNewSlotTest, ASecondRunLoadsTheSlotTheFirstMade)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // The premade male's button passes the premade name.
        game::call(t, user, "createNewSlot",
            { game::number(t, 1),
                game::get(t, game::definition(t, "verodIred.data.WorkerData"), "PREMADE_MALE_NAME"),
                game::textAtom(t, "zorev") });
    }),
        "");
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // The labels are read before any slot is loaded, so they must come from the file the first
        // run wrote.
        const Atom labels = game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) });
        // A fatal check inside a lambda leaves only that lambda, which is enough to avoid reading
        // fields of a null object.
        ASSERT_FALSE(atomIsNull(labels));
        EXPECT_EQ(textOf(t, game::get(t, labels, "name")), "Vidur Vediru");
        EXPECT_EQ(numberOf(t, labels, "rank"), 1);
        EXPECT_EQ(numberOf(t, labels, "day"), 1);
        game::call(t, user, "loadData", { game::number(t, 1) });
        EXPECT_EQ(textOf(t, game::get(t, user, "myName")), "Vidur Vediru");
        EXPECT_EQ(numberOf(t, user, "currentDay"), 1);
        std::vector<double> first13;
        for (double i = 1; i <= 13; ++i)
            first13.push_back(i);
        EXPECT_EQ(ones(t, list(t, user, "customersUnlocked")), first13);
        EXPECT_EQ(list(t, user, "toppingsUnlocked")->getLength() > 0, true);
    }),
        "");
    const std::string path = slotFile(1);
    ASSERT_FALSE(path.empty());
    Bytes bytes = fileBytes(path);
    // Six bytes, at offsets 6 to 11, are overwritten, so the file must be at least 12 bytes long.
    // Its length does not change, which means the damage has to be noticed from the content.
    std::fill(bytes.begin() + 6, bytes.begin() + 12, uint8_t('x'));
    // The stream is a temporary and closes at the end of this statement, so the damaged bytes are
    // on disk before the game starts again.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // A damaged slot answers null labels, as an empty one does, and does not raise an error.
        EXPECT_TRUE(atomIsNull(game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) })));
        create(t, user, 1, "");
        EXPECT_EQ(numberOf(t, slotData(t, user), "rank"), 1);
    }),
        "");
    // A further run reads the file anew, which proves that the fresh profile replaced the damaged
    // one on disk and not just in memory.
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const Atom labels = game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) });
        ASSERT_FALSE(atomIsNull(labels));
        EXPECT_EQ(textOf(t, game::get(t, labels, "name")), "Vidur Vediru");
    }),
        "");
}

} // namespace
} // namespace savetest
