// game/progress/tests/CookbookTest.cpp: the cookbook in the game's movie
// over a new slot: its list (order, tally, colours, sort modes, presses
// and drags, the fling's coast, the scroll dot, today's row brought into
// view), its hints and saving, its pages and the recipe ticket's panels,
// and the special pop-up's tray.
#include "game/core/tests/DayEndFixture.h"
#include "player/core/CorePlayer.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus::progresstest::cookbook {

class CookbookTest : public tvmplus::gametest::DayEndFixture {
protected:
    CookbookTest()
        : tvmplus::gametest::DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    Atom user() { return get(module(), "userData"); }
    void start()
    {
        newSlot();
        standSound();
    }
    // Owns the specials of those indices.
    void own(std::initializer_list<int> specials)
    {
        for (int i : specials)
            call(user(), "earnSpecial", { num(i), num(1) });
    }
    Atom open(bool inMenu = false)
    {
        m_container = game::construct(m_t, "vexa.display.MovieClip");
        call(module(), "addChild", { m_container });
        Atom params = kNullAtom;
        if (inMenu) {
            params = game::construct(m_t, "Object");
            put(params, "inMenu", kTrueAtom);
        }
        return game::construct(m_t, "verodIred.screens.CookbookScreen", { module(), m_container, params });
    }
    Atom child(Atom screen, const char* name) { return get(get(screen, "clip"), name); }
    std::string label(Atom screen, const char* name) { return textOf(get(child(screen, name), "text")); }
    Atom cell(Atom vector, int i) { return get(vector, std::to_string(i).c_str()); }
    Atom row(Atom screen, int i) { return cell(get(screen, "cookbookLinks"), i); }
    std::string rowName(Atom screen, int i) { return textOf(get(get(row(screen, i), "name_txt"), "text")); }
    double rowColour(Atom screen, int i) { return numberOf(get(row(screen, i), "name_txt"), "textColor"); }
    // A press as the game listens for it: a touch on multi-touch devices.
    void press(Atom target)
    {
        const bool touch = get(module(), "isMultiTouch") == kTrueAtom;
        call(target, "dispatchEvent",
            { game::construct(m_t, touch ? "vexa.events.TouchEvent" : "vexa.events.MouseEvent",
                { text(touch ? "touchBegin" : "mouseDown") }) });
    }
    void mousePress(Atom target)
    {
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
    }
    // The pointer where the clip's mouse is at (x, y), found from two probes.
    void pointerTo(Atom clip, double x, double y)
    {
        auto probe = [&](int sx, int sy) {
            m_session.player()->pointerPosition() = SPOINT { sx, sy };
            return std::pair<double, double>(numberOf(clip, "mouseX"), numberOf(clip, "mouseY"));
        };
        const auto a = probe(0, 0);
        const auto b = probe(2000, 2000);
        const double sx = (b.first - a.first) / 2000;
        const double sy = (b.second - a.second) / 2000;
        m_session.player()->pointerPosition()
            = SPOINT { int32_t(std::lround((x - a.first) / sx)), int32_t(std::lround((y - a.second) / sy)) };
    }
    // A press on the list, the list moved by dy, and a release over the
    // list's own y; what the release decided.
    bool pressAndRelease(Atom screen, double dy, double listY)
    {
        const Atom list = child(screen, "scrollarea");
        call(screen, "clickSideArea", { kNullAtom });
        put(list, "y", num(numberOf(list, "y") + dy));
        pointerTo(list, 20, listY);
        const bool wasPress = numberOf(screen, "sideEaseSpeed") == 0;
        call(screen, "releaseSideArea", { kNullAtom });
        return wasPress && numberOf(screen, "sideEaseSpeed") == 0
            && get(screen, "isDraggingSide") == kFalseAtom;
    }
    Atom m_container = kNullAtom;
};

