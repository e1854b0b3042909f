// runtime/vm/core/Exception.h
//
// Exception: the record of one script throw: the thrown value, the stack
// trace taken when it was thrown, and its flags. One is made per throw
// (TvmCore::throwAtom) and travels inside the C++ exception ScriptException
// until a handler takes it; a rethrow passes the same record on, so the
// trace stays the one of the first throw.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class StackTrace;
class TvmCore;

class Exception : public VHgc::GCFinalizedObject {
public:
    enum Flag : uint32_t {
        // No script handler catches it: it ends the running script (the
        // final timeout error, repeated stack overflows, worker exit).
        kUncatchable = 1,
        // The debugger has been told of it.
        kDebuggerNotified = 2,
        // Not to be reported to telemetry.
        kHiddenFromTelemetry = 4,
    };

    // A record for atom with the trace the core captures now (none unless
    // call-stack entries are kept).
    static Exception* create(TvmCore* core, Atom atom);

    Atom atom() const { return m_atom; }
    StackTrace* stackTrace() const { return m_stackTrace; }
    uint32_t flags() const { return m_flags; }
    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag) { m_flags |= flag; }
    void clearFlag(Flag flag) { m_flags &= ~uint32_t(flag); }
    bool isUncatchable() const { return hasFlag(kUncatchable); }

    ~Exception() override;

private:
    Exception() = default;

    Atom m_atom = kUndefinedAtom; // a counted reference
    StackTrace* m_stackTrace = nullptr;
    uint32_t m_flags = 0;
};

} // namespace tvmplus
