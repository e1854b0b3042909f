// game/customers/tests/RosterTest.cpp: the customer definition base and the
// roster classes, made by full name through the game's movie as the main
// program plays it: defaults and placeholder orders, the lookup by month, the
// development check, the entries' own values, every customer's order through
// the year, and every class of the whole roster read back against its row.
#include "game/core/tests/GameMovieTest.h"
#include "game/customers/roster/RosterRows.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tvmplus;

// The reference binds to one shared log of traced lines, so it holds whatever the movie has traced
// up to now. A test that reads it has to clear it first, as reports() does.
std::vector<std::string>& g_lines = gametest::tracedLines();

// The trailing dot lets a bare class name be appended. Because this is a plain character pointer,
// callers wrap it in std::string before using + with another name.
constexpr const char* kRoster = "verodIred.data.customers.";

// Helpers shared by the tests, which read script objects through game::get and game::call. Test
// data is constructed afresh inside the tests, so changing a definition, such as setting isCloser
// or nulling its orders, does not carry over to the next test.
class RosterTest : public gametest::GameMovieTest {
protected:
    RosterTest()
        : gametest::GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    // Returns the text of a script error raised by the work, or an empty string when it ran
    // through. The tests therefore compare the result with "" or search it for an error number.
    // Failed EXPECT lines inside the work are recorded separately and do not show up in this
    // string.
    template <class Work> std::string inGame(Work work) { return inMovie(work); }

    // A null atom reads as the word "null", which lets an unset field be compared like any other
    // text. The cost is that a null field and a field holding the text "null" look the same here.
    std::string textOf(Atom value)
    {
        if (atomIsNull(value))
            return "null";
        // The UTF-8 copy is a named local so that its buffer lives until the returned std::string
        // has been built from it.
        const StringUtf8Copy text(m_t->core()->atomToString(value));
        return text.c_str();
    }
    std::string text(Atom object, const char* name) { return textOf(game::get(m_t, object, name)); }
    double number(Atom object, const char* name)
    {
        return m_t->core()->atomToNumber(game::get(m_t, object, name));
    }
    Atom at(Atom list, uint32_t index) { return game::objectOf(list)->getUintProperty(index); }
    // Keeps the list's order and length, so comparing the result with an expected vector checks
    // the count, the values and their sequence at once.
    std::vector<std::string> texts(Atom list)
    {
        std::vector<std::string> out;
        const uint32_t length = uint32_t(number(list, "length"));
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(textOf(at(list, i)));
        return out;
    }
    Atom orders(Atom definition) { return game::get(m_t, definition, "customerOrders"); }
    // Months come in stored order, not calendar order: a closer's list reads 0, 3, 4 up to 12,
    // then 1, 2. Month 0 marks the regular order.
    std::vector<double> months(Atom definition)
    {
        std::vector<double> out;
        const Atom list = orders(definition);
        for (uint32_t i = 0; i < uint32_t(number(list, "length")); ++i)
            out.push_back(number(at(list, i), "month"));
        return out;
    }
    // Takes the constant's name, not its value, and the two can differ: ICECREAM_COBWEB holds
    // "icecream_cobwebripple". Expected report texts have to use the value.
    Atom food(const char* constant)
    {
        return game::get(m_t, game::definition(m_t, "verodIred.data.FoodData"), constant);
    }
    Atom num(double value) { return game::number(m_t, value); }
    // Builds an order that verifyOrder accepts as it stands: three complete sections of year-round
    // ingredients and one topping. Tests then spoil one thing at a time. Each call constructs a
    // new object, so two orders of the same month can still be told apart by comparing atoms.
    Atom order(double month, int sections = 3)
    {
        const Atom made = game::construct(m_t, "verodIred.data.CustomerOrder", { num(month) });
        for (int i = 0; i < sections; ++i)
            game::call(m_t, made, "addSection",
                { food("DOUGH_REGULAR"), food("MIXABLE_CHOCOLATECHIPS"), food("ICECREAM_CHOCOLATE"),
                    food("DROP_CHERRY") });
        // One topping is needed because an order without any is reported. It also counts towards
        // the limit of four, so a test has room for three more.
        game::call(m_t, made, "addToppings", { food("SYRUP_STRAWBERRY") });
        return made;
    }
    // A plain definition named "Test" holding these orders.
    Atom holding(std::initializer_list<Atom> list)
    {
        // Orders are added in argument order, which matters because the lookup takes the first
        // match. An empty list gives a definition whose order vector exists but holds nothing,
        // which is different from one whose vector was set to null.
        const Atom definition = game::construct(m_t, "verodIred.data.CustomerDataFile");
        game::set(m_t, definition, "customerName", game::textAtom(m_t, "Test"));
        for (const Atom o : list)
            game::call(m_t, definition, "addCustomerOrder", { o });
        return definition;
    }
    // What verifyOrder writes, each line from the customer's name on.
    std::vector<std::string> reports(Atom definition)
    {
        // Drops lines left by earlier checks, so that the result belongs to this call alone.
        g_lines.clear();
        game::call(m_t, definition, "verifyOrder", { kNullObjectAtom });
        // The name is read at the time of the call, so a test may rename a definition and still
        // collect its lines. Lines without the name followed by " - " are left out, and anything
        // before the name is cut off. An empty result thus means that no line carried this
        // customer's name.
        const std::string name = text(definition, "customerName");
        std::vector<std::string> out;
        for (const std::string& line : g_lines)
            if (const size_t at = line.find(name + " - "); at != std::string::npos)
                out.push_back(line.substr(at));
        return out;
    }
};

