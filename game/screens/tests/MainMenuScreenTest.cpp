// game/screens/tests/MainMenuScreenTest.cpp: the pause menu as the game
// module opens it over a day: its slide-in, the way the tabs, arrows and
// the facade's events move between sections (the help screen kept, the
// others made anew), Back and Close taking effect on the next frame, and
// the layout by width.
#include "game/screens/tests/ScreensFixture.h"

#include <cmath>
#include <string>

namespace tvmplus::gametest {

namespace mainmenutest {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// The helpers look the menu up through the module on each call and keep no copy, so once the menu
// is taken down they have nothing to read from. A test that needs the menu, its clip or a section
// afterwards must take the Atom first, as the help and Back tests do.
class MainMenuScreenTest : public ScreensTest {
protected:
    MainMenuScreenTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    Atom menu() { return get(m_t, module(), "mainMenuScreen"); }
    Atom part(const char* name) { return get(m_t, get(m_t, menu(), "clip"), name); }
    Atom inside() { return part("inside"); }
    bool visible(Atom clip) { return get(m_t, clip, "visible") == kTrueAtom; }
    // Dispatches mouseDown straight on the button, with no hit test and no mouse up. A hidden
    // button therefore still gets the event, which the Back test relies on when it presses Close
    // after the buttons have gone.
    void press(Atom button)
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
    }
    // The tab's clip is named label_ plus the section's own name, as label_stats for stats. The
    // joined string is a temporary that lives until press returns, so the pointer stays valid
    // throughout.
    void pressTab(const char* section) { press(part((std::string("label_") + section).c_str())); }
    // One frame of the menu, as its enter-frame event runs it.
    void step() { call(m_t, menu(), "updateScreen", { kNullAtom }); }
    std::string section() { return txt(menu(), "section"); }
    void open() { call(m_t, module(), "showMenuScreen"); }
    // The visible width W centred on the 480-wide stage.
    void setWidth(double w)
    {
        set(m_t, module(), "OFFSCREEN_LEFT", number(m_t, -(w - 480) / 2));
        set(m_t, module(), "OFFSCREEN_RIGHT", number(m_t, 480 + (w - 480) / 2));
    }
};

TEST_F(MainMenuScreenTest, ItOpensOnStatisticsInPlaceAndTheContentSettlesAtZero)
{
    EXPECT_EQ(inMovie([&] {
        setWidth(568);
        set(m_t, module(), "isPaused", kFalseAtom);
        open();
        EXPECT_EQ(get(m_t, module(), "isPaused"), kTrueAtom);
        EXPECT_EQ(get(m_t, module(), "isShowingMenu"), kTrueAtom);
        EXPECT_EQ(get(m_t, get(m_t, module(), "gameStage"), "visible"), kFalseAtom);
        EXPECT_EQ(section(), "stats");
        EXPECT_EQ(num(part("label_stats"), "currentFrame"), 2);
        EXPECT_EQ(num(part("label_help"), "currentFrame"), 1);
        EXPECT_EQ(txt(part("section_txt"), "text"), "STATS");
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, menu(), "stats")));
        EXPECT_FALSE(visible(part("quit_popup")));
        EXPECT_FALSE(visible(get(m_t, part("label_stats"), "newstar")));
        // One slide distance to the right of its place, seen through the
        // visible screen's window.
        const double width = num(module(), "maxScreenWidth");
        // The 44 is the part of the visible width left of the stage, (568 - 480) / 2, so this
        // number holds only for the width of 568 set above.
        EXPECT_EQ(num(inside(), "x"), width - 44);
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, inside(), "scrollRect")));
        int frames = 0;
        // The limit of 40 turns a slide that never ends into a failed frame count instead of a
        // hang.
        while (get(m_t, menu(), "isAnimatingIn") == kTrueAtom && frames < 40) {
            step();
            ++frames;
        }
        // The count fits a distance halved each frame until it is at most 1, then one frame more
        // to settle. For a distance of 568, ten halvings leave about 0.55, which makes 11 frames.
        EXPECT_EQ(frames, int(std::ceil(std::log2(width))) + 1);
        EXPECT_EQ(num(inside(), "x"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, inside(), "scrollRect")));
        // A frame after the slide has ended must neither move the content nor log the end again;
        // the count of one log line below covers this step too.
        step();
        EXPECT_EQ(num(inside(), "x"), 0);
    }),
        "");
    EXPECT_EQ(countLogged("DONE ANIMATING IN"), 1);
    EXPECT_TRUE(logged("Switched to section: stats"));
}

