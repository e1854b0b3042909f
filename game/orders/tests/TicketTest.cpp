// game/orders/tests/TicketTest.cpp: the order ticket on a day's rail: its
// tab's place, the panels' layout by sections and toppings, a special's one
// panel, the halving move, the baked picture, the zoom row's tap against a
// scroll and the hint its arrival on the hanger gives.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

// These tests drive the ticket through its script interface by name: a rail is opened,
// addTicket(2) makes tickets on it, an order goes into orderData, and positions, parents and flags
// are read back. The bodies run inside inMovie, which returns error text, so a script failure
// shows up in the comparison around it. One ticket is often reused for several orders, which also
// checks that a redraw replaces the old panels. Order matters: panels exist only until
// finishDrawingTicket, and zooming is tried on tickets already finished.
class TicketTest : public OrdersTest {
protected:
    TicketTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    Atom newOrder() { return game::construct(m_t, "verodIred.data.CustomerOrder"); }
    // The cookie, mix-in and cream are fixed, so a section gives two entries in panelParts (cookie
    // and cream) and one in panelSubParts (the mix-in). Only the drop varies between callers.
    void section(Atom order, const char* drop = "")
    {
        call(order, "addSection",
            { text("cookie_regular"), text("mix_peanuts"), text("icecream_vanilla"), text(drop) });
    }
    // The ticket redrawn for that order.
    void drawFor(Atom ticket, Atom order)
    {
        // createOrderPanels takes no argument and works from orderData, so the order has to be
        // stored first.
        put(ticket, "orderData", order);
        call(ticket, "createOrderPanels");
    }
    // Script lists are read by name, so the index is passed as text. The order is cookies, creams,
    // toppings, then the drop.
    Atom panel(Atom ticket, int k) { return get(get(ticket, "panelParts"), std::to_string(k)); }
    double panelCount(Atom ticket) { return numberOf(get(ticket, "panelParts"), "length"); }
};

TEST_F(TicketTest, TabsLineUpByNumberAndColumnsBySections)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        std::vector<Atom> tickets;
        for (int i = 0; i < 4; ++i)
            tickets.push_back(call(rail, "addTicket", { num(2) }));
        EXPECT_EQ(numberOf(get(tickets[0], "smallClip"), "x"), 27);
        // The first and fourth tabs fix the spacing: 27 + 3 * 22 = 93.
        EXPECT_EQ(numberOf(get(tickets[3], "smallClip"), "x"), 93);
        // The newest hangs (its tab lowered under the arrow); the rest lie in the line.
        EXPECT_EQ(numberOf(get(tickets[3], "smallClip"), "y"), 33);
        EXPECT_EQ(numberOf(get(tickets[2], "smallClip"), "y"), 30);
        // The arrow shares the x of the newest ticket's tab, since that is the ticket on the
        // hanger.
        EXPECT_EQ(numberOf(get(get(hudChild("toppanel"), "inside"), "hilitearrow"), "x"), 93);

        // Two columns stand 32 apart and three stand 28 apart. Each x list needs as many entries
        // as sections, because the loop below indexes it without a check.
        const struct {
            int sections;
            std::vector<double> x;
        } cases[] = { { 1, { 31 } }, { 2, { 14, 46 } }, { 3, { 3, 31, 59 } } };
        for (const auto& c : cases) {
            const Atom order = newOrder();
            for (int i = 0; i < c.sections; ++i)
                section(order);
            drawFor(tickets[0], order);
            // The same ticket is redrawn for each case, so counts of 2, 4 and 6 also show that
            // panels from the case before are gone.
            ASSERT_EQ(panelCount(tickets[0]), 2 * c.sections);
            for (int i = 0; i < c.sections; ++i) {
                SCOPED_TRACE(c.sections);
                const Atom cookie = panel(tickets[0], i);
                // Creams come after all the cookies: with three sections, the cookie at index 1
                // has its cream at 3 + 1 = 4.
                const Atom cream = panel(tickets[0], c.sections + i);
                EXPECT_EQ(numberOf(cookie, "x"), c.x[size_t(i)]);
                EXPECT_EQ(numberOf(cookie, "y"), 179);
                EXPECT_EQ(textOf(get(cookie, "currentLabel")), "cookie_regular");
                EXPECT_EQ(numberOf(cream, "x"), c.x[size_t(i)]);
                EXPECT_EQ(numberOf(cream, "y"), 147);
                // Panels are built hidden; drawTicketDetails reveals them later.
                EXPECT_EQ(get(cookie, "visible"), kFalseAtom);
                // The mix-in rides on its cookie.
                const Atom mix = get(get(tickets[0], "panelSubParts"), std::to_string(i));
                EXPECT_EQ(get(mix, "parent"), cookie);
                EXPECT_EQ(textOf(get(mix, "currentLabel")), "mix_peanuts");
                // This y is measured from the cookie, its parent, and not from the ticket as 179
                // and 147 are.
                EXPECT_EQ(numberOf(mix, "y"), 16);
            }
        }
    }),
        "");
}