TEST_F(RosterTest, APlainDefinitionKeepsTheDefaultsAndHasNoOrders)
{
    ASSERT_EQ(inGame([&] {
        const Atom plain = game::construct(m_t, "verodIred.data.CustomerDataFile");
        EXPECT_EQ(text(plain, "customerName"), "Placeholder");
        EXPECT_EQ(text(plain, "customerClipName"), "Placeholder");
        EXPECT_EQ(text(plain, "customerFirstGame"), "Zumpa's Crumbola");
        EXPECT_EQ(text(plain, "thumbColor"), "lime");
        EXPECT_EQ(text(plain, "houseColor"), "null");
        EXPECT_EQ(texts(game::get(m_t, plain, "stickers")),
            (std::vector<std::string> { "musicnote", "burger", "tomato" }));
        // The default is -1 and not 0 because 0 is a real index: CustomerJoy's is 0.
        EXPECT_EQ(number(plain, "secretSpecialIndex"), -1);
        EXPECT_EQ(number(plain, "quilldeckNumber"), 0);
        EXPECT_EQ(number(plain, "holidayOutfit"), 0);
        EXPECT_EQ(number(orders(plain), "length"), 0);
        // With an empty order vector the lookup answers null, whatever the arguments. Only a
        // missing vector is an error, as the end of the next test shows.
        EXPECT_TRUE(atomIsNull(game::call(m_t, plain, "getCustomerOrder")));
        EXPECT_TRUE(atomIsNull(game::call(m_t, plain, "getCustomerOrder", { num(2), kTrueAtom })));
        // Each definition owns its stickers.
        const Atom other = game::construct(m_t, "verodIred.data.CustomerDataFile");
        // Comparing the atoms compares the array objects, not their contents, which are equal
        // here. A shared array would let a change to one customer's stickers appear in another's.
        EXPECT_NE(game::get(m_t, plain, "stickers"), game::get(m_t, other, "stickers"));

        // The base's setupOrder: the regular and the October placeholder,
        // each ending with the long drop.
        game::call(m_t, plain, "setupOrder");
        EXPECT_EQ(months(plain), (std::vector<double> { 0, 10 }));
        const Atom regular = at(orders(plain), 0);
        const Atom october = at(orders(plain), 1);
        // The long drop, drop_banana, is stored as the last topping and not among the drops. That
        // is why the drops list checked below still has exactly three entries, one per section.
        EXPECT_EQ(texts(game::get(m_t, regular, "toppings")),
            (std::vector<std::string> { "rainbowsprinkles", "syrup_strawberry", "drop_banana" }));
        EXPECT_EQ(texts(game::get(m_t, october, "toppings")),
            (std::vector<std::string> { "rainbowsprinkles", "syrup_witchsbrew", "drop_banana" }));
        EXPECT_EQ(texts(game::get(m_t, regular, "drops")),
            (std::vector<std::string> { "drop_cherry", "drop_saltedcaramel", "drop_cherry" }));
        EXPECT_EQ(texts(game::get(m_t, october, "icecreams")),
            (std::vector<std::string> {
                "icecream_cobwebripple", "icecream_vanilla", "icecream_cobwebripple" }));
        EXPECT_TRUE(reports(plain).empty());
    }),
        "");
}

TEST_F(RosterTest, TheLookupTakesTheMonthsOrderThenTheRegularOne)
{
    ASSERT_EQ(inGame([&] {
        // The two May orders have equal contents but are separate objects, so the table can tell
        // which of them the lookup returned.
        const Atom regular = order(0), february = order(2), mayFirst = order(5), maySecond = order(5),
                   march = order(3);
        // February stands ahead of both May orders on purpose. Asking for month 5 with
        // prefer-holiday gives February, which shows that this flag takes the first non-regular
        // order in the list and ignores the month asked for.
        const Atom definition = holding({ regular, february, mayFirst, maySecond });
        // Several rows put the same order objects into different definitions. This works because
        // the lookup hands back the stored object, so identity still says which order was chosen.
        const struct {
            const char* name;
            Atom definition;
            double month;
            bool newYear, preferHoliday;
            Atom expected;
        } cases[] = {
            { "no arguments: the regular order", definition, 0, false, false, regular },
            { "the starter month in the first year", definition, 2, false, false, regular },
            { "the starter month from the second year", definition, 2, true, false, february },
            { "a month without an order of its own", definition, 7, false, false, regular },
            { "the first of two orders of one month", definition, 5, false, false, mayFirst },
            { "prefer-holiday: the first order of a month", definition, 5, false, true, february },
            { "prefer-holiday over the first year's rule", holding({ regular, march, february }), 2, false,
                true, march },
            { "prefer-holiday with only a regular order", holding({ regular }), 4, false, true, regular },
            { "neither the month nor a regular order", holding({ march }), 4, false, false, kNullObjectAtom },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The row with month 0 and no flags is called without arguments, which tests the
            // method's own defaults. The other rows pass all three arguments.
            const Atom found = c.month == 0 && !c.newYear && !c.preferHoliday
                ? game::call(m_t, c.definition, "getCustomerOrder")
                : game::call(m_t, c.definition, "getCustomerOrder",
                    { num(c.month), booleanToAtom(c.newYear), booleanToAtom(c.preferHoliday) });
            // The stored order itself, not a copy.
            EXPECT_EQ(found, atomIsNull(c.expected) ? kNullObjectAtom : c.expected);
        }

        // A closer follows the first-year rule too. Vadezi holds a February order, yet month 2
        // gives month 0 until newYear is true, while month 3 gives his March order even in the
        // first year.
        const Atom vadezi = game::construct(m_t, std::string(kRoster) + "CustomerVadezi");
        const auto monthOf = [&](double month, bool newYear) {
            return number(
                game::call(m_t, vadezi, "getCustomerOrder", { num(month), booleanToAtom(newYear) }), "month");
        };
        EXPECT_EQ(monthOf(0, false), 0);
        EXPECT_EQ(monthOf(2, false), 0);
        EXPECT_EQ(monthOf(2, true), 2);
        EXPECT_EQ(monthOf(3, false), 3);

        // addCustomerOrder makes the vector again when a script dropped it.
        const Atom dropped = holding({});
        // Replaces the vector with null, so the following addCustomerOrder has to create one
        // before it can store the order.
        game::set(m_t, dropped, "customerOrders", kNullObjectAtom);
        game::call(m_t, dropped, "addCustomerOrder", { regular });
        EXPECT_EQ(game::call(m_t, dropped, "getCustomerOrder"), regular);
    }),
        "");
    // Without its vector the lookup is the null-reference error.
    const std::string error = inGame([&] {
        // The error leaves the work function and comes back as inGame's return value, so it is
        // checked outside the lambda. Adding an order recreates a missing vector, but looking one
        // up does not.
        const Atom definition = holding({});
        game::set(m_t, definition, "customerOrders", kNullObjectAtom);
        game::call(m_t, definition, "getCustomerOrder");
    });
    EXPECT_NE(error.find("1009"), std::string::npos) << error;
}

