// game/orders/tests/CustomerOrderTest.cpp: the order record's readers: the
// spoken steps (the contract with the ticket's panels), a special's single
// step, the placeables with and without empty drops and long drops, the
// copy and the log line.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

class CustomerOrderTest : public OrdersTest {
protected:
    CustomerOrderTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    Atom newOrder(double month = 0)
    {
        return game::construct(m_t, "verodIred.data.CustomerOrder", { num(month) });
    }
    void section(Atom order, const char* dough, const char* mix, const char* cream, const char* drop = "")
    {
        call(order, "addSection", { text(dough), text(mix), text(cream), text(drop) });
    }
    // The two-section sundae: a plain and a dropped section, a syrup and a
    // long drop over both.
    Atom twoSections()
    {
        const Atom order = newOrder(3);
        section(order, "cookie_regular", "mix_chocolatechips", "icecream_vanilla");
        section(order, "cookie_fudge", "mix_peanuts", "icecream_chocolate", "drop_cherry");
        call(order, "addTopping", { text("syrup_chocolate") });
        call(order, "addLongDrop", { text("drop_banana") });
        return order;
    }
    // Each step as its texts joined by "+".
    std::vector<std::string> steps(Atom list)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < uint32_t(numberOf(list, "length")); ++i) {
            std::string step;
            for (const std::string& part : textsOf(get(list, std::to_string(i))))
                step += (step.empty() ? "" : "+") + part;
            out.push_back(step);
        }
        return out;
    }
};

TEST_F(CustomerOrderTest, StepsRunDoughsCreamsToppingsThenDrops)
{
    ASSERT_EQ(inMovie([&] {
        const Atom order = twoSections();
        const std::vector<std::string> expected
            = { "cookie_regular+mix_chocolatechips", "cookie_fudge+mix_peanuts", "icecream_vanilla",
                  "icecream_chocolate", "syrup_chocolate", "drop_banana", "drop_cherry" };
        EXPECT_EQ(steps(call(order, "getOrderAsArray")), expected);
        EXPECT_EQ(steps(call(order, "getOrderAsGivingArray")), expected);
        // Each call builds new arrays.
        EXPECT_NE(call(order, "getOrderAsArray"), call(order, "getOrderAsArray"));

        // A special speaks its logo alone and keeps its real steps.
        put(order, "isSpecial", kTrueAtom);
        EXPECT_EQ(steps(call(order, "getOrderAsGivingArray")), std::vector<std::string> { "speciallogo" });
        EXPECT_EQ(steps(call(order, "getOrderAsArray")), expected);

        // A fresh order has no steps and no last topping.
        EXPECT_TRUE(steps(call(newOrder(), "getOrderAsArray")).empty());
        EXPECT_TRUE(atomIsNull(call(newOrder(), "getLastTopping")));
        EXPECT_EQ(textOf(call(order, "getLastTopping")), "drop_banana");
    }),
        "");
}

TEST_F(CustomerOrderTest, PlaceablesSkipEmptyDropsAndAddLongDropsOnlyWhenAsked)
{
    ASSERT_EQ(inMovie([&] {
        const Atom order = twoSections();
        const struct {
            bool withLong, keepEmpty;
            std::vector<std::string> list;
            double total;
        } cases[] = {
            { false, false, { "drop_cherry" }, 1 },
            { false, true, { "", "drop_cherry" }, 1 },
            { true, false, { "drop_cherry", "drop_banana" }, 2 },
            { true, true, { "", "drop_cherry", "drop_banana" }, 2 },
        };
        for (const auto& c : cases) {
            const Atom withLong = c.withLong ? kTrueAtom : kFalseAtom;
            EXPECT_EQ(textsOf(call(
                          order, "getPlaceablesAsList", { withLong, c.keepEmpty ? kTrueAtom : kFalseAtom })),
                c.list)
                << c.withLong << c.keepEmpty;
            EXPECT_EQ(numberOf(call(order, "getPlaceableTotal", { withLong })), c.total) << c.withLong;
        }
        EXPECT_EQ(textsOf(call(order, "getToppingsWithoutLongDrops")),
            std::vector<std::string> { "syrup_chocolate" });
        EXPECT_EQ(call(order, "hasAnyStandardPlaceables"), kTrueAtom);
        // A long drop alone is no standard placeable.
        const Atom longOnly = newOrder();
        section(longOnly, "cookie_regular", "mix_peanuts", "icecream_vanilla");
        call(longOnly, "addLongDrop", { text("drop_churro") });
        EXPECT_EQ(call(longOnly, "hasAnyStandardPlaceables"), kFalseAtom);

        // Any of the five lists; "" finds the plain section's empty drop.
        for (const char* name : { "cookie_fudge", "mix_chocolatechips", "icecream_chocolate", "drop_cherry",
                 "syrup_chocolate", "drop_banana", "" })
            EXPECT_EQ(call(order, "hasIngredient", { text(name) }), kTrueAtom) << name;
        EXPECT_EQ(call(order, "hasIngredient", { text("syrup_strawberry") }), kFalseAtom);
    }),
        "");
}

TEST_F(CustomerOrderTest, CloneOwnsItsListsAndIsNeverSpecial)
{
    ASSERT_EQ(inMovie([&] {
        const Atom order = twoSections();
        put(order, "isSpecial", kTrueAtom);
        const Atom copy = call(order, "clone");
        EXPECT_EQ(get(copy, "isSpecial"), kFalseAtom);
        EXPECT_EQ(numberOf(copy, "month"), 3);
        for (const char* list : { "cookies", "mixables", "icecreams", "drops", "toppings" }) {
            EXPECT_NE(get(copy, list), get(order, list)) << list;
            EXPECT_EQ(textsOf(get(copy, list)), textsOf(get(order, list))) << list;
        }
        call(get(copy, "toppings"), "push", { text("rainbowsprinkles") });
        call(get(copy, "cookies"), "pop");
        EXPECT_EQ(numberOf(get(order, "toppings"), "length"), 2);
        EXPECT_EQ(numberOf(get(order, "cookies"), "length"), 2);
    }),
        "");
}

TEST_F(CustomerOrderTest, OutputDescribesEachSectionThenTheToppings)
{
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(textOf(call(twoSections(), "output")),
            "cookie_regular with mix_chocolatechips, icecream_vanilla,  | "
            "cookie_fudge with mix_peanuts, icecream_chocolate, drop_cherry | "
            "topped with syrup_chocolate, drop_banana");
        EXPECT_EQ(textOf(call(newOrder(), "output")), "topped with ");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
