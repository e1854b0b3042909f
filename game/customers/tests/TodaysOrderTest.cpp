// game/customers/tests/TodaysOrderTest.cpp: what customers order today: the
// level by seal, the month's stored order, the adaptation to what is
// unlocked, the special's recipe, the food critic's order, and the queries
// the lineup asks of those orders.
#include "game/customers/tests/RegistryFixture.h"

namespace {

using namespace tvmplus;

std::vector<std::string>& g_orderLines = gametest::tracedLines();

class TodaysOrderTest : public gametest::RegistryFixture {
protected:
    TodaysOrderTest()
        : gametest::RegistryFixture(GameStart::kOncePerSuite)
    {
    }
    Atom todays(double customer) { return ask("getCustomerOrderData", { num(customer), num(-1) }); }
    template <class Work> void expectNoError(const char* what, Work work)
    {
        EXPECT_EQ(inMovie(work), "") << what;
    }
};

TEST_F(TodaysOrderTest, TheSealDecidesHowManyStoredSectionsAreOrdered)
{
    ASSERT_EQ(inMovie([&] {
        setRank(1);
        everyoneMet();
        unlockOnly({ "DOUGH_REGULAR", "DOUGH_FUDGE", "DOUGH_OATMEAL", "MIXABLE_WHITECHOCOLATECHIPS",
            "MIXABLE_PEANUTS", "MIXABLE_CHOCOLATECHIPS", "ICECREAM_RASPBERRY", "ICECREAM_STRAWBERRY",
            "ICECREAM_CHOCOLATE", "DROP_CHERRY", "DROP_SWIZZLE", "SYRUP_CHOCOLATE" });
        // Alberto (8): sections REGULAR/FUDGE/REGULAR; no seal one, bronze two.
        const auto cookies = [&](double seal) {
            setRecord("customerSeals", 0, { { 8, seal }, { 3, seal } });
            return orderList(todays(8), "cookies");
        };
        EXPECT_EQ(cookies(0), values({ "DOUGH_FUDGE" }));
        EXPECT_EQ(orderList(todays(8), "icecreams"), values({ "ICECREAM_STRAWBERRY" }));
        EXPECT_EQ(cookies(1), values({ "DOUGH_FUDGE", "DOUGH_REGULAR" }));
        EXPECT_EQ(cookies(2), values({ "DOUGH_REGULAR", "DOUGH_FUDGE", "DOUGH_REGULAR" }));
        EXPECT_EQ(cookies(3), values({ "DOUGH_REGULAR", "DOUGH_FUDGE", "DOUGH_REGULAR" }));
        // A closer orders all three without a seal (Zoduvor's gingerbread,
        // locked, becomes fudge).
        setRecord("customerSeals", 0);
        const Atom closer = todays(3);
        EXPECT_EQ(orderList(closer, "cookies"), values({ "DOUGH_OATMEAL", "DOUGH_REGULAR", "DOUGH_FUDGE" }));
        EXPECT_EQ(numberOf(game::get(m_t, closer, "month")), 0);
        // The level itself is clamped.
        EXPECT_EQ(lengthOf(game::get(m_t, ask("getAvailableOrder", { num(8), num(9) }), "cookies")), 3u);
        EXPECT_EQ(lengthOf(game::get(m_t, ask("getAvailableOrder", { num(8), num(-4) }), "cookies")), 1u);
        // Alberto's toppings: the locked Vadezi syrup becomes nothing (no
        // whipped cream), peanuts stay, the banana is dropped.
        EXPECT_EQ(orderList(todays(8), "toppings"), values({ "SYRUP_CHOCOLATE", "MIXABLE_PEANUTS" }));
    }),
        "");
}

TEST_F(TodaysOrderTest, TheMonthsStoredOrderAndTheReplacementsOfWhatIsLocked)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        unlockOnly({ "DOUGH_FUDGE" });
        // Zumpa Bartolo (116) has a February order: not in the first
        // February, from the second on.
        setRank(1);
        EXPECT_EQ(numberOf(game::get(m_t, todays(116), "month")), 0);
        EXPECT_EQ(numberOf(game::get(m_t, ask("getCustomerCompleteOrderData", { num(116) }), "month")), 0);
        setRank(61);
        EXPECT_EQ(numberOf(game::get(m_t, todays(116), "month")), 2);
        // Its stored section 1 is REDVELVET: fudge when unlocked, else regular.
        EXPECT_EQ(orderList(todays(116), "cookies"), values({ "DOUGH_FUDGE" }));
        unlockOnly({});
        EXPECT_EQ(orderList(todays(116), "cookies"), values({ "DOUGH_REGULAR" }));
        // A locked potato-chips counterpart without pretzels or peanuts, a
        // locked SPUMONI without chocolate, a locked drop.
        setRank(1);
        EXPECT_EQ(orderList(todays(116), "mixables"), values({ "MIXABLE_WHITECHOCOLATECHIPS" }));
        EXPECT_EQ(orderList(todays(116), "icecreams"), values({ "ICECREAM_VANILLA" }));
        EXPECT_EQ(orderList(todays(116), "drops"), values({ "DROP_CHERRY" }));
        unlockOnly({ "MIXABLE_PEANUTS", "ICECREAM_CHOCOLATE" });
        EXPECT_EQ(orderList(todays(116), "mixables"), values({ "MIXABLE_PEANUTS" }));
        EXPECT_EQ(orderList(todays(116), "icecreams"), values({ "ICECREAM_CHOCOLATE" }));
        // Toppings all locked and without substitute: sprinkles alone.
        EXPECT_EQ(orderList(todays(116), "toppings"), values({ "SHAKER_SPRINKLES" }));
        // The stored orders are handed out as they stand.
        const Atom stored = ask("getCustomerCompleteOrderData", { num(116) });
        EXPECT_EQ(stored, ask("getCustomerCompleteOrderData", { num(116) }));
        EXPECT_EQ(lengthOf(game::get(m_t, stored, "cookies")), 3u);
    }),
        "");
}

