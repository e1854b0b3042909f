// text/classic/natives/TextFieldObject.cpp: TextField's natives, in
// declaration order.
#include "text/classic/natives/TextFieldObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "gen/platform/InvalidQMVError.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/TextFormat.h"
#include "gen/platform/TextLineMetrics.h"
#include "gen/platform/TextRun.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/VexaKey.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/natives/StyleSheetObject.h"
#include "text/classic/natives/TextFormatObject.h"

namespace tvmplus {

namespace {

// Thrown as a RangeError by checkedRange and by the line queries that refuse an index; other index
// queries here answer -1 instead.
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kStyleSheetAttached = 2009;
constexpr int32_t kIncorrectType = 2005;
constexpr int32_t kInvalidQMV = 2136;
// A field script makes shows 100 by 100 pixels.
constexpr int32_t kScriptFieldTwips = 2000;
// The compatibility bit of content that keeps sizes above 127 points.
constexpr int32_t kLargeFontsBit = 40;
// The compatibility bit of content whose setSelection selects at once and
// remembers the range while the field shows none.
constexpr int32_t kSelectionKeptBit = 37;

// setType compares the row's number with 1, so "dynamic" has to keep that value. The null row ends
// the table.
constexpr EnumNameRow kTypeNames[] = { { "input", 0 }, { "dynamic", 1 }, { nullptr, 0 } };
// These numbers are stored unchanged in RichEdit::autoSize and index the name list in getAutoSize,
// so the two lists must stay in the same order.
constexpr EnumNameRow kAutoSizeNames[]
    = { { "none", 0 }, { "left", 1 }, { "center", 2 }, { "right", 3 }, { nullptr, 0 } };

// The script object of the node a field is shown by, when it has one.
EventDispatcherObject* scriptObjectOf(RichEdit* field)
{
    // Null at each step (no field, no node, no script object, or one of another kind) ends in
    // null, so the hooks below can be called for fields that script never touched.
    SObject* node = field ? field->node() : nullptr;
    return node ? dynamic_cast<EventDispatcherObject*>(node->scriptObject()) : nullptr;
}

bool scriptObjectListens(RichEdit* field, const char* type)
{
    EventDispatcherObject* object = scriptObjectOf(field);
    return object && object->willTrigger(object->core()->internStringLatin1(type));
}

void dispatchScriptEvent(RichEdit* field, const char* type, const char* samplerLabel)
{
    if (EventDispatcherObject* object = scriptObjectOf(field)) {
        // The dispatch shows in the sampler's stacks under its label.
        const CallStackEntry activity(object->core(), samplerActivityName(object->core(), samplerLabel));
        // The sampler entry above is a scoped object: it has to be alive during this call for the
        // listeners to appear under the label.
        object->dispatchEventOfType(object->core()->internStringLatin1(type), false, false);
    }
}

bool hasScriptObject(RichEdit* field)
{
    return scriptObjectOf(field) != nullptr;
}

String* utf8Text(TvmCore* core, const char* text)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text), int32_t(strlen(text)));
}

bool dispatchTextInput(RichEdit* field, const char* utf8)
{
    EventDispatcherObject* object = scriptObjectOf(field);
    // True lets the text go in. With no script object there is no listener to ask, so the text is
    // accepted; otherwise the answer is the opposite of what dispatchTextEvent returns.
    if (!object)
        return true;
    TvmCore* core = object->core();
    return !object->dispatchTextEvent(
        core->internStringLatin1("textInput"), true, true, utf8Text(core, utf8), nullptr);
}

void dispatchLink(RichEdit* field, const char* text)
{
    if (EventDispatcherObject* object = scriptObjectOf(field)) {
        TvmCore* core = object->core();
        object->dispatchTextEvent(
            core->internStringLatin1("link"), true, false, utf8Text(core, text), nullptr);
    }
}

// The rich-text script methods of the field, through the method table (a
// subclass may override them); an error they raise is reported and counts
// as no result.
bool callRichTextMethod(RichEdit* field, uint32_t dispatchId, const char* argument, Atom* result)
{
    // Needs a TextFieldObject, not just an event dispatcher, since the dispatch ids belong to
    // TextField's method table.
    auto* object = dynamic_cast<TextFieldObject*>(scriptObjectOf(field));
    if (!object)
        return false;
    TvmCore* core = object->core();
    ExceptionFrame frame;
    // The frame must be opened before the try block and closed on both ways out: endTry after a
    // normal return, beginCatch first thing in the handler.
    frame.beginTry(core, ExceptionFrame::kNativeReport);
    try {
        *result = argument
            ? callByDispatchId(object->toplevel(), object, dispatchId, utf8Text(core, argument)->toAtom())
            : callByDispatchId(object->toplevel(), object, dispatchId);
        frame.endTry();
        return true;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // An uncatchable exception has to keep unwinding, so it is neither reported nor turned
        // into a false result.
        if (e.isUncatchable())
            throw;
        if (PlayerTvmCore* player = static_cast<PlayerToplevel*>(object->toplevel())->playerCore())
            player->reportUncaughtError(e.exception(), object);
        return false;
    }
}

bool copyRichText(RichEdit* field, std::string* out)
{
    // An override may return something other than a string, null for instance. That counts as
    // having nothing to copy, and out is left unchanged.
    Atom result = kUndefinedAtom;
    if (!callRichTextMethod(field, platformlib::TextFieldDispatch::copyRichText, nullptr, &result)
        || !atomIsString(result))
        return false;
    *out = StringUtf8Copy(atomPointer<String>(result)).c_str();
    return true;
}