TEST_F(RosterTest, VerifyMonthAllowsYearRoundItemsAlwaysAndHolidayItemsInTheirMonth)
{
    ASSERT_EQ(inGame([&] {
        const Atom definition = holding({});
        // Comparing with the true atom demands a real Boolean true. Any other result, even one a
        // script would treat as true, counts as not allowed.
        const auto allowed = [&](Atom item, double month) {
            return game::call(m_t, definition, "verifyMonth", { item, num(month) }) == kTrueAtom;
        };
        // The loop starts at 0 because that is the month of a regular order. Holiday items must be
        // refused there as well, which is what makes verifyOrder report them in regular orders
        // with ", 0" at the end.
        for (double month = 0; month <= 12; ++month) {
            SCOPED_TRACE(month);
            EXPECT_TRUE(allowed(food("DROP_BANANA"), month));
            EXPECT_TRUE(allowed(food("DOUGH_SNICKERDOODLE"), month));
            // Compares two Booleans, so one line covers both directions: allowed in month 10, and
            // refused in the twelve other values from 0 to 12.
            EXPECT_EQ(allowed(food("ICECREAM_COBWEB"), month), month == 10);
            EXPECT_EQ(allowed(food("MIXABLE_CANDYHEART"), month), month == 2);
            EXPECT_FALSE(allowed(game::textAtom(m_t, ""), month));
            EXPECT_FALSE(allowed(food("ICECREAM_HAKUTO"), month)); // a constant of no list
            EXPECT_FALSE(allowed(kNullStringAtom, month));
        }
    }),
        "");
}

