// game/save/tests/SaveRecordTest.cpp: the save record the game module makes
// at start-up, and the ladder of ranks, pay and money texts it answers.
#include "game/save/tests/SaveFixture.h"

namespace savetest {
namespace {

// The class adds nothing to SaveFixture; it gives these tests a suite name of their own, because
// TEST_F takes the suite's name from the fixture class.
class SaveRecordTest : public SaveFixture { };

// Nothing is saved or loaded before the checks, so they see the values the record has from its own
// construction. "so" must still be null: making a record does not open a slot.
TEST_F(SaveRecordTest, ANewRecordHoldsItsStartingValuesAndTables)
{
    // An ASSERT that fails inside the lambda returns from the lambda alone, as GoogleTest's fatal
    // checks leave just the function they stand in. The outer ASSERT_EQ then judges what inGame
    // itself returns.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        EXPECT_EQ(numberOf(t, user, "myRank"), 1);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 1);
        EXPECT_EQ(textOf(t, game::get(t, user, "myName")), "Anonymous");
        EXPECT_EQ(textOf(t, game::get(t, user, "whichCharacter")), "zorev");
        EXPECT_EQ(textOf(t, game::get(t, user, "whichWaiter")), "custom");
        EXPECT_EQ(textOf(t, game::get(t, user, "waiterName")), "Waiter");
        EXPECT_EQ(numberOf(t, user, "couponCustomer"), -1);
        EXPECT_EQ(numberOf(t, user, "currentSpecial"), -1);
        EXPECT_EQ(numberOf(t, user, "showSpecialSign"), 1);
        EXPECT_EQ(numberOf(t, user, "lobbyWallpaper"), 1);
        EXPECT_EQ(numberOf(t, user, "lobbyTrim"), 0xFFDBAF);
        EXPECT_EQ(numberOf(t, user, "lobbyTop"), 0xC580FF);
        EXPECT_EQ(numberOf(t, user, "saveSlotMaxSize"), 15360);
        EXPECT_TRUE(atomIsNull(game::get(t, user, "so")));

        // Yields null when the field holds something other than an Array, since the pointer cast
        // fails. The null checks that follow come before getLength for that reason.
        const auto list = [&](const char* name) {
            return dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, name)));
        };
        ArrayObject* titles = list("rankTitles");
        ASSERT_NE(titles, nullptr);
        // 67 titles fill indexes 0 to 66. Index 0 holds "!", so that a rank is its own index: rank
        // 1 reads "Newbie" and rank 66 the last title.
        ASSERT_EQ(titles->getLength(), 67u);
        EXPECT_EQ(textOf(t, titles->getUintProperty(0)), "!");
        EXPECT_EQ(textOf(t, titles->getUintProperty(1)), "Newbie");
        EXPECT_EQ(textOf(t, titles->getUintProperty(66)), "Better Than Zumpa!");
        ArrayObject* flags = list("trainingFlagNames");
        ASSERT_NE(flags, nullptr);
        ASSERT_EQ(flags->getLength(), 39u);
        EXPECT_EQ(textOf(t, flags->getUintProperty(1)), "closer");
        EXPECT_EQ(textOf(t, flags->getUintProperty(38)), "multidrop");
        for (const char* perMinigame : { "minigamesPlayed", "minigamePrizes" }) {
            ASSERT_NE(list(perMinigame), nullptr);
            ASSERT_EQ(list(perMinigame)->getLength(), 7u) << perMinigame;
            for (uint32_t i = 0; i < 7; ++i)
                EXPECT_EQ(t->core()->atomToNumber(list(perMinigame)->getUintProperty(i)), 0);
        }
        // These lists must exist and be empty, not be null: code that fills the record, such as
        // fillRecord in the slot tests, pushes straight into furniInventory without making it
        // first.
        for (const char* empty : { "customersUnlocked", "bonusUpgrades", "furniInventory", "lobbyPlacement",
                 "trainingFlags", "medalsEarned", "specialsOwned", "clothingInventory" }) {
            ASSERT_NE(list(empty), nullptr) << empty;
            EXPECT_EQ(list(empty)->getLength(), 0u) << empty;
        }
        // One topping index per "topping" and "toppingfiller" entry of the
        // catalogue's unlock list, in its order.
        std::vector<std::string> expected;
        // The expected toppings come from the game's own catalogue and not from a list in the
        // test, so a change to the unlock list needs no change here. If the cast fails, the loop
        // is skipped and expected stays empty.
        auto* unlocks = dynamic_cast<ArrayObject*>(
            game::objectOf(game::get(t, game::get(t, moduleOf(t, user), "gameData"), "unlockArray")));
        for (uint32_t i = 0; unlocks && i < unlocks->getLength(); ++i) {
            const Atom entry = unlocks->getUintProperty(i);
            const std::string type = textOf(t, game::get(t, entry, "type"));
            // Both types go into one list, interleaved as the catalogue has them; gathering all
            // toppings first and the fillers after them would give another order and fail the
            // comparison by index.
            if (type == "topping" || type == "toppingfiller")
                expected.push_back(textOf(t, game::get(t, entry, "tag")));
        }
        ArrayObject* indexes = list("toppingIndexes");
        ASSERT_NE(indexes, nullptr);
        // The lengths must agree before the loop compares by index, as the loop runs to
        // expected.size() and would otherwise read past a shorter list.
        ASSERT_EQ(indexes->getLength(), expected.size());
        for (uint32_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(textOf(t, indexes->getUintProperty(i)), expected[i]);
        EXPECT_EQ(list("toppingNames")->getLength(), expected.size());
    }),
        "");
}

