// player/display/DisplayListFocus.cpp: the keyboard focus of a display
// list and its events: "onKillFocus" and "onSetFocus" of older content, the
// "Selection" broadcast for each view involved, and the newer generation's
// focus events through the list's event dispatch.
#include "player/display/DisplayList.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

namespace {

bool isTextField(const SObject* node)
{
    return node && node->characterType() == CharacterDefinition::kEditText;
}

bool needsSoftKeyboard(CorePlayer* player, SObject* node)
{
    InputScriptHooks* hooks = player->inputScriptHooks();
    return node && hooks && hooks->interactiveOf(node).needsSoftKeyboard;
}

} // namespace

bool DisplayList::isOlderGeneration(const SObject* node)
{
    const ScriptThread* thread = node ? node->thread() : nullptr;
    const ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie && !movie->isTX3();
}

ScriptAtom DisplayList::legacyObjectOf(SObject* node) const
{
    LegacyScriptObject* object = node && node->thread() ? m_player->clipObject(node) : nullptr;
    return object ? ScriptAtom::object(object) : ScriptAtom::null();
}

void DisplayList::callLegacyHandler(SObject* node, const char* name, ScriptAtom argument)
{
    LegacyScriptObject* object = m_player->clipObject(node);
    if (!object)
        return;
    SecurityContextScope scope(m_player, object->getSecurityContextPtr());
    TessicStack& stack = m_player->stack(CorePlayer::kArgumentStack);
    const uint32_t depth = stack.depth();
    stack.push(argument);
    if (m_player->callFunctionByName(object, node->thread(), name, 1, false, 0, 0))
        m_player->doActions(1);
    while (stack.depth() > depth)
        stack.pop();
}

DisplayList* DisplayList::listOf(SObject* node) const
{
    return m_player->displayListManager().listShowing(node);
}

bool DisplayList::setFocus(SObject* node, bool eventFlag)
{
    SObject* old = focusNode();
    if (node == old)
        return false;
    // A press that takes the focus off an object that needs the soft
    // keyboard leaves hiding it to the release (View::softKeyboardAfterTap).
    if (m_player->mouse().buttonDown && needsSoftKeyboard(m_player, old)
        && !needsSoftKeyboard(m_player, node))
        m_player->softKeyboardHideDeferred = true;
    if (m_platformView)
        m_platformView->focusChangeBegins();
    if (eventFlag)
        onFocusChange(old, node, kProgrammatic);
    else if (old && m_platformView)
        m_platformView->hideTextInput();
    bool result = isTextField(old) && !old->readOnlyText;
    // A keyboard that goes with this change is the losing object's.
    if (old)
        view().setSoftKeyboardOwner(old);
    setFocusNode(node);
    // The text focus follows: the field that had it loses it (its
    // selection collapses), a new field gains it.
    moveTextFocus(isTextField(node) ? node : nullptr);
    if (isTextField(node)) {
        if (!node->readOnlyText) {
            if (m_platformView)
                m_platformView->showTextInput();
        } else {
            result = true;
        }
        focusRect = surfaceBounds(node);
    } else if (!node) {
        if (m_platformView)
            m_platformView->closeInput();
        focusRect = SRECT();
    }
    if (m_platformView)
        m_platformView->focusChangeEnds();
    return result;
}

void DisplayList::onFocusChange(SObject* oldNode, SObject* newNode, int reason)
{
    SecurityContextScope scope(m_player, m_player->currentSecurityContext());
    // 1. Older content's node that loses the focus hears onKillFocus.
    if (isOlderGeneration(oldNode))
        callLegacyHandler(oldNode, "onKillFocus", legacyObjectOf(newNode));
    // 2. A clip that is gone takes no focus.
    if (newNode && !newNode->thread() && !isTextField(newNode))
        newNode = nullptr;
    // 3. Move the focus; older content's node that takes it hears onSetFocus.
    setFocusNode(newNode);
    if (isOlderGeneration(newNode))
        callLegacyHandler(newNode, "onSetFocus", legacyObjectOf(oldNode));
    // 4. Broadcast Selection.onSetFocus to each display list involved.
    const ScriptAtom arguments[2] = { legacyObjectOf(oldNode), legacyObjectOf(newNode) };
    DisplayList* oldList = listOf(oldNode);
    DisplayList* newList = listOf(newNode);
    m_player->broadcastToGlobal(
        "Selection", "onSetFocus", arguments, 2, false, true, oldList ? oldList : this);
    if (oldList && newList && oldList != newList)
        m_player->broadcastToGlobal("Selection", "onSetFocus", arguments, 2, false, true, newList);
    // 5. Dispatch focusOut and focusIn, then tell the platform view.
    if (m_focusDispatch) {
        if (oldNode)
            m_focusDispatch(m_focusDispatchContext, oldNode, "focusOut", newNode, reason);
        if (newNode)
            m_focusDispatch(m_focusDispatchContext, newNode, "focusIn", oldNode, reason);
    }
    if (m_platformView)
        m_platformView->focusIn();
}