TEST_F(RosterTest, VerifyOrderReportsEachBreachUnderTheCustomersName)
{
    ASSERT_EQ(inGame([&] {
        // Two well-formed orders: nothing to report.
        const Atom good = holding({ order(0), order(4) });
        EXPECT_TRUE(reports(good).empty());

        // One regular order plus twelve months makes 13. It is a lambda so that each call gives a
        // separate definition: one is later renamed and the other is turned into a closer.
        const auto thirteen = [&] {
            const Atom d = holding({ order(0) });
            for (const double month : { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 })
                game::call(m_t, d, "addCustomerOrder", { order(month) });
            return d;
        };
        const Atom regularWithThirteen = thirteen();
        EXPECT_EQ(reports(regularWithThirteen),
            (std::vector<std::string> { "Test - Customer only has 13 orders." }));
        const Atom closer = thirteen();
        // The same 13 orders that were reported for a regular customer are right for a closer. The
        // flag alone decides which count is expected, and the next case shows the reverse with two
        // orders.
        game::set(m_t, closer, "isCloser", kTrueAtom);
        EXPECT_TRUE(reports(closer).empty());
        const Atom shortCloser = holding({ order(0), order(4) });
        game::set(m_t, shortCloser, "isCloser", kTrueAtom);
        EXPECT_EQ(reports(shortCloser), (std::vector<std::string> { "Test - CLOSER: Only has 2 orders." }));
        // The food critic is skipped whatever he holds.
        game::set(m_t, regularWithThirteen, "customerName", game::textAtom(m_t, "Vuro"));
        EXPECT_TRUE(reports(regularWithThirteen).empty());

        // Toppings: four pass (a long drop among them), five do not.
        const Atom four = order(0);
        game::call(m_t, four, "addToppings", { food("SYRUP_CHOCOLATE"), food("MIXABLE_PEANUTS") });
        game::call(m_t, four, "addLongDrop", { food("DROP_BANANA") });
        EXPECT_TRUE(reports(holding({ four, order(4) })).empty());
        // One topping from order(0), three added here and the long drop make five, one over the
        // limit.
        const Atom five = order(0);
        game::call(m_t, five, "addToppings",
            { food("SYRUP_CHOCOLATE"), food("MIXABLE_PEANUTS"), food("SHAKER_SPRINKLES") });
        game::call(m_t, five, "addLongDrop", { food("DROP_BANANA") });
        EXPECT_EQ(reports(holding({ five, order(4) })),
            (std::vector<std::string> { "Test - ERROR: TOO MANY TOPPINGS IN THIS ORDER!" }));
        // Constructed directly because order() would add a topping. The three full sections keep
        // the scoop count right, so the missing toppings are the only thing to report.
        const Atom bare = game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) });
        for (int i = 0; i < 3; ++i)
            game::call(m_t, bare, "addSection",
                { food("DOUGH_FUDGE"), food("MIXABLE_TOFFEE"), food("ICECREAM_MOCHA"),
                    game::textAtom(m_t, "") });
        EXPECT_EQ(reports(holding({ bare, order(4) })),
            (std::vector<std::string> { "Test - ERROR: doesn't have any toppings." }));

        // Drops: an empty text is no drop; a long drop is reported as such
        // and gets no month test; a holiday drop outside its month is.
        const Atom drops = game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) });
        const Atom none = game::textAtom(m_t, "");
        // Makes three sections that differ only in their drop, so each expected line can be traced
        // to one section. The number at the end of the wrong-month line is the order's month, 0
        // here.
        for (const Atom drop : { none, food("DROP_BANANA"), food("DROP_GUMMYSPIDER") })
            game::call(m_t, drops, "addSection",
                { food("DOUGH_FUDGE"), food("MIXABLE_TOFFEE"), food("ICECREAM_MOCHA"), drop });
        // Needed so that the missing-toppings report does not join the two drop reports.
        game::call(m_t, drops, "addToppings", { food("SYRUP_CHOCOLATE") });
        EXPECT_EQ(reports(holding({ drops, order(4) })),
            (std::vector<std::string> {
                "Test - ERROR: drop_banana WAS ADDED AS A REGULAR DROP INSTEAD OF A LONG DROP.",
                "Test - ERROR: DROP IN THE WRONG MONTH: drop_gummyspider, 0" }));

        // Kinds and months, in the check's order: cookie, mixable, ice
        // cream, topping.
        const Atom mixed = game::construct(m_t, "verodIred.data.CustomerOrder", { num(0) });
        // The first section has a mixable in the cookie's place, then a February mixable and an
        // October ice cream in a month 0 order. Its cherry drop is fine.
        game::call(m_t, mixed, "addSection",
            { food("MIXABLE_TOFFEE"), food("MIXABLE_XANDOS"), food("ICECREAM_COBWEB"), food("DROP_CHERRY") });
        // The second section has a valid cookie, but its mixable, ice cream and drop are each of
        // the wrong kind.
        game::call(m_t, mixed, "addSection",
            { food("DOUGH_FUDGE"), food("ICECREAM_MOCHA"), food("MIXABLE_TOFFEE"), food("SYRUP_CHOCOLATE") });
        game::call(m_t, mixed, "addToppings", { food("MIXABLE_TOFFEE"), food("SYRUP_WITCHSBREW") });
        // The report goes kind by kind across both sections, not section by section. Eight bad
        // items give one line each, since an item of the wrong kind gets no month line as well.
        // The ninth line comes from having two sections instead of three.
        EXPECT_EQ(reports(holding({ mixed, order(4) })),
            (std::vector<std::string> { "Test - ERROR: THIS ISN'T A COOKIE: mix_toffee",
                "Test - ERROR: MIXABLE IN THE WRONG MONTH: mix_xandos, 0",
                "Test - ERROR: THIS ISN'T A MIXABLE: icecream_mochachocolatechunk",
                "Test - ERROR: ICE CREAM IN THE WRONG MONTH: icecream_cobwebripple, 0",
                "Test - ERROR: THIS ISN'T AN ICE CREAM: mix_toffee",
                "Test - ERROR: THIS ISN'T A DROP: syrup_chocolate",
                "Test - ERROR: THIS ISN'T A TOPPING: mix_toffee",
                "Test - ERROR: TOPPING IN THE WRONG MONTH: syrup_witchsbrew, 0",
                "Test - ERROR: You have 2 scoops, you need 3!" }));

        // Three sections with a fourth drop pushed by hand: a list not of 3,
        // reported with the smallest count.
        const Atom extra = order(0);
        // addSection is given one item of each kind, so pushing straight onto the list is how the
        // test gets uneven lengths: 3 cookies, 3 mixables, 3 ice creams and 4 drops. The smallest,
        // 3, is the number in the message.
        game::call(m_t, game::get(m_t, extra, "drops"), "push", { food("DROP_CHERRY") });
        EXPECT_EQ(reports(holding({ extra, order(4) })),
            (std::vector<std::string> { "Test - ERROR: You have 3 scoops, you need 3!" }));
        const Atom twoSections = order(0, 2);
        EXPECT_EQ(reports(holding({ twoSections, order(4) })),
            (std::vector<std::string> { "Test - ERROR: You have 2 scoops, you need 3!" }));
    }),
        "");
}

