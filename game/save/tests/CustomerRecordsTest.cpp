// game/save/tests/CustomerRecordsTest.cpp: what the save record answers of
// the calendar, unlocked ingredients, training, badges, each customer's
// records and outfit, and the daily pool.
#include "game/core/tests/GameMovieTest.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tvmplus;

// Wraps calls into the script's userData record so that tests compare plain C++ values. The base
// is asked to start the game once for the suite, so what one test writes can still be there in the
// next; each test sets the lists it depends on before asking.
class CustomerRecordsTest : public gametest::GameMovieTest {
protected:
    CustomerRecordsTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom user() { return moduleField("userData"); }
    Atom num(double value) { return game::number(m_t, value); }
    // Turns the answer into a number, so a script true compares as 1 and false as 0; yes-or-no
    // methods are tested with those values below.
    double ask(const char* method, std::initializer_list<Atom> args = {})
    {
        return m_t->core()->atomToNumber(game::call(m_t, user(), method, args));
    }
    // The UTF-8 copy lives until the return, so the text is copied into a std::string before that
    // buffer goes.
    std::string askText(const char* method, std::initializer_list<Atom> args = {})
    {
        const StringUtf8Copy text(m_t->core()->atomToString(game::call(m_t, user(), method, args)));
        return text.c_str();
    }
    // Replaces the whole list, so its length becomes that of the values given. Tests use this to
    // make lists too short for the index they ask about.
    void setList(const char* field, std::vector<double> values)
    {
        game::set(m_t, user(), field, game::numbers(m_t, values)->toAtom());
    }
    void setTexts(const char* field, std::vector<std::string_view> values)
    {
        game::set(m_t, user(), field, game::texts(m_t, values)->toAtom());
    }
    // Copies a script array out, reading its length once before the loop. The atom must hold an
    // object, since its cells are read by index.
    std::vector<double> numbers(Atom list)
    {
        std::vector<double> out;
        const uint32_t length = uint32_t(m_t->core()->atomToNumber(game::get(m_t, list, "length")));
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(m_t->core()->atomToNumber(game::objectOf(list)->getUintProperty(i)));
        return out;
    }
    // Per-customer lists of 117 cells of fill, some set.
    void setRecord(const char* field, double fill, std::initializer_list<std::pair<int, double>> cells = {})
    {
        std::vector<double> values(117, fill);
        // Indexes are not checked and must lie in 0 to 116; the cast would turn a negative one
        // into a huge offset.
        for (const auto& [index, value] : cells)
            values[size_t(index)] = value;
        setList(field, values);
    }
};

// A month lasts five ranks and rank 1 starts in month 2, so twelve months take 60 ranks. Rank 56
// is eleven whole months on and wraps to month 1; rank 61 comes back to month 2.
TEST_F(CustomerRecordsTest, TheCalendarByRank)
{
    ASSERT_EQ(inMovie([&] {
        for (const auto& [rank, month] : std::vector<std::pair<double, double>> { { 1, 2 }, { 5, 2 },
                 { 6, 3 }, { 51, 12 }, { 55, 12 }, { 56, 1 }, { 60, 1 }, { 61, 2 }, { 66, 3 } })
            EXPECT_EQ(ask("getMonth", { num(rank) }), month) << rank;
        // The two yearly questions turn at different ranks: the new year begins at 61, where month
        // 2 returns, but the record counts as beyond a full year from 66, once that month is over.
        EXPECT_EQ(ask("isNewYear", { num(60) }), 0);
        EXPECT_EQ(ask("isNewYear", { num(61) }), 1);
        EXPECT_EQ(ask("isBeyondFullYear", { num(65) }), 0);
        EXPECT_EQ(ask("isBeyondFullYear", { num(66) }), 1);
        game::set(m_t, user(), "myRank", num(3));
        // Without an argument the month comes from myRank. Rank 3 lies in the first month 2, which
        // has no holiday and answers 0; rank 63 lies in the second, which has one.
        EXPECT_EQ(ask("getMonth"), 2);
        EXPECT_EQ(ask("getHolidayMonth"), 0);
        game::set(m_t, user(), "myRank", num(63));
        EXPECT_EQ(ask("getHolidayMonth"), 2);
        // Month 2 answers 61, not 1, because its first pass has no holiday. Months outside 1 to 12
        // wrap round: 0 gives month 12's rank 51, and 13 gives month 1's rank 56.
        for (const auto& [month, rank] : std::vector<std::pair<double, double>> {
                 { 2, 61 }, { 3, 6 }, { 1, 56 }, { 12, 51 }, { 0, 51 }, { 13, 56 } })
            EXPECT_EQ(ask("getMinRankForMonth", { num(month) }), rank) << month;
    }),
        "");
}

