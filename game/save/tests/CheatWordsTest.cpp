// game/save/tests/CheatWordsTest.cpp: the hidden mode's code words typed as
// a new slot's name, with cheat mode off and on, and what each word leaves
// in the new slot and in the slot that was open before.
#include "game/save/tests/SaveRecordHelpers.h"

#include <algorithm>

namespace savetest {
namespace {

// Registry indexes of the customers that arrive at ranks 11 and 12.
constexpr double kRank11Customer = 62;
constexpr double kRank12Customer = 63;

// The helpers are static and take the Toplevel and the save record, so the lambdas given to inGame
// can call them. A test sets cheat mode, creates a slot whose name is the code word, then reads
// the record or the saved slot data.
class CheatWordsTest : public RecordTest {
protected:
    // The flag sits on the game module, not on the save record, so one call covers each slot
    // created later in the same run.
    static void setCheatMode(Toplevel* t, Atom user, bool on)
    {
        game::set(t, moduleOf(t, user), "isCheatMode", on ? kTrueAtom : kFalseAtom);
    }
    // The name is where the code word goes. Reusing slot 1 by default makes each call start a new
    // record there, so one word's rank or money does not carry into the next case.
    static void newSlotNamed(Toplevel* t, Atom user, const char* name, double slot = 1)
    {
        ask(t, user, "createNewSlot", { num(t, slot), str(t, name), str(t, "zorev") });
    }
    // The index is a double so that loop counters and the customer constants pass without casts.
    // It must be a whole number from 0, since it is cast to an unsigned index.
    static double cell(Toplevel* t, Atom user, const char* list, double i)
    {
        return t->core()->atomToNumber(listOf(game::get(t, user, list))->getUintProperty(uint32_t(i)));
    }
    static double length(Toplevel* t, Atom user, const char* list)
    {
        return listOf(game::get(t, user, list))->getLength();
    }
    // Rank, day, score, tips and tickets.
    static std::vector<double> progress(Toplevel* t, Atom user)
    {
        std::vector<double> out;
        // The expected vectors are compared by position, so a change to this order must be made in
        // them too.
        for (const char* field : { "myRank", "currentDay", "totalScore", "totalTips", "totalTickets" })
            out.push_back(numberOf(t, user, field));
        return out;
    }
};

TEST_F(CheatWordsTest, NoWordAppliesWithCheatModeOff)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // The baseline is the unlocked list of an ordinary new slot, which a slot named with a
        // code word must match exactly while cheat mode is off.
        const std::string customers = cells(t, game::get(t, user, "customersUnlocked"));
        for (const char* name :
            { "gloomvest12", "plinkwaterjan", "woolcabin", "mintgrove", "gravelponds7" }) {
            newSlotNamed(t, user, name);
            EXPECT_EQ(progress(t, user), (std::vector<double> { 1, 1, 0, 0, 0 })) << name;
            EXPECT_EQ(cells(t, game::get(t, user, "customersUnlocked")), customers) << name;
            // Asking for the check directly must be refused as well. The progress is read again
            // afterwards, because a false answer alone would not show that the record was left
            // untouched.
            EXPECT_FALSE(holds(t, user, "checkForCheats", { str(t, name) })) << name;
            EXPECT_EQ(progress(t, user), (std::vector<double> { 1, 1, 0, 0, 0 })) << name;
        }
    }),
        "");
}