TEST_F(RosterTest, TheEntriesCarryTheirOwnValues)
{
    ASSERT_EQ(inGame([&] {
        const auto make = [&](const char* cls) { return game::construct(m_t, std::string(kRoster) + cls); };
        const Atom vadezi = make("CustomerVadezi");
        // Positions do not match month numbers: March is at position 1 and February at position
        // 12. Code that wants a given month should use getCustomerOrder and not index the list by
        // month.
        EXPECT_EQ(months(vadezi), (std::vector<double> { 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 }));
        const Atom first = at(orders(vadezi), 0);
        EXPECT_EQ(textOf(at(game::get(m_t, first, "cookies"), 0)), "cookie_peanutbutter");
        EXPECT_EQ(textOf(at(game::get(m_t, first, "mixables"), 0)), "mix_butterzingerbits");
        EXPECT_EQ(textOf(at(game::get(m_t, first, "icecreams"), 0)), "icecream_cookiedough");
        EXPECT_EQ(textOf(at(game::get(m_t, first, "drops"), 0)), "drop_saltedcaramel");
        EXPECT_EQ(texts(game::get(m_t, first, "toppings")),
            (std::vector<std::string> { "syrup_chocolatevadezi", "syrup_chocolate", "shavedchocolate" }));
        EXPECT_EQ(text(vadezi, "houseColor"), "brown");
        EXPECT_EQ(text(vadezi, "thumbColor"), "yellow");
        EXPECT_EQ(game::get(m_t, vadezi, "isHuge"), kTrueAtom);
        EXPECT_EQ(game::get(m_t, vadezi, "isCloser"), kTrueAtom);
        EXPECT_EQ(number(vadezi, "holidayOutfit"), 10);
        EXPECT_EQ(number(vadezi, "quilldeckNumber"), 0);
        EXPECT_EQ(texts(game::get(m_t, vadezi, "stickers")),
            (std::vector<std::string> { "coconuts", "chilifeather", "anchovy" }));

        const Atom franco = make("CustomerFranco");
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(texts(game::get(m_t, at(orders(franco), i), "drops")),
                (std::vector<std::string> { "", "", "" }));
        EXPECT_EQ(text(franco, "customerFirstGame"), "Zumpa's Crumbola");

        const Atom greg = make("CustomerGreg");
        EXPECT_EQ(texts(game::get(m_t, at(orders(greg), 0), "toppings")),
            (std::vector<std::string> { "syrup_strawberry" }));

        const Atom zuvev = make("CustomerZuvev");
        EXPECT_EQ(number(zuvev, "secretSpecialIndex"), 1);
        // Looks the order up by month with newYear set, so that the first-year rule cannot step
        // in. The last topping is where a long drop is stored. The empty check is needed because
        // back() on an empty vector is undefined.
        const auto lastTopping = [&](Atom definition, double month) {
            const std::vector<std::string> all = texts(game::get(
                m_t, game::call(m_t, definition, "getCustomerOrder", { num(month), kTrueAtom }), "toppings"));
            return all.empty() ? std::string() : all.back();
        };
        EXPECT_EQ(lastTopping(zuvev, 5), "drop_churro");
        EXPECT_EQ(lastTopping(zuvev, 12), "drop_candycane");
        // The November order ends with an ordinary topping and no long drop, unlike the May and
        // December ones above.
        EXPECT_EQ(lastTopping(zuvev, 11), "cookiedough");

        const Atom scarlett = make("CustomerScarlett");
        EXPECT_EQ(text(scarlett, "holidayHandExtra"), "cupidbow");
        EXPECT_EQ(number(scarlett, "holidayOutfit"), 2);
        EXPECT_EQ(months(scarlett), (std::vector<double> { 0, 2 }));

        // The clip name leaves out the space. The two fields are stored separately, and the
        // registry's look-up by name accepts either.
        const Atom wylan = make("CustomerWylanB");
        EXPECT_EQ(text(wylan, "customerName"), "Wylan B");
        EXPECT_EQ(text(wylan, "customerClipName"), "WylanB");
        EXPECT_EQ(text(make("CustomerZivuzVediru"), "customerFirstGame"), "Zumpa's Crumbola");
        EXPECT_EQ(game::get(m_t, make("CustomerZumpaBartolo"), "usesTallPhone"), kTrueAtom);
    }),
        "");
}