TEST_F(CustomerRecordsTest, ToppingsTrainingBadgesAndUpgrades)
{
    ASSERT_EQ(inMovie([&] {
        // The three lists run in parallel by index: cookie_fudge is unlocked and revealed,
        // drop_cherry is locked, and drop_banana is unlocked but still to be revealed.
        setTexts("toppingIndexes", { "cookie_fudge", "drop_cherry", "drop_banana" });
        setList("toppingsUnlocked", { 1, 0, 1 });
        setList("toppingsRevealed", { 1, 0, 0 });
        const Atom tag = game::textAtom(m_t, "drop_banana");
        EXPECT_EQ(ask("hasTopping", { tag }), 1);
        EXPECT_EQ(ask("hasTopping", { game::textAtom(m_t, "drop_cherry") }), 0);
        EXPECT_EQ(ask("hasTopping", { game::textAtom(m_t, "") }), 0);
        // With a null tag the index decides. Index 5 is past the three cells and answers no, as
        // does a call with neither argument.
        EXPECT_EQ(ask("hasTopping", { kNullAtom, num(0) }), 1);
        EXPECT_EQ(ask("hasTopping", { kNullAtom, num(5) }), 0);
        EXPECT_EQ(ask("hasTopping"), 0);
        // The tag decides when both are given.
        EXPECT_EQ(ask("hasTopping", { game::textAtom(m_t, "drop_cherry"), num(0) }), 0);
        // drop_cherry is unrevealed too and comes earlier, but it is locked and so passed over.
        // Once nothing unlocked is left to reveal, the answer is the word none, not null.
        EXPECT_EQ(askText("getToppingToReveal"), "drop_banana");
        setList("toppingsRevealed", { 1, 0, 1 });
        EXPECT_EQ(askText("getToppingToReveal"), "none");

        // Training flags: a name not in the list is never set; a short list
        // grows when a later flag is set.
        setList("trainingFlags", {});
        const Atom critic = game::textAtom(m_t, "critic");
        EXPECT_EQ(ask("hasTrained", { critic }), 0);
        game::call(m_t, user(), "setTrained", { critic });
        EXPECT_EQ(ask("hasTrained", { critic }), 1);
        // Setting an unknown name raises no error; it leaves nothing behind for hasTrained to
        // find.
        game::call(m_t, user(), "setTrained", { game::textAtom(m_t, "nonsense") });
        EXPECT_EQ(ask("hasTrained", { game::textAtom(m_t, "nonsense") }), 0);
        EXPECT_EQ(ask("isValidTrainingFlag", { critic }), 1);

        setList("medalsEarned", { 1, 0, 2 });
        EXPECT_EQ(ask("hasBadge", { num(0) }), 1);
        EXPECT_EQ(ask("hasBadge", { num(1) }), 0);
        EXPECT_EQ(ask("hasBadge", { num(2) }), 0); // only 1 is earned
        // Indexes on either side of the three-cell list answer no instead of failing.
        EXPECT_EQ(ask("hasBadge", { num(-1) }), 0);
        EXPECT_EQ(ask("hasBadge", { num(3) }), 0);
        // No badge carries a sticker before the badges are made.
        EXPECT_EQ(ask("hasAllStickers", { game::texts(m_t, std::vector<std::string_view> {})->toAtom() }), 1);
        // The empty list above asks for nothing and so passes, while a single name that no badge
        // carries is enough to fail.
        EXPECT_EQ(
            ask("hasAllStickers", { game::texts(m_t, std::vector<std::string_view> { "taco" })->toAtom() }),
            0);
        game::set(m_t, user(), "bonusUpgrades",
            game::texts(m_t, std::vector<std::string_view> { "boost" })->toAtom());
        EXPECT_EQ(ask("hasBonus", { game::textAtom(m_t, "boost") }), 1);
        EXPECT_EQ(ask("hasBonus", { game::textAtom(m_t, "heater") }), 0);
    }),
        "");
}

