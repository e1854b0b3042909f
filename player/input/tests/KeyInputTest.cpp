// player/input/tests/KeyInputTest.cpp: the key record's script key codes
// and what the view's key entry points send: keyDown and keyUp to the
// focused object, text input of key presses, a prevented keyDown
// swallowing its press, and Tab and the focus rectangle taking keys.
#include "player/input/VexaKey.h"
#include "player/input/tests/PointerFixture.h"

#include <gtest/gtest.h>

namespace {

// The key code names the key and the character code what it types, so 'a' and 'A' share 65 but
// type 97 and 65, and '7' and '&' share 55. The keypad flag changes the code: '5' there is 101
// instead of 53. F1 to F15 sit at a fixed distance from their special codes, as 41 gives 112 and
// 55 gives 126. A key without a code answers -1.
TEST(VexaKeyTest, KeyCodesAndCharacterCodes)
{
    const struct {
        const char* what;
        VexaKey key;
        int32_t keyCode;
        uint32_t charCode;
    } cases[] = {
        { "a", VexaKey::character('a'), 65, 97 },
        { "A", VexaKey::character('A'), 65, 65 },
        { "?", VexaKey::character('?'), 191, '?' },
        { "7", VexaKey::character('7'), 55, '7' },
        { "&", VexaKey::character('&'), 55, '&' },
        { "double quote", VexaKey::character('"'), 222, '"' },
        { "keypad 5", VexaKey('5', false, false, false, false, false, true, 0), 101, '5' },
        { "keypad /", VexaKey('/', false, false, false, false, false, true, 0), 111, '/' },
        { "keypad =", VexaKey('=', false, false, false, false, false, true, 0), 0, '=' },
        { "e acute", VexaKey::character(0xE9), 0xE9, 0xE9 },
        { "F1", VexaKey::special(41), 112, 0 },
        { "F15", VexaKey::special(55), 126, 0 },
        { "device key 60", VexaKey::special(60), 0x1000001, 0 },
        { "enter", VexaKey::special(VexaKey::kEnter), 13, 13 },
        { "delete", VexaKey::special(VexaKey::kDelete), 46, 127 },
        { "tab", VexaKey::special(VexaKey::kTab), 9, 9 },
        { "shift", VexaKey::special(VexaKey::kShift), 16, 0 },
        { "paste command", VexaKey::special(VexaKey::kPaste), -1, 0 },
        { "unmapped 99", VexaKey::special(99), -1, 0 },
    };
    // Each case is copied and its key code is asked for twice, so an answer that changed the key's
    // own state would show up in the second call.
    for (auto c : cases) {
        EXPECT_EQ(c.key.keyCode(), c.keyCode) << c.what;
        EXPECT_EQ(c.key.keyCode(), c.keyCode) << c.what << " (asked again)";
        EXPECT_EQ(c.key.charCode(), c.charCode) << c.what;
    }
    // An unmapped key reaches scripts as all bits set.
    EXPECT_EQ(uint32_t(VexaKey::special(99).keyCode()), 0xFFFFFFFFu);
}

TEST(VexaKeyTest, ThePackedArgumentCarriesExtraDownAndLocation)
{
    // The last argument packs three values: the low bits hold extra (0x5A), bit 8 says the key is
    // down, and the bits from 32 up hold the location (3). Shift is a separate flag, the third
    // argument.
    VexaKey key('x', false, true, false, false, false, false, (uint64_t(3) << 32) | (1u << 8) | 0x5A);
    EXPECT_EQ(key.extra, 0x5A);
    EXPECT_TRUE(key.isDown);
    EXPECT_EQ(key.keyLocation, 3);
    EXPECT_TRUE(key.shift);
    EXPECT_EQ(key.securityContext, nullptr);
}

// Drives the view's key entry points against the logging hooks. A logged key event reads
// type:charCode/keyCode@name, so "keyDown:97/65@a" is a lower-case 'a' sent to the sprite a.
class KeyInputTest : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        // Text input is sent to content of version 10 but not of version 9, so the tests start at
        // 10 and lower the version where they need older behaviour.
        clocked()->setRootMovieVersion(10);
    }
    // A key typed as the platform sends it: down, press, up.
    void type(const VexaKey& key)
    {
        // The answer to the keyDown is not read here; the view itself remembers a prevented
        // keyDown and applies it to the press that follows.
        bool prevented = false;
        view().onKeyDown(key, &prevented);
        view().onKeyPress(key, false, nullptr);
        view().onKeyUp(key);
    }
};