TEST_F(CheatWordsTest, NumberFormReplaysToTheRank)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        newSlotNamed(t, user, "GloomVest12");
        // The mixed-case name shows that case is ignored. The day is the rank plus 60, here 12 +
        // 60 = 72.
        EXPECT_EQ(progress(t, user), (std::vector<double> { 12, 72, 11551, 100000, 90 }));
        EXPECT_TRUE(logged("Cheat Leveling up to Rank 12"));
        // The target rank's arrivals stay new; earlier ones were met.
        EXPECT_EQ(cell(t, user, "customersUnlocked", kRank12Customer), 1);
        EXPECT_EQ(cell(t, user, "customerVisits", kRank12Customer), 0);
        EXPECT_EQ(cell(t, user, "customersUnlocked", kRank11Customer), 1);
        EXPECT_EQ(cell(t, user, "customerVisits", kRank11Customer), 1);
        // The replay records a first visit by rank number, not by the final day: this customer
        // arrives at rank 11 and gets 11, though the slot ends on day 72.
        EXPECT_EQ(cell(t, user, "customerFirstVisit", kRank11Customer), 11);
        // Saved as the new slot.
        EXPECT_EQ(numberOf(t, slotData(t, user), "rank"), 12);
        EXPECT_EQ(numberOf(t, slotData(t, user), "day"), 72);

        // Not a number: back to rank 1 on day 1, with the money.
        newSlotNamed(t, user, "gloomvest-x");
        EXPECT_EQ(progress(t, user), (std::vector<double> { 1, 1, 0, 100000, 90 }));
        // The number ends at the word's next occurrence.
        newSlotNamed(t, user, "gloomvest3gloomvest9");
        // The text between the two occurrences is "3", so the 9 at the end plays no part.
        EXPECT_EQ(numberOf(t, user, "myRank"), 3);
        // A huge number is held at 1000 ranks rather than replayed for ever.
        newSlotNamed(t, user, "gloomvest1e400");
        // 1e400 is beyond the largest double, about 1.8e308, so as a number it is infinity.
        EXPECT_EQ(numberOf(t, user, "myRank"), 1000);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 1060);
        // The score lies one point past the last rank's limit, which keeps it consistent with the
        // rank that was reached.
        EXPECT_EQ(numberOf(t, user, "totalScore"), numberOf(t, user, "lastRankLimit") + 1);
    }),
        "");
}

TEST_F(CheatWordsTest, MonthFormTakesTheMonthsFirstRank)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        // The cases cover separators before the month, a month given as a digit (1 gives the same
        // rank as "jan") and a word that starts inside the name. "smarch" gives 51 although it
        // ends in "march", which gives 6, so the longer name must win.
        const struct {
            const char* name;
            double rank;
        } cases[] = { { "plinkwater_ sept", 36 }, { "plinkwaterjan", 56 }, { "PlinkWater1", 56 },
            { "plinkwatersmarch", 51 }, { "plinkwaterfeb", 61 }, { "xplinkwater_march", 6 } };
        for (const auto& c : cases) {
            newSlotNamed(t, user, c.name);
            EXPECT_EQ(numberOf(t, user, "myRank"), c.rank) << c.name;
            // The same 60 days are added as in the number form: "sept" gives rank 36 and day 96.
            EXPECT_EQ(numberOf(t, user, "currentDay"), c.rank + 60) << c.name;
            EXPECT_EQ(numberOf(t, user, "totalTips"), 100000) << c.name;
        }
    }),
        "");
}

TEST_F(CheatWordsTest, WholeWordsAndPrefixes)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        newSlotNamed(t, user, "frostlanternsx");
        // One extra letter stops this word from matching, so the slot stays an ordinary new one.
        EXPECT_EQ(progress(t, user), (std::vector<double> { 1, 1, 0, 0, 0 }));

        newSlotNamed(t, user, "FrostLanterns");
        EXPECT_EQ(numberOf(t, user, "myRank"), 80);
        EXPECT_EQ(numberOf(t, user, "totalTickets"), 90);
        // Only an upper bound is checked here. The total must stay below the amount that
        // "marblecougar" leaves exactly.
        EXPECT_LT(numberOf(t, user, "totalTips"), 10000000000.0);
        ArrayObject* furniture
            = listOf(game::get(t, game::get(t, moduleOf(t, user), "gameData"), "furniItems"));
        // An empty catalogue would let the loop below pass without checking anything.
        ASSERT_GT(furniture->getLength(), 0u);
        for (uint32_t i = 0; i < furniture->getLength(); ++i) {
            const Atom tag = game::get(t, furniture->getUintProperty(i), "tag");
            EXPECT_TRUE(holds(t, user, "alreadyOwnsFurniture", { tag })) << textOf(t, tag);
        }

        const double customers = length(t, user, "customersUnlocked");
        // This word matches as a prefix, in either case and with different endings. The tail 7
        // does not set the rank, which is 66 for all three names.
        for (const char* name : { "gravelpondsmore", "GRAVELPONDS7", "gravelponds7" }) {
            newSlotNamed(t, user, name);
            EXPECT_EQ(numberOf(t, user, "myRank"), 66) << name;
            // The comparison is case-sensitive on purpose: "GRAVELPONDS7" gets the general result,
            // and only the lower-case spelling makes the exception.
            const bool exception = std::string(name) == "gravelponds7";
            for (double i = 0; i < customers; ++i) {
                // Customer 8 alone stays without the second outfit and wears outfit 1, while the
                // others own the second and wear outfit 2.
                const bool kept = exception && i == 8;
                EXPECT_EQ(cell(t, user, "customersUnlocked", i), 1) << name << " " << i;
                EXPECT_EQ(cell(t, user, "customerVisits", i), 1) << name << " " << i;
                EXPECT_EQ(cell(t, user, "customerFirstVisit", i), i + 1) << name << " " << i;
                EXPECT_EQ(cell(t, user, "customerSecondOutfits", i), kept ? 0 : 1) << name << " " << i;
                EXPECT_EQ(cell(t, user, "customerWearing", i), kept ? 1 : 2) << name << " " << i;
            }
        }
    }),
        "");
}

