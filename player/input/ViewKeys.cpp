// player/input/ViewKeys.cpp
//
// The view's key entry points. A key down and a key up reach the focused
// object (else the stage) as "keyDown" and "keyUp", then legacy clip events
// and the legacy "Key" object's listeners. A key press (the character) goes,
// in order, to buttons that handle the key, the edit commands, focus
// navigation, text input of a focused text field, and last to the focused
// object as "textInput". A prevented keyDown swallows its key press.
#include "legacy/objects/ActionList.h"
#include "legacy/objects/ClipEventList.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/InputSpan.h"
#include "player/input/MouseState.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/VexaKey.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"

#include <vector>

namespace {

// The legacy clip-event kinds of keys.
constexpr uint32_t kClipKeyDown = 0x40;
constexpr uint32_t kClipKeyUp = 0x80;
// From this version a key up without a key down is ignored; from 10 the
// edit commands and text input reach script objects.
constexpr int kCountedKeyUpVersion = 8;
constexpr int kTextEventVersion = 10;
// Device keys that are never focus keys and always make text input.
constexpr int32_t kDeviceKeyA = 77;
constexpr int32_t kDeviceKeyB = 81;

// The edit commands of the special codes, as event types.
constexpr struct {
    int32_t code;
    const char* type;
} kEditCommands[] = {
    { VexaKey::kClear, "clear" },
    { VexaKey::kCut, "cut" },
    { VexaKey::kCopy, "copy" },
    { VexaKey::kPaste, "paste" },
    { VexaKey::kSelectAll, "selectAll" },
};

const char* editCommandOf(const VexaKey& key)
{
    if (key.isSpecial)
        for (const auto& entry : kEditCommands)
            if (entry.code == key.code)
                return entry.type;
    return nullptr;
}

bool isSpecial(const VexaKey& key, int32_t code)
{
    return key.isSpecial && key.code == code;
}

// Whether the highlight of node shows: its own setting, else the list's.
bool showsFocusRect(const DisplayList& list, const SObject* node)
{
    const int8_t own = node->ownFocusRect();
    return own >= 0 ? own != 0 : list.focusRectSetting;
}

// The key's target: the focused object, else the stage.
SObject* keyTargetOf(DisplayList& list)
{
    SObject* focus = list.focusNode();
    return focus ? focus : list.top();
}

// Copies key into the player's current key; keys typed into a text field
// carry the security context of the field's movie.
VexaKey& takeKey(CorePlayer* player, DisplayList& list, const VexaKey& key)
{
    VexaKey& current = player->currentKey();
    current = key;
    if (SObject* field = list.textFocus())
        if (ScriptThread* thread = field->thread(); thread && thread->movie())
            current.securityContext = thread->movie()->securityContext();
    return current;
}

// Buttons of older content whose condition-action records name the key
// (bits 9 to 15 of the condition word): the first match queues its actions
// on the button's parent timeline. The walk stays inside each button's own
// data (forEachConditionRecord).
bool runButtonKeyActions(CorePlayer* player, SObject* root, int32_t code)
{
    std::vector<SObject*> pending { root };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
        // A clip acting as a button hears the key as its key-press clip
        // event.
        if (ScriptThread* own = node->thread(); own && own->rootObject() == node && node->actsAsButton(player)
            && own->fireClipEvent(ClipEventList::kKeyPressEvent, code)) {
            player->doActions(0);
            return true;
        }
        CharacterDefinition* character = node->character();
        if (!character || node->characterType() != CharacterDefinition::kButton
            || character->tagCode != kTagDefineButton2 || !character->movie || character->movie->isTX3())
            continue;
        SObject* parent = node->parent();
        ScriptThread* timeline = parent ? parent->thread() : nullptr;
        if (!timeline)
            continue;
        bool queued = false;
        forEachConditionRecord(character, [&](uint32_t conditions, const ButtonActionBlock& block) {
            const int32_t keyCode = int32_t((conditions >> 9) & 0x7F);
            if (keyCode <= 0 || keyCode != code)
                return true;
            if (block.length > 0)
                player->actionList(CorePlayer::kNormalQueue)
                    ->queueAction(player, block.code, uint32_t(int64_t(block.offset) + character->fileOffset),
                        timeline, -1, character->movie->securityContext(), nullptr, block.length, nullptr);
            queued = true;
            return false;
        });
        if (queued) {
            player->doActions(0);
            return true;
        }
    }
    return false;
}

} // namespace