// The step from rank r to the next is 150 * (r + 1) points, and stays at 1800 from rank 11 on.
// Rank 2 to 3 costs 450 (300 to 750), rank 10 to 11 costs 1650 (8100 to 9750), and rank 20 stands
// at 11550 + 8 * 1800 = 25950.
TEST_F(SaveRecordTest, TheRankLadderAndTheWayToTheNextRank)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const auto ask = [&](const char* query, std::initializer_list<Atom> args = {}) {
            return t->core()->atomToNumber(game::call(t, user, query, args));
        };
        // threshold(r): the rank's own; the next rank's is one step on.
        const struct {
            double rank, threshold, next;
        } ladder[] = { { 1, 0, 300 }, { 2, 300, 750 }, { 3, 750, 1350 }, { 10, 8100, 9750 },
            { 11, 9750, 11550 }, { 12, 11550, 13350 }, { 20, 25950, 27750 }, { 60, 97950, 99750 },
            { 1e9, 1799999989950, 1799999991750 } }; // a rank a save may hold, answered at once
        // Rank 1e9 gives 11550 + (1e9 - 12) * 1800 = 1799999989950. That is far beyond 32 bits but
        // still exact in a double, so plain equality holds for each row.
        for (const auto& step : ladder) {
            SCOPED_TRACE(step.rank);
            game::set(t, user, "myRank", game::number(t, step.rank));
            EXPECT_EQ(ask("getRank"), step.rank);
            EXPECT_EQ(ask("getLastRankLimit"), step.threshold);
            EXPECT_EQ(ask("getNextRankLimit"), step.next);
        }
        // A new slot's way to rank 2, then today's points counted or not.
        game::set(t, user, "myRank", game::number(t, 1));
        // With both scores at 0, counting today's points or not makes no difference, so the calls
        // without an argument can be checked whatever the default is. The calls after them pass
        // the flag explicitly.
        game::set(t, user, "lastRankLimit", game::number(t, 0));
        game::set(t, user, "totalScore", game::number(t, 0));
        game::set(t, user, "todayScore", game::number(t, 0));
        EXPECT_EQ(ask("getPointsUntilNextRank"), 300);
        EXPECT_EQ(ask("getCurrentPointPercentage"), 0);
        // Total 150 and today 200 against the limit of 300: without today 300 - 150 = 150 points
        // are left, and 150 / 300 = 0.5. With today the sum is 350, so -50 points are left, while
        // the share of 350 / 300 is held at 1.
        game::set(t, user, "totalScore", game::number(t, 150));
        game::set(t, user, "todayScore", game::number(t, 200));
        EXPECT_EQ(ask("getPointsUntilNextRank", { kFalseAtom }), 150);
        EXPECT_EQ(ask("getPointsUntilNextRank", { kTrueAtom }), -50) << "not clamped";
        EXPECT_EQ(ask("getCurrentPointPercentage", { kFalseAtom }), 0.5);
        EXPECT_EQ(ask("getCurrentPointPercentage", { kTrueAtom }), 1) << "clamped at the next rank";

        const struct {
            double rank;
            const char* title;
        } titles[]
            = { { 0, "!" }, { 9, "Kanji Hero" }, { 66, "Better Than Zumpa!" }, { 90, "Better Than Zumpa!" } };
        // myRank is still 1 here, so each title must come from the rank passed in. Rank 90 lies
        // past the table's last index, 66, and gets that last title.
        for (const auto& title : titles)
            EXPECT_EQ(
                textOf(t, game::call(t, user, "getRankTitle", { game::number(t, title.rank) })), title.title);
        game::set(t, user, "myRank", game::number(t, 2));
        EXPECT_EQ(textOf(t, game::call(t, user, "getRankTitle")), "Mint Master") << "-1: the current rank";
    }),
        "");
}

