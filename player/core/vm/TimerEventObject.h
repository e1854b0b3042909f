// player/core/vm/TimerEventObject.h
//
// TimerEventObject: an instance of vexa.events.TimerEvent, the native half.
#pragma once

#include "player/events/natives/EventObject.h"

namespace tvmplus {

class TimerEventObject final : public EventObject {
public:
    using EventObject::EventObject;

    // Asks the player to draw once the event's handling ends.
    void updateAfterEvent();
};

} // namespace tvmplus