TEST_F(CookbookTest, OpensOnTheSortedListWithItsTallyTrainingAndBlankPage)
{
    ASSERT_EQ(inMovie([&] {
        start();
        own({ 5, 0, 12 });
        const Atom screen = open();
        EXPECT_EQ(label(screen, "tally_txt"), "3/40");
        EXPECT_EQ(label(screen, "percent_txt"), "7%");
        EXPECT_EQ(textOf(get(get(child(screen, "sortholder"), "sort_txt"), "text")), "NAME");
        // Owned first, by title, then the rest as "???", every row 30 apart.
        std::vector<std::string> owned;
        for (int i = 0; i < 3; ++i)
            owned.push_back(rowName(screen, i));
        EXPECT_TRUE(std::is_sorted(owned.begin(), owned.end()));
        EXPECT_EQ(rowName(screen, 3), "???");
        EXPECT_EQ(numberOf(row(screen, 39), "y"), 39 * 30);
        EXPECT_EQ(rowColour(screen, 0), 0xA9650F);
        EXPECT_TRUE(atomIsNull(cell(get(screen, "cookbookLinkValues"), 3)));
        EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "listspecial");
        EXPECT_EQ(numberOf(child(screen, "pagebg"), "currentFrame"), 3);
        EXPECT_EQ(get(get(screen, "cookbookPage"), "isBlankPage"), kTrueAtom);
        // The dot rests at the top of its run.
        call(screen, "updateScreen");
        EXPECT_EQ(numberOf(child(screen, "scrollball"), "y"), 89);
        // A hint the art lacks leaves none.
        call(screen, "showContextTraining", { text("nosuchhint") });
        EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "none");
        EXPECT_TRUE(atomIsNull(get(screen, "trainingClip")));
        // Nothing changed: nothing saved.
        gametest::tracedLines().clear();
        call(screen, "destroy");
        EXPECT_FALSE(logged("SAVE SPECIAL DATA"));
    }),
        "");
}

TEST_F(CookbookTest, SortModesOrderTheOwnedRowsAndLabelTheBox)
{
    ASSERT_EQ(inMovie([&] {
        start();
        own({ 3, 20, 7 });
        call(user(), "setSpecialViewed", { num(20) });
        const Atom screen = open();
        const Atom box = child(screen, "sortbox");
        press(child(screen, "sortholder"));
        EXPECT_EQ(get(box, "visible"), kTrueAtom);
        EXPECT_EQ(numberOf(get(box, "bg_abc"), "currentFrame"), 2);
        struct Case {
            const char* button;
            const char* label;
        };
        for (const Case& c : { Case { "new_btn", "NEWEST" }, Case { "holiday_btn", "HOLIDAY" },
                 Case { "type_btn", "TYPE" }, Case { "abc_btn", "NAME" } }) {
            mousePress(get(box, c.button));
            EXPECT_EQ(textOf(get(get(child(screen, "sortholder"), "sort_txt"), "text")), c.label);
            EXPECT_EQ(get(box, "visible"), kFalseAtom);
            EXPECT_EQ(label(screen, "tally_txt"), "3/40");
            if (std::string(c.button) == "new_btn") {
                // Unviewed first, higher index first; the viewed one last.
                const Atom values = get(screen, "cookbookLinkValues");
                EXPECT_EQ(textOf(cell(values, 0)), "7");
                EXPECT_EQ(textOf(cell(values, 1)), "3");
                EXPECT_EQ(textOf(cell(values, 2)), "20");
            }
        }
        // A resize closes an open box.
        press(child(screen, "sortholder"));
        call(screen, "updateLayout", { kNullAtom });
        EXPECT_EQ(get(box, "visible"), kFalseAtom);
        call(screen, "destroy");
    }),
        "");
}

