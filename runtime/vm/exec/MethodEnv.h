// runtime/vm/exec/MethodEnv.h
//
// MethodEnv: a method bound to its scope, the object every call goes
// through. This is the part that call-stack entries and the debugger read:
// the method it runs. Scope chain, entries and caches arrive with the
// execution subsystem.
#pragma once

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodInfo;

class MethodEnv : public VHgc::GCObject {
public:
    // Allocate with AllocHasPointers.
    explicit MethodEnv(MethodInfo* method) : m_method(method) {}

    MethodInfo* method() const { return m_method; }

private:
    MethodInfo* m_method;
};

} // namespace tvmplus
