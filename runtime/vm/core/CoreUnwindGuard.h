// runtime/vm/core/CoreUnwindGuard.h
//
// CoreUnwindGuard: placed on the stack by the host's VM entry. It records
// the core's innermost call-stack entry; when an out-of-memory abort leaves
// the runtime through it, the recorded entry is the top again once the
// guard is left, so a later entry into the core finds its chain as it was.
//
// The abort unwinds before the C++ frames between the failing allocation
// and the guard are left, and their call-stack entries unlink themselves in
// order as they go (CallStackEntry invariant 2): the guard therefore only
// notes the abort in unwind() and restores the top in its destructor, after
// them, dropping any entry that was not unlinked.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"

namespace tvmplus {

class CallStackEntry;
class TvmCore;

class CoreUnwindGuard final : public VHgc::AbortUnwindObject {
public:
    // Linked into the thread's active entry frame; inert without one.
    explicit CoreUnwindGuard(TvmCore* core);
    ~CoreUnwindGuard() override;

    void unwind() override;

private:
    TvmCore* m_core;
    CallStackEntry* m_callStack;
    bool m_unwound = false;
};

} // namespace tvmplus