TEST_F(CookbookTest, APressOpensItsRowADragDoesNotAndAFlingCoasts)
{
    ASSERT_EQ(inMovie([&] {
        start();
        own({ 0, 1, 2 });
        const Atom screen = open();
        const Atom values = get(screen, "cookbookLinkValues");
        const Atom list = child(screen, "scrollarea");
        // Row 1 within 10 px: its page, viewed, the hint moves on.
        EXPECT_TRUE(pressAndRelease(screen, 10, 45));
        const double first = m_t->core()->atomToNumber(cell(values, 1));
        EXPECT_EQ(numberOf(screen, "lastClickedValue"), first);
        EXPECT_EQ(call(user(), "isSpecialViewed", { num(first) }), kTrueAtom);
        EXPECT_EQ(rowColour(screen, 1), 0x666666);
        EXPECT_TRUE(called("sound.playSound dropticket.wav"));
        EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "setspecial");
        EXPECT_EQ(get(get(screen, "cookbookPage"), "isBlankPage"), kFalseAtom);
        // 11 px is a drag: no page, a coast of 11.
        put(list, "y", num(74));
        const Atom page = get(screen, "cookbookPage");
        EXPECT_FALSE(pressAndRelease(screen, -11, 15));
        EXPECT_EQ(get(screen, "cookbookPage"), page);
        EXPECT_EQ(numberOf(screen, "sideEaseSpeed"), -11);
        // Off the list, above its first row and below its last: no row.
        put(list, "y", num(74));
        for (double y : { -5.0, 40 * 30 + 5.0 }) {
            call(screen, "clickSideArea", { kNullAtom });
            pointerTo(list, 20, y);
            call(screen, "releaseSideArea", { kNullAtom });
            EXPECT_EQ(get(screen, "isDraggingSide"), kFalseAtom) << y;
            EXPECT_EQ(get(screen, "cookbookPage"), page) << y;
        }
        // A fling of 150 in the last frame coasts at 80, then ×0.9.
        put(list, "y", num(74));
        call(screen, "clickSideArea", { kNullAtom });
        call(screen, "updateScreen");
        put(list, "y", num(74 - 150));
        pointerTo(list, 20, 500);
        call(screen, "releaseSideArea", { kNullAtom });
        EXPECT_EQ(numberOf(screen, "sideEaseSpeed"), -80);
        std::vector<double> ys;
        for (int i = 0; i < 3; ++i) {
            call(screen, "updateScreen");
            ys.push_back(numberOf(list, "y"));
        }
        EXPECT_NEAR(ys[0], -76 - 80, 0.05);
        EXPECT_NEAR(ys[1], -156 - 72, 0.05);
        EXPECT_NEAR(ys[2], -228 - 64.8, 0.05);
        for (int i = 0; i < 200; ++i)
            call(screen, "updateScreen");
        EXPECT_EQ(numberOf(screen, "sideEaseSpeed"), 0);
        // At the list's end the dot sits at the bottom of its run.
        put(list, "y", num(74 + 202 - numberOf(list, "height")));
        call(screen, "updateScreen");
        EXPECT_NEAR(numberOf(child(screen, "scrollball"), "y"), 263, 0.05);
        // A row pressed, so the cookbook saves as it goes.
        gametest::tracedLines().clear();
        call(screen, "destroy");
        EXPECT_TRUE(logged("SAVE SPECIAL DATA"));
    }),
        "");
}

TEST_F(CookbookTest, TodaysRowComesIntoViewNeverPastAnEnd)
{
    ASSERT_EQ(inMovie([&] {
        start();
        for (int i = 0; i < 40; ++i)
            own({ i });
        const Atom specials = call(get(module(), "gameData"), "getSpecials", { text("abc") });
        struct Case {
            int row;
            double y;
        };
        // Row 3 (y 90) stays; row 8 (240) sits 80 below the top; the last
        // stops at the list's end (74 + 202 less its height).
        for (const Case& c : { Case { 3, 74 }, Case { 8, 74 - 240 + 80 }, Case { 39, 0 } }) {
            put(user(), "currentSpecial", get(cell(specials, c.row), "index"));
            const Atom screen = open();
            const Atom list = child(screen, "scrollarea");
            EXPECT_EQ(numberOf(list, "y"), c.y ? c.y : 74 + 202 - numberOf(list, "height")) << c.row;
            EXPECT_EQ(rowColour(screen, c.row), 0x1EA600) << c.row;
            EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "none") << c.row;
            EXPECT_EQ(numberOf(child(screen, "pagebg"), "currentFrame"), 1) << c.row;
            call(screen, "destroy");
        }
    }),
        "");
}