TEST_F(MainMenuScreenTest, TabsArrowsAndTheFacadeMoveBetweenSectionsInOrder)
{
    EXPECT_EQ(inMovie([&] {
        open();
        // Read from the module, as this test sets no width of its own; the slide distances below
        // are compared with whatever is in force.
        const double width = num(module(), "maxScreenWidth");
        const Atom facade = get(m_t, module(), "apiHelper");
        // Previous from statistics wraps to settings, which comes from the left.
        press(part("left_btn"));
        EXPECT_EQ(section(), "settings");
        const Atom settings = get(m_t, menu(), "settings");
        // A failed ASSERT returns from the lambda only, here before the missing section's clip is
        // read; checks after inMovie would still run.
        ASSERT_FALSE(atomIsNullOrUndefined(settings));
        // Here the section's own clip carries the offset, while on opening it was the container of
        // the content that moved.
        EXPECT_EQ(num(get(m_t, settings, "clip"), "x"), -width);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, menu(), "stats")));
        EXPECT_EQ(txt(part("section_txt"), "text"), "SETTINGS");
        // Next from settings wraps to statistics; settings is ended.
        press(part("right_btn"));
        EXPECT_EQ(section(), "stats");
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, menu(), "settings")));
        // The statistics' clothes button: the clothes section under the
        // statistics tab; next goes to stickers, as from statistics.
        call(m_t, facade, "broadcastEvent", { textAtom(m_t, "clickClothes") });
        // The clothes section has its own name and title but no lit tab of its own: the statistics
        // tab stays on frame 2, the frame of a chosen tab, until stickers is shown.
        EXPECT_EQ(section(), "charactereditor");
        EXPECT_EQ(num(part("label_stats"), "currentFrame"), 2);
        EXPECT_EQ(txt(part("section_txt"), "text"), "CLOTHES");
        press(part("right_btn"));
        EXPECT_EQ(section(), "stickers");
        EXPECT_EQ(num(part("label_stats"), "currentFrame"), 1);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, menu(), "charactereditor")));
        // From the clothes section previous goes to settings.
        call(m_t, facade, "broadcastEvent", { textAtom(m_t, "clickClothes") });
        press(part("left_btn"));
        EXPECT_EQ(section(), "settings");
        EXPECT_EQ(num(get(m_t, get(m_t, menu(), "settings"), "clip"), "x"), -width);
        // A tab to the left of the shown section slides in from the left,
        // one to its right from the right.
        pressTab("customers");
        EXPECT_EQ(section(), "customers");
        pressTab("settings");
        // Settings is fetched from the menu again because leaving it ended the earlier one. The
        // sign is the opposite of the arrow's above: settings lies right of customers, so its tab
        // brings it in from +width.
        EXPECT_EQ(num(get(m_t, get(m_t, menu(), "settings"), "clip"), "x"), width);
        // The shown section's tab changes nothing.
        const Atom same = get(m_t, menu(), "settings");
        pressTab("settings");
        // Compares the object itself, so a settings screen ended and made again would fail even if
        // it looked the same.
        EXPECT_EQ(get(m_t, menu(), "settings"), same);
        call(m_t, facade, "broadcastEvent", { textAtom(m_t, "clickStats") });
        EXPECT_EQ(section(), "stats");
        call(m_t, facade, "broadcastEvent", { textAtom(m_t, "clickCookbookChange") });
        EXPECT_EQ(section(), "cookbook");
    }),
        "");
}