TEST_F(TicketTest, ToppingsStackUpTheColumnAndALongDropSitsByTheDrops)
{
    ASSERT_EQ(inMovie([&] {
        const Atom ticket = call(openRail(), "addTicket", { num(2) });
        for (const bool withDrop : { true, false }) {
            SCOPED_TRACE(withDrop);
            const Atom order = newOrder();
            section(order, withDrop ? "drop_cherry" : "");
            call(order, "addToppings",
                { text("syrup_chocolate"), text("drop_banana"), text("rainbowsprinkles") });
            drawFor(ticket, order);
            // One section gives panels 0 and 1, the three toppings take 2 to 4, and a section's
            // drop comes last at 5.
            ASSERT_EQ(panelCount(ticket), withDrop ? 6 : 5);
            // drop_banana is second in the list but sits above the sprinkles at 79.5 either way. A
            // cherry at 29 pushes it down from 31 to 56.5, while the other two toppings keep their
            // places.
            const struct {
                int k;
                const char* label;
                double x, y;
            } panels[] = {
                { 2, "syrup_chocolate", 44, 125.5 },
                { 3, "drop_banana", 31, withDrop ? 56.5 : 31 },
                { 4, "rainbowsprinkles", 44, 79.5 },
            };
            for (const auto& p : panels) {
                EXPECT_EQ(textOf(get(panel(ticket, p.k), "currentLabel")), p.label);
                EXPECT_EQ(numberOf(panel(ticket, p.k), "x"), p.x) << p.label;
                EXPECT_EQ(numberOf(panel(ticket, p.k), "y"), p.y) << p.label;
            }
            if (withDrop) {
                EXPECT_EQ(textOf(get(panel(ticket, 5), "currentLabel")), "drop_cherry");
                EXPECT_EQ(numberOf(panel(ticket, 5), "y"), 29);
            }
            // Revealing a step shows its panel only.
            call(ticket, "drawTicketDetails", { num(3) });
            // The argument 3 is an index into panelParts, here the banana.
            EXPECT_EQ(get(panel(ticket, 3), "visible"), kTrueAtom);
            EXPECT_EQ(get(panel(ticket, 2), "visible"), kFalseAtom);
        }

        // A special's ticket is its logo: one panel.
        addCustomerManager();
        // The special's picture lives on the customer manager, so both are put in place before the
        // ticket is redrawn.
        put(get(module(), "customerManager"), "specialBMP",
            game::construct(m_t, "vexa.display.BitmapData", { num(40), num(20) }));
        const Atom special = newOrder();
        section(special, "drop_cherry");
        put(special, "isSpecial", kTrueAtom);
        drawFor(ticket, special);
        // The order still has a section with a drop, which would otherwise give three panels;
        // isSpecial overrides that layout.
        EXPECT_EQ(panelCount(ticket), 1);
        EXPECT_FALSE(atomIsNull(get(ticket, "panelSpecialBitmap")));
    }),
        "");
}