TEST_F(CookbookTest, SettingASpecialFromItsPageAndThePauseMenusCookbook)
{
    ASSERT_EQ(inMovie([&] {
        start();
        own({ 0, 1, 2 });
        Atom screen = open();
        call(screen, "showCookbookSpecial", { num(2) });
        const Atom button = get(get(get(screen, "cookbookPage"), "clip"), "special_btn");
        EXPECT_EQ(numberOf(button, "currentFrame"), 2);
        press(button);
        EXPECT_EQ(numberOf(user(), "currentSpecial"), 2);
        EXPECT_TRUE(called("sound.playSound waiter_bell.wav"));
        EXPECT_EQ(numberOf(button, "currentFrame"), 1);
        EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "bonusspecial");
        EXPECT_EQ(call(user(), "hasTrained", { text("bonusspecial") }), kTrueAtom);
        gametest::tracedLines().clear();
        call(screen, "destroy");
        EXPECT_TRUE(logged("SAVE SPECIAL DATA"));

        // From the pause menu: no hints, no set-special button, no save.
        put(user(), "currentSpecial", num(-1));
        call(user(), "setTrained", { text("listspecial") });
        screen = open(true);
        EXPECT_EQ(textOf(get(screen, "whichContextTraining")), "none");
        call(screen, "showCookbookSpecial", { num(1) });
        EXPECT_EQ(get(get(get(get(screen, "cookbookPage"), "clip"), "special_btn"), "visible"), kFalseAtom);
        put(screen, "anyChanges", kTrueAtom);
        gametest::tracedLines().clear();
        call(screen, "destroy");
        EXPECT_FALSE(logged("SAVE SPECIAL DATA"));
    }),
        "");
}

TEST_F(CookbookTest, PagesAndTheRecipeTicketsPanels)
{
    ASSERT_EQ(inMovie([&] {
        start();
        const Atom holder = game::construct(m_t, "vexa.display.MovieClip");
        const auto page = [&](double index, Atom tag = kNullAtom) {
            return game::construct(m_t, "verodIred.models.CookbookPage",
                { module(), kNullAtom, holder, num(index), tag, kFalseAtom });
        };
        // No special owned: the no-page; one owned: the blank page.
        Atom p = page(-1);
        EXPECT_EQ(get(p, "isBlankPage"), kTrueAtom);
        EXPECT_TRUE(atomIsNullOrUndefined(get(get(p, "clip"), "special_btn")));
        call(p, "destroy");
        EXPECT_TRUE(atomIsNull(get(p, "clip")));
        // An ingredient with no frame of its picture shows the first.
        gametest::tracedLines().clear();
        p = page(-1, text("nosuchtopping"));
        EXPECT_TRUE(logged("No clip frame for nosuchtopping"));
        EXPECT_EQ(textOf(get(get(get(p, "clip"), "title_txt"), "text")), "???");
        call(p, "destroy");
        // A bad index: logged, hidden, and released without a ticket.
        p = page(99);
        EXPECT_TRUE(logged("ERROR: Bad special: 99"));
        EXPECT_EQ(get(get(p, "clip"), "visible"), kFalseAtom);
        call(p, "destroy");

        // The panels of a crafted order, by the number of its layers.
        p = page(0);
        const auto panelsOf = [&](std::initializer_list<std::vector<const char*>> sections,
                                  std::initializer_list<const char*> toppings) {
            const Atom order = game::construct(m_t, "verodIred.data.CustomerOrder");
            for (const auto& s : sections)
                call(order, "addSection",
                    { text(s[0]), text(s[1]), text(s[2]), text(s.size() > 3 ? s[3] : "") });
            for (const char* t : toppings)
                call(order, "addTopping", { text(t) });
            put(p, "orderData", order);
            call(p, "createOrderPanels");
            std::vector<std::pair<double, double>> at;
            const Atom parts = get(p, "panelParts");
            for (int i = 0; i < numberOf(parts, "length"); ++i)
                at.push_back({ numberOf(cell(parts, i), "x"), numberOf(cell(parts, i), "y") });
            return at;
        };
        const std::vector<const char*> layer
            = { "cookie_regular", "mix_chocolatechips", "icecream_vanilla", "drop_cherry" };
        auto at = panelsOf({ layer }, {});
        EXPECT_EQ(at[0], std::make_pair(31.0, 179.0)); // cookie
        EXPECT_EQ(at[1], std::make_pair(31.0, 147.0)); // ice cream
        EXPECT_EQ(at[2], std::make_pair(31.0, 29.0)); // drop
        at = panelsOf({ layer, layer }, {});
        EXPECT_EQ(at[0].first, 14);
        EXPECT_EQ(at[1].first, 46);
        at = panelsOf({ layer, layer, layer }, {});
        EXPECT_EQ(at[0].first, 3);
        EXPECT_EQ(at[1].first, 31);
        EXPECT_EQ(at[2].first, 59);
        const std::vector<const char*> dropless
            = { "cookie_regular", "mix_chocolatechips", "icecream_vanilla" };
        at = panelsOf({ dropless }, { "syrup_chocolate", "syrup_strawberry", "syrup_butterscotch" });
        EXPECT_EQ(at.size(), 5u); // an empty drop leaves its column free
        EXPECT_EQ(at[2], std::make_pair(44.0, 125.5));
        EXPECT_EQ(at[3], std::make_pair(44.0, 102.5));
        EXPECT_EQ(at[4], std::make_pair(44.0, 79.5));
        // A long drop among the toppings: above the ordinary drops, or
        // lower where there are none.
        at = panelsOf({ layer }, { "drop_banana" });
        EXPECT_EQ(at[2], std::make_pair(31.0, 56.5));
        at = panelsOf({ dropless }, { "drop_banana" });
        EXPECT_EQ(at[2], std::make_pair(31.0, 31.0));
        call(p, "destroy");
    }),
        "");
}

