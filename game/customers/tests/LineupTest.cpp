// game/customers/tests/LineupTest.cpp: the day's lineup: the training day,
// the day's size by rank with the newest customer first and the closer
// last, Santa in December, the dining seats from day 5, the coupon
// customer's place and the customer who brings a new special.
#include "game/customers/tests/FlowFixture.h"

#include <algorithm>
#include <set>

namespace tvmplus::gametest {
namespace {

class LineupTest : public FlowFixture {
protected:
    LineupTest()
        : FlowFixture(GameStart::kOncePerSuite)
    {
    }
    // A later day's lineup for a save record that has met everyone.
    std::vector<double> decide(double day, double rank)
    {
        put(user(), "currentDay", num(day));
        setRank(rank);
        put(module(), "customerManager",
            game::construct(m_t, "verodIred.managers.CustomerManager", { module() }));
        call(manager(), "setupLineup");
        return numbers(line("customerLineup"));
    }
    std::vector<bool> dining()
    {
        std::vector<bool> out;
        for (uint32_t i = 0; i < lengthOf(line("diningLineup")); ++i)
            out.push_back(inLine("diningLineup", i) == kTrueAtom);
        return out;
    }
};

TEST_F(LineupTest, TrainingDayIsIvyThenAlberto)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        const std::vector<double> lineup = decide(1, 20);
        EXPECT_EQ(lineup, (std::vector<double> { 10, 8 }));
        EXPECT_EQ(dining(), (std::vector<bool> { false, false }));
        EXPECT_EQ(numbers(line("diningBuddies")), (std::vector<double> { -1, -1 }));
    }),
        "");
}

TEST_F(LineupTest, DaySizeByRankNewestFirstCloserLast)
{
    const struct {
        double rank, size;
    } cases[] = { { 0, 4 }, { 1, 4 }, { 2, 5 }, { 5, 5 }, { 6, 6 }, { 15, 6 }, { 16, 7 }, { 44, 7 } };
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        // Everyone first came on day 1, except the newest.
        setRecord("customerFirstVisit", 1, { { 30, 2 } });
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rank);
            const std::vector<double> lineup = decide(3, c.rank);
            ASSERT_EQ(lineup.size(), size_t(c.size));
            EXPECT_EQ(lineup.front(), 30);
            EXPECT_EQ(lineup.back(), numberOf(call(user(), "getCloserCustomer")));
            EXPECT_EQ(std::set<double>(lineup.begin(), lineup.end()).size(), lineup.size()) << "nobody twice";
            EXPECT_EQ(dining(), std::vector<bool>(lineup.size(), false)) << "nobody dines before day 5";
        }
    }),
        "");
}

TEST_F(LineupTest, SantaTakesThirdPlaceInDecember)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        double december = -1;
        for (double rank = 0; rank < 120 && december < 0; ++rank) {
            setRank(rank);
            if (numberOf(call(user(), "getHolidayMonth")) == 12)
                december = rank;
        }
        ASSERT_GE(december, 0);
        const double santa = askNumber("getCustomerIndex", { str("Santa") });
        for (int run = 0; run < 8; ++run) {
            const std::vector<double> lineup = decide(3, december);
            EXPECT_EQ(std::count(lineup.begin(), lineup.end(), santa), 1);
            if (logged(" -- Add Santa to the Lineup") > 0) {
                EXPECT_EQ(lineup[2], santa);
            }
            tracedLines().clear();
        }
        // A lineup of two (nobody but the newest and the closer): Santa takes
        // the last place before the closer.
        setRecord("customersUnlocked", 0,
            { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 30, 1 } });
        setRecord("customerFirstVisit", 1, { { 30, 2 } });
        const std::vector<double> small = decide(3, december);
        ASSERT_EQ(small.size(), 2u);
        EXPECT_EQ(small[0], santa);
        EXPECT_EQ(small[1], numberOf(call(user(), "getCloserCustomer")));
    }),
        "");
}

TEST_F(LineupTest, FromDayFiveTheSecondAndTheOneBeforeTheCloserDine)
{
    const struct {
        double rank;
        std::vector<bool> dines;
    } cases[] = {
        { 0, { false, true, false, false } },
        { 2, { false, true, false, true, false } },
        { 16, { false, true, false, false, false, true, false } },
    };
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rank);
            const std::vector<double> lineup = decide(5, c.rank);
            EXPECT_EQ(dining(), c.dines);
            const std::vector<double> buddies = numbers(line("diningBuddies"));
            for (size_t i = 0; i < buddies.size(); ++i) {
                if (!c.dines[i]) {
                    EXPECT_EQ(buddies[i], -1);
                }
                EXPECT_EQ(std::count(lineup.begin(), lineup.end(), buddies[i]), 0)
                    << "a buddy is not in line";
            }
        }
    }),
        "");
}