TEST_F(TodaysOrderTest, DropsAndToppingsByTheRulesOfTheirReplacements)
{
    ASSERT_EQ(inMovie([&] {
        setRank(1);
        everyoneMet();
        // A definition of our own as customer 0: its middle section without
        // a drop, and the toppings the rules replace.
        const Atom placeholder = at(game::get(m_t, registry(), "customerDataFiles"), 0);
        game::set(m_t, placeholder, "customerOrders", kNullAtom);
        const Atom order = game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) });
        for (const Atom drop : { food("DROP_SWIZZLE"), str(""), food("DROP_CHERRY") })
            game::call(m_t, order, "addSection",
                { food("DOUGH_REGULAR"), food("MIXABLE_SUGAR"), food("ICECREAM_VANILLA"), drop });
        game::call(m_t, order, "addToppings",
            { food("SYRUP_CHOCOLATEVADEZI"), food("SYRUP_PEANUTBUTTERFLUFF"), food("DROP_CHOCOLATEBANANA") });
        game::call(m_t, placeholder, "addCustomerOrder", { order });
        unlockOnly({ "DROP_CHERRY", "SYRUP_WHIPPEDCREAM", "DROP_BANANA" });
        const std::string cherry = textOf(food("DROP_CHERRY"));
        // Two sections, one without a drop: both carry the cherry.
        const Atom two = ask("getAvailableOrder", { num(0), num(2) });
        EXPECT_EQ(orderList(two, "drops"), (std::vector<std::string> { cherry, cherry }));
        EXPECT_EQ(orderList(two, "toppings"),
            values({ "SYRUP_WHIPPEDCREAM", "SYRUP_WHIPPEDCREAM", "DROP_BANANA" }));
        // Three: the locked swizzle becomes a cherry, the empty drop stays.
        const Atom three = ask("getAvailableOrder", { num(0), num(3) });
        EXPECT_EQ(orderList(three, "drops"), (std::vector<std::string> { cherry, "", cherry }));
    }),
        "");
}

