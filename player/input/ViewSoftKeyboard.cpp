// player/input/ViewSoftKeyboard.cpp
//
// The platform's soft keyboard as the content hears of it: the platform
// reports it activating, shown and dismissed, and the view tells the
// focused object (or, when the keyboard goes, the object that raised it)
// with a SoftKeyboardEvent, keeping the stage's softKeyboardRect at the
// keyboard's area. A tap decides whether the keyboard stays: it goes when
// nothing focused needs it, and while it stays the player pans the stage
// so that what the user typed into shows above it.
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/TextFieldKeys.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/ScriptObject.h"

namespace {

constexpr const char* kUserTriggered = "userTriggered";
constexpr const char* kContentTriggered = "contentTriggered";
// From this content version a focused field's pan is in pixels, not twips.
constexpr int kPanInPixelsVersion = 8;

SRECT pixelsOf(const SRECT& twips)
{
    return SRECT { twips.xmin / 20, twips.xmax / 20, twips.ymin / 20, twips.ymax / 20 };
}

SRECT twipsOf(const SRECT& pixels)
{
    return SRECT { saturateInt32(int64_t(pixels.xmin) * 20), saturateInt32(int64_t(pixels.xmax) * 20),
        saturateInt32(int64_t(pixels.ymin) * 20), saturateInt32(int64_t(pixels.ymax) * 20) };
}

// node is ancestor or lies inside it.
bool isWithin(const SObject* node, const SObject* ancestor)
{
    for (; node; node = node->parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

bool View::isTextInputEnabled()
{
    return m_client->isTextInputEnabled();
}

void View::setTextInputEnabled(bool on)
{
    m_client->setTextInputEnabled(on);
}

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

void View::scrollFocusIntoView(SObject* field)
{
    if (!field || field->readOnlyText || !m_client->softKeyboardShown())
        return;
    const SRECT bounds = m_player->coordinates().getBoundsOnStage(field);
    // The caret is what must show; a field without one shows its top edge.
    SRECT caret { bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymin };
    SRECT local;
    if (const TextFieldInputHooks& text = textFieldInputHooks();
        text.caretRect && text.caretRect(field, &local))
        caret = m_player->coordinates().localRectOnStage(field, local);
    if (m_player->currentQMVVersion() >= kPanInPixelsVersion)
        m_player->softKeyboardPan(pixelsOf(bounds), pixelsOf(caret));
    else
        m_player->softKeyboardPan(bounds, caret);
}

void View::softKeyboardAfterTap(SPOINT point)
{
    CorePlayer* player = m_player;
    const bool hideRequested = player->softKeyboardHideDeferred;
    player->softKeyboardHideDeferred = false;
    if (!m_client->softKeyboardAvailable())
        return;
    DisplayList& list = *m_list;
    SObject* tapped = list.hitTestMouse(point, 0);
    SObject* field = list.textFocus();
    if (field && !field->readOnlyText) {
        if (isWithin(tapped, field))
            scrollFocusIntoView(field);
    } else {
        SObject* focus = list.focusNode();
        InputScriptHooks* hooks = player->inputScriptHooks();
        const InputScriptHooks::Interactive settings
            = focus && hooks ? hooks->interactiveOf(focus) : InputScriptHooks::Interactive {};
        if (!focus || !settings.needsSoftKeyboard) {
            m_client->hideSoftKeyboard();
        } else if (isWithin(tapped, focus)) {
            // The object stays in sight, its area of interest when it has one.
            if (m_client->softKeyboardShown()) {
                const SRECT bounds = player->coordinates().getBoundsOnStage(focus);
                const SRECT interest = settings.hasAreaOfInterest
                    ? player->coordinates().localRectOnStage(focus, twipsOf(settings.areaOfInterest))
                    : bounds;
                player->softKeyboardPan(pixelsOf(bounds), pixelsOf(interest));
            }
        } else {
            m_client->hideSoftKeyboard();
        }
    }
    if (hideRequested)
        m_client->hideSoftKeyboard();
}