TEST_F(TicketTest, AMoveHalvesTheDistanceAndSnapsWithinAUnit)
{
    ASSERT_EQ(inMovie([&] {
        const Atom ticket = call(openRail(), "addTicket", { num(2) });
        call(ticket, "moveToHanger", { kTrueAtom });
        const Atom clip = get(ticket, "clip");
        EXPECT_EQ(get(clip, "parent"), hudChild("sidetray"));
        // The clip is put 3 units from its resting x of -84, so that the whole approach takes
        // three frames.
        put(clip, "x", num(-84 + 3));
        // The distance goes 3, 1.5, 0.75, then 0. The snap looks at the distance before the step:
        // 0.75 is left standing after the second frame and closed by the third.
        const double expected[] = { -84 + 1.5, -84 + 0.75, -84 };
        for (int frame = 0; frame < 3; ++frame) {
            call(ticket, "updateTicket");
            EXPECT_EQ(numberOf(clip, "x"), expected[frame]) << frame;
            // The flag drops in the same frame as the snap, not one later.
            EXPECT_EQ(get(ticket, "isMoving"), frame < 2 ? kTrueAtom : kFalseAtom) << frame;
        }
        // Leaving the hanger ends with the clip off the tray: a tab only.
        call(ticket, "moveToLine");
        for (int frame = 0; frame < 12; ++frame)
            call(ticket, "updateTicket");
        // The parent is checked after a run of updates because the clip leaves the tray when the
        // move ends, not when moveToLine is called.
        EXPECT_TRUE(atomIsNull(get(clip, "parent")));
        EXPECT_EQ(numberOf(get(ticket, "smallClip"), "y"), 30);
    }),
        "");
}

TEST_F(TicketTest, TheBakedTicketHoldsItsNumberAndLetsGoOfItsPanels)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        const Atom first = call(rail, "addTicket", { num(2) });
        const Atom second = call(rail, "addTicket", { num(2) });
        for (const Atom ticket : { first, second }) {
            call(ticket, "finishDrawingTicket");
            const Atom field = get(get(ticket, "clip"), "number_txt");
            EXPECT_EQ(textOf(get(field, "text")), "");
            // The number is part of the picture by now, so the live field is hidden.
            EXPECT_EQ(get(field, "visible"), kFalseAtom);
            EXPECT_EQ(get(ticket, "isDrawingOrder"), kFalseAtom);
            // Code that needs the panels has to run before finishDrawingTicket, which leaves both
            // their list and their holder null.
            EXPECT_TRUE(atomIsNull(get(ticket, "panelParts")));
            EXPECT_TRUE(atomIsNull(get(ticket, "panelHolder")));
            EXPECT_EQ(get(get(ticket, "largeBitmap"), "parent"), get(ticket, "clip"));
            EXPECT_EQ(get(get(ticket, "smallBitmap"), "parent"), get(get(ticket, "smallClip"), "holder"));
        }
        // The only difference between the two pictures is the number.
        const Atom a = get(first, "bmp");
        const Atom b = get(second, "bmp");
        // Sizes are compared first, so that a mismatch in width cannot be what makes compare
        // report a difference.
        EXPECT_EQ(numberOf(a, "width"), numberOf(b, "width"));
        // Two empty pictures would say nothing about the number.
        EXPECT_GT(numberOf(a, "width"), 0);
        EXPECT_NE(call(a, "compare", { b }), num(0));
    }),
        "");
}