TEST_F(TodaysOrderTest, TheSpecialsRecipeAsItStandsAndAnUnknownSpecial)
{
    ASSERT_EQ(inMovie([&] {
        setRank(1);
        everyoneMet();
        unlockOnly({});
        const Atom special = ask("getCustomerOrderData", { num(8), num(0) });
        EXPECT_EQ(textOf(game::get(m_t, special, "isSpecial")), "true");
        EXPECT_EQ(numberOf(game::get(m_t, special, "month")), 0);
        EXPECT_EQ(lengthOf(game::get(m_t, special, "cookies")), 3u);
        EXPECT_GE(lengthOf(game::get(m_t, special, "toppings")), 1u);
        // The recipe of special 0, entry by entry.
        const Atom item = game::call(m_t, moduleField("gameData"), "getSpecial", { num(0) });
        const Atom first = at(game::get(m_t, item, "ingredients"), 0);
        EXPECT_EQ(orderList(special, "cookies")[0], textOf(at(first, 0)));
        EXPECT_EQ(orderList(special, "mixables")[0], textOf(at(first, 1)));
        // No such special: the error line and the level-3 order.
        g_orderLines.clear();
        const Atom fallback = ask("getSpecialOrder", { num(8), num(999) });
        EXPECT_EQ(textOf(game::get(m_t, fallback, "isSpecial")), "false");
        EXPECT_EQ(lengthOf(game::get(m_t, fallback, "cookies")), 3u);
        ASSERT_FALSE(g_orderLines.empty());
        EXPECT_NE(g_orderLines.back().find(
                      "Error getting the Special Order for 8 (Special = -1). Use default order instead."),
            std::string::npos)
            << g_orderLines.back();
    }),
        "");
}

// The critic's order is drawn, the same all day: from the day, or a seed.
TEST_F(TodaysOrderTest, TheFoodCriticsOrderHoldsForTheDay)
{
    expectNoError("FoodData's ingredient lists or CustomerOrder.getOrderAsArray", [&] {
        setRank(30);
        everyoneMet();
        unlockOnly(
            { "DOUGH_REGULAR", "DOUGH_FUDGE", "MIXABLE_PEANUTS", "MIXABLE_CHOCOLATECHIPS", "ICECREAM_VANILLA",
                "ICECREAM_CHOCOLATE", "DROP_CHERRY", "DROP_BANANA", "SYRUP_WHIPPEDCREAM", "SYRUP_CHOCOLATE",
                "SYRUP_STRAWBERRY", "SHAKER_SPRINKLES", "SHAKER_SHAVEDCHOCOLATE", "SHAKER_ROCKCANDY" });
        const auto entries = [&](Atom order) { return texts(game::call(m_t, order, "getOrderAsArray")); };
        for (const double day : { 1.0, 2.0, 7.0 }) {
            game::set(m_t, user(), "currentDay", num(day));
            const Atom once = todays(1);
            EXPECT_EQ(entries(once), entries(todays(1)));
            EXPECT_EQ(lengthOf(game::get(m_t, once, "cookies")), 3u);
            const std::vector<std::string> toppings = orderList(once, "toppings");
            EXPECT_EQ(toppings.size(), 4u);
            // No topping twice; a whipped one first, a long drop last, when drawn.
            for (size_t i = 1; i < toppings.size(); ++i) {
                EXPECT_NE(toppings[i], textOf(food("SYRUP_WHIPPEDCREAM"))) << i;
                if (i + 1 < toppings.size()) {
                    EXPECT_NE(toppings[i], textOf(food("DROP_BANANA"))) << i;
                }
            }
        }
        const Atom seeded = ask("getFoodCriticOrder", { num(1234) });
        EXPECT_EQ(entries(seeded), entries(ask("getFoodCriticOrder", { num(1234) })));
    });
}