TEST_F(RosterTest, TheGroupsRowsHoldTheirOwnValues)
{
    ASSERT_EQ(inGame([&] {
        const auto make = [&](const char* cls) { return game::construct(m_t, std::string(kRoster) + cls); };
        const auto foods = [&](std::initializer_list<const char*> constants) {
            std::vector<std::string> out;
            for (const char* constant : constants)
                out.push_back(textOf(food(constant)));
            return out;
        };
        // Takes a position in the order list, not a month: 0 is the regular order and, for a
        // customer with two orders, 1 is the holiday one.
        const auto toppingsOf = [&](Atom definition, uint32_t i) {
            return texts(game::get(m_t, at(orders(definition), i), "toppings"));
        };
        const std::vector<double> closerMonths { 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 };

        // The closers are the registry's first seven, among them the food
        // critic (group 1's only one) and Verudu (group 4's).
        std::set<std::string> closers;
        // Reads the flag from every roster class, so an unexpected closer fails the comparison
        // just as a missing one does. make() takes a C string; the temporary std::string lives
        // until the condition has been evaluated.
        for (const roster::RosterEntry& entry : roster::rosterEntries())
            if (game::get(m_t, make(std::string(entry.className).c_str()), "isCloser") == kTrueAtom)
                closers.insert(std::string(entry.className));
        EXPECT_EQ(closers,
            (std::set<std::string> { "CustomerVuro", "CustomerVadezi", "CustomerZoduvor", "CustomerDaVava",
                "CustomerZuvev", "CustomerVerudu", "CustomerZorizod" }));

        // Group 1: the food critic keeps exactly the base's two placeholders.
        const Atom vuro = make("CustomerVuro");
        // Vuro is flagged as a closer but has two orders instead of thirteen. Code that expects a
        // closer to have an order for each month has to leave him out, as the yearly test below
        // does.
        EXPECT_EQ(months(vuro), (std::vector<double> { 0, 10 }));
        EXPECT_EQ(toppingsOf(vuro, 0), foods({ "SHAKER_SPRINKLES", "SYRUP_STRAWBERRY", "DROP_BANANA" }));
        EXPECT_EQ(toppingsOf(vuro, 1), foods({ "SHAKER_SPRINKLES", "SYRUP_WITCHSBREW", "DROP_BANANA" }));
        for (const char* cls : { "CustomerSteven", "CustomerDuzaVediru" }) {
            SCOPED_TRACE(cls);
            const Atom definition = make(cls);
            // An assertion and not an expectation, because the loop reads positions 0 and 1. On
            // failure it leaves the work lambda, so the checks after it do not run.
            ASSERT_EQ(number(orders(definition), "length"), 2);
            for (uint32_t i = 0; i < 2; ++i) {
                const std::vector<std::string> drops
                    = texts(game::get(m_t, at(orders(definition), i), "drops"));
                // Guards the three subscripts below, which would read past the end of a shorter
                // vector.
                ASSERT_EQ(drops.size(), 3u);
                EXPECT_EQ(drops[0], "");
                EXPECT_NE(drops[1], "");
                EXPECT_EQ(drops[2], "");
            }
        }
        // Three toppings and a long drop make four, exactly the most verifyOrder lets through.
        EXPECT_EQ(toppingsOf(make("CustomerCameo"), 0),
            foods({ "SYRUP_BUTTERSCOTCH", "MIXABLE_PEANUTS", "SHAKER_PISTACHIOS", "DROP_BANANA" }));
        const Atom vared = make("CustomerVaredDozavir");
        EXPECT_EQ(text(vared, "customerName"), "Vaded Eziveze");
        EXPECT_EQ(text(vared, "customerClipName"), "VaredDozavir");

        // Group 2.
        EXPECT_EQ(months(make("CustomerDaVava")), closerMonths);
        const Atom santa = make("CustomerSanta");
        EXPECT_EQ(months(santa), (std::vector<double> { 0, 12 }));
        EXPECT_EQ(
            toppingsOf(santa, 0), foods({ "SYRUP_WHIPPEDCREAM", "SYRUP_STRAWBERRY", "SHAKER_PISTACHIOS" }));
        EXPECT_EQ(toppingsOf(santa, 1).back(), textOf(food("DROP_CANDYCANE")));

        // Group 3.
        const Atom vazivi = make("CustomerVazivi");
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(texts(game::get(m_t, at(orders(vazivi), i), "drops")),
                (std::vector<std::string> { "", "", "" }));
        // The values are kept next to their class names so that a failure names the class. Joy's 0
        // is a real index and must not be confused with the base's -1.
        const struct {
            const char* cls;
            double special;
        } specials[] = { { "CustomerJoy", 0 }, { "CustomerZaro", 21 }, { "CustomerZuza", 26 },
            { "CustomerNick", 5 }, { "CustomerKingsley", 8 } };
        for (const auto& c : specials)
            EXPECT_EQ(number(make(c.cls), "secretSpecialIndex"), c.special) << c.cls;
        EXPECT_EQ(game::get(m_t, make("CustomerKingsley"), "isHuge"), kTrueAtom);
        const Atom sasha = make("CustomerSasha");
        EXPECT_EQ(text(sasha, "holidayHandExtra"), "mackpail");
        EXPECT_EQ(number(sasha, "holidayOutfit"), 10);
        // Having a hand extra does not set the holiday hands flag; the two fields are independent.
        EXPECT_EQ(game::get(m_t, sasha, "hasHolidayHands"), kFalseAtom);
        EXPECT_EQ(text(sasha, "customerFirstGame"), "Zumpa's Crumbola");
        EXPECT_EQ(number(make("CustomerYui"), "quilldeckNumber"), 0);

        // Groups 4 and 5; Willow and Sue go by other names, clipped alike.
        EXPECT_EQ(months(make("CustomerVerudu")), closerMonths);
        EXPECT_EQ(toppingsOf(make("CustomerVerovev"), 0),
            foods({ "SYRUP_WHIPPEDCREAM", "SHAKER_MINIMALLOWS", "DROP_BANANA" }));
        // Only the first element names std::pair. The list takes its element type from it, and the
        // second braced pair is converted to match.
        for (const auto& [cls, name] :
            { std::pair { "CustomerWillow", "Revodi" }, { "CustomerSue", "Vuz" } }) {
            const Atom definition = make(cls);
            EXPECT_EQ(text(definition, "customerName"), name);
            EXPECT_EQ(text(definition, "customerClipName"), name);
        }
        EXPECT_EQ(text(make("CustomerAllan"), "alternateHandExtra"), "hockeystick");
    }),
        "");
}