// Without a focus the stage hears keyDown and keyUp but no text input. Once a has the focus, the
// press adds textInput between the two, carrying the character code alone.
TEST_F(KeyInputTest, KeysGoToTheFocusedObjectElseTheStage)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    type(VexaKey::character('a'));
    EXPECT_EQ(events(), "keyDown:97/65@stage keyUp:97/65@stage") << "no focus: no text input";
    clearLog();
    list->setFocus(a, false);
    type(VexaKey::character('A'));
    EXPECT_EQ(events(), "keyDown:65/65@a textInput:65@a keyUp:65/65@a");
    EXPECT_EQ(clocked()->keyTarget(), a);
    // Older content gets no text input.
    clearLog();
    clocked()->setRootMovieVersion(9);
    type(VexaKey::character('b'));
    EXPECT_EQ(events(), "keyDown:98/66@a keyUp:98/66@a");
}

TEST_F(KeyInputTest, APreventedKeyDownSwallowsTheNextKeyPress)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    list->setFocus(a, false);
    // The set stays in force for the whole test, so the later keyDown of 'r' is prevented as well.
    // Text input is not in it and is never prevented here.
    hooks.prevent = { "keyDown" };
    bool prevented = false;
    view().onKeyDown(VexaKey::character('q'), &prevented);
    EXPECT_TRUE(prevented);
    EXPECT_FALSE(view().onKeyPress(VexaKey::character('q'), false, nullptr));
    EXPECT_EQ(events(), "keyDown:113/81@a");
    // Only that one press: the next goes through.
    clearLog();
    EXPECT_TRUE(view().onKeyPress(VexaKey::character('q'), false, nullptr));
    EXPECT_EQ(events(), "textInput:113@a");
    // A press that says so passes a prevented keyDown.
    clearLog();
    view().onKeyDown(VexaKey::character('r'), &prevented);
    view().onKeyPress(VexaKey::character('r'), true, nullptr);
    EXPECT_EQ(events(), "keyDown:114/82@a textInput:114@a");
}

// Escape pressed in full screen leaves it and goes no further; out of full
// screen, and any other key in it, it is typed as usual.
TEST_F(KeyInputTest, EscapeInFullScreenLeavesItAndIsTypedNowhere)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    list->setFocus(a, false);
    const VexaKey escape = VexaKey::special(VexaKey::kEscape);
    // Only onKeyPress is called, without a keyDown or keyUp, so the log holds just what the press
    // itself sends. Escape makes no text input in a window either; what differs is whether full
    // screen ends.
    const struct {
        const char* what;
        bool fullScreen;
        VexaKey key;
        bool fullScreenAfter;
        const char* events;
    } cases[] = {
        { "escape in full screen", true, escape, false, "" },
        { "escape in a window", false, escape, false, "" },
        { "a character in full screen", true, VexaKey::character('e'), true, "textInput:101@a" },
    };
    for (const auto& c : cases) {
        clearLog();
        // Both settings are made anew for each case, because leaving full screen in one case
        // clears them for the next.
        view().client().setFullScreen(c.fullScreen);
        view().client().fullScreenInteractive = true;
        bool handled = false;
        const bool result = view().onKeyPress(c.key, false, &handled);
        EXPECT_EQ(view().client().isFullScreen(), c.fullScreenAfter) << c.what;
        EXPECT_EQ(events(), c.events) << c.what;
        // The out parameter and the return value must agree in each case.
        EXPECT_EQ(handled, result) << c.what;
        if (c.fullScreen && !c.fullScreenAfter) {
            EXPECT_TRUE(result) << c.what;
            EXPECT_FALSE(view().client().fullScreenInteractive) << "left as not interactive";
        }
    }
}

// No keyDown comes first in either half. Version 8 drops the lone keyUp, while version 7 still
// sends it, and the count of keys down stays at 0 instead of falling below it.
TEST_F(KeyInputTest, AKeyUpWithoutAKeyDownIsIgnoredFromVersion8)
{
    clocked()->setRootMovieVersion(8);
    EXPECT_FALSE(view().onKeyUp(VexaKey::character('a')));
    EXPECT_EQ(events(), "");
    clocked()->setRootMovieVersion(7);
    view().onKeyUp(VexaKey::character('a'));
    EXPECT_EQ(events(), "keyUp:97/65@stage");
    EXPECT_EQ(view().keysDown(), 0);
}