TEST_F(TicketTest, AZoomedTicketIsPickedByATapNotByTheEndOfAScroll)
{
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        const Atom first = call(rail, "addTicket", { num(2) });
        const Atom second = call(rail, "addTicket", { num(2) });
        for (const Atom ticket : { first, second })
            call(ticket, "finishDrawingTicket");
        const Atom hud = get(module(), "hud");
        call(hud, "clickZoomTickets", { kNullAtom });
        ASSERT_EQ(get(hud, "isZoomMode"), kTrueAtom);
        EXPECT_EQ(get(get(first, "clip"), "parent"), hudChild("zoomholder"));

        // The drag distance is set by hand: 2 already counts as a scroll, while 1 below still
        // counts as a tap.
        put(hud, "zoomMovedX", num(2));
        call(first, "selectZoomedTicket", { kNullAtom });
        // The second ticket has hung there since it was added, and a refused pick leaves both it
        // and the zoom mode alone.
        EXPECT_EQ(get(rail, "hangerTicket"), second);
        EXPECT_EQ(logged("You were scrolling, don't select this ticket."), 1);
        EXPECT_EQ(get(hud, "isZoomMode"), kTrueAtom);

        put(hud, "zoomMovedX", num(1));
        call(first, "selectZoomedTicket", { kNullAtom });
        EXPECT_EQ(get(rail, "hangerTicket"), first);
        EXPECT_EQ(logged("Clicked Ticket 1"), 1);
        // The two tabs trade heights: the picked one drops to 33 and the one it replaces returns
        // to the line at 30.
        EXPECT_EQ(numberOf(get(first, "smallClip"), "y"), 33);
        EXPECT_EQ(numberOf(get(second, "smallClip"), "y"), 30);
        EXPECT_EQ(get(hud, "isZoomMode"), kFalseAtom);
        // Zoom mode is already off while the ticket is still on its way back, so the two flags
        // must not be taken for one another.
        EXPECT_EQ(get(first, "isUnzooming"), kTrueAtom);
    }),
        "");
}

// A special's ticket arriving where the special is made explains the cheat
// sheet until that is learnt; every other arrival runs the hint check.
TEST_F(TicketTest, ASpecialsTicketAtDoughOrBuildShowsTheCheatSheet)
{
    const char* check = "[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = true]]";
    // The cheat sheet needs all three: a special, no earlier training, and dough or build as the
    // station. Each of the last three rows breaks one of them.
    const struct {
        const char* station;
        bool special, trained, cheatSheet;
    } cases[] = {
        { "dough", true, false, true },
        { "build", true, false, true },
        { "bake", true, false, false },
        { "dough", false, false, false },
        { "dough", true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.station) + (c.special ? " special" : "") + (c.trained ? " trained" : ""));
        // Declared outside because setup and arrival run in separate inMovie calls, which keeps an
        // error in the arrival apart from one in the setup.
        Atom ticket = kNullAtom;
        ASSERT_EQ(inMovie([&] {
            ticket = call(openRail(), "addTicket", { num(2) });
            const Atom order = newOrder();
            section(order);
            put(order, "isSpecial", c.special ? kTrueAtom : kFalseAtom);
            put(ticket, "orderData", order);
            put(get(module(), "hud"), "currentStation", text(c.station));
            if (c.trained) // the last case: a new slot has learnt nothing
                call(get(module(), "userData"), "setTrained", { text("cheatsheet") });
        }),
            "");
        // Lines traced during setup must not count towards the check below.
        tracedLines().clear();
        const std::string error = inMovie([&] { call(ticket, "moveToHanger", { kFalseAtom }); });
        // The two outcomes exclude each other: a cheat sheet means the general check is not run at
        // all.
        EXPECT_EQ(logged(check), c.cheatSheet ? 0 : 1);
        if (c.cheatSheet) {
            // The hint is the display's to show.
            const bool shown
                = error.empty() && textOf(get(get(module(), "hud"), "whichContextTraining")) == "cheatsheet";
            // Either outcome proves that the ticket asked for the hint: the HUD names the cheat
            // sheet, or the error names showContextTraining as the call that failed.
            EXPECT_TRUE(shown || error.find("showContextTraining") != std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

} // namespace
} // namespace tvmplus::gametest