TEST_F(MainMenuScreenTest, HelpComesBackAsTheSameScreenOnItsPage)
{
    EXPECT_EQ(inMovie([&] {
        open();
        pressTab("help");
        const Atom help = get(m_t, menu(), "help");
        ASSERT_FALSE(atomIsNullOrUndefined(help));
        EXPECT_EQ(call(m_t, inside(), "contains", { get(m_t, help, "clip") }), kTrueAtom);
        // Page 5 serves as a mark: finding it again after two other sections shows that the screen
        // kept its state and not just its place in the menu.
        call(m_t, help, "showHelp", { number(m_t, 5) });
        pressTab("settings");
        // Leaving help takes its clip out of the content but leaves the menu's reference, the
        // reverse of the other sections, whose reference is cleared.
        EXPECT_EQ(get(m_t, menu(), "help"), help);
        EXPECT_EQ(call(m_t, inside(), "contains", { get(m_t, help, "clip") }), kFalseAtom);
        pressTab("stickers");
        pressTab("help");
        EXPECT_EQ(get(m_t, menu(), "help"), help);
        EXPECT_EQ(num(help, "helpIndex"), 5);
        EXPECT_EQ(call(m_t, inside(), "contains", { get(m_t, help, "clip") }), kTrueAtom);
        // Only the menu's end ends it.
        call(m_t, module(), "removeMenuScreen", { kFalseAtom });
        // Readable only because the test still holds the help screen itself; the menu that owned
        // it has been removed.
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, help, "clip")));
    }),
        "");
}

TEST_F(MainMenuScreenTest, CloseAsksBackResumesOnTheNextFrameAndACloseAfterBackIsIgnored)
{
    EXPECT_EQ(inMovie([&] {
        set(m_t, module(), "isPaused", kFalseAtom);
        open();
        // Close does not end the menu by itself; it shows the question, and No hides that again
        // with the menu still open.
        press(part("close_btn"));
        EXPECT_TRUE(visible(part("quit_popup")));
        EXPECT_TRUE(playsTone(1000, 150)); // "talkbubble.wav"
        press(get(m_t, part("quit_popup"), "no_btn"));
        EXPECT_FALSE(visible(part("quit_popup")));
        press(part("back_btn"));
        // Back only records the action and hides the controls during the press. The menu object
        // stays until updateScreen acts on it, so it must still be there in the checks before that
        // call.
        EXPECT_EQ(txt(menu(), "action"), "back");
        for (const char* name :
            { "back_btn", "close_btn", "left_btn", "right_btn", "label_stats", "label_settings" })
            EXPECT_FALSE(visible(part(name))) << name;
        // The press reaches the button although it is hidden, so the popup staying away shows that
        // the press itself is ignored once an action is pending.
        press(part("close_btn"));
        EXPECT_FALSE(visible(part("quit_popup")));
        const Atom clip = get(m_t, menu(), "clip");
        EXPECT_EQ(get(m_t, module(), "mainMenuScreen") != kNullAtom, true);
        // The next frame takes the menu down and restores the pause.
        const Atom gone = menu();
        call(m_t, gone, "updateScreen", { kNullAtom });
        EXPECT_TRUE(atomIsNullOrUndefined(menu()));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, clip, "parent")));
        // The flag was false before opening and opening sets it to true, so false here is the
        // earlier value come back.
        EXPECT_EQ(get(m_t, module(), "isPaused"), kFalseAtom);
        EXPECT_EQ(get(m_t, module(), "isShowingMenu"), kFalseAtom);
        EXPECT_EQ(get(m_t, get(m_t, module(), "gameStage"), "visible"), kTrueAtom);
    }),
        "");
}

