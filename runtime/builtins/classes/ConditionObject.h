// runtime/builtins/classes/ConditionObject.h
//
// ConditionObject: an instance of Condition. It holds one reference to its
// ConditionState and, as its mutex property, the Mutex object of this VM
// for the state's mutex; a condition that arrived from another worker
// finds that object (or makes it) on the first read.
#pragma once

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/workers/ConditionState.h"

namespace tvmplus {

class MutexObject;

class ConditionObject final : public ScriptObject {
public:
    ConditionObject(VTable* vtable, ScriptObject* delegate);
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The constructor's native half. ArgumentError 2007 for a null mutex.
    void ctor(MutexObject* mutex);
    void bind(ConditionState* state);
    ConditionState* state() const { return m_state.get(); }
    // The toplevel's object for state, made and registered when there is
    // none.
    static ConditionObject* forState(Toplevel* toplevel, ConditionState* state);

    // --- Natives (declaration order) ---------------------------------------------

    MutexObject* getMutex();
    // IllegalOperationError 1516 / 1517 / 1518 when the calling thread does
    // not own the mutex.
    void notify();
    void notifyAll();
    // timeout: -1 for none, else milliseconds (fractions rounded up);
    // ArgumentError 1515 for any other negative value. True when the time
    // passed without a notify.
    bool wait(double timeout);

private:
    void checkOwner(int32_t errorId);

    MutexObject* m_mutex = nullptr;
    FixedHeapRef<ConditionState> m_state;
};

} // namespace tvmplus
