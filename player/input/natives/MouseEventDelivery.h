// player/input/natives/MouseEventDelivery.h
//
// MouseEventDelivery: the script side of the input paths for one VM core:
// mouse, touch, gesture, key and text events built through their classes
// and delivered
// along the display tree by the target's dispatcher (only when someone on
// the path listens), and the interactive settings read from the script
// objects' native halves. Made for one core, it installs itself in the
// core's player and takes itself out when it goes.
#pragma once

#include "player/input/InputScriptHooks.h"

namespace tvmplus {

class PlayerTvmCore;

class MouseEventDelivery final : public InputScriptHooks {
public:
    explicit MouseEventDelivery(PlayerTvmCore* core);
    ~MouseEventDelivery() override;
    MouseEventDelivery(const MouseEventDelivery&) = delete;
    MouseEventDelivery& operator=(const MouseEventDelivery&) = delete;

    Interactive interactiveOf(SObject* node) override;
    bool dispatchMouseEvent(SObject* node, const char* type, bool bubbles, bool cancelable, SObject* related,
        int32_t clickCount, double x, double y, bool movement, bool* prevented) override;
    bool isOnStage(SObject* node) override;
    void propagationPath(SObject* node, std::vector<SObject*>& out) override;
    bool dispatchTouchEvent(SObject* node, const char* type, bool bubbles, bool cancelable, SObject* related,
        const ::TouchEventData& record, double x, double y, bool* prevented) override;
    bool dispatchGestureEvent(SObject* node, const ::GestureEventData& record, double x, double y,
        double tapX, double tapY, bool* prevented) override;
    bool dispatchKeyboardEvent(SObject* node, const char* type, bool bubbles, bool cancelable,
        uint32_t charCode, uint32_t keyCode, uint32_t keyLocation, bool* prevented) override;
    bool dispatchEventOfType(
        SObject* node, const char* type, bool bubbles, bool cancelable, bool* prevented) override;
    bool dispatchTextInput(SObject* node, uint32_t code, bool* prevented) override;
    bool dispatchIMEText(SObject* node, std::u16string_view text, uint32_t code) override;
    bool dispatchSoftKeyboardEvent(
        SObject* node, const char* type, bool cancelable, SObject* related, const char* trigger) override;
    void setSoftKeyboardRect(const SRECT& pixels) override;
    bool dispatchStageOrientationEvent(
        const char* type, bool cancelable, const char* before, const char* after) override;
    void dispatchFullScreenEvent(bool fullScreen, bool interactive) override;

private:
    PlayerTvmCore* m_core;
};

} // namespace tvmplus
