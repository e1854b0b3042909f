// game/orders/tests/ToppingDataTest.cpp: the topping catalogue the game
// module makes at start-up: its forty records in order with their kinds'
// values, the month look-ups, and the colour scaling behind each sauce's
// shading and highlight.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

// The catalogue is read here as the game's scripts see it, through its properties and look-up
// methods. The helpers turn script lists into C++ vectors, so that whole lists can be compared in
// one step, order included. Records are checked first by position and kind, then sauces by their
// colour and thickness lists, then the month look-up. The last test covers scaleColor alone, whose
// results reappear as the chocolate sauce's shade and highlight.
class ToppingDataTest : public OrdersTest {
protected:
    ToppingDataTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    Atom catalogue() { return moduleField("toppingData"); }
    // An unknown key gives null, which the first test relies on for drop_cherry.
    Atom record(const char* key) { return call(catalogue(), "getToppingItemData", { text(key) }); }
    // A record's key is held in its type property.
    std::vector<std::string> keysOf(Atom records)
    {
        std::vector<std::string> keys;
        const uint32_t length = uint32_t(numberOf(records, "length"));
        for (uint32_t i = 0; i < length; ++i)
            keys.push_back(textOf(get(get(records, std::to_string(i)), "type")));
        return keys;
    }
    std::vector<double> numbersOf(Atom list)
    {
        std::vector<double> out;
        const uint32_t length = uint32_t(numberOf(list, "length"));
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(numberOf(get(list, std::to_string(i))));
        return out;
    }
    // scaleColor is static, so it is called on the class and needs no record.
    double scaleColor(double colour, double amount)
    {
        return numberOf(call(
            game::definition(m_t, "verodIred.data.ToppingItem"), "scaleColor", { num(colour), num(amount) }));
    }
};

// These keys are both the first twelve records of the table and the answer for month 0, so their
// order here matters to two tests.
const std::vector<std::string> kWholeYear = { "rainbowsprinkles", "shavedchocolate", "mix_peanuts",
    "pistachios", "minimallows", "cookiedough", "rockcandy", "syrup_chocolate", "syrup_butterscotch",
    "syrup_strawberry", "syrup_whippedcream", "syrup_chocolatevadezi" };

TEST_F(ToppingDataTest, FortyRecordsInTableOrderWithTheirKindsValues)
{
    ASSERT_EQ(inMovie([&] {
        const std::vector<std::string> keys = keysOf(get(catalogue(), "toppingItems"));
        // This has to stop the body on failure, since the lines below index up to 39.
        ASSERT_EQ(keys.size(), 40u);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 12), kWholeYear);
        EXPECT_EQ(keys[12], "mix_licoriceallsorts");
        EXPECT_EQ(keys[18], "mix_bluestars");
        EXPECT_EQ(keys[23], "mix_xmasyumnms");
        EXPECT_EQ(keys[39], "syrup_champurrado");

        // The rows cover shakers, a plain sauce and whipped kinds. One padding and one radius per
        // row serve both X and Y. The candy hearts tilt only from -40 to 40, where the other rows
        // turn through 0 to 360.
        const struct {
            const char* key;
            const char* piece;
            double capacity, padding, dropRate, maxSpeed, rotationMin, rotationMax, radius, month;
            bool sauce, whipped;
        } rows[] = {
            { "rainbowsprinkles", "shaker_rainbowsprinkles_pieces", 30, 2, 2, 9, 0, 360, 5, 0, false, false },
            { "mix_candyhearts", "shaker_mix_candyhearts_pieces", 24, 2, 3, 9, -40, 40, 5, 2, false, false },
            { "syrup_matcha", "topping_sauce_chunk", 60, 3, 1, 7, 0, 360, 5, 4, true, false },
            { "syrup_chocolatevadezi", "topping_chocolatevadezi_chunk", 50, 3, 1, 8, 0, 360, 7, 0, false,
                true },
            { "syrup_peanutbutterfluff", "topping_peanutbutterfluff_chunk", 50, 3, 2, 8, 0, 360, 7, 8, false,
                true },
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.key);
            const Atom item = record(r.key);
            EXPECT_EQ(textOf(get(item, "pieceName")), r.piece);
            EXPECT_EQ(numberOf(item, "capacity"), r.capacity);
            EXPECT_EQ(numberOf(item, "collisionPaddingX"), r.padding);
            EXPECT_EQ(numberOf(item, "collisionPaddingY"), r.padding);
            EXPECT_EQ(numberOf(item, "nudgeAmount"), 1);
            EXPECT_EQ(numberOf(item, "dropRate"), r.dropRate);
            EXPECT_EQ(numberOf(item, "maxSpeed"), r.maxSpeed);
            EXPECT_EQ(numberOf(item, "rotationMin"), r.rotationMin);
            EXPECT_EQ(numberOf(item, "rotationMax"), r.rotationMax);
            EXPECT_EQ(numberOf(item, "heightMapRadiusX"), r.radius);
            EXPECT_EQ(numberOf(item, "heightMapRadiusY"), r.radius);
            EXPECT_EQ(numberOf(item, "month"), r.month);
            EXPECT_EQ(get(item, "isSauce"), r.sauce ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(item, "isWhippedCream"), r.whipped ? kTrueAtom : kFalseAtom);
            EXPECT_EQ(get(item, "inbetweens"), kTrueAtom);
            // Whipped toppings have isSauce false in spite of their syrup_ keys, so they too must
            // have no colours and a glow of 0.
            if (!r.sauce) {
                EXPECT_EQ(numberOf(get(item, "sauceColors"), "length"), 0);
                EXPECT_EQ(numberOf(item, "sauceGlowColor"), 0);
            }
        }
        // Drops are not in this catalogue; both look-ups answer null and raise no error.
        EXPECT_TRUE(atomIsNull(record("drop_cherry")));
        EXPECT_TRUE(atomIsNull(call(catalogue(), "getDropValueArray", { text("drop_cherry") })));
    }),
        "");
}

