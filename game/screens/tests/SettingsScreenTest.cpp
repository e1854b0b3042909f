// game/screens/tests/SettingsScreenTest.cpp: the settings section as its
// two hosts make it: the quality switch, the mute switches in step with
// mutes made elsewhere, when the outro replay shows, the cheat mode's
// minigame menu (never in the pause menu), the replay's hand-back, and the
// slide-in every section shares.
#include "game/save/SaveCells.h"
#include "game/screens/tests/ScreensFixture.h"

#include <string>

namespace tvmplus::gametest {

namespace settingstest {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

// The section is built inside the movie and driven through its script properties, with the tests
// holding only atoms. Each test does its work in inMovie and expects an empty string back, so an
// error raised in script fails the test along with the expectations inside. Sections are made with
// make, found through part, operated with press or a direct call, and destroyed at the end, since
// several stay attached to the shared sound manager while alive.
class SettingsScreenTest : public ScreensTest {
protected:
    // A section made as the between-days panel makes it (no parameters) or
    // as the pause menu does ({inMenu: true}).
    Atom make(bool inMenu)
    {
        // Replaced on each call, so m_container belongs to the section made last.
        m_container = construct(m_t, "vexa.display.MovieClip");
        // Outside the menu the section gets null rather than an object with inMenu false, so its
        // constructor has to cope with having no parameters at all.
        Atom params = kNullAtom;
        if (inMenu) {
            params = construct(m_t, "Object");
            set(m_t, params, "inMenu", kTrueAtom);
        }
        return construct(m_t, "verodIred.screens.SettingsScreen", { module(), m_container, params });
    }
    // Looks the child up by name in the section's clip on each call.
    Atom part(Atom screen, const char* name) { return get(m_t, get(m_t, screen, "clip"), name); }
    Atom sounds() { return get(m_t, module(), "soundManager"); }
    // Sends one event and returns; the tests read the outcome straight afterwards, with no frame
    // run in between. Most buttons here answer mouseDown, but the dropdown's header is sent
    // "click".
    void press(Atom button, const char* type = "mouseDown")
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, type) }) });
    }
    Atom customerIndex(const char* name)
    {
        return call(m_t, get(m_t, module(), "customerData"), "getCustomerIndex", { textAtom(m_t, name) });
    }
    Atom m_container = kNullAtom;
};

TEST_F(SettingsScreenTest, TheQualitySwitchShowsAndStoresTheStageQuality)
{
    EXPECT_EQ(inMovie([&] {
        // Frame 1 stands for high or medium and a press from it stores low; frame 2 stands for low
        // or best and a press stores medium. So "best" shows the same frame as "low", and pressing
        // it gives medium and frame 1.
        const struct {
            const char* quality;
            double frame;
            const char* stored;
        } cases[] = { { "high", 1, "low" }, { "medium", 1, "low" }, { "low", 2, "medium" },
            { "best", 2, "medium" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.quality);
            set(m_t, module(), "defaultQuality", textAtom(m_t, c.quality));
            const Atom screen = make(false);
            const Atom button = part(screen, "quality_btn");
            EXPECT_EQ(num(button, "currentFrame"), c.frame);
            press(button);
            EXPECT_EQ(txt(module(), "defaultQuality"), c.stored);
            // A press flips the two frames: 1 becomes 2, and 2 becomes 1.
            EXPECT_EQ(num(button, "currentFrame"), c.frame == 1 ? 2 : 1);
            call(m_t, screen, "destroy");
        }
    }),
        "");
    EXPECT_TRUE(logged("Set Default Stage Quality: low"));
}

TEST_F(SettingsScreenTest, TheMuteSwitchesFollowMutesMadeElsewhere)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make(true);
        const Atom effects = get(m_t, part(screen, "soundfx"), "sound_btn");
        const Atom music = get(m_t, part(screen, "music"), "sound_btn");
        EXPECT_EQ(num(effects, "currentFrame"), 1);
        // Muted at the manager, not by the button, so frame 2 can only come from the section
        // following the manager.
        call(m_t, sounds(), "muteSound");
        EXPECT_EQ(num(effects, "currentFrame"), 2);
        press(music);
        EXPECT_EQ(get(m_t, sounds(), "isMusicMute"), kTrueAtom);
        EXPECT_EQ(num(music, "currentFrame"), 2);
        // The effects are muted at this point by the manager alone, so this press has to unmute
        // them: the switch acts on the manager's state, not on a count of its own presses.
        press(effects);
        EXPECT_EQ(get(m_t, sounds(), "isMute"), kFalseAtom);
        EXPECT_EQ(num(effects, "currentFrame"), 1);
        // Once gone it hears no more.
        call(m_t, screen, "destroy");
        // The music is still muted from the press above. A section still listening would go back
        // to frame 1, so staying on 2 shows that destroy detached it.
        call(m_t, sounds(), "unmuteMusic");
        EXPECT_EQ(num(music, "currentFrame"), 2);
    }),
        "");
}

