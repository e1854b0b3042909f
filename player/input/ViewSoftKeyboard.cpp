// player/input/ViewSoftKeyboard.cpp
//
// The platform's soft keyboard as the content hears of it: the platform
// reports it activating, shown and dismissed, and the view tells the
// focused object (or, when the keyboard goes, the object that raised it)
// with a SoftKeyboardEvent, keeping the stage's softKeyboardRect at the
// keyboard's area.
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/ScriptObject.h"

namespace {

constexpr const char* kUserTriggered = "userTriggered";
constexpr const char* kContentTriggered = "contentTriggered";

} // namespace

SObject* View::softKeyboardOwner() const
{
    return m_held.softKeyboardOwner ? m_held.softKeyboardOwner->getAs<SObject>() : nullptr;
}

void View::setSoftKeyboardOwner(SObject* node)
{
    m_held.softKeyboardOwner = node ? VHgc::GC::getWeakRef(node) : nullptr;
}

bool View::onSoftKeyboard(
    int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, bool userTriggered)
{
    InputScriptHooks* hooks = m_player->inputScriptHooks();
    if (!hooks)
        return false;
    const char* trigger = userTriggered ? kUserTriggered : kContentTriggered;
    SObject* focus = m_list->focusNode();
    bool answer = false;
    enterPlayer(m_player, [&] {
        switch (kind) {
        case kSoftKeyboardDeactivate: {
            SObject* owner = softKeyboardOwner();
            if (!owner || !hooks->interactiveOf(owner).needsSoftKeyboard)
                return;
            hooks->setSoftKeyboardRect(SRECT { 0, 0, 0, 0 });
            answer = hooks->dispatchSoftKeyboardEvent(owner, "softKeyboardDeactivate", false, focus, trigger);
            m_held.softKeyboardOwner = nullptr;
            return;
        }
        case kSoftKeyboardActivate:
            if (!focus)
                return;
            hooks->setSoftKeyboardRect(
                SRECT { x, int32_t(int64_t(x) + width), y, int32_t(int64_t(y) + height) });
            answer = hooks->dispatchSoftKeyboardEvent(
                focus, "softKeyboardActivate", false, softKeyboardOwner(), trigger);
            return;
        case kSoftKeyboardActivating:
            if (!focus)
                return;
            hooks->setSoftKeyboardRect(SRECT { 0, 0, 0, 0 });
            answer
                = hooks->dispatchSoftKeyboardEvent(focus, "softKeyboardActivating", true, nullptr, trigger);
            return;
        default:
            return;
        }
    });
    return answer;
}

void View::onSoftKeyboardHidden()
{
    InputScriptHooks* hooks = m_player->inputScriptHooks();
    SObject* focus = m_list->focusNode();
    if (!hooks || !focus)
        return;
    enterPlayer(m_player, [&] {
        hooks->setSoftKeyboardRect(SRECT { 0, 0, 0, 0 });
        hooks->dispatchSoftKeyboardEvent(focus, "softKeyboardDeactivate", false, focus, kUserTriggered);
    });
}