bool pasteRichText(RichEdit* field, const char* richText)
{
    // True means that the method ran and did not return the Boolean false. An error it raised has
    // already been reported by callRichTextMethod and gives false here.
    Atom result = kUndefinedAtom;
    return callRichTextMethod(field, platformlib::TextFieldDispatch::pasteRichText, richText, &result)
        && result != kFalseAtom;
}

// A key press for the field node shows: shortcut is the command modifier
// (control or the system key on this host), the two other modifiers
// control and alt.
bool focusedFieldKey(SObject* node, const VexaKey& key)
{
    RichEdit* field = node ? node->editText() : nullptr;
    if (!field)
        return false;
    FieldKeyEvent event;
    event.code = uint32_t(key.code);
    event.isSpecial = key.isSpecial;
    event.control = key.modifier2;
    event.alt = key.modifier3;
    event.shift = key.shift;
    event.command = key.shortcut;
    const bool handled = field->handleKey(event);
    // A key the field did not handle changes nothing on screen, so the node is redrawn only for
    // handled ones.
    if (handled)
        node->invalidate(SObject::kContentChanged);
    return handled;
}

// The field's ways to its script object and to its node's deleter, set
// before the first field is attached; the other hooks stay as they are.
void installFieldHooks()
{
    installEditTextHooks();
    const TextFieldHooks& installed = textFieldHooks();
    // The address of this file's own function marks the hooks as installed, so later calls stop
    // here.
    if (installed.scriptObjectListens == &scriptObjectListens)
        return;
    // Starts from a copy of the installed table so that hooks set by others survive when the whole
    // table is written back.
    TextFieldHooks hooks = installed;
    hooks.scriptObjectListens = &scriptObjectListens;
    hooks.dispatchScriptEvent = &dispatchScriptEvent;
    hooks.hasScriptObject = &hasScriptObject;
    hooks.dispatchTextInput = &dispatchTextInput;
    hooks.dispatchLink = &dispatchLink;
    hooks.copyRichText = &copyRichText;
    hooks.pasteRichText = &pasteRichText;
    setTextFieldHooks(hooks);
    TextFieldInputHooks input;
    input.key = &focusedFieldKey;
    input.insertIMEText = &TextFieldObject::insertIMETextInto;
    input.caretRect = &TextFieldObject::caretRectOf;
    setTextFieldInputHooks(input);
}

} // namespace

// Lets other code install the hooks without making a field first; repeating the call is harmless
// to the table because of the check in installFieldHooks.
void installTextFieldHooks()
{
    installFieldHooks();
}

// --- The field and its helpers ---------------------------------------------------------

RichEdit& TextFieldObject::field()
{
    // Fields are made on first use. Nearly every native starts here, so even a plain getter may
    // create the RichEdit; after that the node's own field is returned.
    SObject* shown = node();
    if (RichEdit* existing = shown->editText())
        return *existing;
    installFieldHooks();
    CorePlayer* player = corePlayer();
    // A field placed from its movie's definition shows that definition; one
    // that script makes is read-only text of 100 by 100 pixels.
    const CharacterDefinition* placed = shown->character();
    // Counts as placed from a definition only with edit-text kind, data and a real length. The
    // character the constructor defines for script fields has no data, so it takes the other
    // branch.
    const bool defined = placed && placed->kind == CharacterDefinition::kEditText && placed->data
        && placed->length > 0 && placed->length != CharacterDefinition::kLengthUnset;
    EditTextCharacter character;
    if (defined) {
        character.id = placed->id;
        // The node's bounds hold any size given before the field was made.
        character.bounds = shown->bounds.isEmpty() ? placed->bounds : shown->bounds;
        character.data = placed->data;
        character.length = placed->length;
        character.movie = placed->movie;
    } else {
        // The rectangle is given as xmin, xmax, ymin, ymax in twips, 20 to the pixel, so 2000 is
        // 100 pixels.
        character.bounds
            = shown->bounds.isEmpty() ? SRECT { 0, kScriptFieldTwips, 0, kScriptFieldTwips } : shown->bounds;
        character.movie = player ? player->rootMovie() : nullptr;
    }
    auto* made = new RichEdit(player, shown, character);
    if (!defined)
        made->flags |= RichEdit::kReadOnly;
    // Both matrices get a value before the bounds are set; updateDeviceMatrix replaces them once a
    // method needs real device measures.
    made->textToDevice.setIdentity(player);
    made->deviceToText.setIdentity(player);
    made->setTextBounds(character.bounds);
    // Attached before the font and initial text are taken, so that a call to field() made while
    // they load finds this object instead of making a second one.
    shown->setEditText(made);
    // The definition's font and initial text show once.
    if (defined) {
        takeDefinitionFont(*made, placed->movie);
        made->updateFromVariable();
    }
    return *made;
}

// For natives that convert between layout units and pixels: the device matrix is refreshed first,
// as the conversion would otherwise use the scale of an earlier call.
RichEdit& TextFieldObject::fieldOnDevice()
{
    RichEdit& f = field();
    f.updateDeviceMatrix();
    return f;
}

PlayerToplevel* TextFieldObject::toplevelOf() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

void TextFieldObject::invalidate()
{
    node()->invalidate(SObject::kContentChanged);
}

bool TextFieldObject::isFocused()
{
    // Asks the list the node is on, not the main one; a node on no list is never focused.
    DisplayList* list = node()->displayList();
    return list && list->focusNode() == node();
}

// Throws while a style sheet is attached. The callers run it before their first change, so a
// refused call leaves the field as it was. The text and htmlText setters do not call it.
void TextFieldObject::refuseWithStyleSheet()
{
    if (field().hasStyleSheet())
        toplevelOf()->throwIllegalOperationError(kStyleSheetAttached);
}

