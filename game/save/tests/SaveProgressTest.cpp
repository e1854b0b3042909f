// game/save/tests/SaveProgressTest.cpp: the calendar the rank makes, the
// day's teams, the seeded generator, training flags, and the customer
// records with the daily pool, on the record the game module made.
#include "game/save/tests/SaveFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"

#include <algorithm>

#include <set>

namespace savetest {
namespace {

// Sets rank, day, seed or customer lists directly on the user record, then asks the record's
// methods by name and compares their answers, without creating or loading a slot. The helpers
// split by kind of answer, number or boolean, and by whether a whole list or one cell is written.
// Each test is a single sequence on one record, so later expectations depend on what earlier lines
// left in its lists. Log lines are checked after the sequence has run.
class SaveProgressTest : public SaveFixture {
protected:
    static double ask(Toplevel* t, Atom user, const char* name, std::initializer_list<Atom> args = {})
    {
        return t->core()->atomToNumber(game::call(t, user, name, args));
    }
    static bool holds(Toplevel* t, Atom user, const char* name, std::initializer_list<Atom> args = {})
    {
        // Only the true atom itself counts. A null or a number answers false here, so a negative
        // expectation does not prove that the method returned a boolean.
        return game::call(t, user, name, args) == kTrueAtom;
    }
    static ArrayObject* list(Toplevel* t, Atom user, const char* field)
    {
        return dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, field)));
    }
    // A list field of n cells, each the value.
    static void fill(Toplevel* t, Atom user, const char* field, uint32_t n, int32_t value)
    {
        // The field gets a new array each time, so nothing of the former list remains and its
        // length is exactly n.
        ArrayObject* cells = arrayClassOf(t)->newArray();
        for (uint32_t i = 0; i < n; ++i)
            cells->push(intToAtom(value));
        game::set(t, user, field, cells->toAtom());
    }
    static void cell(Toplevel* t, Atom user, const char* field, uint32_t i, int32_t value)
    {
        // The field must already hold an array, normally from fill, as the result of list is used
        // without a null check.
        list(t, user, field)->setUintProperty(i, intToAtom(value));
    }
    static std::vector<double> numbersIn(Toplevel* t, Atom value)
    {
        std::vector<double> out;
        // This takes a value and not a field name, so it reads a method's returned array as well
        // as a field. Anything but an array gives an empty vector.
        auto* cells = dynamic_cast<ArrayObject*>(game::objectOf(value));
        for (uint32_t i = 0; cells && i < cells->getLength(); ++i)
            out.push_back(t->core()->atomToNumber(cells->getUintProperty(i)));
        return out;
    }
};