bool View::onKeyDown(const VexaKey& key, bool* prevented)
{
    // Count the key down; it counts as prevented until it is dispatched.
    if (prevented)
        *prevented = true;
    m_keyDownPrevented = false;
    CorePlayer* player = m_player;
    player->mouse().userAction = key.code == VexaKey::kEnter;
    ++m_keysDown;
    // A paused, suspended or closing player takes no keys.
    if (player->paused() || player->mouse().inputSuspended || player->isShuttingDown()) {
        player->mouse().userAction = false;
        return false;
    }
    bool handled = false;
    enterPlayer(player, [&] {
        makeRendererCurrent();
        const InputSpan span(player, ".player.key.down", uint32_t(key.code));
        // The key's record, now down, with its location.
        VexaKey& current = takeKey(player, *m_list, key);
        current.isDown = true;
        m_keyLocation = key.keyLocation;
        // The key target hears keyDown; it may prevent what follows.
        if (SObject* target = keyTargetOf(*m_list); target && player->inputScriptHooks()) {
            bool stopped = false;
            handled = player->inputScriptHooks()->dispatchKeyboardEvent(target, "keyDown", true, true,
                current.charCode(), uint32_t(current.keyCode()), uint32_t(m_keyLocation), &stopped);
            m_keyDownPrevented = stopped;
            player->setKeyTarget(target);
        }
        // Then the clips' key down events and the Key.onKeyDown broadcast.
        handled = player->broadcastClipEvent(kClipKeyDown, true) || handled;
        handled = player->broadcastToGlobal("Key", "onKeyDown", nullptr, 0, false, false, nullptr) || handled;
    });
    // Report whether the keyDown was prevented.
    if (prevented)
        *prevented = m_keyDownPrevented;
    player->mouse().userAction = false;
    return handled;
}

bool View::onKeyUp(const VexaKey& key)
{
    CorePlayer* player = m_player;
    bool handled = false;
    enterPlayer(player, [&] {
        // A release with no key down is dropped by newer content.
        if (m_keysDown == 0 && player->currentQMVVersion() >= kCountedKeyUpVersion)
            return;
        if (m_keysDown > 0)
            --m_keysDown;
        // A paused, suspended or closing player takes no keys.
        if (player->paused() || player->mouse().inputSuspended || player->isShuttingDown())
            return;
        player->mouse().userAction = true;
        makeRendererCurrent();
        const InputSpan span(player, ".player.key.up", uint32_t(key.code));
        // Take the key as released, with its location.
        VexaKey& current = takeKey(player, *m_list, key);
        current.isDown = false;
        current.keyLocation = m_keyLocation;
        // The key target hears keyUp.
        if (SObject* target = keyTargetOf(*m_list); target && player->inputScriptHooks())
            handled = player->inputScriptHooks()->dispatchKeyboardEvent(target, "keyUp", true, false,
                current.charCode(), uint32_t(current.keyCode()), uint32_t(m_keyLocation), nullptr);
        // Then the clips' key up events and the Key.onKeyUp broadcast.
        handled = player->broadcastClipEvent(kClipKeyUp, true) || handled;
        handled = player->broadcastToGlobal("Key", "onKeyUp", nullptr, 0, false, false, nullptr) || handled;
        player->mouse().userAction = false;
    });
    return handled;
}

bool CorePlayer::keyLeavesFullScreen(const VexaKey& key)
{
    return key.isSpecial && key.code == VexaKey::kEscape;
}

