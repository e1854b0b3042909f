// player/input/natives/MouseEventDelivery.h
//
// MouseEventDelivery: the script side of the pointer paths for one VM
// core: mouse events built through the MouseEvent class and delivered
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

private:
    PlayerTvmCore* m_core;
};

} // namespace tvmplus
