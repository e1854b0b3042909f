// tools/telemetry/script/TraceClass.h
//
// TraceClass: the class object of vexa.trace.Trace, which holds the
// player's script-trace settings in its private statics: the trace file's
// level, the listener's level and the listener function. Targets below 2
// (FILE) name the file, the others the listener.
#pragma once

#include "gen/platform/Trace.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class FunctionObject;

class TraceClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    ~TraceClass() override;

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The declared statics; the listener is a counted reference.
    platformlib::TraceClassSlots m_slots {};

    // --- Natives (declaration order) ----------------------------------------------
    void setLevel(int32_t level, int32_t target);
    int32_t getLevel(int32_t target);
    // null or undefined clears the listener; anything but a function
    // raises ArgumentError 1508.
    void setListener(Atom listener);
    FunctionObject* getListener();
};

} // namespace tvmplus