bool View::onKeyPress(const VexaKey& key, bool allowAfterPrevented, bool* handled)
{
    // 1. A press after a prevented keyDown goes no further, unless allowed.
    if (m_keyDownPrevented) {
        m_keyDownPrevented = false;
        if (!allowAfterPrevented) {
            if (handled)
                *handled = false;
            return false;
        }
    }
    // 2. The key that leaves full screen does only that while the view
    // shows it.
    CorePlayer* player = m_player;
    if (player->keyLeavesFullScreen(key) && m_client->isFullScreen()) {
        setFullScreen(false, false);
        if (handled)
            *handled = true;
        return true;
    }
    // 3. A paused or suspended player takes no key presses.
    if (handled)
        *handled = false;
    if (player->paused() || player->mouse().inputSuspended)
        return false;
    bool result = false;
    enterPlayer(player, [&] {
        makeRendererCurrent();
        const InputSpan span(player, ".player.key.press", uint32_t(key.code));
        VexaKey& current = takeKey(player, *m_list, key);
        InputScriptHooks* hooks = player->inputScriptHooks();
        const int version = player->currentQMVVersion();
        // 4. Buttons that handle the key.
        if (!current.isSpecial || current.code != 0) {
            if (runButtonKeyActions(player, m_list->top(), current.code)) {
                result = true;
                return;
            }
        }
        // 5. Edit commands reach the focused object of newer content; one
        // nobody prevented goes no further than focus navigation.
        SObject* focus = m_list->focusNode();
        bool editCommand = false;
        if (const char* command = editCommandOf(current); command && version >= kTextEventVersion) {
            editCommand = true;
            bool stopped = false;
            if (focus && hooks) {
                // A "paste" handler may read the general clipboard for a
                // while; the window closes with every edit event.
                if (isSpecial(current, VexaKey::kPaste))
                    player->setPasteReadDeadline(
                        int32_t(uint32_t(player->clock()) + uint32_t(CorePlayer::kPasteAllowanceMillis)));
                hooks->dispatchEventOfType(focus, command, true, true, &stopped);
                player->setPasteReadDeadline(-1);
            }
            if (stopped) {
                result = true;
                return;
            }
        }
        // 6. Tab and arrow keys move the focus.
        if (handleFocusKey(current)) {
            result = true;
            return;
        }
        // 7. and 8. The focused text field edits with the key (the edit
        // commands included); the native text input takes none here.
        if (SObject* text = m_list->textFocus();
            text && textFieldInputHooks().key && textFieldInputHooks().key(text, current)) {
            result = true;
            return;
        }
        if (editCommand)
            return;
        // 9. Newer content's focused object hears the typed text.
        if (!focus || version < kTextEventVersion)
            return;
        if (current.isSpecial) {
            const bool enterOrSpace = current.code == VexaKey::kEnter || current.code == VexaKey::kSpace;
            const bool deviceKey = current.code == kDeviceKeyA || current.code == kDeviceKeyB;
            if (!enterOrSpace && !deviceKey && !current.shortcut) {
                result = true;
                return;
            }
        } else if (current.shortcut || current.code == 0) {
            return;
        }
        const uint32_t code = isSpecial(current, VexaKey::kTab) ? 9 : current.charCode();
        if (hooks) {
            bool stopped = false;
            result = hooks->dispatchTextInput(focus, code, &stopped);
        }
        player->setKeyTarget(focus);
    });
    if (handled)
        *handled = result;
    return result;
}

bool View::handleFocusKey(VexaKey& key)
{
    DisplayList& list = *m_list;
    // 2. Tab restores the last highlight when none shows, then moves on.
    if (isSpecial(key, VexaKey::kTab)) {
        if (!list.tabFocus()) {
            list.setTabFocus(list.savedTabFocus());
            list.focusBounds = list.savedFocusBounds;
        }
        list.saveTabFocus();
        int32_t wrap = 0;
        list.tabToNext(key.shift, &wrap);
        return list.tabFocus() != nullptr;
    }
    // 3. Other keys act on a shown highlight outside text fields.
    SObject* highlighted = list.tabFocus();
    if (!highlighted || list.textFocus() || !showsFocusRect(list, highlighted))
        return highlighted != nullptr;
    if (isSpecial(key, kDeviceKeyA) || isSpecial(key, kDeviceKeyB))
        return true;
    if (key.isSpecial) {
        static constexpr struct {
            int32_t code;
            int direction;
        } kArrows[]
            = { { VexaKey::kLeft, 3 }, { VexaKey::kRight, 2 }, { VexaKey::kUp, 0 }, { VexaKey::kDown, 1 } };
        for (const auto& arrow : kArrows)
            if (key.code == arrow.code) {
                list.saveTabFocus();
                list.moveFocusInDirection(arrow.direction);
                return true;
            }
    }
    if (isSpecial(key, VexaKey::kEnter) || isSpecial(key, VexaKey::kSpace)) {
        list.saveTabFocus();
        list.activateFocus();
    }
    // 4. A character typed while the highlight shows is swallowed.
    return true;
}

void View::onNativeTextReturn()
{
    const VexaKey enter = VexaKey::special(VexaKey::kEnter);
    bool prevented = false;
    onKeyDown(enter, &prevented);
    onKeyUp(enter);
    enterPlayer(m_player, [&] { m_list->setFocus(nullptr, true); });
}