// Sets or clears one flag and redraws only on a real change. The result tells the caller whether
// anything changed, which setWordWrap uses to skip a needless relayout.
bool TextFieldObject::writeFlag(uint32_t bit, bool on)
{
    RichEdit& f = field();
    const uint32_t flags = on ? (f.flags | bit) : (f.flags & ~bit);
    if (flags == f.flags)
        return false;
    f.flags = flags;
    invalidate();
    return true;
}

TextFormatObject* TextFieldObject::newFormat()
{
    ClassClosure* type = platformlib::TextFormat_class(toplevel());
    // The first slot is the receiver and is not counted, so the count passed to construct is 0.
    // The other constructions below follow the same pattern.
    Atom argv[1] = { type->toAtom() };
    return atomPointer<TextFormatObject>(type->construct(0, argv));
}

String* TextFieldObject::newString(const std::u16string& units)
{
    return core()->newStringUTF16(units.data(), int32_t(units.size()));
}

int32_t TextFieldObject::pixelsToLayout(int32_t pixels, bool vertical)
{
    // Pixels become twips (times 20) and then device units. The product is made in 64 bits and
    // clamped: 200,000,000 pixels would be 4,000,000,000 twips, beyond int32, and becomes
    // 2147483647.
    return field().toDevice(saturateInt32(int64_t(pixels) * 20), vertical);
}

void TextFieldObject::setVisibleSelection(int64_t begin, int64_t end)
{
    // Writes the two ends directly and leaves the remembered selection alone, which lets callers
    // borrow the visible selection as a cursor and put it back. Each end is clamped to the text by
    // itself, and a reversed pair stays reversed.
    RichEdit& f = field();
    f.selectionBegin = std::clamp<int64_t>(begin, 0, f.textLength);
    f.selectionEnd = std::clamp<int64_t>(end, 0, f.textLength);
}

void TextFieldObject::insertScriptString(String* text)
{
    RichEdit& f = field();
    // Script's insertions leave the remembered selection of a field without
    // the focus alone; the engine's caret moves would replace it.
    const int64_t rememberedBegin = f.lastSelectionBegin;
    const int64_t rememberedEnd = f.lastSelectionEnd;
    const StringUtf16Copy units(text);
    // The visible selection is the target: it is deleted first, and the text then goes in at that
    // place. Callers therefore set the selection to the range they want replaced.
    f.deleteSelection(false);
    f.insertText(reinterpret_cast<const uint16_t*>(units.units()), units.length(), false, false);
    // Clamped because the text may have become shorter. A remembered 8 to 10 in a text cut to 9
    // characters comes back as 8 to 9.
    f.lastSelectionBegin = std::clamp<int64_t>(rememberedBegin, 0, f.textLength);
    f.lastSelectionEnd = std::clamp<int64_t>(rememberedEnd, 0, f.textLength);
}

// --- Construction --------------------------------------------------------------------------

void TextFieldObject::ctor()
{
    CorePlayer* player = corePlayer();
    PlayerToplevel* top = toplevelOf();
    // Named by the URL of the running code, else of this toplevel's content.
    auto invalidContent = [&] {
        // Throws and does not return. With no code context, or one without a security context, the
        // error names an empty URL.
        auto* running = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
        PlayerCodeContext* context = running ? running : top->codeContext();
        SecurityContext* security = context ? context->securityContext() : nullptr;
        top->throwPlatformError(platformlib::classes::InvalidQMVError, kInvalidQMV,
            core()->newStringUTF8OrEmpty(security ? security->getUrl() : ""));
    };
    // 1. Content that has been stopped makes no more fields.
    if (player && player->abortFlag())
        invalidContent();
    // 2. A node placed from another kind of character cannot show a field:
    // the content is broken and stops.
    const CharacterDefinition* character = node()->character();
    if (character && character->kind != CharacterDefinition::kEditText) {
        // The flag has to be set before the throw, so that later constructions stop at step 1.
        if (player)
            player->setAbortFlag(true);
        invalidContent();
    }
    // 3. A field made by script shows its movie's edit-text character
    // (made without definition data on first use), so that it is of the
    // kind the bounds, sizing, focus and drawing look for.
    if (!character) {
        ScriptPlayer* movie = top->playerCore()->movieOf(top);
        if (movie) {
            // One character serves the script-made fields of a movie: the first field defines it
            // under this fixed id, and later ones find it.
            CharacterDefinition* shown = movie->character(CharacterDefinition::kScriptTextFieldId);
            if (!shown) {
                shown = movie->defineCharacter(
                    CharacterDefinition::kScriptTextFieldId, CharacterDefinition::kEditText);
                if (shown)
                    shown->bounds = SRECT { 0, kScriptFieldTwips, 0, kScriptFieldTwips };
            }
            // An id already taken by another kind of character is left alone, and the node then
            // stays without one.
            if (shown && shown->kind == CharacterDefinition::kEditText) {
                // As a placement does: the node starts with its character's
                // bounds.
                node()->setCharacter(shown);
                // field() takes the node's bounds when they are not empty, so this also gives the
                // new field its 100 by 100 pixels.
                node()->bounds = shown->bounds;
            }
        }
    }
    // 4. The field exists from here on; its text may be HTML.
    field().flags |= RichEdit::kHtml;
}

// --- Text content --------------------------------------------------------------------------

String* TextFieldObject::getText()
{
    RichEdit& f = field();
    // Passes a carriage return as the third argument, where getRawText passes 0; that is the one
    // difference between the two getters.
    return newString(f.getText(0, f.textLength, u'\r'));
}

