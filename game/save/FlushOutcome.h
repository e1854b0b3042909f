// game/save/FlushOutcome.h: what a save slot's status code does to the
// record's message bar, apart from the event that carries the code, so that
// it is reached before the platform declares that event's class.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;

namespace game {

// "SharedObject.Flush.Success" hides the bar, "SharedObject.Flush.Failed"
// shows it; any code then stops the record's listening to the open slot.
void takeFlushStatusCode(ScriptObject* userData, Atom code);

} // namespace game
} // namespace tvmplus
