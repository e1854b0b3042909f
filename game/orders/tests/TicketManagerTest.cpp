// game/orders/tests/TicketManagerTest.cpp: the day's ticket rail: numbering,
// the hanger, stepping through the open tickets, the tray's width and the
// rail after the day.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

class TicketManagerTest : public OrdersTest {
protected:
    TicketManagerTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    // A new day's rail, with the display and customers its tickets reach.
    Atom newRail() { return openRail(); }
    // A rail that has issued `issued` tickets, of which only `open` remain.
    Atom railWith(int issued, std::initializer_list<int> open)
    {
        const Atom rail = newRail();
        std::vector<Atom> made;
        for (int i = 0; i < issued; ++i)
            made.push_back(call(rail, "addTicket", { num(10 + i) }));
        for (int i = 0; i < issued; ++i)
            if (std::find(open.begin(), open.end(), i + 1) == open.end())
                call(rail, "removeTicket", { made[size_t(i)] });
        return rail;
    }
    // The number of the ticket stepping finds, 0 for none.
    double step(Atom rail, double from, double direction)
    {
        const Atom found = call(rail, "getNextTicket", { num(from), num(direction) });
        return atomIsNull(found) ? 0 : numberOf(found, "ticketNumber");
    }
};

TEST_F(TicketManagerTest, NumbersRestartEachDayAndTheNewestTicketHangs)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = newRail();
        const Atom first = call(rail, "addTicket", { num(4) });
        EXPECT_EQ(numberOf(first, "ticketNumber"), 1);
        EXPECT_EQ(numberOf(first, "customerType"), 4);
        EXPECT_EQ(get(rail, "hangerTicket"), first);
        EXPECT_EQ(get(first, "isMovingToHanger"), kTrueAtom);
        const Atom second = call(rail, "addTicket", { num(7) });
        EXPECT_EQ(numberOf(second, "ticketNumber"), 2);
        EXPECT_EQ(get(rail, "hangerTicket"), second);
        EXPECT_EQ(get(first, "isLeavingHanger"), kTrueAtom);
        EXPECT_EQ(get(first, "isMovingToHanger"), kFalseAtom);

        // Removing the hanger ticket empties the hanger; the next one moves
        // nothing to the rail.
        call(rail, "removeTicket", { second });
        EXPECT_TRUE(atomIsNull(get(rail, "hangerTicket")));
        EXPECT_TRUE(atomIsNull(get(second, "gameObj"))); // destroyed
        call(first, "moveToHanger", { kTrueAtom });
        const Atom third = call(rail, "addTicket", { num(1) });
        EXPECT_EQ(numberOf(third, "ticketNumber"), 3);
        EXPECT_EQ(get(first, "isLeavingHanger"), kFalseAtom);
        EXPECT_EQ(numberOf(get(rail, "tickets"), "length"), 2);
        // A ticket not on the rail changes nothing.
        call(rail, "removeTicket", { second });
        EXPECT_EQ(numberOf(get(rail, "tickets"), "length"), 2);

        // The next day's rail starts again at 1.
        EXPECT_EQ(numberOf(call(newRail(), "addTicket", { num(4) }), "ticketNumber"), 1);
    }),
        "");
}

TEST_F(TicketManagerTest, SteppingForwardAndBackWrapsAroundTheOpenTickets)
{
    const struct {
        const char* name;
        int issued;
        std::initializer_list<int> open;
        double from, direction, found;
    } cases[] = {
        { "forward to the next open", 5, { 2, 3, 5 }, 3, 1, 5 },
        { "forward past the newest wraps to the oldest", 5, { 2, 3, 5 }, 5, 1, 2 },
        { "back before the oldest wraps to the newest", 5, { 2, 3, 5 }, 2, -1, 5 },
        { "back to the previous open", 5, { 2, 3, 5 }, 5, -1, 3 },
        { "an empty hanger forward gives the oldest", 5, { 2, 3, 5 }, 0, 1, 2 },
        { "an empty hanger back gives the newest", 5, { 2, 3, 5 }, 0, -1, 5 },
        // Numbers above 8 wrap back too.
        { "back from 9 with 9 and 10 open", 10, { 9, 10 }, 9, -1, 10 },
        { "a lone ticket forward", 1, { 1 }, 1, 1, 0 },
        { "a lone ticket back", 1, { 1 }, 1, -1, 0 },
        { "no wrap for other directions", 5, { 2, 3, 5 }, 3, -2, 0 },
        { "an empty rail", 3, {}, 0, 1, 0 },
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(step(railWith(c.issued, c.open), c.from, c.direction), c.found);
        }
    }),
        "");
}

TEST_F(TicketManagerTest, TheTraysWidthAndTheRailAfterTheDay)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = newRail();
        EXPECT_EQ(call(rail, "outOfTickets"), kTrueAtom);
        EXPECT_EQ(numberOf(call(rail, "getZoomWidth")), 0);
        std::vector<Atom> tickets;
        for (const double width : { 120.0, 130.0 }) {
            const Atom ticket = call(rail, "addTicket", { num(3) });
            const Atom pixels = game::construct(m_t, "vexa.display.BitmapData", { num(width), num(20) });
            put(ticket, "largeBitmap", game::construct(m_t, "vexa.display.Bitmap", { pixels }));
            tickets.push_back(ticket);
        }
        EXPECT_EQ(call(rail, "outOfTickets"), kFalseAtom);
        EXPECT_EQ(numberOf(call(rail, "getZoomWidth")), 262);
        call(rail, "zoomTickets");
        EXPECT_EQ(get(tickets[1], "isZooming"), kTrueAtom);
        call(rail, "stopZoomTickets");
        EXPECT_EQ(get(tickets[1], "isZooming"), kFalseAtom);
        call(rail, "updateManager");

        call(rail, "destroy");
        for (const Atom ticket : tickets)
            EXPECT_TRUE(atomIsNull(get(ticket, "gameObj")));
        EXPECT_EQ(call(rail, "outOfTickets"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(call(rail, "getNextTicket", { num(0), num(1) })));
        EXPECT_EQ(numberOf(call(rail, "getZoomWidth")), 0);
        call(rail, "updateManager");
        call(rail, "zoomTickets");
        EXPECT_TRUE(atomIsNull(get(rail, "tickets")));
    }),
        "");
    // A destroyed rail has no game left to make a ticket for: the ticket's
    // set-up meets the null game object, as script does.
    EXPECT_NE(inMovie([&] {
        const Atom rail = newRail();
        call(rail, "destroy");
        call(rail, "addTicket", { num(1) });
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