TEST_F(CookbookTest, TheTicketIsDrawnAtTheUpscaleAndShownAtItsInverse)
{
    ASSERT_EQ(inMovie([&] {
        start();
        const Atom holder = game::construct(m_t, "vexa.display.MovieClip");
        std::vector<double> widths;
        for (double u : { 1.0, 2.0 }) {
            put(module(), "upscaleAmount", num(u));
            const Atom p = game::construct(m_t, "verodIred.models.CookbookPage",
                { module(), kNullAtom, holder, num(0), kNullAtom, kTrueAtom });
            const Atom shown = get(p, "ticketBitmap");
            EXPECT_EQ(numberOf(shown, "scaleX"), 1 / u);
            widths.push_back(numberOf(get(p, "ticketBMP"), "width"));
            // Only the picture remains of the panels.
            EXPECT_TRUE(atomIsNull(get(p, "panelHolder")));
            EXPECT_EQ(numberOf(get(p, "ticketClip"), "x"), 154); // in the pop-up, not laid out
            call(p, "destroy");
            EXPECT_TRUE(atomIsNull(get(p, "ticketBMP")));
        }
        EXPECT_NEAR(widths[1], 2 * widths[0], 2);
    }),
        "");
}

TEST_F(CookbookTest, TheSpecialPopupsTrayArrivesAndAPressSendsItOut)
{
    Atom tray = kNullAtom;
    ASSERT_EQ(inMovie([&] {
        start();
        own({ 4 });
        put(user(), "currentSpecial", num(4));
        call(module(), "showSpecialPopup", { kTrueAtom });
        const Atom popup = get(module(), "specialPopup");
        tray = get(popup, "insideClip");
        EXPECT_EQ(numberOf(tray, "y"), -320);
        EXPECT_EQ(numberOf(tray, "x"), 110);
        const Atom backdrop = call(get(popup, "clip"), "getBounds", { get(popup, "clip") });
        EXPECT_EQ(numberOf(backdrop, "x"), -107);
        EXPECT_EQ(numberOf(backdrop, "width"), 694);
        EXPECT_TRUE(called("sound.playSound trayslide.wav"));
        EXPECT_EQ(get(get(get(get(popup, "page"), "clip"), "special_btn"), "visible"), kFalseAtom);
    }),
        "");
    int settled = 0;
    for (int i = 1; i <= 20 && settled == 0; ++i) {
        m_session.runFrame();
        ASSERT_EQ(inMovie([&] {
            if (numberOf(tray, "y") == 30)
                settled = i;
        }),
            "");
    }
    EXPECT_EQ(settled, 15);
    ASSERT_EQ(inMovie([&] {
        const Atom popup = get(module(), "specialPopup");
        press(get(popup, "clip"));
        EXPECT_EQ(get(popup, "isClosing"), kTrueAtom);
        // The dimming is gone at once: only the tray is left.
        EXPECT_GT(numberOf(call(get(popup, "clip"), "getBounds", { get(popup, "clip") }), "x"), -107);
        // A second open while it leaves does nothing.
        call(module(), "showSpecialPopup", { kTrueAtom });
        EXPECT_EQ(get(module(), "specialPopup"), popup);
    }),
        "");
    int gone = 0;
    for (int i = 1; i <= 20 && gone == 0; ++i) {
        m_session.runFrame();
        ASSERT_EQ(inMovie([&] {
            if (atomIsNull(get(module(), "specialPopup")))
                gone = i;
        }),
            "");
    }
    EXPECT_EQ(gone, 11);
}

} // namespace tvmplus::progresstest::cookbook
