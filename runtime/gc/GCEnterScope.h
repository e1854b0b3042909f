// runtime/gc/GCEnterScope.h
//
// GCEnterScope: makes a collector current on the calling thread, under the
// collector's lock, for the scope's lifetime. Every entry of a thread into
// the engine opens one (inside its EnterFrame):
//
//     EnterFrame frame;
//     GCEnterScope enter(gc);
//     ... allocate, run script ...
//
// A GC is owned by at most one thread at a time. The owner may enter again
// any number of times; a scope for a GC already current on the thread does
// nothing at all. Only the outermost entry and leave take and release the
// lock, save and restore the core's stack base, and do pending work:
//
//   pending work  a full collection (without the stack) when one was
//                 requested, else a reap of the zero-count table (without
//                 the stack: the thread holds nothing the GC must keep)
//
// Another thread's entry spins until the owner lets go; a try-only entry
// fails at once instead (available() is then false and the caller skips
// its work).
//
// Out-of-memory abort: the outermost scope is linked into the thread's
// EnterFrame. The abort calls unwind(), which abandons the cycle in
// progress (marks, stacks, the zero-count table's sweep mode and pins) and
// lets go of the GC without pending work; the scopes nested inside it then
// find the GC no longer theirs and do nothing.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"

namespace VHgc {

class GC;

class GCEnterScope : public AbortUnwindObject {
public:
    enum Mode : int { kWait = 0, kTryOnly = 1 };

    explicit GCEnterScope(GC* gc, Mode mode = kWait);
    ~GCEnterScope() override;

    // True when this scope entered the GC (and will leave it).
    bool entered() const { return m_gc != nullptr; }
    // True when the thread may use the GC: entered here, or already current.
    bool available() const { return m_available; }

    void unwind() override;

private:
    friend class GC;
    GC* m_gc = nullptr;
    GC* m_previous = nullptr;
    bool m_available = false;
};

} // namespace VHgc