TEST_F(SettingsScreenTest, TheOutroReplayShowsFromTheOutroCustomersFirstDayOn)
{
    EXPECT_EQ(inMovie([&] {
        const Atom user = get(m_t, module(), "userData");
        // The customer's index is looked up by name; it serves both as the cell in
        // customerFirstVisit and as the number of the new customer.
        const double outro = num(customerIndex("Zumpa Bartolo"));
        // On day 20 a first day of 0 hides the button although 0 is less than 20, so 0 counts as
        // no visit yet. Day 21 is still ahead, and day 20 itself shows the button only once the
        // customer is no longer being introduced.
        const struct {
            double firstDay, day;
            bool introducedToday, ios;
            bool visible;
        } cases[] = {
            { 0, 20, false, true, false },
            { 21, 20, false, true, false },
            { 20, 20, true, true, false },
            { 20, 20, false, true, true },
            { 12, 20, false, false, true },
        };
        // Made only when the module has none; the rows below then share the one manager and
        // overwrite its fields.
        if (atomIsNullOrUndefined(get(m_t, module(), "customerManager")))
            set(m_t, module(), "customerManager",
                construct(m_t, "verodIred.managers.CustomerManager", { module() }));
        const Atom manager = get(m_t, module(), "customerManager");
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                << c.firstDay << " on day " << c.day << (c.introducedToday ? " new" : "")
                << (c.ios ? " device" : " desktop"));
            game::setCell(
                m_t, game::listOf(get(m_t, user, "customerFirstVisit")), outro, number(m_t, c.firstDay));
            set(m_t, user, "currentDay", number(m_t, c.day));
            set(m_t, manager, "showNewCustomer", c.introducedToday ? kTrueAtom : kFalseAtom);
            set(m_t, manager, "showNewCustomerNum", number(m_t, c.introducedToday ? outro : 0));
            set(m_t, module(), "isIOS", c.ios ? kTrueAtom : kFalseAtom);
            const Atom screen = make(false);
            const Atom button = part(screen, "outro_btn");
            EXPECT_EQ(get(m_t, button, "visible") == kTrueAtom, c.visible);
            // On a device the quality switch is hidden and the outro button sits higher, at 52
            // instead of 94. The position is checked even in rows where the button is hidden.
            EXPECT_EQ(num(button, "y"), c.ios ? 52 : 94);
            EXPECT_EQ(get(m_t, part(screen, "quality_btn"), "visible") == kTrueAtom, !c.ios);
            call(m_t, screen, "destroy");
        }
    }),
        "");
}

TEST_F(SettingsScreenTest, TheMinigameMenuIsOnlyForCheatModeOutsideThePauseMenu)
{
    EXPECT_EQ(inMovie([&] {
        const struct {
            bool cheat, inMenu, made;
        } cases[] = { { false, false, false }, { true, true, false }, { false, true, false },
            { true, false, true } };
        // The order of rows matters: the last one leaves isCheatMode on, and the section made
        // after the loop needs it to have a dropdown.
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.cheat ? "cheat " : "") << (c.inMenu ? "menu" : "panel"));
            set(m_t, module(), "isCheatMode", c.cheat ? kTrueAtom : kFalseAtom);
            const Atom screen = make(c.inMenu);
            EXPECT_EQ(!atomIsNullOrUndefined(get(m_t, screen, "minigameDropdown")), c.made);
            call(m_t, screen, "destroy");
        }
        // The header opens and closes the list; the last game's panel sends
        // its type on the facade, once.
        const Atom screen = make(false);
        const Atom dropdown = get(m_t, screen, "minigameDropdown");
        const Atom panel6 = get(m_t, dropdown, "panel6");
        EXPECT_EQ(txt(get(m_t, panel6, "label_txt"), "text"), "Duvo Dezo");
        EXPECT_EQ(get(m_t, panel6, "visible"), kFalseAtom);
        press(dropdown, "click");
        EXPECT_EQ(get(m_t, panel6, "visible"), kTrueAtom);
        press(dropdown, "click");
        EXPECT_EQ(get(m_t, panel6, "visible"), kFalseAtom);
        // A third click leaves the list open, so the panel is pressed while visible and its
        // closing afterwards means something.
        press(dropdown, "click");
        // A text field serves as the recorder: its appendText is the listener, so the event
        // arrives as text that can be searched for its name and the game's type.
        const Atom heard = construct(m_t, "vexa.text.TextField");
        call(m_t, get(m_t, module(), "apiHelper"), "addEventListener",
            { textAtom(m_t, "debugMiniGame"), method(m_t, heard, "appendText") });
        press(panel6);
        EXPECT_EQ(txt(screen, "whichMinigame"), "hotshot");
        EXPECT_EQ(get(m_t, dropdown, "visible"), kFalseAtom);
        EXPECT_EQ(get(m_t, dropdown, "mouseChildren"), kFalseAtom);
        EXPECT_EQ(get(m_t, panel6, "visible"), kFalseAtom);
        const std::string events = txt(heard, "text");
        EXPECT_NE(events.find("debugMiniGame"), std::string::npos) << events;
        EXPECT_NE(events.find("hotshot"), std::string::npos) << events;
        call(m_t, get(m_t, module(), "apiHelper"), "removeEventListener",
            { textAtom(m_t, "debugMiniGame"), method(m_t, heard, "appendText") });
        call(m_t, screen, "destroy");
    }),
        "");
}

