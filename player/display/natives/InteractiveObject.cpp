// player/display/natives/InteractiveObject.cpp: the natives of
// InteractiveObject, in declaration order.
#include "player/display/natives/InteractiveObject.h"

#include <cstring>

#include "gen/platform/PlatformBlock.h"
#include "platform/ios/descriptor/UITextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/EditCommandHooks.h"
#include "player/display/SObject.h"
#include "player/display/natives/InteractiveTextHooks.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

namespace classes = platformlib::classes;

constexpr int32_t kNegativeParameter = 2027;
constexpr int32_t kNotAnAcceptedValue = 2008;
// "phone" and "decimalpad" exist from this API version on (exclusive).
constexpr int32_t kNumericPadsAfterApi = 67;

// The soft-keyboard types by their code in the text field record.
constexpr const char* kSoftKeyboardTypes[] = {
    "default",
    "punctuation",
    "url",
    "number",
    "contact",
    "email",
    "phone",
    "decimalpad",
};
// "phone" is entry 6 and "decimalpad" entry 7, so inserting or reordering names in
// kSoftKeyboardTypes also means changing this index and the upper bound of 7 in getSoftKeyboard.
constexpr int32_t kFirstNumericPad = 6;

struct EditCommand {
    const char* name;
    int code;
};
// The names _doCommand accepts, matched exactly, with the code each one passes to the edit hook.
// The menu select handlers send these same strings, so a name changed on one side only makes that
// command do nothing, without an error.
constexpr EditCommand kEditCommands[] = {
    { "cut", 9 },
    { "copy", 10 },
    { "paste", 11 },
    { "clear", 6 },
    { "selectAll", 12 },
};

// One set of hooks serves every object. A pointer in it may be null, so each use tests the pointer
// first and falls back to a plain answer such as false, null or "default".
InteractiveTextHooks g_textHooks;

bool hasTextRecord(SObject* node)
{
    // A null node answers false, so callers may pass node() unchecked, and a true answer also
    // proves the node non-null for the hook they call next.
    return node && g_textHooks.hasTextRecord && g_textHooks.hasTextRecord(node);
}

// A node on no display list has no text target; the text fields answer
// that for a null list.
bool textTargetOf(DisplayList* list, TextTargetState* out)
{
    // Without a hook the answer is false. Callers read the state only after a true answer, so the
    // call has to stay first in their conditions.
    return g_textHooks.textTarget && g_textHooks.textTarget(list, out);
}

} // namespace

void setInteractiveTextHooks(const InteractiveTextHooks& hooks)
{
    // The whole set is replaced: a hook left null in the new set is gone, even if an earlier call
    // had installed it.
    g_textHooks = hooks;
}

const InteractiveTextHooks& interactiveTextHooks()
{
    return g_textHooks;
}

InteractiveObject::InteractiveObject(VTable* vtable, ScriptObject* delegate)
    : DisplayObjectObject(vtable, delegate)
{
}

InteractiveObject::~InteractiveObject()
{
    // The fields released here are the same ones gcTrace visits. A new reference field needs a
    // line in both places, or it is either leaked or hidden from the collector.
    releaseAtomOfDying(this, &m_accessibilityImplementation);
    releaseFieldOfDying(this, &m_areaOfInterest);
    releaseFieldOfDying(this, &m_imeClient);
    releaseFieldOfDying(this, &m_slots.m_m_contextMenu);
    releaseFieldOfDying(this, &m_slots.m_cutItem_);
    releaseFieldOfDying(this, &m_slots.m_copyItem_);
    releaseFieldOfDying(this, &m_slots.m_deleteItem_);
    releaseFieldOfDying(this, &m_slots.m_pasteItem_);
    releaseFieldOfDying(this, &m_slots.m_selectAllItem_);
}

