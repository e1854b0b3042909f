// player/core/vm/TimerEventObject.h
//
// TimerEventObject: an instance of vexa.events.TimerEvent, the native half.
#pragma once

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class TimerEventObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // Asks the player to draw once the event's handling ends.
    void updateAfterEvent();
};

} // namespace tvmplus