void TextFieldObject::setText(String* value)
{
    toplevelOf()->checkNull(value, "text");
    replaceAllText(value, false);
}

String* TextFieldObject::getHtmlText()
{
    const std::string html = field().getHtmlText();
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(html.data()), int32_t(html.size()));
}

void TextFieldObject::setHtmlText(String* value)
{
    toplevelOf()->checkNull(value, "text");
    replaceAllText(value, true);
}

void TextFieldObject::replaceAllText(String* value, bool asHtml)
{
    // Shared by the text and htmlText setters; asHtml decides whether markup is interpreted. The
    // redraw depends on the engine's answer, while the bound variable is written in either case.
    RichEdit& f = field();
    const StringUtf8Copy utf8(value);
    if (f.setHtmlText(utf8.c_str(), asHtml))
        invalidate();
    f.storeToVariable();
}

int32_t TextFieldObject::getLength()
{
    // The engine counts in 64 bits. Script sees an int, so larger values are held at the limit
    // instead of wrapping.
    return saturateInt32(field().textLength);
}

String* TextFieldObject::getRawText()
{
    RichEdit& f = field();
    return newString(f.getText(0, f.textLength, 0));
}

void TextFieldObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText)
{
    toplevelOf()->checkNull(newText, "text");
    refuseWithStyleSheet();
    // A reversed or negative range is ignored without an error, but only after the null and style
    // sheet checks, which throw whatever the range is. An end past the text is clamped below: on 5
    // characters, (3, 99) replaces 3 to 5.
    if (endIndex < beginIndex || beginIndex < 0 || endIndex < 0)
        return;
    RichEdit& f = field();
    // The selection comes back where it was, not shifted by the change.
    const int64_t low = std::min(f.selectionBegin, f.selectionEnd);
    const int64_t high = std::max(f.selectionBegin, f.selectionEnd);
    // The range is made the visible selection for a moment, because insertScriptString replaces
    // whatever is selected.
    setVisibleSelection(beginIndex, endIndex);
    insertScriptString(newText);
    setVisibleSelection(low, high);
    invalidate();
}

void TextFieldObject::replaceSelectedText(String* value)
{
    toplevelOf()->checkNull(value, "text");
    refuseWithStyleSheet();
    // Content of the kept selection replaces, in a field without the
    // player's focus, the remembered selection, which stays remembered;
    // the one shown stays too.
    RichEdit& f = field();
    CorePlayer* player = corePlayer();
    DisplayList* main = player ? player->mainDisplayList() : nullptr;
    PlayerTvmCore* core = toplevelOf()->playerCore();
    // Both conditions are needed: without the compatibility bit, or with the main window's focus
    // on this node, the visible selection is replaced directly.
    if (core && core->hasPlayerBit(kSelectionKeptBit) && !(main && main->focusNode() == node())) {
        const int64_t low = std::min(f.selectionBegin, f.selectionEnd);
        const int64_t high = std::max(f.selectionBegin, f.selectionEnd);
        const int64_t rememberedBegin = f.lastSelectionBegin;
        const int64_t rememberedEnd = f.lastSelectionEnd;
        // The remembered range is lent to the visible selection for the insertion, then selected
        // again, cut to the new length, and saved. Last, the selection that was shown returns.
        setVisibleSelection(rememberedBegin, rememberedEnd);
        insertScriptString(value);
        setVisibleSelection(rememberedBegin, rememberedEnd);
        f.saveSelection();
        setVisibleSelection(low, high);
    } else {
        insertScriptString(value);
    }
    invalidate();
}

String* TextFieldObject::getRestrict()
{
    RichEdit& f = field();
    // Null tells script that there is no restriction at all, which is kept apart from a pattern
    // that is set but empty.
    if (!f.hasRestrict)
        return nullptr;
    const VexaString& pattern = f.getRestrict();
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(pattern.c_str()), pattern.length());
}

void TextFieldObject::setRestrict(String* value)
{
    RichEdit& f = field();
    if (!value) {
        // Null removes the restriction.
        f.setRestrict(nullptr, 0, true);
        return;
    }
    const StringUtf16Copy units(value);
    f.setRestrict(units.units(), units.length());
}

int32_t TextFieldObject::getMaxChars()
{
    return field().maxChars;
}

void TextFieldObject::setMaxChars(int32_t value)
{
    // Just stored: text already in the field is not cut. insertXMLText reads the limit when
    // pasting, and there 0 or less means no limit.
    field().maxChars = value;
}

bool TextFieldObject::getCondenseWhite()
{
    return field().condenseWhite;
}

void TextFieldObject::setCondenseWhite(bool value)
{
    field().condenseWhite = value;
}

bool TextFieldObject::getUseRichTextClipboard()
{
    return field().flags & RichEdit::kUseRichTextClipboard;
}

void TextFieldObject::setUseRichTextClipboard(bool value)
{
    RichEdit& f = field();
    f.flags
        = value ? (f.flags | RichEdit::kUseRichTextClipboard) : (f.flags & ~RichEdit::kUseRichTextClipboard);
}

// --- Type and behaviour ----------------------------------------------------------------------

String* TextFieldObject::getType()
{
    return core()->internStringLatin1((field().flags & RichEdit::kReadOnly) ? "dynamic" : "input");
}