bool InteractiveObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    DisplayObjectObject::gcTrace(gc, cursor);
    gc->traceAtom(m_accessibilityImplementation);
    gc->traceObjectPointer(m_areaOfInterest);
    gc->traceObjectPointer(m_imeClient);
    gc->traceObjectPointer(m_slots.m_m_contextMenu);
    gc->traceObjectPointer(m_slots.m_cutItem_);
    gc->traceObjectPointer(m_slots.m_copyItem_);
    gc->traceObjectPointer(m_slots.m_deleteItem_);
    gc->traceObjectPointer(m_slots.m_pasteItem_);
    gc->traceObjectPointer(m_slots.m_selectAllItem_);
    return false;
}

bool InteractiveObject::isInstanceOf(int32_t classNumber)
{
    PlayerToplevel* toplevel = playerToplevel();
    ClassClosure* cls = toplevel ? toplevel->platformClass(classNumber) : nullptr;
    return cls && cls->isInstance(toAtom());
}

void InteractiveObject::resetMouseTracking()
{
    if (DisplayList* list = displayListOf())
        list->resetMouseTracking();
}

void InteractiveObject::setMouseEnabled(bool enabled)
{
    // Setting the current value again ends here, so the tracked mouse target and button state
    // survive redundant assignments.
    if (enabled == getMouseEnabled())
        return;
    // The flag changes before the reset, so whatever looks for a mouse target afterwards already
    // sees the new value.
    setFlag(kMouseEnabled, enabled);
    resetMouseTracking();
}

void InteractiveObject::setNeedsSoftKeyboard(bool value)
{
    // A text field decides for itself whether it needs the keyboard.
    if (isInstanceOf(classes::TextField))
        return;
    setFlag(kNeedsSoftKeyboard, value);
}

// The stored property has three states, and the class decides what undefined means: a sprite
// follows its button mode, a simple button counts it as true, a text field with a record asks the
// text hook, and other objects read false.
bool InteractiveObject::getTabEnabled()
{
    SObject* node = this->node();
    if (isInstanceOf(classes::Sprite)) {
        // Unset, a sprite is tabbable exactly when it is a button.
        const LegacyBoolean value
            = readLegacyDisplayBoolean(corePlayer(), node, LegacyDisplayProperty::TabEnabled);
        // With nothing stored, flags 0x3 give false and flags 0x7, which include kButtonMode, give
        // true. A stored false wins even in button mode.
        return value == LegacyBoolean::Undefined ? (m_flags & kButtonMode) != 0
                                                 : value == LegacyBoolean::True;
    }
    if (isInstanceOf(classes::SimpleButton)) {
        if (!node)
            return false;
        // Comparing with False rather than True is what makes an unset button tabbable.
        return readLegacyDisplayBoolean(corePlayer(), node, LegacyDisplayProperty::TabEnabled)
            != LegacyBoolean::False;
    }
    // Text fields keep their own rule with the text field record; without
    // one they read like any other object.
    const LegacyBoolean value
        = readLegacyDisplayBoolean(corePlayer(), node, LegacyDisplayProperty::TabEnabled);
    if (value == LegacyBoolean::Undefined && isInstanceOf(classes::TextField) && hasTextRecord(node)
        && g_textHooks.tabEnabledByDefault)
        return g_textHooks.tabEnabledByDefault(node);
    return value == LegacyBoolean::True;
}

void InteractiveObject::setTabEnabled(bool enabled)
{
    // The effective value is read before the write because the event reports a change of that
    // value, not of the stored one. On a sprite in button mode with nothing stored, setting true
    // dispatches nothing, yet the write still happens: the sprite is now explicitly tabbable and
    // no longer follows its button mode.
    const bool before = getTabEnabled();
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TabEnabled, enabled);
    if (before == enabled)
        return;
    if (CorePlayer* player = corePlayer())
        if (DisplayScriptHooks* hooks = player->displayScriptHooks())
            hooks->dispatchEventOfType(node(), "tabEnabledChange", true, false);
}

int32_t InteractiveObject::getTabIndex()
{
    // Without a node the answer is -1, which is also the lowest index setTabIndex accepts.
    return node() ? node()->tabIndex() : -1;
}

