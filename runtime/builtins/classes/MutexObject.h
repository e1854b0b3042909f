// runtime/builtins/classes/MutexObject.h
//
// MutexObject: an instance of Mutex. It holds one reference to its
// MutexState, which the Mutex objects of other workers may share (a mutex
// that crossed to them); in each toplevel one object stands for a state.
// A mutex object made in a VM that runs no isolate still locks and waits,
// but its waits cannot be interrupted.
#pragma once

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/workers/MutexState.h"

namespace tvmplus {

class MutexObject final : public ScriptObject {
public:
    MutexObject(VTable* vtable, ScriptObject* delegate);
    // Gives up every hold the destroying thread has.
    ~MutexObject() override;

    // The constructor's native half: a new state; Error 1520 when it cannot
    // be had.
    void ctor();
    // Stands for state in this toplevel from now on.
    void bind(MutexState* state);
    MutexState* state() const { return m_state.get(); }
    // The toplevel's object for state, made (without running the script
    // constructor) and registered when there is none.
    static MutexObject* forState(Toplevel* toplevel, MutexState* state);

    // --- Natives (declaration order) ---------------------------------------------

    void lock();
    bool tryLock();
    // IllegalOperationError 1514 when the calling thread does not own it.
    void unlock();

private:
    FixedHeapRef<MutexState> m_state;
};

} // namespace tvmplus
