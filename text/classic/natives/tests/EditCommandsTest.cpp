// text/classic/natives/tests/EditCommandsTest.cpp: the application's edit
// commands reach the focused text field as special keys through the key
// dispatch; the selection a field without the focus shows.
#include <gtest/gtest.h>

#include <string>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/EditCommandHooks.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextInputController.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// These tests drive a text field through the player's hooks and then look at the field's engine
// and its script properties. HeldText keeps clipboard text in memory, and the first fixture
// installs it for the length of a test. The command test focuses an input field and runs numbered
// commands, each step starting from the text and clipboard the one before it left. The selection
// test needs no clipboard: it compares the live selection with the remembered one while
// alwaysShowSelection is switched on and off.
class HeldText : public TextClipboard {
public:
    std::string text;
    bool hasText() override { return !text.empty(); }
    bool getText(std::string* out) override
    {
        *out = text;
        // An empty clipboard still overwrites the output, with an empty string, but reports that
        // there was no text.
        return !text.empty();
    }
    // Only plain text is held: rich reads fail and rich writes are dropped.
    bool getRichText(std::string*) override { return false; }
    void putText(const std::string& utf8) override { text = utf8; }
    void putRichText(const std::string&) override { }
};

class EditCommandsTest : public TextClassFixture {
protected:
    // The hook lambda captures nothing, so it reaches the current test's clipboard through this
    // static pointer.
    static inline HeldText* s_clipboard = nullptr;
    HeldText clipboard;
    // Copied while the fixture is being constructed, before SetUp changes the hooks.
    TextFieldHooks saved = textFieldHooks();

    void SetUp() override
    {
        s_clipboard = &clipboard;
        TextFieldHooks hooks = saved;
        hooks.clipboard = []() -> TextClipboard* { return s_clipboard; };
        setTextFieldHooks(hooks);
    }
    void TearDown() override
    {
        // Hook and pointer are both cleared because the clipboard is a member and dies with the
        // fixture.
        TextFieldHooks hooks = textFieldHooks();
        hooks.clipboard = nullptr;
        setTextFieldHooks(hooks);
        s_clipboard = nullptr;
    }
};

TEST_F(EditCommandsTest, CommandsReachTheFocusedFieldAsSpecialKeys)
{
    const EditCommandHooks* commands = editCommandHooks();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(core()->isMainPlayer());
    const Atom field = make(classes::TextField);
    set(field, "type", string("input"));
    set(field, "text", string("hello"));
    call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { field });
    auto* object = atomPointer<TextFieldObject>(field);
    DisplayList* list = core()->player()->mainDisplayList();
    ASSERT_NE(list, nullptr);
    // A command is run with only the player and a number, so the focus decides which field
    // receives it.
    list->setTextFocus(object->node());
    RichEdit& edit = object->field();
    CorePlayer* player = core()->player();

    commands->run(player, 12); // select all
    EXPECT_EQ(edit.selectionBegin, 0);
    EXPECT_EQ(edit.selectionEnd, 5);
    // Positions 1 to 3 of "hello" hold "el". Copy leaves the text alone; cut removes the same two
    // letters, giving "hlo"; paste puts them back after the "h", giving "hello".
    edit.setSelection(1, 3, true, false, true, true);
    commands->run(player, 10); // copy
    EXPECT_EQ(clipboard.text, "el");
    commands->run(player, 9); // cut
    EXPECT_EQ(text(get(field, "text")), "hlo");
    commands->run(player, 11); // paste
    EXPECT_EQ(text(get(field, "text")), "hello");
    // Selects only the "h", so clearing it leaves "ello".
    edit.setSelection(0, 1, true, false, true, true);
    commands->run(player, 6); // clear
    EXPECT_EQ(text(get(field, "text")), "ello");
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// A field without the focus shows its remembered selection only while it
// always shows its selection. A field on no display list of a player with a
// main window selects at once.
class SelectionShownTest : public TextClassFixture { };

TEST_F(SelectionShownTest, AlwaysShowSelectionShowsTheRememberedRange)
{
    const Atom field = make(platformlib::classes::TextField);
    set(field, "text", string("hello"));
    RichEdit& edit = atomPointer<TextFieldObject>(field)->field();
    call(field, "setSelection", { number(1), number(3) });
    EXPECT_EQ(edit.lastSelectionBegin, 1) << "remembered";
    EXPECT_EQ(edit.lastSelectionEnd, 3);
    set(field, "alwaysShowSelection", kTrueAtom);
    EXPECT_EQ(get(field, "alwaysShowSelection"), kTrueAtom);
    // Switching the flag on turns the remembered range 1 to 3 into the live selection, without
    // another setSelection call.
    EXPECT_EQ(edit.selectionBegin, 1);
    EXPECT_EQ(edit.selectionEnd, 3);
    set(field, "alwaysShowSelection", kFalseAtom);
    // Switching it off collapses the live selection but keeps the remembered range, so the range
    // is not lost.
    EXPECT_EQ(edit.selectionEnd, 0);
    EXPECT_EQ(edit.lastSelectionBegin, 1);
    EXPECT_EQ(edit.lastSelectionEnd, 3);
    EXPECT_EQ(text(get(field, "textInteractionMode")), "normal");
}

} // namespace
} // namespace tvmplus::player_vm_test