TEST_F(SaveProgressTest, MonthsHolidaysAndTheDaysTeams)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // Five ranks make a month and rank 1 starts in month 2: ranks 1 to 5 give 2, 6 to 10 give
        // 3, 51 to 55 give 12, then 56 to 60 wrap to 1 and 61 is back at 2.
        const struct {
            double rank, month;
        } months[]
            = { { 1, 2 }, { 5, 2 }, { 6, 3 }, { 51, 12 }, { 55, 12 }, { 56, 1 }, { 60, 1 }, { 61, 2 } };
        for (const auto& m : months)
            EXPECT_EQ(ask(t, user, "getMonth", { game::number(t, m.rank) }), m.month) << m.rank;
        game::set(t, user, "myRank", game::number(t, 56));
        // Without an argument the method uses the record's own rank.
        EXPECT_EQ(ask(t, user, "getMonth"), 1);
        // The holiday month is 0 at rank 3, although the calendar month there is 2: the first
        // month has no holiday yet. The new year begins at rank 61, and the full year is passed at
        // 66, five ranks later.
        const struct {
            double rank, holiday;
            bool newYear, beyond;
        } ranks[] = { { 3, 0, false, false }, { 60, 1, false, false }, { 61, 2, true, false },
            { 63, 2, true, false }, { 65, 2, true, false }, { 66, 3, true, true } };
        for (const auto& r : ranks) {
            game::set(t, user, "myRank", game::number(t, r.rank));
            EXPECT_EQ(ask(t, user, "getHolidayMonth"), r.holiday) << r.rank;
            EXPECT_EQ(holds(t, user, "isNewYear"), r.newYear) << r.rank;
            EXPECT_EQ(holds(t, user, "isBeyondFullYear"), r.beyond) << r.rank;
        }
        game::set(t, user, "myRank", game::number(t, 1));
        EXPECT_EQ(textOf(t, game::call(t, user, "getHolidayThemeThisMonth")), "nothing");
        game::set(t, user, "myRank", game::number(t, 6));
        EXPECT_EQ(textOf(t, game::call(t, user, "getHolidayThemeThisMonth")), "H");
        // Month 2 answers 61 and not 1, since its holiday first comes round in the second year.
        // Months outside 1 to 12 wrap: 0 is taken as 12 and gives 51, 13 is taken as 1 and gives
        // 56.
        const struct {
            double month, rank;
        } firsts[] = { { 2, 61 }, { 3, 6 }, { 12, 51 }, { 1, 56 }, { 0, 51 }, { 13, 56 } };
        for (const auto& f : firsts)
            EXPECT_EQ(ask(t, user, "getMinRankForMonth", { game::number(t, f.month) }), f.rank) << f.month;
        // The home team changes every three days and there are 13 of them: day 4 gives team 2, day
        // 39 gives 39 / 3 = 13, and day 40 starts again at 1.
        const struct {
            double day, home, away;
        } teams[] = { { 1, 1, 7 }, { 4, 2, 12 }, { 39, 13, 11 }, { 40, 1, 6 } };
        for (const auto& d : teams) {
            game::set(t, user, "currentDay", game::number(t, d.day));
            EXPECT_EQ(ask(t, user, "getDay"), d.day);
            EXPECT_EQ(ask(t, user, "getHomeTeam"), d.home) << d.day;
            EXPECT_EQ(ask(t, user, "getAwayTeam"), d.away) << d.day;
            // The same pick every time it is asked on the day.
            EXPECT_EQ(ask(t, user, "getAwayTeam"), d.away) << d.day;
        }
    }),
        "");
    EXPECT_TRUE(logged("Holiday Theme This Month: nothing"));
}

TEST_F(SaveProgressTest, TheSeededGeneratorAndTrainingFlags)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        game::set(t, user, "randomSeed", game::number(t, 56789));
        // Each step multiplies the state by 16807 modulo 2147483647. The first is 56789 * 16807 =
        // 954452723, still below the modulus, and the later ones build on the state before.
        for (double state : { 954452723.0, 1931556018.0, 151702827.0 }) {
            const double u = ask(t, user, "randomize");
            EXPECT_EQ(numberOf(t, user, "randomSeed"), state);
            EXPECT_DOUBLE_EQ(u, state / 2147483647 + 2.33e-10);
        }
        game::call(t, user, "setRandomSeed", { game::number(t, 1) });
        // setRandomSeed advances the generator once before storing, so seed 1 is kept as 16807.
        // Writing the field directly, as above, does not.
        EXPECT_EQ(numberOf(t, user, "randomSeed"), 16807);
        EXPECT_NEAR(ask(t, user, "randomize", { kTrueAtom }), 0.13153778, 1e-8);
        EXPECT_EQ(numberOf(t, user, "randomSeed"), 282475249);
        game::call(t, user, "setRandomSeed", { game::number(t, 0) });
        // Zero is a fixed point of the multiplication: the state stays 0 and the answer is just
        // the small constant added to every result.
        EXPECT_DOUBLE_EQ(ask(t, user, "randomize"), 2.33e-10);
        // The platform's generator leaves the record's alone.
        const double u = ask(t, user, "randomize", { kFalseAtom });
        EXPECT_TRUE(u >= 0 && u < 1);
        EXPECT_EQ(numberOf(t, user, "randomSeed"), 0);

        // A list shorter than the set of known lessons, to test flags on both sides of its end.
        fill(t, user, "trainingFlags", 3, 0);
        const Atom unknown = game::textAtom(t, "nosuchlesson");
        // An unknown lesson must be ignored: it neither sets a cell nor lengthens the list.
        game::call(t, user, "setTrained", { unknown });
        EXPECT_FALSE(holds(t, user, "hasTrained", { unknown }));
        EXPECT_FALSE(holds(t, user, "isValidTrainingFlag", { unknown }));
        EXPECT_EQ(list(t, user, "trainingFlags")->getLength(), 3u);
        // "closer" is flag 1, within the list; "multidrop" (38) beyond it.
        const Atom closer = game::textAtom(t, "closer");
        const Atom multidrop = game::textAtom(t, "multidrop");
        EXPECT_TRUE(holds(t, user, "isValidTrainingFlag", { multidrop }));
        // A valid flag past the end of the list reads as not trained.
        EXPECT_FALSE(holds(t, user, "hasTrained", { multidrop }));
        game::call(t, user, "setTrained", { closer });
        // Setting flag 38 stretches the three-cell list to 38 + 1 = 39 cells, and the flag set
        // just before at cell 1 survives.
        game::call(t, user, "setTrained", { multidrop });
        EXPECT_TRUE(holds(t, user, "hasTrained", { closer }));
        EXPECT_TRUE(holds(t, user, "hasTrained", { multidrop }));
        EXPECT_EQ(list(t, user, "trainingFlags")->getLength(), 39u);
        EXPECT_FALSE(holds(t, user, "hasTrained", { game::textAtom(t, "boost") }));
    }),
        "");
}