// What the lookup gives each customer through the year: the starter
// month's holiday order only from the second year, the holiday order in its
// own month and the regular one in the eleven others; a closer its month's
// own. No regular order holds a holiday ingredient.
TEST_F(RosterTest, EachCustomerOrdersByTheMonth)
{
    ASSERT_EQ(inGame([&] {
        const Atom foodData = game::definition(m_t, "verodIred.data.FoodData");
        std::set<std::string> holidayItems;
        // The outer list is read by month number, so January is at 1 and position 0 is not
        // touched. The set merges repeats, which makes 60 the number of different holiday items.
        const Atom holidays = game::get(m_t, foodData, "holidayItems");
        for (uint32_t m = 1; m <= 12; ++m)
            for (const std::string& item : texts(at(holidays, m)))
                holidayItems.insert(item);
        // Stops here if the set is not what is expected. With an empty set, the check at the end
        // that regular orders hold no holiday item would pass without testing anything.
        ASSERT_EQ(holidayItems.size(), 60u);

        const Atom robby = game::construct(m_t, std::string(kRoster) + "CustomerRobby");
        EXPECT_EQ(months(robby), (std::vector<double> { 0, 2 }));
        const auto lookup = [&](Atom definition, double month, bool newYear) {
            return game::call(m_t, definition, "getCustomerOrder", { num(month), booleanToAtom(newYear) });
        };
        // Robby shows the first-year rule on a regular customer whose holiday is the starter
        // month: month 2 gives position 0 at first and position 1 once newYear is true.
        EXPECT_EQ(lookup(robby, 2, false), at(orders(robby), 0));
        EXPECT_EQ(lookup(robby, 2, true), at(orders(robby), 1));

        for (const roster::RosterEntry& entry : roster::rosterEntries()) {
            SCOPED_TRACE(std::string(entry.className));
            const Atom definition = game::construct(m_t, std::string(kRoster) + std::string(entry.className));
            const Atom list = orders(definition);
            const Atom regular = at(list, 0);
            // The comparisons below take position 0 as the regular order, so this has to hold
            // before they mean anything.
            ASSERT_EQ(number(regular, "month"), 0);
            // The food critic's placeholders are a regular customer's pair.
            const bool closer
                = game::get(m_t, definition, "isCloser") == kTrueAtom && entry.className != "CustomerVuro";
            // For a customer who is not a closer, the second order is the holiday one. The 0 for
            // closers is a filler that their branch in the loop does not read.
            const double holiday = closer ? 0 : number(at(list, 1), "month");
            // The first year: the starter month gives everyone the regular order.
            EXPECT_EQ(lookup(definition, 2, false), regular);
            // newYear is true throughout, so February is treated like any other month.
            for (double month = 1; month <= 12; ++month) {
                SCOPED_TRACE(month);
                const Atom got = lookup(definition, month, true);
                if (closer) {
                    EXPECT_EQ(number(got, "month"), month);
                } else {
                    // Compares the order objects themselves. For Santa, whose holiday month is 12,
                    // months 1 to 11 must give position 0 and month 12 must give position 1.
                    EXPECT_EQ(got, month == holiday ? at(list, 1) : regular);
                }
            }
            // A regular order is served in many months, so a holiday ingredient in it would be out
            // of season for most of them. All five lists are searched, because holiday items occur
            // among toppings and drops as well as in the dough, mixables and ice creams.
            for (const char* kind : { "cookies", "mixables", "icecreams", "drops", "toppings" })
                for (const std::string& item : texts(game::get(m_t, regular, kind)))
                    EXPECT_EQ(holidayItems.count(item), 0u) << kind << " " << item;
        }
    }),
        "");
}

