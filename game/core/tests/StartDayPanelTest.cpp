// game/core/tests/StartDayPanelTest.cpp: the between-days panel played in
// the game's movie over a new save slot: its first section, paging round
// the sections and through the character editor, the lobby's drag that
// holds every button, the exit taken once, and the hand-over to the unlock
// sequence.
#include "game/core/tests/DayEndFixture.h"

#include <algorithm>
#include <string>

namespace startdaypaneltest {
namespace {

using namespace tvmplus;

// The accessors look the panel up from the module at each call and keep nothing, so a test sees it
// become null once it is removed. They read script objects, which is why the tests use them only
// inside inMovie or frame.
class StartDayPanelTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom panel() { return get(module(), "startDayPanel"); }
    Atom panelClip() { return get(panel(), "clip"); }
    std::string section() { return textOf(get(panel(), "section")); }
    std::string title() { return textOf(get(get(panelClip(), "section_txt"), "text")); }
    // Gives the frame the section's tab stands on: 2 while that section is the one shown, 1
    // otherwise. With "stats" it reads the clip label_stats.
    double tabFrame(const char* section)
    {
        return numberOf(get(panelClip(), (std::string("label_") + section).c_str()), "currentFrame");
    }
    // Runs the handler directly on the panel with null for its argument. No mouse event is
    // dispatched, so a button being hidden does not stop a press.
    void press(const char* handler) { call(panel(), handler, { kNullAtom }); }
    // The day is set before the panel is made, so whatever the panel reads of it while being built
    // is already 2.
    void showPanel()
    {
        newSlot();
        standSound();
        put(get(module(), "userData"), "currentDay", num(2));
        call(module(), "showStartDayPanel");
    }
};

TEST_F(StartDayPanelTest, TheFirstSectionIsTheStatistics)
{
    // inMovie returns the text of an error raised inside, or "" when there was none. The assertion
    // ends the test on an error, since later steps rely on the state this block leaves.
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        // The flag must be set before the panel opens for the badge to be seen playing; entering
        // the lobby clears it, as the paging test shows.
        put(get(module(), "userData"), "hasNewFurni", kTrueAtom);
        call(module(), "showStartDayPanel");
        EXPECT_EQ(section(), "stats");
        EXPECT_FALSE(atomIsNull(get(panel(), "stats")));
        EXPECT_EQ(title(), "STATS");
        EXPECT_EQ(tabFrame("stats"), 2);
        EXPECT_EQ(tabFrame("lobby"), 1);
        EXPECT_TRUE(logged("Switched to section: stats"));
        EXPECT_TRUE(logged("Floats in parade: 0"));
        // New furniture: the lobby's badge plays from its frame 5. No
        // customer has served an order: the parade's badge stays hidden.
        const Atom lobbyStar = get(get(panelClip(), "label_lobby"), "newstar");
        EXPECT_EQ(get(lobbyStar, "visible"), kTrueAtom);
        EXPECT_EQ(numberOf(lobbyStar, "currentFrame"), 5);
        EXPECT_EQ(get(get(get(panelClip(), "label_parade"), "newstar"), "visible"), kFalseAtom);
        // The same section again changes nothing.
        const Atom stats = get(panel(), "stats");
        // Opening the panel has already traced this section's switch. Without the clearing, the
        // check that no switch is logged would find that older line.
        gametest::tracedLines().clear();
        call(panel(), "setSection", { text("stats"), num(1) });
        // Equal atoms mean the very same screen object, not one rebuilt for the same section.
        EXPECT_EQ(get(panel(), "stats"), stats);
        EXPECT_FALSE(logged("Switched to section"));
    }),
        "");
}

TEST_F(StartDayPanelTest, PagingWrapsAndTheCharacterEditorStandsForTheStatistics)
{
    ASSERT_EQ(inMovie([&] {
        showPanel();
        const struct {
            const char* from;
            const char* handler;
            const char* to;
            const char* title;
        } cases[] = {
            { "settings", "clickRightButton", "stats", "STATS" },
            { "stats", "clickLeftButton", "settings", "SETTINGS" },
            { "charactereditor", "clickRightButton", "lobby", "LOBBY" },
            { "charactereditor", "clickLeftButton", "settings", "SETTINGS" },
        };
        // Settings is the last section and stats the first, so right from settings gives stats and
        // left from stats gives settings. The editor pages from the place of stats: right gives
        // lobby, left gives settings, and neither stops at stats.
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(each.from) + " " + each.handler);
            call(panel(), "setSection", { text(each.from), num(0) });
            // Cleared after the section is set, so the click sound found below can only come from
            // the press.
            m_calls.clear();
            press(each.handler);
            EXPECT_EQ(section(), each.to);
            EXPECT_EQ(title(), each.title);
            EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        }
        // The character editor: the statistics' tab, the title CLOTHES; the
        // statistics screen made way for it.
        call(panel(), "clickSwitchToClothes", { kNullAtom });
        EXPECT_EQ(section(), "charactereditor");
        EXPECT_EQ(title(), "CLOTHES");
        EXPECT_EQ(tabFrame("stats"), 2);
        EXPECT_TRUE(atomIsNull(get(panel(), "stats")));
        EXPECT_FALSE(atomIsNull(get(panel(), "charactereditor")));
        // Leaving the lobby destroys its editor; coming back makes another.
        call(panel(), "setSection", { text("lobby"), num(1) });
        const Atom first = get(panel(), "lobby");
        EXPECT_EQ(get(get(module(), "userData"), "hasNewFurni"), kFalseAtom);
        call(panel(), "setSection", { text("stickers"), num(1) });
        EXPECT_TRUE(atomIsNull(get(panel(), "lobby")));
        call(panel(), "setSection", { text("lobby"), num(-1) });
        EXPECT_FALSE(atomIsNull(get(panel(), "lobby")));
        EXPECT_NE(get(panel(), "lobby"), first);
        // The help screen stays, out of view, until the panel goes.
        call(panel(), "setSection", { text("help"), num(1) });
        const Atom help = get(panel(), "help");
        call(panel(), "setSection", { text("settings"), num(1) });
        EXPECT_EQ(get(panel(), "help"), help);
    }),
        "");
}

