// game/orders/tests/FoodDataTest.cpp: the ingredient catalogue as script
// reads it: the month lists, the holiday rules, the kind labels and the
// cook times.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

using Strings = std::vector<std::string>;

const Strings kBaseMixables = { "mix_raisins", "mix_toffee", "mix_blackberrybark", "mix_coconut",
    "mix_pomegranates", "mix_butterzingerbits", "mix_kiwi", "mix_whitechocolatechips", "mix_hotrods",
    "mix_yumnms", "mix_sugar", "mix_pretzelbits", "mix_blueberries", "mix_peanuts", "mix_chocolatechips",
    "mix_citruszest", "mix_mintbar", "mix_potatochips" };
const Strings kBaseShakers = { "rainbowsprinkles", "shavedchocolate", "cookiedough", "mix_peanuts",
    "minimallows", "pistachios", "rockcandy" };
const Strings kBaseSyrups = { "syrup_chocolate", "syrup_strawberry", "syrup_butterscotch",
    "syrup_whippedcream", "syrup_chocolatevadezi" };

Strings plus(Strings list, const Strings& more)
{
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

class FoodDataTest : public OrdersTest {
protected:
    FoodDataTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    Atom food() { return game::definition(m_t, "verodIred.data.FoodData"); }
    Strings list(const char* getter, std::initializer_list<Atom> args = {})
    {
        return textsOf(call(food(), getter, args));
    }
};

TEST_F(FoodDataTest, MonthGettersAddTheMonthsHolidayItemsToTheBaseList)
{
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(list("getMixables"), kBaseMixables);
        // The starting month's items wait for the second year.
        EXPECT_EQ(list("getMixables", { num(2), kFalseAtom }), kBaseMixables);
        EXPECT_EQ(list("getMixables", { num(2), kTrueAtom }),
            plus(kBaseMixables, { "mix_candyhearts", "mix_xandos" }));
        EXPECT_EQ(list("getMixables", { num(3), kFalseAtom }),
            plus(kBaseMixables, { "mix_holisugar", "mix_jackfruit" }));
        EXPECT_EQ(list("getToppings"), plus(kBaseShakers, kBaseSyrups));
        const Strings december = list("getShakers", { num(12) });
        ASSERT_EQ(december.size(), 8u);
        EXPECT_EQ(december.back(), "mix_xmasyumnms");
        const Strings syrupsFirst = list("getSyrupsAndShakers", { num(12) });
        EXPECT_EQ(Strings(syrupsFirst.begin(), syrupsFirst.begin() + 6),
            plus(kBaseSyrups, { "syrup_santascookie" }));
        EXPECT_EQ(list("getIceCream", { num(7) }).size(), 20u);
        EXPECT_EQ(list("getDrops", { num(9) }).back(), "drop_chocolatebanana");
        EXPECT_EQ(list("getDoughs").front(), "cookie_fudge");

        EXPECT_EQ(list("getHolidayItems", { num(10), kFalseAtom, text("all") }),
            (Strings { "mix_shadowberryderps", "mix_scarysugareyes", "icecream_cobwebripple",
                "drop_gummyspider", "syrup_witchsbrew" }));
        EXPECT_EQ(list("getHolidayItems", { num(10), kFalseAtom, text("mixable") }),
            (Strings { "mix_shadowberryderps", "mix_scarysugareyes" }));
        EXPECT_EQ(list("getHolidayItems", { num(10), kFalseAtom, text("longdrop") }), Strings {});
        EXPECT_EQ(list("getHolidayItems", { num(0), kTrueAtom, text("all") }), Strings {});
    }),
        "");
}

TEST_F(FoodDataTest, AMonthWithoutAListFailsRatherThanGivingTheBaseList)
{
    for (const double month : { 13.0, -1.0, 2.5 }) {
        SCOPED_TRACE(month);
        EXPECT_NE(inMovie([&] { call(food(), "getMixables", { num(month), kTrueAtom }); }), "");
    }
}

TEST_F(FoodDataTest, EachGetterReturnsANewArray)
{
    ASSERT_EQ(inMovie([&] {
        const Atom first = call(food(), "getMixables");
        const Atom second = call(food(), "getMixables");
        EXPECT_NE(first, second);
        call(first, "splice", { num(0), num(18) });
        EXPECT_EQ(textsOf(second), kBaseMixables);
        EXPECT_EQ(list("getMixables"), kBaseMixables);
        const Atom doughs = call(food(), "getDoughs");
        call(doughs, "pop");
        EXPECT_EQ(list("getDoughs").size(), 8u);
        EXPECT_EQ(numberOf(get(food(), "allDough"), "length"), 8);
    }),
        "");
}

TEST_F(FoodDataTest, KindsLabelsHolidaysAndCookTimes)
{
    const struct {
        const char* item;
        const char* label;
        double holiday;
    } cases[] = {
        { "mix_peanuts", "Mixable / Topping", 0 },
        { "mix_toffee", "Mixable", 0 },
        { "rainbowsprinkles", "Topping", 0 },
        { "drop_cherry", "Topping", 0 },
        { "syrup_whippedcream", "Whipped Topping", 0 },
        { "syrup_peanutbutterfluff", "Whipped Topping", 8 },
        { "syrup_chocolate", "Syrup", 0 },
        { "cookie_fudge", "Cookie", 0 },
        { "icecream_vanilla", "Ice Cream", 0 },
        { "icecream_hakuto", "???", 0 },
        { "mix_candyhearts", "Mixable / Topping", 2 },
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.item);
            EXPECT_EQ(textOf(call(food(), "getIngredientTypeLabel", { text(c.item) })), c.label);
            EXPECT_EQ(numberOf(call(food(), "getHolidayForItem", { text(c.item) })), c.holiday);
            EXPECT_EQ(call(food(), "isHolidayItem", { text(c.item) }) == kTrueAtom, c.holiday != 0);
        }
        EXPECT_EQ(textOf(call(food(), "getIngredientTypeLabel", { kNullAtom })), "???");
        EXPECT_EQ(call(food(), "isLongDrop", { text("drop_banana") }), kTrueAtom);
        EXPECT_EQ(call(food(), "isLongDrop", { text("drop_cherry") }), kFalseAtom);
        EXPECT_EQ(call(food(), "isMixableAndShaker", { text("mix_xmasyumnms") }), kTrueAtom);
        EXPECT_EQ(call(food(), "isMixableAndShaker", { text("mix_frostcaps") }), kFalseAtom);
        EXPECT_EQ(numberOf(call(food(), "getMaxCookTime")), 2000);
        EXPECT_EQ(numberOf(call(food(), "getTargetCookTime")), 1500);
        EXPECT_EQ(numberOf(call(food(), "getSafeRemoveBuffer")), 150);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