TEST_F(CustomerRecordsTest, EachCustomersRecordsAndOutfit)
{
    ASSERT_EQ(inMovie([&] {
        // These lists are shorter than the number of customers on purpose: customer 40 has no seal
        // cell and must read as 0.
        setList("customerStars", { 0, 4, 5 });
        setList("customerSeals", { 0, 2 });
        EXPECT_EQ(ask("getCustomerStars", { num(1) }), 4);
        EXPECT_EQ(ask("getCustomerStars", { num(2) }), 0); // five became a seal
        EXPECT_EQ(ask("getCustomerSeal", { num(1) }), 2);
        EXPECT_EQ(ask("getCustomerSeal", { num(40) }), 0);
        // Customer 3 is one past the end of the three-cell star list, so earning must extend the
        // list before the stars can be read back.
        game::call(m_t, user(), "earnCustomerStar", { num(3), num(2) });
        EXPECT_EQ(ask("getCustomerStars", { num(3) }), 2);

        // Customer 9 alone owns the second outfit, so the same code 4 is refused for customer 8
        // and kept for customer 9.
        setRecord("customerSecondOutfits", 0, { { 9, 1 } });
        setRecord("customerWearing", 1);
        // Code 0 does not stick: the customer is still in outfit 1 afterwards.
        game::call(m_t, user(), "setWearingOutfit", { num(8), num(0) });
        EXPECT_EQ(ask("getWearingOutfit", { num(8) }), 1);
        // Code 4 without the outfit: the default, still allowed holiday clothes.
        game::call(m_t, user(), "setWearingOutfit", { num(8), num(4) });
        EXPECT_EQ(ask("getWearingOutfit", { num(8) }), 1);
        EXPECT_EQ(ask("isWearingAlternate", { num(8) }), 0);
        EXPECT_EQ(ask("canWearHoliday", { num(8) }), 1);
        // Here the alternate is owned and worn, and that rules out holiday clothes.
        game::call(m_t, user(), "setWearingOutfit", { num(9), num(4) });
        EXPECT_EQ(ask("isWearingAlternate", { num(9) }), 1);
        EXPECT_EQ(ask("canWearHoliday", { num(9) }), 0);
        // A customer number far outside the list gets the default outfit 1.
        EXPECT_EQ(ask("getWearingOutfit", { num(500) }), 1);

        setRecord("customersUnlocked", 0, { { 8, 1 }, { 9, 1 }, { 10, 1 }, { 11, 1 } });
        setRecord("customerFirstVisit", 0, { { 8, 1 }, { 9, 6 }, { 11, 6 } });
        EXPECT_EQ(ask("alreadyEarnedCustomer", { num(8) }), 1);
        EXPECT_EQ(ask("alreadyEarnedCustomer", { num(10) }), 0);
        // The lowest never met, whoever came last.
        EXPECT_EQ(ask("getNewestCustomer"), 10);
        setRecord("customerFirstVisit", 0, { { 8, 1 }, { 9, 6 }, { 10, 2 }, { 11, 6 } });
        // Now everyone unlocked has been met, so the latest first visit decides. Customers 9 and
        // 11 share day 6 and the lower number wins.
        EXPECT_EQ(ask("getNewestCustomer"), 9);
        setRecord("customersUnlocked", 0);
        // With nobody unlocked there is no candidate, and 0 stands for no customer.
        EXPECT_EQ(ask("getNewestCustomer"), 0);
        // The closers take turns over seven days: day 7 gives 7, and day 8 starts again at 1.
        for (const auto& [day, closer] :
            std::vector<std::pair<double, double>> { { 1, 1 }, { 7, 7 }, { 8, 1 } }) {
            game::set(m_t, user(), "currentDay", num(day));
            EXPECT_EQ(ask("getCloserCustomer"), closer) << day;
        }
    }),
        "");
}

TEST_F(CustomerRecordsTest, TheDailyPool)
{
    ASSERT_EQ(inMovie([&] {
        // Unlocked: the closers 1-7, 8, 9 (gold), 10, 12 (never served).
        setRecord("customersUnlocked", 0,
            { { 1, 1 }, { 2, 1 }, { 7, 1 }, { 8, 1 }, { 9, 1 }, { 10, 1 }, { 12, 1 } });
        setRecord("customerSeals", 0, { { 9, 3 } });
        // All customers have one visit except 12, so the visited flag makes a difference for that
        // customer alone.
        setRecord("customerVisits", 1, { { 12, 0 } });
        const auto pool = [&](double count, bool visited) {
            return numbers(
                game::call(m_t, user(), "getCustomerPool", { num(count), visited ? kTrueAtom : kFalseAtom }));
        };
        // A count of 0 asks for no filling up and gives the plain candidates: closers 1, 2 and 7
        // and gold customer 9 are left out although unlocked.
        EXPECT_EQ(pool(0, false), (std::vector<double> { 8, 10, 12 }));
        EXPECT_EQ(pool(0, true), (std::vector<double> { 8, 10 }));
        // Short of non-gold ones: others of the pool fill up, gold included.
        EXPECT_EQ(pool(4, false), (std::vector<double> { 8, 9, 10, 12 }));
        // Two customers qualify, 8 and 10, so a third has to be filled in. The test checks the
        // number and the ascending order, not who was chosen.
        const std::vector<double> three = pool(3, true);
        EXPECT_EQ(three.size(), 3u);
        EXPECT_TRUE(std::is_sorted(three.begin(), three.end()));
        // A count far above the pool's size ends with everyone in it, each listed once, with no
        // padding.
        EXPECT_EQ(pool(2147483647, false), (std::vector<double> { 8, 9, 10, 12 }));
    }),
        "");
}

} // namespace