void TextFieldObject::setType(String* value)
{
    // The name is checked before field() is touched, so a refused value changes nothing.
    const bool dynamic = toplevelOf()->enumArgumentValue(kTypeNames, "type", value) == 1;
    RichEdit& f = field();
    // The focused field switches the platform's text input with its type
    // (a password field keeps it as it is).
    // A field placed but not drawn yet is found by the list that shows it.
    DisplayList* list = node()->displayList();
    if (CorePlayer* player = corePlayer(); !list && player)
        list = player->displayListManager().listShowing(node());
    // The switch happens only when the present state is wrong for the new type: input enabled
    // while turning dynamic, or disabled while turning to input.
    if (list && list->focusNode() == node() && f.isNotPassword()
        && list->view().isTextInputEnabled() == dynamic)
        list->view().setTextInputEnabled(!dynamic);
    f.flags = dynamic ? (f.flags | RichEdit::kReadOnly) : (f.flags & ~RichEdit::kReadOnly);
    invalidate();
}

bool TextFieldObject::getSelectable()
{
    return !(field().flags & RichEdit::kNoSelect);
}

void TextFieldObject::setSelectable(bool value)
{
    // The engine stores the opposite, a bit that forbids selection, hence the negation here and in
    // the getter.
    writeFlag(RichEdit::kNoSelect, !value);
}

bool TextFieldObject::getMultiline()
{
    return field().flags & RichEdit::kMultiline;
}

void TextFieldObject::setMultiline(bool value)
{
    writeFlag(RichEdit::kMultiline, value);
}

bool TextFieldObject::getWordWrap()
{
    return field().flags & RichEdit::kWordWrap;
}

void TextFieldObject::setWordWrap(bool value)
{
    // Wrapping changes where lines break, so the whole text is laid out again, but not when the
    // value was already set.
    if (writeFlag(RichEdit::kWordWrap, value))
        field().relayoutFrom(0, 0);
}

bool TextFieldObject::getDisplayAsPassword()
{
    return field().flags & RichEdit::kPassword;
}

void TextFieldObject::setDisplayAsPassword(bool value)
{
    writeFlag(RichEdit::kPassword, value);
}

bool TextFieldObject::getEmbedFonts()
{
    return field().flags & RichEdit::kEmbedFonts;
}

void TextFieldObject::setEmbedFonts(bool value)
{
    writeFlag(RichEdit::kEmbedFonts, value);
    // Measured again whether or not the bit changed.
    RichEdit& f = field();
    if (!value)
        if (DisplayList* list = node()->displayList()) {
            // Device fonts measure in the stage's pixels from now on.
            list->showsDeviceText = true;
            f.updateDeviceMatrix();
        }
    // Switching to device fonts always measures again. Switching to embedded fonts does so only
    // from movie version 18 on: at version 17, setting true changes the bit but keeps the old
    // layout.
    if (!value || f.movieVersion() >= 18) {
        f.invalidateMetrics();
        f.relayoutFrom(0, 0);
    }
}

bool TextFieldObject::getBackground()
{
    return field().flags & RichEdit::kBackground;
}

void TextFieldObject::setBackground(bool value)
{
    writeFlag(RichEdit::kBackground, value);
}

bool TextFieldObject::getBorder()
{
    return field().flags & RichEdit::kBorder;
}

void TextFieldObject::setBorder(bool value)
{
    writeFlag(RichEdit::kBorder, value);
}

bool TextFieldObject::getMouseWheelEnabled()
{
    return false;
}

void TextFieldObject::setMouseWheelEnabled(bool)
{
}

bool TextFieldObject::getAlwaysShowSelection()
{
    return field().alwaysShowSelection;
}

void TextFieldObject::setAlwaysShowSelection(bool value)
{
    RichEdit& f = field();
    // More than a shortcut. A hidden field shows 0 to 0, so running the false branch a second time
    // would save that over the range remembered earlier.
    if (value == f.alwaysShowSelection)
        return;
    // A field without the focus shows the remembered selection only while
    // it always shows its selection; the focused field keeps what it shows.
    if (!f.player() || !isFocused()) {
        if (value) {
            // The remembered range becomes the visible one.
            f.restoreSelection();
        } else {
            // Saved before the next line collapses the visible selection, otherwise the range
            // would be lost. It comes back when the property is set again.
            f.saveSelection();
            f.setSelection(0, 0, true, false, true, true);
        }
        invalidate();
    }
    f.alwaysShowSelection = value;
}

String* TextFieldObject::getTextInteractionMode()
{
    // Mode values other than 1 read as "normal".
    return core()->internStringLatin1(field().interactionMode == 1 ? "selection" : "normal");
}

// --- Colours ---------------------------------------------------------------------------------

uint32_t TextFieldObject::getTextColor()
{
    return field().currentCharFormat.color & 0xFFFFFF;
}

void TextFieldObject::setTextColor(uint32_t value)
{
    // The engine keeps an alpha byte that script does not see. The setters force it to opaque and
    // the getters mask it off, so 0x12FF0000 is stored as 0xFFFF0000 and read back as 0xFF0000.
    // The border and background colours work alike.
    field().setTextColor(value | 0xFF000000u);
    invalidate();
}

uint32_t TextFieldObject::getBorderColor()
{
    return field().borderColor & 0xFFFFFF;
}

void TextFieldObject::setBorderColor(uint32_t value)
{
    field().borderColor = value | 0xFF000000u;
    invalidate();
}

uint32_t TextFieldObject::getBackgroundColor()
{
    return field().backgroundColor & 0xFFFFFF;
}

void TextFieldObject::setBackgroundColor(uint32_t value)
{
    field().backgroundColor = value | 0xFF000000u;
    invalidate();
}

// --- Scrolling and measuring -----------------------------------------------------------------

int32_t TextFieldObject::getScrollV()
{
    // The engine counts lines from 0 and script from 1, so the getters add 1 and the setter takes
    // 1 away.
    return field().scrollV + 1;
}

