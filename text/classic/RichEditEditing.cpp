// text/classic/RichEditEditing.cpp: keys and editing commands, typing with
// its "textInput" event, deletion, the clipboard and input-method
// composition.
#include <algorithm>
#include <string>

#include "player/core/CorePlayer.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "text/classic/EditCommandTable.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextInputController.h"

namespace {

// Turns key events, named commands, clipboard operations and input-method composition into changes
// of the field's text and selection. A key enters at handleKey, which passes it to a bound command
// or to typing and then stores the bound variable once if the edit counter moved. Typed characters
// from version 6 and pasted text first ask textInputAllowed, so a script can refuse them.
// Deletions take the selection if there is one and otherwise the neighbouring character, treating
// a surrogate pair as one. Composed text lives between compositionBegin and compositionEnd; each
// update replaces that range, and confirming commits or removes it.
bool isHigh(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLow(uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

TextClipboard* clipboardOf()
{
    const TextFieldHooks& hooks = textFieldHooks();
    // Without the hook this gives null, so callers must test the result.
    return hooks.clipboard ? hooks.clipboard() : nullptr;
}

bool hasScriptObject(RichEdit* field)
{
    const TextFieldHooks& hooks = textFieldHooks();
    // With no hook installed, every field counts as having no script object: text goes in unasked
    // and composition ends with the legacy notification.
    return hooks.hasScriptObject && hooks.hasScriptObject(field);
}

std::string utf8Of(const uint16_t* units, int32_t count)
{
    const auto* text = reinterpret_cast<const char16_t*>(units);
    // The first call has no buffer and only measures; the second fills a string of that size. A
    // size of zero or less gives an empty string.
    const int32_t size = tvmplus::utf16ToUtf8(text, count, nullptr, 0);
    if (size <= 0)
        return {};
    std::string out(size_t(size), '\0');
    tvmplus::utf16ToUtf8(text, count, reinterpret_cast<uint8_t*>(out.data()), size);
    return out;
}

} // namespace

bool RichEdit::toggleOverwriteMode(CorePlayer* player)
{
    if (player)
        player->setTextOverwriteMode(!player->textOverwriteMode());
    return true;
}

bool RichEdit::canClear() const
{
    // The ends are compared only for inequality because a selection can run backwards, with
    // selectionBegin after selectionEnd.
    return isEditable() && selectionBegin != selectionEnd;
}

bool RichEdit::canCopy() const
{
    return isNotPassword() && selectionBegin != selectionEnd;
}

bool RichEdit::canCut() const
{
    return isNotPassword() && !isReadOnly() && selectionBegin != selectionEnd;
}

bool RichEdit::canPaste() const
{
    TextClipboard* clipboard = clipboardOf();
    return isEditable() && clipboard && clipboard->hasText();
}

bool RichEdit::handleKey(const FieldKeyEvent& event)
{
    // Typing, deleting and pasting write the field's text into its bound
    // variable.
    const uint64_t edits = m_textEdits;
    // The edit counter decides on the store, not the result, because a key can be handled without
    // changing any text. However many edits one key makes, the variable is written once.
    const bool handled = handleKeyEvent(event);
    if (m_textEdits != edits)
        storeToVariable();
    return handled;
}

bool RichEdit::handleKeyEvent(const FieldKeyEvent& event)
{
    // 1. A password field tells the input controller a key was pressed.
    if ((flags & kPassword))
        if (TextInputController* controller = inputController())
            controller->keyPressed(event.isSpecial);
    // 2. A special key runs the command it is bound to.
    if (event.isSpecial) {
        // The modifiers form one mask, so control with shift gives kModControl | kModShift, and
        // the lookup takes it together with the key code.
        const uint32_t modifiers = (event.control ? kModControl : 0) | (event.alt ? kModAlt : 0)
            | (event.shift ? kModShift : 0) | (event.command ? kModCommand : 0);
        const char* command = findKeyBinding(event.code, modifiers);
        return command && performCommand(command);
    }
    // 3. Any other key types its character into an editable field.
    if (event.command || !isEditable())
        return false;
    const bool result = insertTypedChar(event.code);
    scrollToCaret();
    return result;
}

bool RichEdit::performCommand(const char* name)
{
    const EditCommand* command = EditCommandTable::shared().find(name);
    // An unknown name, a command that cannot be done now and a run that fails all give false; run
    // is reached only after canDo agrees.
    return command && command->canDo(*this) && command->run(*this);
}

bool RichEdit::textInputAllowed(const std::string& utf8)
{
    const TextFieldHooks& hooks = textFieldHooks();
    // With no script object or no event hook there is nobody to ask, so the text is accepted.
    if (!hasScriptObject(this) || !hooks.dispatchTextInput)
        return true;
    return hooks.dispatchTextInput(this, utf8.c_str());
}

void RichEdit::typeText(const uint16_t* characters, int32_t count)
{
    insertText(characters, count, true, true);
}

bool RichEdit::insertTypedChar(uint32_t code)
{
    if (!isEditable())
        return true;
    uint16_t units[2] = { uint16_t(code), 0 };
    int32_t count = 1;
    // Codes above 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
    // give 0xD83D and lower ten bits 0x200 give 0xDE00.
    if (code > 0xFFFF && code <= 0x10FFFF) {
        units[0] = uint16_t(0xD800 + ((code - 0x10000) >> 10));
        units[1] = uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        count = 2;
    }
    bool typed = true;
    // From version 6 the script is asked first, even for code 0. Earlier versions send no event
    // and ignore code 0. Only a refusal makes the result false.
    if (movieVersion() >= 6) {
        if (textInputAllowed(utf8Of(units, count)))
            typeText(units, count);
        else
            typed = false;
    } else if (code != 0) {
        typeText(units, count);
    }
    scrollToCaret();
    return typed;
}

void RichEdit::forwardDelete()
{
    if (!isEditable())
        return;
    if (selectionBegin != selectionEnd) {
        deleteSelection(true);
    } else if (selectionEnd < textLength) {
        EChar first {};
        EChar second {};
        // getCharAt fails past the end of the text, so a high surrogate standing last is deleted
        // as a single unit. With the caret at 3 and a pair at 3 and 4, the range 3 to 5 goes.
        const bool pair = getCharAt(selectionEnd, &first) && getCharAt(selectionEnd + 1, &second)
            && isHigh(first.code) && isLow(second.code);
        deleteText(selectionEnd, selectionEnd + (pair ? 2 : 1));
        setSelection(selectionEnd, selectionEnd, false, false, true, true);
    }
    scrollToCaret();
}

void RichEdit::backwardDelete()
{
    if (!isEditable())
        return;
    if (selectionBegin != selectionEnd) {
        deleteSelection(true);
    } else if (selectionEnd > 0) {
        EChar first {};
        EChar second {};
        // A pair needs two units before the caret; with the caret at 1 only one can be removed.
        const bool pair = selectionEnd >= 2 && getCharAt(selectionEnd - 2, &first)
            && getCharAt(selectionEnd - 1, &second) && isHigh(first.code) && isLow(second.code);
        // Worked out before the deletion, so the caret position does not depend on what deleteText
        // does to the selection.
        const int64_t start = selectionEnd - (pair ? 2 : 1);
        deleteText(start, selectionEnd);
        setSelection(start, start, false, false, true, true);
    }
    scrollToCaret();
}

void RichEdit::deleteWordBackward()
{
    if (!isEditable())
        return;
    const int64_t start = std::min(previousWordStart(selectionBegin), selectionEnd);
    // With 5 to 8 selected and the previous word starting at 2, the range 2 to 8 goes in one
    // deletion.
    deleteText(start, std::max(start, selectionEnd));
    setSelection(start, start, false, false, true, true);
    scrollToCaret();
}

void RichEdit::deleteWordForward()
{
    if (!isEditable())
        return;
    const int64_t start = std::min(selectionBegin, selectionEnd);
    // With 5 to 8 selected and the next word ending at 12, the range 5 to 12 goes in one deletion.
    deleteText(start, std::max(start, nextWordEnd(selectionEnd)));
    setSelection(start, start, false, false, true, true);
    scrollToCaret();
}

void RichEdit::copySelection()
{
    if (selectionBegin == selectionEnd)
        return;
    // getPlainText walks forwards, so the two ends are put in order first.
    const std::string plain
        = getPlainText(std::min(selectionBegin, selectionEnd), std::max(selectionBegin, selectionEnd), "\r");
    TextClipboard* clipboard = clipboardOf();
    const TextFieldHooks& hooks = textFieldHooks();
    std::string rich;
    // When the hook supplies rich text, that alone is put on the clipboard and the plain text is
    // dropped.
    if (hasScriptObject(this) && (flags & kUseRichTextClipboard) && hooks.copyRichText
        && hooks.copyRichText(this, &rich)) {
        if (clipboard)
            clipboard->putRichText(rich);
        return;
    }
    if (clipboard)
        clipboard->putText(plain);
}

void RichEdit::cut()
{
    if (!isEditable())
        return;
    // The copy reads the selection, so it must come before the deletion.
    copySelection();
    deleteSelection(true);
}

bool RichEdit::paste()
{
    if (!isEditable())
        return true;
    TextClipboard* clipboard = clipboardOf();
    std::string text;
    if (!clipboard || !clipboard->getText(&text))
        return true;
    if (flags & kMultiline) {
        // From version 13 a carriage return standing alone becomes a line feed, while one followed
        // by a line feed stays: "a\rb\r\n" becomes "a\nb\r\n".
        if (movieVersion() >= 13)
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
                    text[i] = '\n';
    } else {
        // A single-line field loses every break, so "ab\r\ncd" goes in as "abcd".
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
            text.end());
    }
    // The script is asked about the text after its breaks were adjusted.
    if (!textInputAllowed(text)) {
        scrollToCaret();
        return false;
    }
    const TextFieldHooks& hooks = textFieldHooks();
    std::string rich;
    if ((flags & kUseRichTextClipboard) && hasScriptObject(this) && hooks.pasteRichText
        && clipboard->getRichText(&rich) && hooks.pasteRichText(this, rich.c_str()))
        return true;
    // insertEncodedText takes a 32-bit length, so longer text is left out, though the paste still
    // counts as handled.
    if (text.size() > size_t(INT32_MAX))
        return true;
    insertEncodedText(text.data(), int32_t(text.size()), true);
    scrollToCaret();
    return true;
}

void RichEdit::selectComposition()
{
    // Selecting the composed range makes the next insertion replace it. While the range is empty
    // the user's own selection stays, and the first composed text takes its place.
    if (compositionBegin != compositionEnd)
        setSelection(compositionBegin, compositionEnd, true, false, true, false);
}

void RichEdit::setComposition(const uint16_t* text, int32_t length, int32_t caretBegin, int32_t caretEnd)
{
    if (!isEditable())
        return;
    // The flag covers every selection change and the insertion below. A return added after this
    // point would leave it set.
    compositionUpdate = true;
    selectComposition();
    insertText(text, std::max(length, 0), false, true);
    compositionEnd = selectionEnd;
    // The insertion leaves the caret after the new text: 3 units ending at 10 give the range 7 to
    // 10, and a caretBegin of 1 then means 8. A negative length counts as 0 and empties the range.
    compositionBegin = std::max<int64_t>(selectionEnd - std::max(length, 0), 0);
    setSelection(compositionBegin + caretBegin, compositionBegin + caretEnd, false, false, true, true);
    compositionUpdate = false;
}

void RichEdit::commitComposition(const uint16_t* text, int32_t length)
{
    compositionUpdate = true;
    selectComposition();
    insertText(text, std::max(length, 0), false, true);
    // Composition does not pass through handleKey, so the bound variable is stored here.
    storeToVariable();
    compositionBegin = compositionEnd = 0;
    setSelection(selectionBegin, selectionEnd, false, false, true, true);
    compositionUpdate = false;
}

void RichEdit::confirmComposition(const uint16_t* text, int32_t length)
{
    if (!isEditable() || compositionBegin == compositionEnd)
        return;
    const TextFieldHooks& hooks = textFieldHooks();
    if (hasScriptObject(this)) {
        if (textInputAllowed(utf8Of(text, std::max(length, 0)))) {
            commitComposition(text, length);
            // Sent after the commit, so a listener reading the field finds the new text.
            if (hooks.dispatchScriptEvent)
                hooks.dispatchScriptEvent(this, "change", "[textChangeEvent]");
        } else {
            // A refusal commits empty text, which removes what was composed and still ends the
            // composition.
            commitComposition(nullptr, 0);
        }
        return;
    }
    commitComposition(text, length);
    if (hooks.queueLegacyNotification)
        hooks.queueLegacyNotification(this, "onChanged", TextFieldHooks::kChangedKind);
}