TEST_F(LineupTest, CouponCustomerTakesARegularsPlace)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        setRecord("customerFirstVisit", 1, { { 30, 2 } });
        // The coupon customer is no regular of the pool, so the day's draw
        // cannot have brought them already.
        setRecord("customersUnlocked", 1, { { 116, 0 } });
        put(user(), "couponCustomer", num(116));
        put(user(), "couponDay", num(3));
        const std::vector<double> lineup = decide(3, 6);
        EXPECT_EQ(std::count(lineup.begin(), lineup.end(), 116), 1);
        EXPECT_EQ(logged("replacing regular customer."), 1);
        EXPECT_EQ(lineup.front(), 30) << "not the new customer";
        EXPECT_EQ(lineup.back(), numberOf(call(user(), "getCloserCustomer"))) << "not the closer";
        // A pool of nobody but the newest: no regular, holiday or special
        // place, so the coupon customer takes place 1.
        setRecord("customersUnlocked", 0,
            { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 30, 1 } });
        tracedLines().clear();
        const std::vector<double> small = decide(3, 6);
        ASSERT_EQ(small.size(), 2u);
        EXPECT_EQ(small[0], 30);
        EXPECT_EQ(small[1], 116);
        EXPECT_EQ(logged(" -- Add Coupon Customer as #2, couldn't find a better spot."), 1);
        everyoneMet();
        setRecord("customerFirstVisit", 1, { { 30, 2 } });
        // Booked for another day: nobody is replaced.
        put(user(), "couponDay", num(4));
        tracedLines().clear();
        decide(3, 6);
        EXPECT_EQ(logged("Coupon Customer"), 0);
    }),
        "");
}

TEST_F(LineupTest, TheFirstSpecialIsOrderedBySecondCustomer)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        put(user(), "currentSpecial", num(0));
        for (int run = 0; run < 6; ++run) {
            const std::vector<double> lineup = decide(3, 16);
            const std::vector<double> orderers = numbers(line("specialCustomers"));
            ASSERT_EQ(orderers.size(), 1u);
            EXPECT_EQ(lineup[1], orderers[0]) << "before the cheat sheet, the second customer";
            EXPECT_EQ(call(manager(), "isOrderingSpecial", { num(orderers[0]) }), kTrueAtom);
            EXPECT_EQ(std::count(lineup.begin(), lineup.end(), orderers[0]), 1);
        }
    }),
        "");
}

TEST_F(LineupTest, ANewSpecialIsBroughtEveryThirdDayByAMiddleCustomer)
{
    constexpr uint32_t kNotOwned = 5;
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        put(user(), "lastDaySpecialEarned", num(8));
        decide(10, 16);
        EXPECT_EQ(numberOf(manager(), "customerBringingSpecial"), -1);
        EXPECT_EQ(numberOf(user(), "lastDaySpecialEarned"), 8);
        EXPECT_EQ(logged(" -- (Can't earn a new special yet)"), 1);
    }),
        "");
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        // A special can only be brought when its every ingredient is
        // unlocked and it is not owned yet: own all but one, so that one is
        // the only special a customer can bring.
        unlockEveryTopping();
        const uint32_t specials = lengthOf(get(moduleField("gameData"), "specials"));
        ASSERT_GT(specials, kNotOwned);
        std::vector<double> owned(specials, 1);
        owned[kNotOwned] = 0;
        put(user(), "specialsOwned", game::numbers(m_t, owned)->toAtom());
        ASSERT_EQ(numbers(call(moduleField("gameData"), "getPossibleSpecialsToEarn")),
            (std::vector<double> { kNotOwned }));
        for (int run = 0; run < 10; ++run) {
            put(user(), "lastDaySpecialEarned", num(7));
            const std::vector<double> lineup = decide(10, 16);
            const double bringer = numberOf(manager(), "customerBringingSpecial");
            const auto at = std::find(lineup.begin(), lineup.end(), bringer) - lineup.begin();
            ASSERT_GT(at, 0);
            EXPECT_LT(size_t(at), lineup.size() - 1);
            EXPECT_FALSE(dining()[size_t(at)]);
            EXPECT_EQ(numberOf(manager(), "whichSpecialToEarn"), kNotOwned);
            EXPECT_EQ(numberOf(user(), "lastDaySpecialEarned"), 10);
        }
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