void TextFieldObject::setScrollV(int32_t value)
{
    // Subtracted in 64 bits so that the smallest int does not wrap to a large positive line.
    field().setScrollV(saturateInt32(int64_t(value) - 1));
    invalidate();
}

int32_t TextFieldObject::getMaxScrollV()
{
    return field().getMaxScrollV() + 1;
}

int32_t TextFieldObject::getBottomScrollV()
{
    RichEdit& f = field();
    return saturateInt32(int64_t(f.scrollV) + f.visibleLineCount());
}

int32_t TextFieldObject::getScrollH()
{
    RichEdit& f = fieldOnDevice();
    // The cast drops a fraction of a pixel, while getTextWidth and getTextHeight keep it.
    return int32_t(f.toPixels(f.scrollH));
}

void TextFieldObject::setScrollH(int32_t value)
{
    RichEdit& f = field();
    f.flags |= RichEdit::kScrollHSet;
    // Must come before pixelsToLayout, which converts through the field's device scale.
    f.updateDeviceMatrix();
    f.setScrollH(pixelsToLayout(value, false));
    invalidate();
}

int32_t TextFieldObject::getMaxScrollH()
{
    RichEdit& f = fieldOnDevice();
    return int32_t(f.toPixels(f.getMaxScrollH()));
}

double TextFieldObject::getTextWidth()
{
    RichEdit& f = fieldOnDevice();
    return f.toPixels(f.getTextWidth());
}

double TextFieldObject::getTextHeight()
{
    RichEdit& f = fieldOnDevice();
    return f.toPixels(f.getTextHeight());
}

int32_t TextFieldObject::getNumLines()
{
    return field().lineCount();
}

String* TextFieldObject::getAutoSize()
{
    static constexpr const char* kNames[] = { "none", "left", "center", "right" };
    const int32_t mode = field().autoSize;
    // A stored mode outside 1 to 3 reads as "none", so the table is never indexed past its end.
    return core()->internStringLatin1(kNames[mode >= 1 && mode <= 3 ? mode : 0]);
}

void TextFieldObject::setAutoSize(String* value)
{
    const int32_t mode = toplevelOf()->enumArgumentValue(kAutoSizeNames, "autoSize", value);
    RichEdit& f = field();
    // Setting the current mode again keeps the valid size and metrics. A new mode discards both,
    // so that the next layout works the size out afresh.
    if (mode == f.autoSize)
        return;
    f.autoSize = mode;
    f.autoSizeValid = false;
    f.invalidateMetrics();
    invalidate();
}

// --- Selection -------------------------------------------------------------------------------

int32_t TextFieldObject::getSelectionBeginIndex()
{
    RichEdit& f = field();
    // The focused field answers from its live selection, any other from the range remembered for
    // it. The ends may be stored reversed, so the smaller one is taken here and the larger one in
    // getSelectionEndIndex.
    return saturateInt32(isFocused() ? std::min(f.selectionBegin, f.selectionEnd)
                                     : std::min(f.lastSelectionBegin, f.lastSelectionEnd));
}

int32_t TextFieldObject::getSelectionEndIndex()
{
    RichEdit& f = field();
    return saturateInt32(isFocused() ? std::max(f.selectionBegin, f.selectionEnd)
                                     : std::max(f.lastSelectionBegin, f.lastSelectionEnd));
}

int32_t TextFieldObject::getCaretIndex()
{
    RichEdit& f = field();
    // The caret is the end the selection was extended to, without sorting: a selection stored as 7
    // to 3 has begin 3, end 7 and caret 3.
    return saturateInt32(isFocused() ? f.selectionEnd : f.lastSelectionEnd);
}

void TextFieldObject::setSelection(int32_t beginIndex, int32_t endIndex)
{
    RichEdit& f = field();
    // A field of the main window without the focus shows no selection
    // (unless alwaysShowSelection): the range is only remembered, for when
    // the field gets the focus.
    CorePlayer* player = corePlayer();
    DisplayList* list = node()->displayList();
    DisplayList* main = player ? player->mainDisplayList() : nullptr;
    // A node on no list counts as part of the main window only when there is no main list either.
    const bool mainWindow = list ? list == main : main == nullptr;
    const bool hidden = mainWindow && !(main && main->focusNode() == node()) && !f.alwaysShowSelection;
    PlayerTvmCore* core = toplevelOf()->playerCore();
    if (core && core->hasPlayerBit(kSelectionKeptBit)) {
        // Here the engine's own setSelection takes the hidden state as an argument and does the
        // remembering, so the fallback at the end is not needed.
        f.setSelection(beginIndex, endIndex, false, hidden, true, false);
        invalidate();
        return;
    }
    if (!hidden) {
        f.setSelection(beginIndex, endIndex, false);
        invalidate();
        return;
    }
    // A field without the focus shows no selection: the range is only
    // remembered, for when the field gets the focus.
    const int64_t low = std::min(f.selectionBegin, f.selectionEnd);
    const int64_t high = std::max(f.selectionBegin, f.selectionEnd);
    // Borrowed to clamp the range to the text; the result is copied to the remembered pair and the
    // shown selection put back. Nothing visible changes, so there is no redraw. Reversed ends are
    // kept, which preserves the caret side.
    setVisibleSelection(beginIndex, endIndex);
    f.lastSelectionBegin = f.selectionBegin;
    f.lastSelectionEnd = f.selectionEnd;
    setVisibleSelection(low, high);
}

// --- Text formats ----------------------------------------------------------------------------

TextFormatObject* TextFieldObject::getDefaultTextFormat()
{
    // A new object on each call, filled from the field's default.
    TextFormatObject* format = newFormat();
    fillFromDefault(format->record(), field());
    return format;
}

