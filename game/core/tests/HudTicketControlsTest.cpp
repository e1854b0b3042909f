// game/core/tests/HudTicketControlsTest.cpp: the display's ticket controls
// over a day's rail: stepping the hanger ticket and when a press is ignored,
// the zoom row's drag bounds, and the special button's refusal while both
// station buttons are hidden.
#include "game/orders/tests/OrdersFixture.h"

namespace tvmplus::gametest {
namespace {

class HudTicketControlsTest : public OrdersTest {
protected:
    HudTicketControlsTest()
        : OrdersTest(GameStart::kOncePerSuite)
    {
    }
    Atom hud() { return get(module(), "hud"); }
    double hangerNumber(Atom rail)
    {
        const Atom hanging = get(rail, "hangerTicket");
        return atomIsNull(hanging) ? 0 : numberOf(hanging, "ticketNumber");
    }
};

TEST_F(HudTicketControlsTest, TheArrowsStepTheHangerTicketUnlessTheRailIsBusy)
{
    ASSERT_EQ(inMovie([&] {
        // An empty rail: nothing to step to, silently.
        const Atom empty = openRail();
        call(hud(), "clickTicketRight", { kNullAtom });
        EXPECT_TRUE(atomIsNull(get(empty, "hangerTicket")));

        const struct {
            const char* name;
            const char* field; // of the display, the module or the rail
            char owner;
            Atom value;
        } refusals[] = {
            { "taking an order", "currentStation", 'h', text("takeOrder") },
            { "serving", "currentStation", 'h', text("diningGiveOrder") },
            { "during a switch", "duringTransition", 'h', kTrueAtom },
            { "paused", "isPaused", 'm', kTrueAtom },
            { "dragging a ticket", "isDraggingTicket", 'r', kTrueAtom },
            { "zoomed", "isZoomMode", 'h', kTrueAtom },
        };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.name);
            const Atom rail = openRail();
            call(rail, "addTicket", { num(2) });
            const Atom second = call(rail, "addTicket", { num(3) });
            put(hud(), "currentStation", text("build"));
            const Atom owner = r.owner == 'h' ? hud() : r.owner == 'm' ? module() : rail;
            put(owner, r.field, r.value);
            call(hud(), "clickTicketLeft", { kNullAtom });
            EXPECT_EQ(get(rail, "hangerTicket"), second);
            // The build station's restore after serving steps anyway.
            call(hud(), "changeActiveTicket", { num(1), kTrueAtom });
            EXPECT_EQ(hangerNumber(rail), 1);
            put(module(), "isPaused", kFalseAtom); // each case's display and rail are new
        }

        // Otherwise the hanger ticket goes back to the line first.
        const Atom rail = openRail();
        const Atom first = call(rail, "addTicket", { num(2) });
        const Atom second = call(rail, "addTicket", { num(3) });
        put(hud(), "currentStation", text("dough"));
        call(hud(), "clickTicketLeft", { kNullAtom });
        EXPECT_EQ(get(rail, "hangerTicket"), first);
        EXPECT_EQ(get(second, "isLeavingHanger"), kTrueAtom);
        EXPECT_EQ(get(first, "isMovingToHanger"), kTrueAtom);
        call(hud(), "clickTicketRight", { kNullAtom });
        EXPECT_EQ(get(rail, "hangerTicket"), second);
    }),
        "");
}

TEST_F(HudTicketControlsTest, TheZoomRowDragsLeftByItsExcessOnly)
{
    // Two tickets are narrower than any screen, twelve wider.
    for (const int count : { 2, 12 }) {
        SCOPED_TRACE(count);
        ASSERT_EQ(inMovie([&] {
            const Atom rail = openRail();
            put(hud(), "currentStation", text("order"));
            for (int i = 0; i < count; ++i)
                call(call(rail, "addTicket", { num(2) }), "finishDrawingTicket");
            call(hud(), "clickZoomTickets", { kNullAtom });
            ASSERT_EQ(get(hud(), "isZoomMode"), kTrueAtom);
            EXPECT_EQ(get(get(module(), "gameStage"), "mouseChildren"), kFalseAtom);
            EXPECT_EQ(get(hudChild("zoomholder"), "visible"), kTrueAtom);
            const double w = numberOf(call(rail, "getZoomWidth"));
            const double v = numberOf(module(), "OFFSCREEN_RIGHT") - numberOf(module(), "OFFSCREEN_LEFT");
            const Atom bounds = get(hud(), "zoomScrollBounds");
            if (w < v) {
                EXPECT_EQ(numberOf(bounds, "width"), 0);
                EXPECT_EQ(numberOf(bounds, "x"), 0);
            } else {
                EXPECT_EQ(numberOf(bounds, "width"), w - v);
                EXPECT_EQ(numberOf(bounds, "x"), -(w - v));
            }
            EXPECT_EQ(numberOf(bounds, "height"), 0);
            call(hud(), "clickZoomTickets", { kNullAtom });
            EXPECT_EQ(get(hud(), "isZoomMode"), kFalseAtom);
            EXPECT_EQ(get(get(module(), "gameStage"), "mouseChildren"), kTrueAtom);
        }),
            "");
    }
    ASSERT_EQ(inMovie([&] {
        const Atom rail = openRail();
        // A press with no ticket, during the tutorial or in a scene does nothing.
        call(hud(), "clickZoomTickets", { kNullAtom });
        EXPECT_EQ(get(hud(), "isZoomMode"), kFalseAtom);
        call(rail, "addTicket", { num(2) });
        put(hud(), "currentStation", text("giveOrder"));
        call(hud(), "clickZoomTickets", { kNullAtom });
        EXPECT_EQ(get(hud(), "isZoomMode"), kFalseAtom);
        put(hud(), "currentStation", text("order"));
        put(module(), "training", kTrueAtom);
        call(hud(), "clickZoomTickets", { kNullAtom });
        EXPECT_EQ(get(hud(), "isZoomMode"), kFalseAtom);
        put(module(), "training", kFalseAtom);
        // Nor while the panel has not finished closing.
        put(hudChild("toppanel"), "y", num(-24));
        call(hud(), "clickZoomTickets", { kNullAtom });
        EXPECT_EQ(get(hud(), "isZoomMode"), kFalseAtom);
    }),
        "");
}

TEST_F(HudTicketControlsTest, TheSpecialButtonWaitsWhileBothStationButtonsAreHidden)
{
    ASSERT_EQ(inMovie([&] {
        openRail();
        for (const char* button : { "station_left_btn", "station_right_btn" })
            put(hudChild(button), "visible", kFalseAtom);
        call(hud(), "clickSpecial", { kNullAtom });
        EXPECT_EQ(logged("CLICK SPECIAL"), 1);
        EXPECT_TRUE(atomIsNull(get(module(), "specialPopup")));
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