void InteractiveObject::setTabIndex(int32_t index)
{
    // The range is checked before the node, so -2 raises the error even on an object without a
    // node, while -1 passes.
    if (index < -1) {
        PlayerToplevel* toplevel = playerToplevel();
        TvmCore* core = toplevel->core();
        toplevel->throwRangeError(
            kNegativeParameter, core->newStringLatin1("tabIndex"), core->integerToString(index));
    }
    SObject* node = this->node();
    if (!node || node->tabIndex() == index)
        return;
    // The index is stored before the event goes out, so a listener that reads tabIndex gets the
    // new value. An unchanged index has already returned and sends no event.
    node->setTabIndex(index);
    if (CorePlayer* player = corePlayer())
        if (DisplayScriptHooks* hooks = player->displayScriptHooks())
            hooks->dispatchEventOfType(node, "tabIndexChange", true, false);
}

Atom InteractiveObject::getFocusRect()
{
    SObject* node = this->node();
    // The node keeps -1 for unset, 0 for off and 1 for on. A missing node reads like an unset one,
    // and both come out as null rather than false.
    const int8_t setting = node ? node->ownFocusRect() : -1;
    if (setting < 0)
        return kNullObjectAtom;
    return setting ? kTrueAtom : kFalseAtom;
}

void InteractiveObject::setFocusRect(Atom focusRect)
{
    SObject* node = this->node();
    if (!node)
        return;
    // Null and undefined fall back to the stage's setting; only the
    // boolean true turns the rectangle on.
    int8_t setting = 0;
    // Nothing is converted to a boolean: the number 1 or a non-empty string stores 0 and reads
    // back as false, while null stores -1 and reads back as null.
    if (atomIsNullOrUndefined(focusRect))
        setting = -1;
    else if (focusRect == kTrueAtom)
        setting = 1;
    if (setting != node->ownFocusRect())
        node->setOwnFocusRect(setting);
}

void InteractiveObject::setAccessibilityImplementation(Atom value)
{
    slotStoreAtom(this, &m_accessibilityImplementation, value);
}

void InteractiveObject::setSoftKeyboardInputAreaOfInterest(ScriptObject* value)
{
    slotStoreRC(this, &m_areaOfInterest, value);
}

bool InteractiveObject::requestSoftKeyboard()
{
    SObject* node = this->node();
    DisplayList* list = displayListOf();
    // A text field needs the keyboard exactly when it takes typing.
    const bool needs = node && node->characterType() == CharacterDefinition::kEditText
        ? !node->readOnlyText
        : getNeedsSoftKeyboard();
    // Every reason to refuse is tested before the focus moves, so a refused request leaves the
    // focus where it was.
    if (!needs || !node || !list || !list->platformView())
        return false;
    // The focus moves before and after the request, as the view may have
    // moved it meanwhile.
    list->focusNode(node, DisplayList::kProgrammatic, false, nullptr);
    ViewClient& client = list->view().client();
    // The client is asked to show the keyboard only when it reports one available. The second
    // focus move follows in either case, even when the result is false.
    const bool shown = client.softKeyboardAvailable() && client.showSoftKeyboard();
    list->focusNode(node, DisplayList::kProgrammatic, false, nullptr);
    return shown;
}

String* InteractiveObject::getSoftKeyboard()
{
    TvmCore* core = playerToplevel()->core();
    SObject* node = this->node();
    int32_t code = 0;
    if (hasTextRecord(node) && g_textHooks.softKeyboardCode)
        code = g_textHooks.softKeyboardCode(node);
    // Anything outside 1 to 7 becomes 0, "default", which keeps the index inside the table of
    // eight names. An object without a text record gets the same answer.
    if (code < 1 || code > 7)
        code = 0;
    return core->newStringLatin1(kSoftKeyboardTypes[code]);
}