void TextFieldObject::setDefaultTextFormat(TextFormatObject* format)
{
    toplevelOf()->checkNull(format, "format");
    refuseWithStyleSheet();
    PlayerTvmCore* player = toplevelOf()->playerCore();
    // The last argument tells the format code whether this content keeps sizes above 127 points;
    // setTextFormat passes the same option.
    applyToDefault(format->record(), field(), { player && player->hasPlayerBit(kLargeFontsBit) });
    invalidate();
}

void TextFieldObject::checkedRange(
    int32_t beginIndex, int32_t endIndex, int32_t leastEnd, int64_t* begin, int64_t* end)
{
    // Turns script's indices into a range with an exclusive end, or throws a RangeError. On 10
    // characters (-1, -1) gives 0 to 10, (4, -1) gives 4 to 5, and (4, 7) stays as it is.
    RichEdit& f = field();
    PlayerToplevel* top = toplevelOf();
    // On an empty field only (-1, -1), the whole text, passes.
    if (beginIndex < -1 || beginIndex >= f.textLength)
        top->throwRangeError(kIndexOutOfBounds);
    // The end may equal the text length, as it is exclusive, while the begin may not. Both callers
    // pass a least end of 1, so an explicit end of 0 is refused.
    if (endIndex != -1 && (endIndex < leastEnd || endIndex > f.textLength))
        top->throwRangeError(kIndexOutOfBounds);
    if (beginIndex == -1 && endIndex == -1) {
        *begin = 0;
        *end = f.textLength;
    } else if (endIndex == -1) {
        *begin = beginIndex;
        *end = int64_t(beginIndex) + 1;
    } else {
        *begin = beginIndex;
        *end = endIndex;
    }
}

TextFormatObject* TextFieldObject::getTextFormat(int32_t beginIndex, int32_t endIndex)
{
    int64_t begin = 0;
    int64_t end = 0;
    // Runs before the format object is made, so a bad range throws without leaving one behind.
    checkedRange(beginIndex, endIndex, 1, &begin, &end);
    TextFormatObject* format = newFormat();
    fillFromRange(format->record(), field(), begin, end);
    return format;
}

void TextFieldObject::setTextFormat(TextFormatObject* format, int32_t beginIndex, int32_t endIndex)
{
    toplevelOf()->checkNull(format, "format");
    refuseWithStyleSheet();
    int64_t begin = 0;
    int64_t end = 0;
    // The last of the checks that can refuse the call; the text is untouched until here.
    checkedRange(beginIndex, endIndex, 1, &begin, &end);
    RichEdit& f = field();
    PlayerTvmCore* player = toplevelOf()->playerCore();
    applyToRange(format->record(), f, begin, end, { player && player->hasPlayerBit(kLargeFontsBit) });
    invalidate();
    // A smaller format can leave fewer lines to scroll, so a position now past the last one is
    // pulled back to it.
    const int32_t most = f.getMaxScrollV();
    if (f.scrollV > 0 && f.scrollV > most)
        f.scrollV = most;
}

ArrayObject* TextFieldObject::getTextRuns(int32_t beginIndex, int32_t endIndex)
{
    RichEdit& f = field();
    // Unlike checkedRange, indices outside the text are clamped: (-5, 99) on 10 characters covers
    // 0 to 10. An error is left for a begin beyond the clamped end, such as 12 on that text.
    const int64_t begin = std::max<int64_t>(beginIndex, 0);
    const int64_t end = std::min<int64_t>(endIndex, f.textLength);
    if (begin > end)
        toplevelOf()->throwArgumentError(
            kIncorrectType, core()->internStringLatin1("0"), core()->internStringLatin1("TextField"));
    std::vector<RichEdit::TextRun> runs;
    f.getTextRuns(begin, end, &runs);
    ArrayObject* result = arrayClassOf(toplevel())->newArray(uint32_t(runs.size()));
    ClassClosure* runType = platformlib::TextRun_class(toplevel());
    for (size_t i = 0; i < runs.size(); ++i) {
        TextFormatObject* format = newFormat();
        // Each run gets its own format object, read from exactly the run's characters, so changing
        // one in script does not alter the others.
        fillFromRange(format->record(), f, runs[i].begin, runs[i].end);
        Atom argv[4] = { runType->toAtom(), core()->intToAtom(saturateInt32(runs[i].begin)),
            core()->intToAtom(saturateInt32(runs[i].end)), format->toAtom() };
        result->setUintProperty(uint32_t(i), runType->construct(3, argv));
    }
    return result;
}

StyleSheetObject* TextFieldObject::getStyleSheet()
{
    // Null as well when the field's sheet is not one that script attached.
    auto* ref = dynamic_cast<ScriptStyleSheetRef*>(field().styleSheet);
    return ref ? ref->sheet() : nullptr;
}

void TextFieldObject::setStyleSheet(StyleSheetObject* sheet)
{
    RichEdit& f = field();
    if (!sheet) {
        // The field lets go of the sheet first, and the reference is emptied after. The reference
        // object itself stays with the field and is used again by a later assignment.
        f.setStyleSheet(nullptr);
        if (auto* ref = dynamic_cast<ScriptStyleSheetRef*>(f.scriptStyleSheetRef.get()))
            ref->setSheet(nullptr);
        invalidate();
        return;
    }
    auto* ref = dynamic_cast<ScriptStyleSheetRef*>(f.scriptStyleSheetRef.get());
    if (!ref) {
        // A reference that cannot be made detains no sheet: the field is
        // left without one.
        try {
            f.scriptStyleSheetRef = std::make_unique<ScriptStyleSheetRef>(gc());
        } catch (const std::bad_alloc&) {
            f.setStyleSheet(nullptr);
            return;
        }
        ref = static_cast<ScriptStyleSheetRef*>(f.scriptStyleSheetRef.get());
    }
    // The reference must hold the new sheet before the field is told to use it, or the field would
    // style itself from the previous one.
    ref->setSheet(sheet);
    f.setStyleSheet(ref);
    invalidate();
}

