// text/classic/tests/EditingTest.cpp: keys and editing commands, caret
// movement, deletion, typing with its "textInput" event, the clipboard and
// focus changes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "player/core/base/CStringHash.h"
#include "text/classic/EditCommandTable.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/tests/EditingSupport.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Drives fields by key events, by command names and by direct calls, then compares the selection,
// the text and what the doubles recorded. The fixture puts the script and clipboard doubles in
// place before a test body runs, so typing and pasting pass through the recorded "textInput"
// event. Positions count UTF-16 units, so one surrogate pair spans two of them. Most behaviour is
// checked through tables of cases, where a case that changes the text gets a field of its own.
constexpr uint16_t kInput = RichEdit::kEmbedFonts;
constexpr uint16_t kMultilineInput = RichEdit::kEmbedFonts | RichEdit::kMultiline;
const SRECT kEditWide { 0, 40000, 0, 4000 };

// Special codes are numbered apart from character codes, and isSpecial tells the two apart: the
// tests send 8 for backspace, 6 for delete and 13 for enter.
FieldKeyEvent special(uint32_t code, bool shift = false, bool alt = false)
{
    FieldKeyEvent key;
    key.code = code;
    key.isSpecial = true;
    key.shift = shift;
    key.alt = alt;
    return key;
}

FieldKeyEvent character(uint32_t code)
{
    FieldKeyEvent key;
    key.code = code;
    return key;
}

class EditingTest : public FixtureFontTest {
protected:
    ScriptSide script;
    ClipboardDouble clipboard;
    // Declared after the two doubles it points to, so it is built after them and destroyed before
    // them. No controller is given, so the controller hook answers null.
    EditingHooksScope hooks { &script, &clipboard };

    // begin may be greater than end, which makes a backward selection.
    static void select(Field& field, int64_t begin, int64_t end)
    {
        field->setSelection(begin, end, true, false, true, true);
    }
    using Range = std::pair<int64_t, int64_t>;
    // The pair is returned unsorted: shift with left from 2 gives (2, 1), while shift with home
    // from 2 gives (0, 2).
    static Range selection(Field& field) { return { field->selectionBegin, field->selectionEnd }; }
};

TEST_F(EditingTest, EveryBindingNamesACommandOfTheTable)
{
    int32_t bindingCount = 0;
    const KeyBinding* bindings = keyBindings(&bindingCount);
    int32_t commandCount = 0;
    editCommands(&commandCount);
    // Exact sizes, so adding or removing a binding or a command means updating these two numbers.
    EXPECT_EQ(bindingCount, 53);
    EXPECT_EQ(commandCount, 45);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (int32_t i = 0; i < bindingCount; ++i) {
        SCOPED_TRACE(bindings[i].command);
        EXPECT_NE(EditCommandTable::shared().find(bindings[i].command), nullptr);
        // insert() reports false for a pair already present, so two bindings with the same key and
        // modifiers fail here even if they name the same command.
        EXPECT_TRUE(seen.insert({ bindings[i].key, bindings[i].modifiers }).second) << "one entry per key";
    }
    EXPECT_EQ(EditCommandTable::shared().find("moveleft"), nullptr) << "names are compared exactly";
}

TEST(EditCommandTableTest, CommandsSitInTheirNamesHashBucketUnderTheirOwnNames)
{
    const EditCommandTable& table = EditCommandTable::shared();
    int32_t count = 0;
    const EditCommand* commands = editCommands(&count);
    // Equal counts show that no command was lost or merged while the table was filled.
    EXPECT_EQ(table.count(), count);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(commands[i].name);
        const HashTable::Entry* entry
            = table.bucketHead(int32_t(hashCString(commands[i].name) % uint32_t(table.size())));
        // Compares addresses of commands, so a different command that shares the bucket is stepped
        // over. The walk ends at null when the command is missing, which the assertion below
        // catches before entry is used.
        while (entry && entry->value != &commands[i])
            entry = entry->next;
        ASSERT_NE(entry, nullptr) << "in the bucket of hashCString";
        EXPECT_EQ(entry->key, commands[i].name) << "the key is the name itself, not a copy";
        // A copy of the name finds the same command.
        const std::string copy = commands[i].name;
        // The copy lives at another address, so this holds only if find() compares characters and
        // not pointers.
        EXPECT_EQ(table.find(copy.c_str()), &commands[i]);
    }
}