// Every class of the roster, made by its full name through the movie's
// domain, reads back its row: each assigned field, each order's month,
// sections and toppings in order, and every field its row leaves out at the
// base's value; and the development check over the whole roster finds the
// one order that is too full.
TEST_F(RosterTest, EveryRosterClassReadsBackItsRow)
{
    // The registry's indexes 1 to 116, each once and in order; with the
    // plain definition at 0 they are its 117 definitions.
    const std::span<const roster::RosterEntry> entries = roster::rosterEntries();
    ASSERT_EQ(entries.size(), 116u);
    // Position i must hold index i + 1, which rules out gaps, repeats and a changed order in one
    // pass.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].index, int32_t(i + 1)) << entries[i].className;
    std::set<std::string_view> classes;
    for (const roster::RosterEntry& entry : entries)
        EXPECT_TRUE(classes.insert(entry.className).second) << entry.className;

    // The fields a row may set, other than the stickers and the orders.
    constexpr const char* kFields[] = { "customerName", "customerClipName", "customerFirstGame", "thumbColor",
        "houseColor", "isCloser", "isHuge", "holidayOutfit", "holidayHandExtra", "hasHolidayMouth",
        "hasHolidayEyes", "hasHolidayHands", "hasHolidayShoes", "hasAlternateMouth", "hasAlternateEyes",
        "hasAlternateHands", "hasAlternateShoes", "alternateHandExtra", "notInPool", "quilldeckNumber",
        "secretSpecialIndex", "livesInApartment", "usesTallPhone", "usesShortPhone" };
    // Declared outside the lambda so that the reports of all customers add up and can be compared
    // once, after the loop.
    std::vector<std::string> findings;

    ASSERT_EQ(inGame([&] {
        ScriptObject* foodData = game::objectOf(game::definition(m_t, "verodIred.data.FoodData"));
        ScriptObject* gameData = game::objectOf(game::definition(m_t, "verodIred.data.GameData"));
        // A row names an ingredient by a pointer to a getter, which is called here on a wrapper
        // around the FoodData class. A null pointer means the row leaves that place out and gives
        // an empty text.
        const auto foodText = [&](roster::FoodConstant constant) {
            return constant ? textOf((roster::Food(foodData).*constant)()->toAtom()) : std::string();
        };
        // A null month pointer stands for the regular order and gives 0, so it needs no GameData
        // constant.
        const auto monthOf = [&](roster::MonthConstant constant) {
            return constant ? (roster::Months(gameData).*constant)() : 0.0;
        };
        // The class itself, used for the type check, while the next line makes an instance whose
        // fields supply the default values.
        const Atom base = game::definition(m_t, "verodIred.data.CustomerDataFile");
        const Atom plain = game::construct(m_t, "verodIred.data.CustomerDataFile");
        for (const roster::RosterEntry& entry : entries) {
            SCOPED_TRACE(std::string(entry.className));
            const Atom definition = game::construct(m_t, std::string(kRoster) + std::string(entry.className));
            // A CustomerDataFile (coercion to another class raises TypeError).
            EXPECT_EQ(ClassClosure::fromAtom(base)->coerceAtom(definition), definition);
            // Covers the fields a row does not assign; the loop after it covers the ones it does.
            // A field missing from kFields would go unnoticed if a class set it without its row
            // saying so.
            for (const char* field : kFields) {
                // Wrapping the name in a string_view makes this a comparison of characters and not
                // of pointers.
                const bool assigned = std::any_of(entry.fields.begin(), entry.fields.end(),
                    [&](const roster::Assignment& a) { return a.field == std::string_view(field); });
                if (!assigned) {
                    // Reading both sides as text lets strings, numbers, Booleans and nulls share
                    // one comparison.
                    EXPECT_EQ(text(definition, field), text(plain, field)) << field << " left at the base's";
                }
            }
            for (const roster::Assignment& a : entry.fields) {
                SCOPED_TRACE(std::string(a.field));
                const Atom value = game::get(m_t, definition, a.field);
                // The kind tells which member of the assignment holds the expected value: texts,
                // number or month. A new kind needs its own case here, or its fields would pass
                // unchecked.
                switch (a.kind) {
                case roster::Assigned::kText:
                    EXPECT_EQ(textOf(value), std::string(a.texts[0]));
                    break;
                case roster::Assigned::kTexts:
                    EXPECT_EQ(texts(value), (std::vector<std::string>(a.texts.begin(), a.texts.end())));
                    break;
                case roster::Assigned::kBoolean:
                    // The row keeps a Boolean in its number member, where anything but 0 means
                    // true. The field must hold a real Boolean atom, not a number.
                    EXPECT_EQ(value, a.number ? kTrueAtom : kFalseAtom);
                    break;
                case roster::Assigned::kNumber:
                    EXPECT_EQ(m_t->core()->atomToNumber(value), a.number);
                    break;
                case roster::Assigned::kMonth:
                    EXPECT_EQ(m_t->core()->atomToNumber(value), monthOf(a.month));
                    break;
                }
            }
            // A row without orders is expected to have the base's placeholder orders, so the
            // checks below run for it as well.
            const std::span<const roster::OrderRow> rows
                = entry.orders.empty() ? roster::placeholderOrders() : entry.orders;
            const Atom list = orders(definition);
            // The loop below indexes both lists by the row count. Stopping here on a mismatch
            // avoids reading orders that are not there, but it also ends the pass over the
            // remaining classes.
            ASSERT_EQ(number(list, "length"), double(rows.size()));
            for (uint32_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(i);
                const roster::OrderRow& row = rows[i];
                const Atom o = at(list, i);
                EXPECT_EQ(number(o, "month"), monthOf(row.month));
                // The row groups ingredients by section, while the order keeps one list per kind.
                // These vectors turn the first layout into the second, so entry n of the first
                // four lists belongs to section n.
                std::vector<std::string> cookies, mixables, icecreams, drops, toppings;
                for (const roster::Section& section : row.sections) {
                    cookies.push_back(foodText(section.dough));
                    mixables.push_back(foodText(section.mixable));
                    icecreams.push_back(foodText(section.icecream));
                    drops.push_back(foodText(section.drop));
                }
                // toppingCount says how many places of the row are in use; the ones after it are
                // not read.
                for (uint32_t t = 0; t < row.toppingCount; ++t)
                    toppings.push_back(foodText(row.toppings[t]));
                // The long drop goes in after the toppings because the order stores it last in the
                // same list. Vazivi's September order therefore expects 4 + 1 = 5 entries here,
                // one more than verifyOrder allows.
                if (row.longDrop)
                    toppings.push_back(foodText(row.longDrop));
                EXPECT_EQ(texts(game::get(m_t, o, "cookies")), cookies);
                EXPECT_EQ(texts(game::get(m_t, o, "mixables")), mixables);
                EXPECT_EQ(texts(game::get(m_t, o, "icecreams")), icecreams);
                EXPECT_EQ(texts(game::get(m_t, o, "drops")), drops);
                EXPECT_EQ(texts(game::get(m_t, o, "toppings")), toppings);
            }
            // reports() clears the log on its next call, so each customer's lines are moved out
            // before the following class is checked.
            for (std::string& line : reports(definition))
                findings.push_back(std::move(line));
        }
    }),
        "");
    // Vazivi's September order: four toppings and a long drop.
    EXPECT_EQ(findings, (std::vector<std::string> { "Vazivi - ERROR: TOO MANY TOPPINGS IN THIS ORDER!" }));
}

} // namespace