TEST_F(MainMenuScreenTest, YesLeadsToTheTitleOnTheNextFrame)
{
    EXPECT_EQ(inMovie([&] {
        // Any title screen already up is removed first, so the one found after the step can only
        // have come from the quit.
        call(m_t, module(), "removeSplashScreen");
        open();
        press(part("close_btn"));
        press(get(m_t, part("quit_popup"), "yes_btn"));
        EXPECT_EQ(txt(menu(), "action"), "quit");
        // Unlike No, Yes leaves the popup showing; the title must not exist before the frame is
        // stepped.
        EXPECT_TRUE(visible(part("quit_popup")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "splashScreen")));
        step();
        EXPECT_TRUE(atomIsNullOrUndefined(menu()));
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, module(), "splashScreen")));
    }),
        "");
    EXPECT_TRUE(logged("QUIT TO TITLE"));
}

TEST_F(MainMenuScreenTest, ButtonsAndTabsArePlacedForTheVisibleWidth)
{
    EXPECT_EQ(inMovie([&] {
        open();
        // The last row lies halfway between 568 and 694 and its places are the midpoints, halves
        // rounded up: left (-84 - 107) / 2 = -95.5 gives -95, right (564 + 587) / 2 = 575.5 gives
        // 576, and the statistics tab (53 + 39) / 2 = 46.
        const struct {
            double width, left, right, stats, settings;
        } cases[] = {
            { 480, -39, 519, 87, 366 },
            { 568, -84, 564, 53, 400 },
            { 694, -107, 587, 39, 414 },
            { 631, -95, 576, 46, 407 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            setWidth(c.width);
            // setWidth writes only the two edges; this event tells the open menu of the change.
            // One menu serves all the rows, so the last also covers going narrower, from 694 to
            // 631.
            call(m_t, get(m_t, module(), "apiHelper"), "broadcastEvent", { textAtom(m_t, "screenResized") });
            EXPECT_EQ(num(part("left_btn"), "x"), c.left);
            EXPECT_EQ(num(part("right_btn"), "x"), c.right);
            EXPECT_EQ(num(part("back_btn"), "x"), c.right);
            EXPECT_EQ(num(part("label_stats"), "x"), c.stats);
            EXPECT_EQ(num(part("label_settings"), "x"), c.settings);
        }
    }),
        "");
}

TEST_F(MainMenuScreenTest, ABadgeEarnedOutsideTheCustomersSectionLightsItsMarker)
{
    EXPECT_EQ(inMovie([&] {
        open();
        const Atom star = get(m_t, part("label_customers"), "newstar");
        // The sticker event is sent on the object behind the facade, not on the facade as the
        // section events are.
        const Atom studio = get(m_t, get(m_t, module(), "apiHelper"), "api");
        // The expected marker follows the customer data, so the test holds with or without a gift
        // box waiting. Without one the marker must stay dark even after the event.
        const bool giftBox
            = call(m_t, get(m_t, module(), "customerData"), "anyCustomersHaveGiftBox", { kFalseAtom })
            == kTrueAtom;
        EXPECT_EQ(get(m_t, star, "visible") == kTrueAtom, giftBox);
        pressTab("customers");
        EXPECT_EQ(get(m_t, star, "visible"), kFalseAtom);
        call(m_t, studio, "broadcastEvent", { textAtom(m_t, "earnedSticker") });
        // While the customers section is shown, the event must not light the marker, whatever the
        // gift boxes.
        EXPECT_EQ(get(m_t, star, "visible"), kFalseAtom);
        pressTab("stats");
        call(m_t, studio, "broadcastEvent", { textAtom(m_t, "earnedSticker") });
        EXPECT_EQ(get(m_t, star, "visible") == kTrueAtom, giftBox);
        if (giftBox) {
            EXPECT_EQ(num(star, "currentFrame"), 4);
        }
    }),
        "");
}

} // namespace mainmenutest

} // namespace tvmplus::gametest
