// game/customers/tests/BonusesTest.cpp: the lobby furniture a customer can
// reach from its place and line, and the activities standing customers then
// play: one customer a machine, nobody reads or plays at the counter, a huge
// customer never drinks, and three dancers make a dance party.
#include "game/customers/tests/FlowFixture.h"

namespace tvmplus::gametest {
namespace {

class BonusesTest : public FlowFixture {
protected:
    BonusesTest()
        : FlowFixture(GameStart::kOncePerSuite)
    {
    }
    // A catalogue piece with that activity, placed in the lobby at
    // (column, row) and taken to cover `width` columns.
    Atom place(const char* special, double column, double row, double width = 1)
    {
        const Atom items = get(moduleField("gameData"), "furniItems");
        for (uint32_t i = 0; i < uint32_t(numberOf(items, "length")); ++i) {
            const Atom data = get(items, std::to_string(i));
            if (textOf(get(data, "special")) != special)
                continue;
            put(data, "width", num(width));
            call(station(), "addFurni", { data, kFalseAtom, num(column), num(row) });
            const Atom pieces = get(station(), "furniItems");
            return get(pieces, std::to_string(uint32_t(numberOf(pieces, "length")) - 1));
        }
        ADD_FAILURE() << "no piece for " << special;
        return kNullAtom;
    }
    void clearLobby() { put(get(station(), "furniItems"), "length", num(0)); }
    double reach(const char* line, double place, bool noDrinks = false)
    {
        return numberOf(call(manager(), "getBonusesWithinRange",
                            { str(line), num(place), noDrinks ? kTrueAtom : kFalseAtom }),
            "length");
    }
    // n more customers, standing at the back of the order line.
    std::vector<Atom> standing(int n)
    {
        std::vector<Atom> out;
        for (int i = 0; i < n; ++i) {
            call(manager(), "addCustomer", { num(10 + lengthOf(line("orderline"))), kFalseAtom, num(-1) });
            const Atom c = inLine("orderline", lengthOf(line("orderline")) - 1);
            put(c, "isWalking", kFalseAtom);
            put(c, "isHuge", kFalseAtom);
            out.push_back(c);
        }
        return out;
    }
    std::string labelOf(Atom customer) { return textOf(get(get(customer, "clip"), "currentLabel")); }
};

TEST_F(BonusesTest, WhatACustomerCanReachFromItsPlace)
{
    const struct {
        const char* name;
        const char* special;
        double column, row, width;
        const char* line;
        double place;
        bool noDrinks;
        double found;
    } cases[] = {
        { "a machine beside the counter", "arcade", 3, 1, 1, "orderline", 0, false, 0 },
        { "the same machine from the wait line", "arcade", 3, 1, 1, "waitline", 0, false, 1 },
        { "no reading at the counter", "newspaper", 2, 1, 1, "orderline", 0, false, 0 },
        { "reading further back", "book", 6, 1, 1, "orderline", 1, false, 1 },
        { "a drink at the counter", "coffee", 2, 1, 1, "orderline", 0, false, 1 },
        { "no drink for a huge customer", "coffee", 2, 1, 1, "orderline", 0, true, 0 },
        { "music out of reach", "music", 9, 1, 1, "orderline", 1, false, 0 },
        { "two wide from column 4, place 0", "music", 4, 1, 2, "orderline", 0, false, 1 },
        { "two wide from column 4, place 1", "music", 4, 1, 2, "orderline", 1, false, 1 },
        { "two wide from column 4, place 2", "music", 4, 1, 2, "orderline", 2, false, 0 },
        { "the back row from the order line", "music", 2, 0, 1, "orderline", 0, false, 0 },
        { "the back row from the wait line", "music", 2, 0, 1, "waitline", 0, false, 1 },
        { "far places share the last columns", "music", 21, 1, 1, "waitline", 9, false, 1 },
        { "a score piece gives nothing", "score", 2, 1, 1, "waitline", 0, false, 0 },
    };
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        openDay(3);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            clearLobby();
            place(c.special, c.column, c.row, c.width);
            EXPECT_EQ(reach(c.line, c.place, c.noDrinks), c.found);
        }
        // An occupied machine is nobody else's.
        clearLobby();
        put(place("arcade", 3, 1), "isOccupied", kTrueAtom);
        EXPECT_EQ(reach("waitline", 0), 0);
    }),
        "");
}

TEST_F(BonusesTest, OneCustomerAMachine)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        openDay(3);
        setLineup({ 10, 11, 12 });
        const std::vector<Atom> c = standing(3);
        // Places 1 (columns 5-8) and 2 (8-10) both reach column 8.
        const Atom machine = place("arcade", 8, 1);
        put(machine, "clip", game::construct(m_t, "vexa.display.MovieClip"));
        call(manager(), "updateCustomersForBonuses");
        EXPECT_TRUE(truth(machine, "isOccupied"));
        EXPECT_EQ(get(get(c[1], "clip"), "parent"), get(machine, "clip"));
        EXPECT_EQ(labelOf(c[1]).rfind("playgame", 0), 0u) << labelOf(c[1]);
        EXPECT_NE(get(get(c[2], "clip"), "parent"), get(machine, "clip"));
        EXPECT_EQ(labelOf(c[2]).rfind("stand", 0), 0u) << labelOf(c[2]);
        // The next time the counter is shown, the machine is free again and
        // the customers are back in their line first.
        call(manager(), "updateCustomersForBonuses");
        EXPECT_EQ(get(get(c[1], "clip"), "parent"), get(machine, "clip"));
    }),
        "");
}

TEST_F(BonusesTest, AHugeCustomerNeverDrinksAndThreeDancersMakeAParty)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        openDay(3);
        setLineup({ 10, 11, 12 });
        // A tagged badge out of reach, so that none is earned.
        const Atom params = game::construct(m_t, "Object");
        put(params, "tagName", str("danceparty"));
        put(params, "targetAmount", num(1000));
        const Atom party = game::construct(m_t, "verodIred.data.Challenge", { str("tagged"), params });
        put(party, "tally", num(0));
        put(moduleField("challengeManager"), "badges", objects({ party }));
        std::vector<Atom> c = standing(2);
        // Music covering columns 1 to 10: places 0, 1 and 2 reach it.
        place("music", 1, 1, 10);
        for (int run = 0; run < 6; ++run)
            call(manager(), "updateCustomersForBonuses");
        EXPECT_EQ(numberOf(party, "tally"), 0) << "two dancers are no party";
        EXPECT_EQ(labelOf(c[0]).rfind("dance", 0), 0u) << labelOf(c[0]);
        c.push_back(standing(1).front());
        call(manager(), "updateCustomersForBonuses");
        EXPECT_EQ(numberOf(party, "tally"), 1);
        // Only a drink in reach: a huge customer stands instead.
        clearLobby();
        place("coffee", 1, 1, 10);
        put(c[0], "isHuge", kTrueAtom);
        call(manager(), "updateCustomersForBonuses");
        EXPECT_EQ(labelOf(c[0]).rfind("stand", 0), 0u) << labelOf(c[0]);
        EXPECT_EQ(labelOf(c[1]).rfind("drinkcoffee", 0), 0u) << labelOf(c[1]);
        EXPECT_EQ(logged("Error setting correct drink"), 0);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