TEST_F(SaveProgressTest, CustomerRecordsAndOutfits)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        for (const char* field : { "customersUnlocked", "customerStars", "customerSeals", "customerVisits",
                 "customerFirstVisit", "customerSecondOutfits" })
            fill(t, user, field, 20, 0);
        fill(t, user, "customerWearing", 21, 1);
        const auto n = [&](double v) { return game::number(t, v); };
        // Five stars are not recorded and the count stays 0, while four are stored as given.
        game::call(t, user, "earnCustomerStar", { n(9), n(5) });
        game::call(t, user, "earnCustomerStar", { n(10), n(4) });
        EXPECT_EQ(ask(t, user, "getCustomerStars", { n(9) }), 0);
        EXPECT_EQ(ask(t, user, "getCustomerStars", { n(10) }), 4);
        // An index far beyond the lists answers 0 from these getters instead of an undefined
        // value.
        EXPECT_EQ(ask(t, user, "getCustomerSeal", { n(500) }), 0);
        EXPECT_EQ(ask(t, user, "getCustomerTotalOrders", { n(500) }), 0);
        EXPECT_EQ(ask(t, user, "getCustomerFirstDay", { n(500) }), 0);
        game::call(t, user, "earnCustomerSeal", { n(9), n(2) });
        EXPECT_EQ(ask(t, user, "getCustomerSeal", { n(9) }), 2);

        // Outfit 0 is not accepted; the cell keeps the 1 it was filled with.
        game::call(t, user, "setWearingOutfit", { n(9), n(0) });
        EXPECT_EQ(numbersIn(t, game::get(t, user, "customerWearing"))[9], 1);
        game::call(t, user, "setWearingOutfit", { n(11), n(4) });
        // The getter checks ownership: code 4 is in the cell, but the default 1 is answered until
        // the alternate outfit is unlocked. Holiday clothes are allowed as long as the default is
        // what counts as worn.
        EXPECT_EQ(ask(t, user, "getWearingOutfit", { n(11) }), 1);
        EXPECT_FALSE(holds(t, user, "isWearingAlternate", { n(11) }));
        EXPECT_TRUE(holds(t, user, "canWearHoliday", { n(11) }));
        // The stored code stays.
        EXPECT_EQ(numbersIn(t, game::get(t, user, "customerWearing"))[11], 4);
        game::call(t, user, "unlockAlternateOutfit", { n(11) });
        EXPECT_TRUE(holds(t, user, "hasAlternateOutfit", { n(11) }));
        // No second setWearingOutfit call is needed, because the stored 4 takes effect as soon as
        // the outfit is owned.
        EXPECT_EQ(ask(t, user, "getWearingOutfit", { n(11) }), 4);
        EXPECT_TRUE(holds(t, user, "isWearingAlternate", { n(11) }));
        EXPECT_FALSE(holds(t, user, "canWearHoliday", { n(11) }));
        EXPECT_EQ(ask(t, user, "getWearingOutfit", { n(900) }), 1);

        // Met: unlocked and a first day; unlocked alone is not enough.
        cell(t, user, "customersUnlocked", 12, 1);
        cell(t, user, "customersUnlocked", 13, 1);
        cell(t, user, "customerFirstVisit", 12, 3);
        EXPECT_TRUE(holds(t, user, "alreadyEarnedCustomer", { n(12) }));
        EXPECT_FALSE(holds(t, user, "alreadyEarnedCustomer", { n(13) }));
        EXPECT_FALSE(holds(t, user, "alreadyEarnedCustomer", { n(400) }));
    }),
        "");
    EXPECT_TRUE(logged("11 -- Trying to get Outfit #2, but you don't own it!  Stick to the default."));
}

