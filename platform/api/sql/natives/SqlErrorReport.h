// platform/api/sql/natives/SqlErrorReport.h
//
// The delivery of a failed SQL operation to script code: the engine's
// result code becomes an error id, the failure an SQLError with the
// operation's constant, the engine's message as its details and the
// detail id with its arguments; then, in this order of preference, the
// responder's status function hears it, a synchronous connection throws it,
// the owner's "error" listeners hear an SQLErrorEvent, or the uncaught-
// error listeners are offered the event and, when none prevents it, a line
// of error 2044 goes to the trace output.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvmplus {

class ArrayObject;
class EventDispatcherObject;
class ScriptObject;
class Toplevel;

namespace sqlnatives {

// What an operation that ended with a non-zero result hands over.
struct SqlFailure {
    int32_t code = 0;
    // The SQLErrorOperation constant's name ("EXECUTE", "OPEN", ...).
    std::string operation;
    std::optional<std::string> details;
    int32_t detailId = -1;
    std::vector<std::string> detailArguments;
};

// Engine result codes 1 to 8, 10, 11, 13 to 26 and the codec's 102 have
// their ids; every other code -1.
int32_t errorIdForResultCode(int32_t code);
// The SQLErrorOperation constant of that name.
Atom errorOperationFor(Toplevel* toplevel, const std::string& name);
// One String per text, in order; an empty Array for none.
ArrayObject* detailArgumentArray(Toplevel* toplevel, const std::vector<std::string>& texts);
// The SQLError of failure; null when making it raised a script error
// (reported as uncaught for owner).
Atom makeSqlError(EventDispatcherObject* owner, const SqlFailure& failure);

// On the player thread. responder: the script Responder the call was
// given, or null.
void reportSQLError(EventDispatcherObject* owner, const SqlFailure& failure, bool synchronous,
    ScriptObject* responder = nullptr);

} // namespace sqlnatives
} // namespace tvmplus