TEST_F(CheatWordsTest, EverythingAndTheSpecialsWords)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        newSlotNamed(t, user, "mintgrove");
        EXPECT_EQ(numberOf(t, user, "myRank"), 65);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 65 + 60 + 50);
        EXPECT_EQ(numberOf(t, user, "totalTips"), 100000);
        const double customers = length(t, user, "customersUnlocked");
        for (double i = 0; i < customers; ++i) {
            EXPECT_EQ(cell(t, user, "customerVisits", i), 1) << i;
            EXPECT_EQ(cell(t, user, "customerFirstVisit", i), i + 1) << i;
        }
        // Customer 1 came with the first rank: gold and four stars.
        EXPECT_EQ(cell(t, user, "customerSeals", 1), 3);
        EXPECT_EQ(cell(t, user, "customerStars", 1), 4);
        const double specials = length(t, user, "specialsOwned");
        // More than five specials are needed so that the "quietmeadows" check below sees both
        // owned and unowned ones.
        ASSERT_GT(specials, 5);
        for (double i = 0; i < specials; ++i) {
            EXPECT_EQ(cell(t, user, "specialsOwned", i), 1) << i;
            // The giver is derived from the index: special 0 comes from customer 20, special 1
            // from customer 21.
            EXPECT_EQ(cell(t, user, "specialFromCustomer", i), i + 20) << i;
            EXPECT_EQ(cell(t, user, "specialStars", i), 2) << i;
        }

        // The new record must drop what "mintgrove" gave. Only specials 0 to 4 are owned, and
        // special 5 onward reads 0 again.
        newSlotNamed(t, user, "quietmeadows");
        EXPECT_EQ(numberOf(t, user, "myRank"), 20);
        for (double i = 0; i < specials; ++i)
            EXPECT_EQ(cell(t, user, "specialsOwned", i), i < 5 ? 1 : 0) << i;

        newSlotNamed(t, user, "copperfloat4");
        EXPECT_EQ(numberOf(t, user, "myRank"), 4);
        // Customers 1 to 7 must be present at rank 4, with first visits 2 to 8.
        for (double i = 1; i <= 7; ++i) {
            EXPECT_EQ(cell(t, user, "customersUnlocked", i), 1);
            EXPECT_EQ(cell(t, user, "customerFirstVisit", i), i + 1);
        }
        // The gold seal goes to customers beyond the seven checked above too. Index 0 is left out
        // of this check.
        for (double i = 1; i < customers; ++i)
            EXPECT_EQ(cell(t, user, "customerSeals", i), 3) << i;
        EXPECT_TRUE(game::get(t, game::get(t, moduleOf(t, user), "challengeManager"), "dropdownDisabled")
            == kTrueAtom);
        for (double i = 0; i < specials; ++i) {
            // The record's own answer about the toppings sets the expectation, so a special counts
            // as owned exactly when its whole recipe is unlocked.
            const bool recipe = holds(t, user, "hasAllSpecialToppings", { num(t, i) });
            EXPECT_EQ(cell(t, user, "specialsOwned", i), recipe ? 1 : 0) << i;
            if (recipe) {
                // The offset differs from the "mintgrove" case: here special 0 comes from customer
                // 8, not 20.
                EXPECT_EQ(cell(t, user, "specialFromCustomer", i), i + 8) << i;
            }
        }
    }),
        "");
}