TEST_F(TodaysOrderTest, TheQueriesTakeAnIndexOrAList)
{
    ASSERT_EQ(inMovie([&] {
        // Anything else is no customer.
        EXPECT_FALSE(numberOf(ask("customersHaveTopping", { str("x"), food("MIXABLE_PEANUTS") })));
        EXPECT_FALSE(numberOf(ask("customersHaveHolidayOrder", { kNullAtom, num(2) })));
        // By holiday: today's order decides.
        setRank(61);
        everyoneMet();
        const Atom some = game::numbers(m_t, std::vector<double> { 8, 116, 10 })->toAtom();
        EXPECT_EQ(
            numbers(ask("getCustomersWithHolidayOrder", { num(2), some })), (std::vector<double> { 116 }));
        EXPECT_EQ(askNumber("getCustomerWithHolidayOrder", { num(2), some }), 116);
        EXPECT_EQ(askNumber("getCustomerWithHolidayOrder", { num(7), some }), -1);
        EXPECT_TRUE(numberOf(ask("customersHaveHolidayOrder", { num(116), num(2) })));
        EXPECT_TRUE(numberOf(ask("customersHaveHolidayOrder", { some, num(2) })));
        setRank(1);
        EXPECT_FALSE(numberOf(ask("customersHaveHolidayOrder", { some, num(2) })));
    }),
        "");
    expectNoError("CustomerOrder.getOrderAsArray", [&] {
        setRank(1);
        everyoneMet();
        setRecord("customerSeals", 0, { { 8, 2 } });
        unlockOnly({ "DOUGH_REGULAR", "MIXABLE_CHOCOLATECHIPS", "MIXABLE_PEANUTS" });
        // Alberto at silver: REGULAR in sections 0 and 2; peanuts in section 1
        // and as a topping.
        const Atom alberto = game::numbers(m_t, std::vector<double> { 8 })->toAtom();
        EXPECT_EQ(numbers(ask("getCustomersWithTopping", { food("MIXABLE_PEANUTS"), alberto })),
            (std::vector<double> { 8, 8 }));
        EXPECT_TRUE(numberOf(ask("customersHaveTopping", { num(8), food("DOUGH_REGULAR") })));
        EXPECT_TRUE(numberOf(ask("customersHaveTopping", { alberto, food("MIXABLE_PEANUTS") })));
        EXPECT_FALSE(numberOf(ask("customersHaveTopping", { num(8), food("DOUGH_OATMEAL") })));
        EXPECT_EQ(askNumber("getCustomerWithTopping", { food("DOUGH_OATMEAL"), alberto }), -1);
    });
}

TEST_F(TodaysOrderTest, TheBestMatchesForTheSpecial)
{
    ASSERT_EQ(inMovie([&] {
        // No special: no one.
        game::set(m_t, user(), "currentSpecial", num(-1));
        EXPECT_EQ(lengthOf(ask("getCustomersForSpecial")), 0u);
        EXPECT_EQ(lengthOf(ask("getCustomersForSpecial", { num(999) })), 0u);
    }),
        "");
    expectNoError("CustomerOrder.output", [&] {
        setRank(61); // February of the second year
        everyoneMet();
        const Atom item = game::call(m_t, moduleField("gameData"), "getSpecial", { num(0) });
        ASSERT_FALSE(atomIsNull(item));
        // Everything unlocked that the recipes name.
        const Atom indexes = game::get(m_t, user(), "toppingIndexes");
        game::set(m_t, user(), "toppingsUnlocked",
            game::numbers(m_t, std::vector<double>(lengthOf(indexes), 1))->toAtom());
        const std::vector<double> matched = numbers(ask("getCustomersForSpecial", { num(0) }));
        EXPECT_LE(matched.size(), 8u);
        EXPECT_FALSE(matched.empty());
        for (const double c : matched) {
            EXPECT_GT(c, 7) << "a closer";
            // Never one whose order today is the holiday's.
            EXPECT_NE(numberOf(game::get(m_t, todays(c), "month")), 2) << c;
        }
    });
}

} // namespace