TEST_F(StartDayPanelTest, WhileFurnitureIsDraggedNothingReacts)
{
    ASSERT_EQ(inMovie([&] {
        showPanel();
        // Ends the slide-in by hand. It holds Start back too, so leaving it on would hide whether
        // the drag alone blocks the buttons.
        put(panel(), "isAnimatingIn", kFalseAtom);
        call(panel(), "setSection", { text("lobby"), num(1) });
        // The lobby object exists only while its section is shown, so the section must be opened
        // before this flag can be put on it.
        put(get(panel(), "lobby"), "isMovingFurni", kTrueAtom);
        EXPECT_EQ(call(panel(), "canClick"), kFalseAtom);
        m_calls.clear();
        for (const char* handler :
            { "clickRightButton", "clickLeftButton", "clickStart", "clickShop", "clickQuit" })
            press(handler);
        EXPECT_EQ(section(), "lobby");
        EXPECT_EQ(textOf(get(panel(), "action")), "none");
        // A refused press does not even play the click sound.
        EXPECT_TRUE(m_calls.empty());
    }),
        "");
}

TEST_F(StartDayPanelTest, StartIsTakenOnceAndLeadsToTheUnlocks)
{
    ASSERT_EQ(inMovie([&] {
        showPanel();
        // While the panel slides in Start does nothing.
        press("clickStart");
        EXPECT_EQ(textOf(get(panel(), "action")), "none");
        // The customers' lineup and the unlock sequence are stand-ins here.
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setCustomerManager(game::objectOf(recorder("customers", { "setupLineup" })));
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setUnlockScreen(game::objectOf(recorder("unlocks", { "destroy" })));
    }),
        "");
    // The slide-in advances with the frames. Forty is an upper bound, and the checks that follow
    // confirm it has ended.
    for (int i = 0; i < 40; ++i)
        frame([] {});
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(get(panel(), "isAnimatingIn"), kFalseAtom);
        EXPECT_EQ(numberOf(get(panelClip(), "inside"), "x"), 0);
        EXPECT_TRUE(logged("DONE ANIMATING IN"));
        m_calls.clear();
        press("clickStart");
        press("clickStart");
        EXPECT_EQ(textOf(get(panel(), "action")), "continue");
        // Counts exactly one, where called would also pass if the second press had sounded.
        EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "sound.playSound buttonclick.wav"), 1);
        EXPECT_EQ(get(get(panelClip(), "start_btn"), "visible"), kFalseAtom);
    }),
        "");
    bool linedUp = false, gone = false;
    // The record is emptied before each frame, so linedUp gathers over the frames with ||. It is
    // updated before gone is read, so a lineup made in the same frame that removes the panel still
    // counts. The loop stops at that frame, or after forty.
    for (int i = 0; i < 40 && !gone; ++i) {
        m_calls.clear();
        frame([&] {
            linedUp = linedUp || called("customers.setupLineup");
            gone = atomIsNull(panel());
        });
    }
    EXPECT_TRUE(linedUp);
    EXPECT_TRUE(gone);
    ASSERT_EQ(inMovie([&] {
        EXPECT_TRUE(atomIsNull(panel()));
        EXPECT_EQ(numberOf(get(module(), "gameOverlay"), "numChildren"), 0);
    }),
        "");
}

// The settings' minigame picker, heard through the facade, leaves toward
// the minigame chosen.
TEST_F(StartDayPanelTest, TheMinigamePickerLeavesTowardItsGame)
{
    ASSERT_EQ(inMovie([&] {
        showPanel();
        put(panel(), "isAnimatingIn", kFalseAtom);
        // The event goes to the module's apiHelper, not to the panel. Its last argument, "slider",
        // is what arrives in debugMiniGameType.
        call(get(module(), "apiHelper"), "dispatchEvent",
            { game::construct(m_t, "verodIred.events.StringEvent",
                { text("debugMiniGame"), kFalseAtom, kFalseAtom, text("slider") }) });
        EXPECT_EQ(textOf(get(panel(), "action")), "minigame");
        EXPECT_EQ(textOf(get(panel(), "debugMiniGameType")), "slider");
        EXPECT_EQ(get(get(panelClip(), "close_btn"), "visible"), kFalseAtom);
    }),
        "");
    bool gone = false, miniGame = false;
    // Unlike linedUp above, miniGame is overwritten each frame and so holds the state of the last
    // one. The minigame's screen must therefore already stand in the frame where the panel is
    // first found gone.
    for (int i = 0; i < 40 && !gone; ++i)
        frame([&] {
            gone = atomIsNull(panel());
            miniGame = !atomIsNull(get(module(), "miniGameScreen"));
        });
    EXPECT_TRUE(gone);
    EXPECT_TRUE(miniGame);
}

} // namespace
} // namespace startdaypaneltest