// The prizes a code word earns save into the new slot, never into the slot
// open before it.
TEST_F(CheatWordsTest, PrizeWordsSaveIntoTheNewSlotOnly)
{
    std::string firstFile;
    Bytes firstBytes;
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) { newSlotNamed(t, user, "Tester", 1); }), "");
    firstFile = slotFile(1);
    ASSERT_FALSE(firstFile.empty());
    // The bytes are taken between the two game runs, so any later write that changes slot 1's file
    // shows up in the final comparison.
    firstBytes = fileBytes(firstFile);
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        newSlotNamed(t, user, "woolcabin", 2);
        EXPECT_EQ(numberOf(t, user, "whichSlot"), 2);
        EXPECT_EQ(numberOf(t, user, "myRank"), 80);
        // The prizes are looked up in the saved data rather than the live record, which proves
        // that they reached slot 2.
        const Atom data = slotData(t, user);
        const std::vector<std::string> clothing = texts(t, game::get(t, data, "clothinginventory"));
        const std::string furniture = cells(t, game::get(t, data, "inventory"));
        const Atom catalogue = game::get(t, moduleOf(t, user), "gameData");
        ArrayObject* boards = listOf(game::get(t, catalogue, "minigamePrizes"));
        ASSERT_GT(boards->getLength(), 0u);
        for (uint32_t m = 0; m < boards->getLength(); ++m) {
            ArrayObject* prizes = listOf(boards->getUintProperty(m));
            for (uint32_t i = 0; i < prizes->getLength(); ++i) {
                const Atom p = prizes->getUintProperty(i);
                const std::string prize = textOf(t, p);
                // A prize tag does not tell its kind. One that the catalogue does not know as
                // furniture is expected among the clothing, and the rest in the furniture
                // inventory. The comma in that search keeps a tag from matching a longer one that
                // begins with it.
                if (atomIsNullOrUndefined(ask(t, catalogue, "getFurniFromTag", { p })))
                    EXPECT_NE(std::find(clothing.begin(), clothing.end(), prize), clothing.end()) << prize;
                else
                    EXPECT_NE(furniture.find(prize + ","), std::string::npos) << prize;
            }
            // The count for each minigame must equal the length of its prize list, so a prize that
            // was added but not counted fails here.
            EXPECT_EQ(cell(t, user, "minigamePrizes", m), prizes->getLength()) << m;
        }
    }),
        "");
    EXPECT_EQ(fileBytes(firstFile), firstBytes);
    ASSERT_FALSE(slotFile(2).empty());
}

// "marblecougar" adds every special recipe's prize, kept by the new slot's
// own write.
TEST_F(CheatWordsTest, SpecialPrizesJoinTheMinigamePrizes)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        setCheatMode(t, user, true);
        newSlotNamed(t, user, "MarbleCougar", 3);
        // The total is exact, so adding the prizes must leave the tips unchanged.
        EXPECT_EQ(numberOf(t, user, "totalTips"), 10000000000.0);
        const Atom data = slotData(t, user);
        const std::vector<std::string> clothing = texts(t, game::get(t, data, "clothinginventory"));
        const std::string furniture = cells(t, game::get(t, data, "inventory"));
        const Atom catalogue = game::get(t, moduleOf(t, user), "gameData");
        ArrayObject* specials = listOf(game::get(t, catalogue, "specials"));
        ASSERT_GT(specials->getLength(), 0u);
        for (uint32_t i = 0; i < specials->getLength(); ++i) {
            // Each special names a single prize, unlike a minigame, which has a list of them. It
            // is sorted into clothing or furniture by the same catalogue lookup.
            const Atom p = game::get(t, specials->getUintProperty(i), "prizeSKU");
            const std::string prize = textOf(t, p);
            if (atomIsNullOrUndefined(ask(t, catalogue, "getFurniFromTag", { p })))
                EXPECT_NE(std::find(clothing.begin(), clothing.end(), prize), clothing.end()) << prize;
            else
                EXPECT_NE(furniture.find(prize + ","), std::string::npos) << prize;
        }
    }),
        "");
}

} // namespace
} // namespace savetest
