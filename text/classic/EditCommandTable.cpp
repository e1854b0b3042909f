// text/classic/EditCommandTable.cpp: the key bindings and the editing
// commands, as tables.
#include "text/classic/EditCommandTable.h"

#include <cstring>

#include "player/core/base/CStringHash.h"

#include "text/classic/RichEdit.h"

namespace {

// Searched in this order; no key has two entries with equal modifiers.
constexpr KeyBinding kBindings[] = {
    { 32, 0, "InsertSpace" },
    { 32, 4, "InsertSpace" },
    { 32, 2, "InsertNonBreakingSpace" },
    { 32, 6, "InsertNonBreakingSpace" },
    { 13, 0, "InsertNewline" },
    { 7, 0, "Clear" },
    { 5, 0, "ToggleInsert" },
    { 9, 0, "Cut" },
    { 10, 0, "Copy" },
    { 11, 0, "Paste" },
    { 12, 0, "SelectAll" },
    { 6, 0, "ForwardDelete" },
    { 6, 4, "ForwardDelete" },
    { 6, 2, "DeleteWordForward" },
    { 8, 0, "BackwardDelete" },
    { 8, 4, "BackwardDelete" },
    { 8, 2, "DeleteWordBackward" },
    { 1, 0, "MoveLeft" },
    { 1, 4, "MoveLeftAndModifySelection" },
    { 1, 2, "MoveWordLeft" },
    { 1, 6, "MoveWordLeftAndModifySelection" },
    { 1, 8, "MoveToBeginningOfLine" },
    { 1, 1, "MoveToBeginningOfLine" },
    { 1, 12, "MoveToBeginningOfLineAndModifySelection" },
    { 1, 5, "MoveToBeginningOfLineAndModifySelection" },
    { 2, 0, "MoveRight" },
    { 2, 4, "MoveRightAndModifySelection" },
    { 2, 2, "MoveWordRight" },
    { 2, 6, "MoveWordRightAndModifySelection" },
    { 2, 8, "MoveToEndOfLine" },
    { 2, 1, "MoveToEndOfLine" },
    { 2, 12, "MoveToEndOfLineAndModifySelection" },
    { 2, 5, "MoveToEndOfLineAndModifySelection" },
    { 14, 0, "MoveUp" },
    { 14, 4, "MoveUpAndModifySelection" },
    { 14, 2, "MoveBackwardAndToBeginningOfParagraph" },
    { 14, 6, "MoveToBeginningOfParagraphAndModifySelection" },
    { 14, 8, "MoveToBeginningOfDocument" },
    { 14, 12, "MoveToBeginningOfDocumentAndModifySelection" },
    { 15, 0, "MoveDown" },
    { 15, 4, "MoveDownAndModifySelection" },
    { 15, 2, "MoveForwardAndToEndOfParagraph" },
    { 15, 6, "MoveToEndOfParagraphAndModifySelection" },
    { 15, 8, "MoveToEndOfDocument" },
    { 15, 12, "MoveToEndOfDocumentAndModifySelection" },
    { 16, 0, "MoveUpByPageAndModifyCaret" },
    { 16, 4, "MovePageUpAndModifySelection" },
    { 17, 0, "MoveDownByPageAndModifyCaret" },
    { 17, 4, "MovePageDownAndModifySelection" },
    { 3, 0, "MoveToBeginningOfDocument" },
    { 3, 4, "MoveToBeginningOfDocumentAndModifySelection" },
    { 4, 0, "MoveToEndOfDocument" },
    { 4, 4, "MoveToEndOfDocumentAndModifySelection" },
};

// Enabling tests.
bool editable(const RichEdit& f)
{
    // This and the tests below ask the field at the moment of the call, so the answer follows its
    // current state and nothing is cached in the table.
    return f.isEditable();
}
bool clearable(const RichEdit& f)
{
    return f.canClear();
}
bool copyable(const RichEdit& f)
{
    return f.canCopy();
}
bool cuttable(const RichEdit& f)
{
    return f.canCut();
}
bool pasteable(const RichEdit& f)
{
    return f.canPaste();
}
bool selectable(const RichEdit& f)
{
    // Caret movement and selection commands need only this, so they stay available in a field that
    // can be selected but not edited.
    return f.isSelectable();
}

// Every action reports the command handled.
template <void (*Action)(RichEdit&)> bool handled(RichEdit& f)
{
    // Action is a template argument, so each captureless lambda in the table becomes a plain
    // function of its own and the table can be constexpr. The result is true even when the action
    // found nothing to do.
    Action(f);
    return true;
}

void typeCode(RichEdit& f, uint16_t code)
{
    // The insertion comes first, so the scroll goes to the caret as the new character left it.
    f.insertTypedChar(code);
    f.scrollToCaret();
}

void selectTo(RichEdit& f, int64_t begin, int64_t end)
{
    // Equal ends ask for a caret without a selection, as the document start and end commands do; 0
    // with the current selectionEnd keeps the end and pulls the start to the front.
    f.setSelection(begin, end, false, false, true, false);
}

// Names tie this table to kBindings: a binding takes effect only if its string is spelled exactly
// as here. Some commands, such as MoveToBeginningOfParagraph, have no key and are reached by name
// only. ToggleInsert is not wrapped in handled, so it reports the result of the toggle itself, and
// it acts on the player rather than on the one field. For moveLeft and moveRight the first
// argument chooses word steps and the second extends the selection.
constexpr EditCommand kCommands[] = {
    { "InsertSpace", editable, handled<[](RichEdit& f) { typeCode(f, 0x20); }> },
    { "InsertNonBreakingSpace", editable, handled<[](RichEdit& f) { typeCode(f, 0xA0); }> },
    { "InsertNewline", editable, handled<[](RichEdit& f) {
         // In a single-line field nothing is typed, yet the command still reports itself handled.
         if (f.flags & RichEdit::kMultiline)
             typeCode(f, 0x0A);
     }> },
    { "Clear", clearable, handled<[](RichEdit& f) {
         // Deleting moves the caret, so scrolling has to follow it.
         f.deleteSelection(true);
         f.scrollToCaret();
     }> },
    { "ToggleInsert", editable, [](RichEdit& f) { return RichEdit::toggleOverwriteMode(f.player()); } },
    { "Copy", copyable, handled<[](RichEdit& f) { f.copySelection(); }> },
    { "Cut", cuttable, handled<[](RichEdit& f) { f.cut(); }> },
    { "Paste", pasteable, handled<[](RichEdit& f) { f.paste(); }> },
    { "SelectAll", selectable, handled<[](RichEdit& f) { f.selectAll(false); }> },
    { "ForwardDelete", editable, handled<[](RichEdit& f) { f.forwardDelete(); }> },
    { "BackwardDelete", editable, handled<[](RichEdit& f) { f.backwardDelete(); }> },
    { "DeleteWordForward", editable, handled<[](RichEdit& f) { f.deleteWordForward(); }> },
    { "DeleteWordBackward", editable, handled<[](RichEdit& f) { f.deleteWordBackward(); }> },
    { "MoveLeft", selectable, handled<[](RichEdit& f) { f.moveLeft(false, false); }> },
    { "MoveLeftAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveLeft(false, true); }> },
    { "MoveRight", selectable, handled<[](RichEdit& f) { f.moveRight(false, false); }> },
    { "MoveRightAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveRight(false, true); }> },
    { "MoveUp", selectable, handled<[](RichEdit& f) { f.moveUp(false); }> },
    { "MoveUpAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveUp(true); }> },
    { "MoveDown", selectable, handled<[](RichEdit& f) { f.moveDown(false); }> },
    { "MoveDownAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveDown(true); }> },
    { "MoveWordLeft", selectable, handled<[](RichEdit& f) { f.moveLeft(true, false); }> },
    { "MoveWordLeftAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveLeft(true, true); }> },
    { "MoveWordRight", selectable, handled<[](RichEdit& f) { f.moveRight(true, false); }> },
    { "MoveWordRightAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveRight(true, true); }> },
    { "MoveToBeginningOfLine", selectable, handled<[](RichEdit& f) { f.moveToLineStart(false); }> },
    { "MoveToBeginningOfLineAndModifySelection", selectable,
        handled<[](RichEdit& f) { f.moveToLineStart(true); }> },
    { "MoveToEndOfLine", selectable, handled<[](RichEdit& f) { f.moveToLineEnd(false); }> },
    { "MoveToEndOfLineAndModifySelection", selectable, handled<[](RichEdit& f) { f.moveToLineEnd(true); }> },
    { "MoveUpByPageAndModifyCaret", selectable, handled<[](RichEdit& f) { f.pageUp(false); }> },
    { "MovePageUpAndModifySelection", selectable, handled<[](RichEdit& f) { f.pageUp(true); }> },
    { "MoveDownByPageAndModifyCaret", selectable, handled<[](RichEdit& f) { f.pageDown(false); }> },
    { "MovePageDownAndModifySelection", selectable, handled<[](RichEdit& f) { f.pageDown(true); }> },
    { "MoveBackwardAndToBeginningOfParagraph", selectable, handled<[](RichEdit& f) {
         // The step back matters when the caret already stands at a paragraph's start: it lands in
         // the paragraph before, so repeating the command keeps moving up instead of staying put.
         f.moveLeft(false, false);
         f.toParagraphStart();
     }> },
    { "MoveBackwardAndToBeginningOfParagraphAndModifySelection", selectable, handled<[](RichEdit& f) {
         // The step itself does not extend, so the selection grows from where the step leaves the
         // caret.
         f.moveLeft(false, false);
         f.extendToParagraphStart();
     }> },
    { "MoveForwardAndToEndOfParagraph", selectable, handled<[](RichEdit& f) {
         // The mirror of the backward command: from a paragraph's end the step enters the next
         // paragraph, whose end is then the target.
         f.moveRight(false, false);
         f.toParagraphEnd();
     }> },
    { "MoveForwardAndToEndOfParagraphAndModifySelection", selectable, handled<[](RichEdit& f) {
         // Again a step without extending, and only then the extension to the paragraph's end.
         f.moveRight(false, false);
         f.extendToParagraphEnd();
     }> },
    { "MoveToBeginningOfParagraph", selectable, handled<[](RichEdit& f) { f.toParagraphStart(); }> },
    { "MoveToBeginningOfParagraphAndModifySelection", selectable,
        handled<[](RichEdit& f) { f.extendToParagraphStart(); }> },
    { "MoveToEndOfParagraph", selectable, handled<[](RichEdit& f) { f.toParagraphEnd(); }> },
    { "MoveToEndOfParagraphAndModifySelection", selectable,
        handled<[](RichEdit& f) { f.extendToParagraphEnd(); }> },
    { "MoveToBeginningOfDocument", selectable, handled<[](RichEdit& f) { selectTo(f, 0, 0); }> },
    { "MoveToBeginningOfDocumentAndModifySelection", selectable,
        handled<[](RichEdit& f) { selectTo(f, 0, f.selectionEnd); }> },
    { "MoveToEndOfDocument", selectable,
        handled<[](RichEdit& f) { selectTo(f, f.textLength, f.textLength); }> },
    { "MoveToEndOfDocumentAndModifySelection", selectable,
        handled<[](RichEdit& f) { f.extendToDocumentEnd(); }> },
};

} // namespace

// Modifiers must match exactly; no entry serves as a fallback for a key. Key 1 with modifiers 4
// gives "MoveLeftAndModifySelection", while key 1 with modifiers 3 has no entry and gives null.
// The returned name is a string literal, so it stays valid and is not to be freed.
const char* findKeyBinding(uint32_t key, uint32_t modifiers)
{
    // A linear scan is enough for a table this small. Since no key and modifier pair occurs twice,
    // the order of entries does not affect the result.
    for (const KeyBinding& binding : kBindings)
        if (binding.key == key && binding.modifiers == modifiers)
            return binding.command;
    return nullptr;
}

// Hands out the static array itself, for callers that walk all bindings. count is written
// unconditionally and must not be null.
const KeyBinding* keyBindings(int32_t* count)
{
    *count = int32_t(std::size(kBindings));
    return kBindings;
}

// The commands in table order, for walking them; finding one by name goes through EditCommandTable
// instead. count must not be null here either.
const EditCommand* editCommands(int32_t* count)
{
    *count = int32_t(std::size(kCommands));
    return kCommands;
}

// The casts only satisfy insert's parameter types. The entries are constant data, so nothing may
// write through the stored pointers. The values point into kCommands, which means a command found
// by name is the same object that editCommands lists.
EditCommandTable::EditCommandTable()
    : StringHashTable(kBuckets, 0)
{
    // The keys are the table's own static names (never copied or freed).
    for (const EditCommand& command : kCommands)
        insert(const_cast<char*>(command.name), const_cast<EditCommand*>(&command));
}

const EditCommandTable& EditCommandTable::shared()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even when threads race to it. The reference is const, so users can look up but
    // not insert.
    static const EditCommandTable table;
    return table;
}

// Hashes the characters, not the address. A name arriving from kBindings or from a caller's buffer
// is a different pointer than the stored key, and must still reach the same bucket.
uint64_t EditCommandTable::hash(const void* key) const
{
    return hashCString(static_cast<const char*>(key));
}

// Null for an unknown name and for a null one, so the result of findKeyBinding can be passed in
// without a check of its own.
const EditCommand* EditCommandTable::find(const char* name) const
{
    // Read only when lookup reports success.
    void* value = nullptr;
    return name && lookup(name, &value) ? static_cast<const EditCommand*>(value) : nullptr;
}