void InteractiveObject::setSoftKeyboard(String* type)
{
    // The keyboard host takes every type it knows (it shows none of them).
    PlayerToplevel* toplevel = playerToplevel();
    PlayerTvmCore* core = playerCore();
    // -1 means no match. A null type skips the loop altogether and so ends in the same argument
    // error as an unknown name.
    int32_t code = -1;
    for (int32_t i = 0; type && i < int32_t(std::size(kSoftKeyboardTypes)); ++i)
        if (type->equalsLatin1(kSoftKeyboardTypes[i])) {
            code = i;
            break;
        }
    // At API version 67 "phone" (code 6) is refused like an unknown name, and at 68 it is
    // accepted. "email" (code 5) never meets this test. Without a core the version can't be read,
    // and both pads are refused.
    if (code >= kFirstNumericPad && (!core || core->getDefaultApiVersion() <= kNumericPadsAfterApi))
        code = -1;
    // The name is validated before the text record is looked for, so a bad name throws on any
    // object, while a good one is silently dropped when there is no record to keep it.
    if (code < 0)
        toplevel->throwArgumentErrorName(kNotAnAcceptedValue, "softKeyboardType");
    SObject* node = this->node();
    if (hasTextRecord(node) && g_textHooks.setSoftKeyboardCode)
        g_textHooks.setSoftKeyboardCode(node, code);
}

void InteractiveObject::_setContextMenuOwner()
{
    if (CorePlayer* player = corePlayer())
        player->setContextMenuOwner(this);
}

bool InteractiveObject::_isRichTextEditor()
{
    SObject* node = this->node();
    return hasTextRecord(node) && g_textHooks.isSelectable && g_textHooks.isSelectable(node);
}

String* InteractiveObject::_getTextLinkAtMouse(MouseEventObject* event)
{
    DisplayList* list = displayListOf();
    if (!event || !list || !g_textHooks.linkAt)
        return nullptr;
    char link[2048];
    if (!g_textHooks.linkAt(list, event->getLocalX(), event->getLocalY(), link, int32_t(sizeof link)))
        return nullptr;
    // The last byte is forced to zero, so a link that fills the buffer is cut to 2047 bytes
    // instead of being read past its end.
    link[sizeof link - 1] = 0;
    return playerToplevel()->core()->newStringUTF8OrEmpty(link);
}

bool InteractiveObject::_textCanCut()
{
    TextTargetState text;
    // The state describes the text target of the display list, not this object in particular.
    // Cutting needs every condition because it both copies and changes the text: a password may
    // not reach the clipboard, and text with a style sheet is not edited.
    return textTargetOf(displayListOf(), &text) && text.input && !text.password && text.hasSelection
        && !text.hasStyleSheet;
}

bool InteractiveObject::_textCanCopy()
{
    TextTargetState text;
    // Copying changes nothing, so neither input nor the absence of a style sheet is required; only
    // a password or an empty selection rules it out.
    return textTargetOf(displayListOf(), &text) && !text.password && text.hasSelection;
}

bool InteractiveObject::_textCanPaste()
{
    TextTargetState text;
    // Neither a selection nor a non-password field is required, since pasting can insert at the
    // caret and reveals nothing. The clipboard is asked last, only once the target could take the
    // text.
    if (!textTargetOf(displayListOf(), &text) || !text.input || text.hasStyleSheet)
        return false;
    const EditCommandHooks* edit = editCommandHooks();
    return edit && edit->clipboardHasText && edit->clipboardHasText();
}

bool InteractiveObject::_textCanClear()
{
    TextTargetState text;
    // Passwords are not excluded here: clearing puts nothing on the clipboard, so a selected
    // password can be cleared but not cut.
    return textTargetOf(displayListOf(), &text) && text.hasSelection && text.input && !text.hasStyleSheet;
}

String* InteractiveObject::_getEditString(String* key)
{
    TvmCore* core = playerToplevel()->core();
    // A null key gives an empty string rather than null, so a caller can use the result as a
    // caption without a test.
    if (!key)
        return core->newStringLatin1("");
    StringUtf8Copy text(key);
    return core->newStringUTF8OrEmpty(uiText(text.c_str(), corePlayer()).c_str());
}

void InteractiveObject::_doCommand(String* command)
{
    const EditCommandHooks* edit = editCommandHooks();
    CorePlayer* player = corePlayer();
    if (!command || !edit || !edit->run || !player)
        return;
    // A command outside the table falls out of the loop and is ignored.
    for (const EditCommand& known : kEditCommands)
        if (command->equalsLatin1(known.name)) {
            edit->run(player, known.code);
            return;
        }
}

} // namespace tvmplus