TEST_F(ToppingDataTest, SaucesCarryTheirColoursShadesAndThickness)
{
    ASSERT_EQ(inMovie([&] {
        const Atom chocolate = record("syrup_chocolate");
        EXPECT_EQ(numberOf(chocolate, "sauceGlowColor"), 0x311400);
        // The shade and highlight match scaleColor of 0x4A2411 by -0.2 and 0.5, as the last test
        // shows.
        EXPECT_EQ(numberOf(chocolate, "sauceShadingColor"), 0x2C1105);
        EXPECT_EQ(numberOf(chocolate, "sauceHighlightColor"), 0x943A1A);
        const std::vector<double> shades = numbersOf(get(chocolate, "sauceShadingColors"));
        // Guards the read of shades[0], which equals the single shading colour above.
        ASSERT_EQ(shades.size(), 7u);
        EXPECT_EQ(shades[0], 0x2C1105);
        EXPECT_EQ(numbersOf(get(chocolate, "sauceHighlightColors")).size(), 7u);
        // Six entries of 2 each; the thickness lists are not as long as the seven colours.
        EXPECT_EQ(numbersOf(get(chocolate, "sauceThicknessDone")), std::vector<double>(6, 2));

        const struct {
            const char* key;
            size_t colours;
        } multicolour[]
            = { { "syrup_flavorx", 14 }, { "syrup_cherrycheesecake", 12 }, { "syrup_cottoncandy", 18 } };
        for (const auto& m : multicolour) {
            SCOPED_TRACE(m.key);
            const Atom item = record(m.key);
            EXPECT_EQ(get(item, "isMulticolorSauce"), kTrueAtom);
            EXPECT_EQ(numbersOf(get(item, "sauceColors")).size(), m.colours);
            // Each colour of a multicolour sauce has its own shade, so the two lists must stay
            // equal in length.
            EXPECT_EQ(numbersOf(get(item, "sauceShadingColors")).size(), m.colours);
        }

        // Crème brûlée reads the thick values through the usual fields.
        const Atom brulee = record("syrup_cremebrulee");
        EXPECT_EQ(get(brulee, "isThick"), kTrueAtom);
        EXPECT_EQ(numbersOf(get(brulee, "sauceThicknessDone")), std::vector<double>(6, 5));
        EXPECT_EQ(numbersOf(get(brulee, "sauceThicknessFall")), std::vector<double>(6, 4));
        // Atoms of objects compare by identity, so this says the usual field holds the very same
        // array as the thick one, not an equal copy.
        EXPECT_EQ(get(brulee, "sauceThicknessDone"), get(brulee, "thickSauceThicknessDone"));
        // Every record has arrays of its own.
        EXPECT_NE(get(chocolate, "sauceThicknessDone"), get(record("syrup_kanji"), "sauceThicknessDone"));
    }),
        "");
}

TEST_F(ToppingDataTest, AMonthGivesItsRecordsAndJanuaryOnlyWhenAsked)
{
    // January comes back empty unless the flag is set, and then gives its two records. Month 0
    // gives the toppings tied to no month, and a month outside the year gives an empty list.
    const struct {
        double month;
        bool january;
        std::vector<std::string> keys;
    } cases[] = {
        { 4, false, { "mix_konpeito", "mix_jellybeans", "syrup_matcha", "syrup_lavenderlemonade" } },
        { 1, false, {} },
        { 1, true, { "mix_licoriceallsorts", "syrup_flavorx" } },
        { 0, false, kWholeYear },
        { 13, false, {} },
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.month);
            EXPECT_EQ(keysOf(call(catalogue(), "getHolidayToppingData",
                          { num(c.month), c.january ? kTrueAtom : kFalseAtom })),
                c.keys);
        }
    }),
        "");
}

TEST_F(ToppingDataTest, ScaleColorMovesEachChannelByItsShare)
{
    // The expected values fit this rule: a channel moves by 255 * amount * channel / sum, cut to a
    // whole number, and the sum uses channels already moved. For 0x808080 by 0.5, red is 128 +
    // 127.5 * 128 / 384 = 170, green 128 + 127.5 * 128 / 426 = 166, and blue 128 + 127.5 * 128 /
    // 464 = 163, which is 0xAAA6A3.
    const struct {
        double colour, amount, expected;
    } cases[] = {
        { 0x808080, 0.5, 0xAAA6A3 },
        { 0x4A2411, -0.2, 0x2C1105 },
        { 0x4A2411, 0.5, 0x943A1A },
        { 0x000000, 0.5, 0x000000 },
        { 0x000000, -0.2, 0x000000 },
        { 0xFFFFFF, 0.5, 0xFFFFFF },
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.colour);
            SCOPED_TRACE(c.amount);
            // Black has a channel sum of 0, so no share can be worked out, and it stays black.
            // White would pass 255 and is held there.
            EXPECT_EQ(scaleColor(c.colour, c.amount), c.expected);
        }
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