TEST_F(SaveRecordTest, PaydaysWagesMeterAwardsAndMoneyTexts)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const auto text = [&](const char* query, std::initializer_list<Atom> args) {
            return textOf(t, game::call(t, user, query, args));
        };
        // Sets the two fields that the wage and payday answers are checked against. Rank and day
        // are set together so that no case inherits a value from the one before.
        const auto at = [&](double rank, double day) {
            game::set(t, user, "myRank", game::number(t, rank));
            game::set(t, user, "currentDay", game::number(t, day));
        };
        // At rank 10 the wage is 14500 cents, 4500 above the 10000 that rank 1 is paid in the
        // payday rows below. The flag turns the same amount into money text.
        at(10, 1);
        EXPECT_EQ(t->core()->atomToNumber(game::call(t, user, "getWeeklyWage")), 14500);
        EXPECT_EQ(text("getWeeklyWage", { kTrueAtom }), "$145.00");
        const struct {
            double day;
            bool payday;
            const char* message;
            const char* withAmount;
        } days[] = { { 7, true, "Payday Today!", "Payday! $100.00" },
            { 14, true, "Payday Today!", "Payday! $100.00" },
            { 6, false, "Payday in 1 Day!", "Payday in 1 Day!" },
            { 8, false, "Payday in 6 Days!", "Payday in 6 Days!" },
            { 1, false, "Payday in 6 Days!", "Payday in 6 Days!" } };
        // A payday is a day divisible by 7; other days count 7 - day % 7 ahead. Day 8 gives 7 - 1
        // = 6 days, and day 6 gives 1, which takes the singular "Day". The amount appears in the
        // message on paydays alone.
        for (const auto& day : days) {
            SCOPED_TRACE(day.day);
            at(1, day.day);
            EXPECT_EQ(game::call(t, user, "isPayday") == kTrueAtom, day.payday);
            EXPECT_EQ(text("getPaydayMessage", {}), day.message);
            EXPECT_EQ(text("getPaydayMessage", { kTrueAtom }), day.withAmount);
        }
        // The money text, through the wage it writes.
        at(1, 1);
        // At rank 1 the wage is the base wage with nothing added, so setting baseWeeklyWage feeds
        // any number of cents to the formatter. The rows cover padded cents (105 reads $1.05),
        // zero, and one and two thousands separators.
        const struct {
            double cents;
            const char* money;
        } amounts[] = { { 123456, "$1,234.56" }, { 105, "$1.05" }, { 0, "$0.00" }, { 10000, "$100.00" },
            { 123456789, "$1,234,567.89" } };
        for (const auto& amount : amounts) {
            game::set(t, user, "baseWeeklyWage", game::number(t, amount.cents));
            EXPECT_EQ(text("getWeeklyWage", { kTrueAtom }), amount.money);
        }
        const struct {
            const char* kind;
            int32_t cents;
            const char* money;
        } awards[] = { { "awesome", 100, "$1.00" }, { "great", 50, "$0.50" }, { "good", 25, "$0.25" },
            { "Great", 0, "$0.00" }, { "", 0, "$0.00" } };
        // The kind is matched with its case: "great" earns 50 cents and "Great" earns 0. A kind
        // that is not known is answered with 0 and raises no error.
        for (const auto& award : awards) {
            SCOPED_TRACE(award.kind);
            const Atom cents = game::call(t, user, "getMeterAward", { game::textAtom(t, award.kind) });
            // This compares the atoms themselves and not the numbers they stand for, so 100 held
            // as a double would not match.
            EXPECT_EQ(cents, intToAtom(award.cents)) << "an integer";
            EXPECT_EQ(text("getMeterAward", { game::textAtom(t, award.kind), kTrueAtom }), award.money);
        }
    }),
        "");
}

} // namespace
} // namespace savetest