TEST_F(SettingsScreenTest, ASlideFromXEightEndsInFourFramesAndTakesItsCoverAway)
{
    EXPECT_EQ(inMovie([&] {
        const Atom screen = make(true);
        const Atom clip = get(m_t, screen, "clip");
        // In place: no move, no cover.
        call(m_t, screen, "addToContainer", { number(m_t, 0) });
        EXPECT_EQ(call(m_t, m_container, "contains", { clip }), kTrueAtom);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, screen, "coverPiece")));
        // From the right twice: one child, one cover, beyond the left edge.
        call(m_t, screen, "addToContainer", { number(m_t, 1) });
        const Atom cover = get(m_t, screen, "coverPiece");
        call(m_t, screen, "addToContainer", { number(m_t, 1) });
        // The second call must reuse the cover; a new one would leave the first behind in the
        // container.
        EXPECT_EQ(get(m_t, screen, "coverPiece"), cover);
        EXPECT_EQ(num(m_container, "numChildren"), 1);
        EXPECT_EQ(num(clip, "x"), num(module(), "maxScreenWidth"));
        EXPECT_EQ(num(cover, "x"), num(module(), "OFFSCREEN_LEFT") - 200);
        set(m_t, clip, "x", number(m_t, 8));
        // The slide is stepped by calling updateScreen directly, from x 8 rather than the full
        // screen width. The limit of 10 makes a slide that never reaches 0 fail instead of
        // hanging.
        int frames = 0;
        while (num(clip, "x") != 0 && frames < 10) {
            call(m_t, screen, "updateScreen");
            ++frames;
        }
        EXPECT_EQ(frames, 4);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, screen, "coverPiece")));
        // The cover's atom was kept from before, so its removal from the display can be checked
        // after the section has dropped it.
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, cover, "parent")));
        call(m_t, screen, "removeFromContainer");
        EXPECT_EQ(call(m_t, m_container, "contains", { clip }), kFalseAtom);
        call(m_t, screen, "destroy");
    }),
        "");
}

// The wait runs outside inMovie because runUntil runs the frames and enters the movie itself after
// each; it gives -1 if the manager is not ready within 30.
TEST_F(SettingsScreenTest, AReplayedOutroHandsBackTheEarlierMusicAndNewCustomers)
{
    // With the music switched off the manager takes each track at once.
    EXPECT_GT(runUntil([&] { return get(m_t, sounds(), "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_EQ(inMovie([&] {
        call(m_t, sounds(), "muteMusic");
        const Atom screen = make(true);
        const Atom holder = part(screen, "holder");
        EXPECT_EQ(num(holder, "numChildren"), 2);
        const Atom dorrin = get(m_t, screen, "dorrinClip");
        // A scaleX of -1 mirrors the clip left to right.
        EXPECT_EQ(num(dorrin, "scaleX"), -1);
        EXPECT_EQ(num(dorrin, "x"), 101);
        // A known track is set first, so the one handed back after the replay can be recognised.
        call(m_t, sounds(), "switchMusic", { textAtom(m_t, "order") });
        call(m_t, screen, "clickOutro", { kNullAtom });
        EXPECT_EQ(txt(screen, "previousMusicTrack"), "order");
        EXPECT_EQ(num(holder, "numChildren"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, screen, "dorrinClip")));
        const Atom outro = get(m_t, module(), "outroScreen");
        // ASSERT leaves only this lambda; the log checks after it still run.
        ASSERT_FALSE(atomIsNullOrUndefined(outro));
        EXPECT_EQ(get(m_t, outro, "replay"), kTrueAtom);
        // The replay's end: its last frame.
        const Atom clip = get(m_t, outro, "clip");
        // Jumping to the last frame and calling checkFrame by hand ends the replay without playing
        // it through.
        call(m_t, clip, "gotoAndStop", { get(m_t, clip, "totalFrames") });
        call(m_t, outro, "checkFrame", { kNullAtom });
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, module(), "outroScreen")));
        EXPECT_EQ(txt(sounds(), "playingWhichTrack"), "order");
        EXPECT_EQ(num(holder, "numChildren"), 2);
        EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, screen, "velkoClip")));
        call(m_t, screen, "destroy");
        EXPECT_EQ(num(holder, "numChildren"), 0);
    }),
        "");
    EXPECT_TRUE(logged("CLICK OUTRO"));
    // The holder is filled twice, when the section is made and again after the replay, and the
    // line is expected once for each.
    EXPECT_EQ(countLogged("Animations: "), 2);
}

} // namespace settingstest

} // namespace tvmplus::gametest