// --- Line and character queries --------------------------------------------------------------

ScriptObject* TextFieldObject::getCharBoundaries(int32_t charIndex)
{
    SRECT twips {};
    // An index without a character gives null, not an error.
    if (!fieldOnDevice().getCharBoundaries(charIndex, &twips, false))
        return nullptr;
    ClassClosure* type = platformlib::Rectangle_class(toplevel());
    // Twips become pixels with the fraction kept: 50 twips are 2.5. Rectangle takes width and
    // height, so these are differences, made in 64 bits to avoid overflow.
    Atom argv[5]
        = { type->toAtom(), core()->doubleToAtom(twips.xmin / 20.0), core()->doubleToAtom(twips.ymin / 20.0),
              core()->doubleToAtom((int64_t(twips.xmax) - twips.xmin) / 20.0),
              core()->doubleToAtom((int64_t(twips.ymax) - twips.ymin) / 20.0) };
    return atomPointer<ScriptObject>(type->construct(4, argv));
}

int32_t TextFieldObject::getCharIndexAtPoint(double x, double y)
{
    return saturateInt32(fieldOnDevice().getCharIndexAtPoint(x, y));
}

int32_t TextFieldObject::getCharIndexNearestPoint(double x, double y)
{
    return saturateInt32(fieldOnDevice().getCharIndexNearestPoint(x, y));
}

int32_t TextFieldObject::getLineIndexAtPoint(double x, double y)
{
    return fieldOnDevice().getLineIndexAtPoint(x, y);
}

int32_t TextFieldObject::getLineIndexOfChar(int32_t charIndex)
{
    RichEdit& f = field();
    // The index just past the last character is refused here, though the two paragraph queries
    // below accept it: on 5 characters, 5 gives -1 here and a real answer there.
    if (charIndex < 0 || charIndex >= f.textLength)
        return -1;
    return f.getLineIndexOfChar(charIndex);
}

int32_t TextFieldObject::getFirstCharInParagraph(int32_t charIndex)
{
    RichEdit& f = field();
    // Accepting the text length lets a caret at the very end ask for its paragraph, even in an
    // empty field.
    if (charIndex < 0 || charIndex > f.textLength)
        return -1;
    return saturateInt32(f.getFirstCharInParagraph(charIndex));
}

int32_t TextFieldObject::getParagraphLength(int32_t charIndex)
{
    RichEdit& f = field();
    if (charIndex < 0 || charIndex > f.textLength)
        return -1;
    return saturateInt32(f.getParagraphLength(charIndex));
}

int32_t TextFieldObject::getLineOffset(int32_t lineIndex)
{
    const int64_t offset = field().getLineOffset(lineIndex);
    // The engine reports a missing line with a negative offset; it must become an error here, as
    // script would otherwise read it as a position.
    if (offset < 0)
        toplevelOf()->throwRangeError(kIndexOutOfBounds);
    return saturateInt32(offset);
}

int32_t TextFieldObject::getLineLength(int32_t lineIndex)
{
    RichEdit& f = field();
    // Checked here, because lineCharCount is then called with an index that is known to exist.
    if (lineIndex < 0 || lineIndex >= f.lineCount())
        toplevelOf()->throwRangeError(kIndexOutOfBounds);
    return f.lineCharCount(lineIndex);
}

String* TextFieldObject::getLineText(int32_t lineIndex)
{
    const std::optional<std::u16string> line = field().getLineText(lineIndex);
    // An absent value means that there is no such line, which is different from a line with no
    // text.
    if (!line)
        toplevelOf()->throwRangeError(kIndexOutOfBounds);
    return newString(*line);
}

ScriptObject* TextFieldObject::getLineMetrics(int32_t lineIndex)
{
    RichEdit::LineMetricsPixels m {};
    // Filled in pixels by the engine, hence the refreshed device matrix and no conversion below.
    if (!fieldOnDevice().getLineMetricsPixels(lineIndex, &m))
        toplevelOf()->throwRangeError(kIndexOutOfBounds);
    ClassClosure* type = platformlib::TextLineMetrics_class(toplevel());
    Atom argv[7] = { type->toAtom(), core()->doubleToAtom(m.x), core()->doubleToAtom(m.width),
        core()->doubleToAtom(m.height), core()->doubleToAtom(m.ascent), core()->doubleToAtom(m.descent),
        core()->doubleToAtom(m.leading) };
    return atomPointer<ScriptObject>(type->construct(6, argv));
}

// --- Inline images ----------------------------------------------------------------------

DisplayObjectObject* TextFieldObject::getImageReference(String* id)
{
    toplevelOf()->checkNull(id, "name");
    // Images are children of the field's node named by their id.
    const StringUtf8Copy wanted(id);
    // Compared as UTF-8 on both sides, since that is the form the node's name is read in.
    const std::string_view text(wanted.c_str());
    // Walks the children in order and the first match wins; children without a text name, such as
    // unnamed masks, are passed over. Null is the answer when none matches.
    for (SObject* child = node()->firstChild(); child; child = child->nextSibling())
        if (child->hasTextName() && child->name().resolved().stringValue()->utf8() == text)
            return DisplayObjectObject::of(child->scriptObject());
    return nullptr;
}

} // namespace tvmplus
