// platform/api/sql/natives/SqlResponder.h
//
// The script Responder an SQL call was given: where its outcome goes
// instead of an event. The Responder class lives in a library above this
// one, which registers at start-up how a responder is seen as a script
// object and how its result and status functions are called. Until then
// (and for a null argument) a call has no responder.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ResponderObject;
class ScriptObject;

namespace sqlnatives {

struct ResponderCalls {
    ScriptObject* (*object)(ResponderObject* responder) = nullptr;
    // The result function (isResult) or the status function with value;
    // a script error there is reported as uncaught.
    void (*call)(ScriptObject* responder, bool isResult, Atom value) = nullptr;
};

void registerResponderCalls(const ResponderCalls& calls);
// The responder as a script object; null for none.
ScriptObject* responderObject(ResponderObject* responder);
void callResponder(ScriptObject* responder, bool isResult, Atom value);

} // namespace sqlnatives
} // namespace tvmplus