TEST_F(KeyInputTest, EditCommandsReachTheFocusedObjectAndAPreventedOneIsHandled)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    list->setFocus(a, false);
    // An edit command is reported as handled only when a script prevents its event: copy answers
    // false here, and the prevented paste below answers true.
    EXPECT_FALSE(view().onKeyPress(VexaKey::special(VexaKey::kCopy), false, nullptr));
    EXPECT_EQ(events(), "copy@a") << "an edit command makes no text input";
    clearLog();
    hooks.prevent = { "paste" };
    EXPECT_TRUE(view().onKeyPress(VexaKey::special(VexaKey::kPaste), false, nullptr));
    EXPECT_EQ(events(), "paste@a");
}

// The general clipboard may be read while "paste" is answered, for the
// player's paste allowance from the dispatch on; every edit event closes
// the window again.
TEST_F(KeyInputTest, ThePasteCommandOpensTheClipboardReadWindowForItsDispatch)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    list->setFocus(a, false);
    std::vector<int64_t> windows;
    // Runs inside each dispatch and records how much of the read window is left at that moment.
    // With no window open the deadline is -1.
    hooks.onEvent
        = [&](const char*) { windows.push_back(int64_t(player()->pasteReadDeadline()) - player()->clock()); };
    EXPECT_EQ(player()->pasteReadDeadline(), -1);
    view().onKeyPress(VexaKey::special(VexaKey::kPaste), false, nullptr);
    EXPECT_EQ(player()->pasteReadDeadline(), -1);
    // Opens a window by hand, so that the copy below has one to close.
    player()->setPasteReadDeadline(player()->clock() + 100);
    view().onKeyPress(VexaKey::special(VexaKey::kCopy), false, nullptr);
    EXPECT_EQ(player()->pasteReadDeadline(), -1) << "any edit event ends the window";
    // The hook refers to the local list of windows, and the hooks object outlives this test body,
    // so it is removed before the list goes away.
    hooks.onEvent = nullptr;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_GT(windows[0], CorePlayer::kPasteAllowanceMillis - 1000);
    EXPECT_LE(windows[0], CorePlayer::kPasteAllowanceMillis);
}

TEST_F(KeyInputTest, TabAndShiftTabMoveTheFocus)
{
    // The sprites are created in the reverse of their tab indices, so creation order alone cannot
    // give the expected result.
    SObject* second = sprite("second", 60, 10, 20);
    SObject* first = sprite("first", 10, 10, 20);
    first->setTabIndex(1);
    second->setTabIndex(2);
    draw();
    const VexaKey tab = VexaKey::special(VexaKey::kTab);
    const VexaKey backTab = VexaKey::special(VexaKey::kTab, true);
    view().onKeyPress(tab, false, nullptr);
    EXPECT_EQ(list->tabFocus(), first);
    view().onKeyPress(tab, false, nullptr);
    EXPECT_EQ(list->tabFocus(), second);
    view().onKeyPress(backTab, false, nullptr);
    EXPECT_EQ(list->tabFocus(), first);
}

TEST_F(KeyInputTest, ACharacterTypedWhileTheFocusRectangleShowsIsSwallowed)
{
    SObject* a = sprite("a", 0, 0, 20);
    SObject* b = sprite("b", 40, 10, 20);
    b->setTabIndex(1);
    draw();
    list->setFocus(a, false);
    // Tab highlights b, the one sprite given a tab index, and that highlight makes the next
    // character disappear.
    view().onKeyPress(VexaKey::special(VexaKey::kTab), false, nullptr);
    ASSERT_EQ(list->tabFocus(), b);
    clearLog();
    EXPECT_TRUE(view().onKeyPress(VexaKey::character('z'), false, nullptr));
    EXPECT_EQ(events(), "") << "nothing reaches scripts as text";
    // Without a highlighted object the character is text again.
    list->setTabFocus(nullptr);
    // The press answers true both when swallowed and when typed, so only the log tells the two
    // apart.
    EXPECT_TRUE(view().onKeyPress(VexaKey::character('z'), false, nullptr));
    EXPECT_EQ(events(), "textInput:122@a");
}

// Both key events still name a, so the focus is dropped only after they are sent. No text input
// appears between them, although the content is of version 10.
TEST_F(KeyInputTest, ANativeTextFieldsReturnIsEnterDownAndUpThenNoFocus)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    list->setFocus(a, false);
    view().onNativeTextReturn();
    EXPECT_EQ(events(), "keyDown:13/13@a keyUp:13/13@a");
    EXPECT_EQ(list->focusNode(), nullptr);
}

} // namespace