TEST_F(SaveProgressTest, TheDailyPoolTheNewestAndTheCloser)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        const auto n = [&](double v) { return game::number(t, v); };
        // Everyone unlocked: never a closer, never one left out of the pool
        // (Santa, 102), ascending.
        for (const char* field : { "customersUnlocked", "customerVisits", "customerFirstVisit" })
            fill(t, user, field, 117, 1);
        fill(t, user, "customerSeals", 117, 0);
        const std::vector<double> all = numbersIn(t, game::call(t, user, "getCustomerPool", { n(300) }));
        // Cell 0 is no customer, so 117 cells hold 116. Less the seven closers and Santa that
        // leaves 108, and the first index after the closers is 8. Asking for 300 gives what there
        // is.
        EXPECT_EQ(all.size(), 108u);
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
        EXPECT_EQ(all.front(), 8);
        EXPECT_EQ(std::count(all.begin(), all.end(), 102.0), 0);

        // Two non-gold customers and one gold: a pool of three takes the
        // gold one too, and answers ascending.
        fill(t, user, "customersUnlocked", 117, 0);
        fill(t, user, "customerFirstVisit", 117, 0);
        // Customers 1 and 2 are closers, unlocked here to show that they stay out of the pool and
        // out of the newest-customer search.
        for (uint32_t i : { 1, 2, 20, 9, 14 }) {
            cell(t, user, "customersUnlocked", i, 1);
            cell(t, user, "customerFirstVisit", i, 2);
        }
        game::call(t, user, "earnCustomerSeal", { n(9), n(3) });
        // The number asked for is a minimum and not a limit: 0 still returns both non-gold
        // customers. Asking for 3 cannot be met without customer 9, who has the gold seal.
        EXPECT_EQ(
            numbersIn(t, game::call(t, user, "getCustomerPool", { n(0) })), (std::vector<double> { 14, 20 }));
        EXPECT_EQ(numbersIn(t, game::call(t, user, "getCustomerPool", { n(3) })),
            (std::vector<double> { 9, 14, 20 }));
        // With visited customers only, an unvisited one is left out first.
        fill(t, user, "customerVisits", 117, 0);
        cell(t, user, "customerVisits", 20, 1);
        EXPECT_EQ(numbersIn(t, game::call(t, user, "getCustomerPool", { n(1), kTrueAtom })),
            (std::vector<double> { 20 }));

        // Newest: the lowest unlocked one not met yet, else the last met.
        // Several met on one day: the first of them in index order.
        EXPECT_EQ(ask(t, user, "getNewestCustomer"), 9);
        cell(t, user, "customerFirstVisit", 20, 5);
        EXPECT_EQ(ask(t, user, "getNewestCustomer"), 20);
        cell(t, user, "customersUnlocked", 30, 1);
        cell(t, user, "customersUnlocked", 40, 1);
        // Customers 30 and 40 are unlocked with first day 0, so they go before anyone already met,
        // and the lower index wins.
        EXPECT_EQ(ask(t, user, "getNewestCustomer"), 30);
        fill(t, user, "customersUnlocked", 117, 0);
        // With nobody unlocked the answer is 0, the cell that stands for no customer.
        EXPECT_EQ(ask(t, user, "getNewestCustomer"), 0);

        // The seven closers take turns by day: day 8 gives (8 - 1) % 7 + 1 = 1, and day 13 gives
        // 12 % 7 + 1 = 6.
        for (const auto& [day, closer] :
            { std::pair { 1.0, 1.0 }, { 7.0, 7.0 }, { 8.0, 1.0 }, { 13.0, 6.0 } }) {
            game::set(t, user, "currentDay", n(day));
            EXPECT_EQ(ask(t, user, "getCloserCustomer"), closer) << day;
        }
    }),
        "");
    EXPECT_TRUE(logged("Not Enough Non-Gold Customers! Grab from the full pool."));
}

} // namespace
} // namespace savetest