TEST_F(EditingTest, CharacterMovesCollapseOrExtend)
{
    Field field(10, kInput, kEditWide);
    field.set(u"xyz");
    struct Case {
        const char* name;
        int64_t begin, end;
        FieldKeyEvent key;
        int64_t wantBegin, wantEnd;
    };
    // Without shift, an arrow key on a selection only collapses it and does not step further:
    // right on (0, 2) ends at 2, not 3. The larger index counts as the right end even when the
    // selection runs backward.
    const Case cases[] = {
        { "shift left after y selects y", 2, 2, special(1, true), 2, 1 },
        { "right with a selection collapses at its right end", 0, 2, special(2), 2, 2 },
        { "right with a backward selection too", 2, 0, special(2), 2, 2 },
        { "left with a selection collapses at its left end", 1, 3, special(1), 1, 1 },
        { "left at the start stays", 0, 0, special(1), 0, 0 },
        { "home with shift selects from the start", 2, 2, special(3, true), 0, 2 },
        { "end goes to the end", 0, 0, special(4), 3, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is shared by all cases, so the starting selection is set afresh for each one.
        select(field, c.begin, c.end);
        // The key counts as handled even when the caret cannot move, as with left at index 0.
        EXPECT_TRUE(field->handleKey(c.key));
        EXPECT_EQ(selection(field), std::make_pair(c.wantBegin, c.wantEnd));
    }
}

TEST_F(EditingTest, CaretMovesStepOverSurrogatePairs)
{
    Field field(10, kInput, kEditWide);
    field.set(u"a\U0001F600b");
    // The pair takes units 1 and 2, so b is at 3. Moving right from 1 must land on 3 and moving
    // left must return to 1; index 2 would split the pair.
    select(field, 1, 1);
    field->moveRight(false, false);
    EXPECT_EQ(field->selectionEnd, 3);
    field->moveLeft(false, false);
    EXPECT_EQ(field->selectionEnd, 1);
}

TEST_F(EditingTest, VerticalMovesKeepTheRememberedX)
{
    Field field(10, kMultilineInput, kEditWide);
    field.set(u"abcdef\nab\nabcdef");
    // Column 5 of the first line, which the two-character middle line cannot offer.
    select(field, 5, 5);
    field->moveUp(false);
    EXPECT_EQ(field->selectionEnd, 5) << "the first line keeps the caret";
    field->moveDown(false);
    EXPECT_EQ(field->getLineIndexOfChar(field->selectionEnd), 1);
    field->moveDown(false);
    // The third line starts at index 10, so column 5 there is index 15. Had the caret's place on
    // the short line replaced the remembered x, it would have stopped nearer the line's start.
    EXPECT_EQ(field->selectionEnd, field->charIndexOf(2, 5)) << "the short line did not shorten x";
    field->handleKey(special(14, true));
    EXPECT_EQ(field->selectionBegin, field->charIndexOf(2, 5)) << "shift keeps the anchor";
}

TEST_F(EditingTest, DocumentMovesSelectFromTheOldCaret)
{
    Field field(10, kInput, kEditWide);
    field.set(u"hello");
    select(field, 3, 3);
    EXPECT_TRUE(field->performCommand("MoveToBeginningOfDocumentAndModifySelection"));
    EXPECT_EQ(selection(field), Range(0, 3));
    // Continues from the (0, 3) left by the previous command. The result starts at 0 and not at
    // the first caret position 3, so the earlier selection is extended to the end.
    EXPECT_TRUE(field->performCommand("MoveToEndOfDocumentAndModifySelection"));
    EXPECT_EQ(selection(field), Range(0, 5));
    EXPECT_FALSE(field->performCommand("NoSuchCommand"));
}

TEST_F(EditingTest, DeletionRemovesWholeSurrogatePairs)
{
    struct Case {
        const char* name;
        std::u16string text;
        int64_t caret;
        uint32_t key;
        std::u16string want;
        int64_t wantCaret;
    };
    // In the first case the caret is at 3, behind a pair in units 1 and 2; both units go and the
    // caret falls to 1. Delete leaves the caret where it is.
    const Case cases[] = {
        { "backspace after a pair", u"a\U0001F600", 3, 8, u"a", 1 },
        { "delete before a pair", u"\U0001F600b", 0, 6, u"b", 0 },
        { "backspace at the start", u"ab", 0, 8, u"ab", 0 },
        { "delete at the end", u"ab", 2, 6, u"ab", 2 },
        { "backspace of one unit", u"abc", 2, 8, u"ac", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field field(10, kInput, kEditWide);
        field.set(c.text);
        select(field, c.caret, c.caret);
        // True is expected at the edges of the text as well, where the key is consumed although
        // there is nothing to delete.
        EXPECT_TRUE(field->handleKey(special(c.key)));
        EXPECT_EQ(field->text(), c.want);
        EXPECT_EQ(field->selectionEnd, c.wantCaret);
    }
}

TEST_F(EditingTest, EnterInsertsANewlineOnlyInMultilineFields)
{
    Field single(10, kInput, kEditWide);
    single.set(u"ab");
    select(single, 1, 1);
    // The single-line field still consumes the key; only the text stays as it was.
    EXPECT_TRUE(single->handleKey(special(13)));
    EXPECT_EQ(single->text(), u"ab");

    Field multi(10, kMultilineInput, kEditWide);
    multi.set(u"ab");
    select(multi, 1, 1);
    EXPECT_TRUE(multi->handleKey(special(13)));
    EXPECT_EQ(multi->text(), u"a\nb");
}

TEST_F(EditingTest, TypingDispatchesTextInputThatMayCancelIt)
{
    Field field(10, kInput, kEditWide);
    EXPECT_TRUE(field->handleKey(character('a')));
    EXPECT_TRUE(field->insertTypedChar(0xA0));
    EXPECT_EQ(field->text(), u"a\u00A0");
    // The event carries UTF-8: the no-break space is one unit in the field but the two bytes C2 A0
    // here. Both ways of typing, by key and by direct call, send the event.
    EXPECT_EQ(script.textInputs, (std::vector<std::string> { "a", "\xC2\xA0" }));

    script.cancelTextInput = true;
    EXPECT_FALSE(field->insertTypedChar('b'));
    EXPECT_EQ(field->text(), u"a\u00A0") << "a cancelled event leaves the text";

    FieldKeyEvent shortcut = character('c');
    shortcut.command = true;
    EXPECT_FALSE(field->handleKey(shortcut));
}

TEST_F(EditingTest, PastedLineBreaksFollowTheField)
{
    struct Case {
        const char* name;
        int version;
        uint16_t flags;
        std::u16string want;
    };
    const Case cases[] = {
        { "single line drops every break", 13, kInput, u"abcd" },
        { "single line of 12 too", 12, kInput, u"abcd" },
        { "multiline of 13 turns a lone return into a line feed", 13, kMultilineInput, u"a\nb\r\nc\nd" },
        { "multiline of 12 keeps the text", 12, kMultilineInput, u"a\rb\r\nc\nd" },
    };
    // Holds one break of each kind: a lone return, a return with line feed, and a lone line feed.
    // In a version 13 multiline field only the first changes, while the pair stays two characters.
    clipboard.putText("a\rb\r\nc\nd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field field(c.version, c.flags, kEditWide);
        EXPECT_TRUE(field->canPaste());
        EXPECT_TRUE(field->performCommand("Paste"));
        EXPECT_EQ(field->text(), c.want);
    }
    // Pasting asks the same event as typing, so a cancel makes paste() return false and leaves the
    // field empty.
    script.cancelTextInput = true;
    Field cancelled(13, kInput, kEditWide);
    EXPECT_FALSE(cancelled->paste());
    EXPECT_EQ(cancelled->text(), u"");
}

TEST_F(EditingTest, ClipboardCommandsFollowTheirTests)
{
    Field field(10, kInput, kEditWide);
    field.set(u"secret");
    select(field, 1, 4);
    EXPECT_TRUE(field->performCommand("Copy"));
    EXPECT_EQ(clipboard.text, "ecr");
    EXPECT_TRUE(field->performCommand("Cut"));
    EXPECT_EQ(field->text(), u"set");

    field->flags |= RichEdit::kPassword;
    select(field, 0, 2);
    // Emptied so that a copy let through by mistake would be visible; otherwise the earlier "ecr"
    // would still be there.
    clipboard.text.clear();
    EXPECT_FALSE(field->performCommand("Copy")) << "password fields copy nothing";
    EXPECT_FALSE(field->performCommand("Cut"));
    EXPECT_EQ(clipboard.text, "");

    // The platform's own clipboard holds nothing: Paste is never enabled.
    EditingHooksScope platform(&script, nullptr);
    // With the password flag off again, the missing clipboard is what remains to refuse Paste. The
    // selection from 0 to 2 still stands, so Copy has something to copy.
    field->flags &= ~RichEdit::kPassword;
    EXPECT_FALSE(field->canPaste());
    EXPECT_FALSE(field->performCommand("Paste"));
    EXPECT_TRUE(field->performCommand("Copy")) << "a copy that stores nothing";
}

TEST_F(EditingTest, FocusLossCollapsesUnlessTheSelectionShowsAlways)
{
    for (bool always : { false, true }) {
        SCOPED_TRACE(always ? "always shown" : "hidden");
        Field field(10, kInput, kEditWide);
        field.set(u"abcdef");
        field->alwaysShowSelection = always;
        select(field, 1, 3);
        // Focus is gained first so that the next call is a change from focused to unfocused.
        field->setFocus(true);
        field->setFocus(false);
        EXPECT_EQ(selection(field), always ? Range(1, 3) : Range(0, 0));
        // The collapsed selection is remembered, not lost: (0, 0) becomes (1, 3) again. In the
        // always-shown case it never changed.
        field->restoreSelection();
        EXPECT_EQ(selection(field), Range(1, 3));
    }
}

TEST_F(EditingTest, AStyleSheetOrReadOnlyFieldRefusesUserEdits)
{
    // Knows no style at all, so the refusals below come from a sheet being attached and not from
    // what it contains.
    class NoStyles : public StyleSheetImpl {
        const TextFormatRecord* findStyle(const char*) override { return nullptr; }
    } sheet;
    // Gives Paste something to insert, so its failure cannot be blamed on an empty clipboard.
    clipboard.putText("pasted");
    Field field(10, kInput | RichEdit::kHtml, kEditWide);
    field.set(u"text");
    // Assigned directly after the text is set, so the text stays as it is; setStyleSheet() would
    // import it again.
    field->styleSheet = &sheet;
    select(field, 1, 3);
    EXPECT_FALSE(field->isEditable());
    EXPECT_TRUE(field->handleKey(character('x')) == false);
    for (const char* command : { "Paste", "Cut", "BackwardDelete", "ForwardDelete", "Clear", "InsertSpace" })
        EXPECT_FALSE(field->performCommand(command)) << command;
    EXPECT_EQ(field->text(), u"text");
    EXPECT_TRUE(field->performCommand("Copy")) << "copying is not editing";
    EXPECT_TRUE(field->performCommand("SelectAll"));
}

TEST_F(EditingTest, InsertTogglesThePlayersOverwriteMode)
{
    ClockedPlayerHost host;
    // Overwrite mode is kept by the player and not by the field, so the field needs one. The host
    // is declared first and therefore outlives the field.
    Field field(10, kInput, kEditWide, {}, nullptr, host.player.get());
    field.set(u"abc");
    select(field, 0, 0);
    EXPECT_TRUE(field->handleKey(special(5)));
    EXPECT_TRUE(host.player->textOverwriteMode());
    field->insertTypedChar('x');
    EXPECT_EQ(field->text(), u"xbc");
    EXPECT_TRUE(field->handleKey(special(5)));
    field->insertTypedChar('y');
    // The x replaced a and moved the caret to 1. With the mode off again, y is inserted there and
    // b is kept.
    EXPECT_EQ(field->text(), u"xybc");
}

} // namespace
