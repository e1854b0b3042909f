// runtime/workers/player/WorkerObject.h
//
// WorkerObject: an instance of vexa.system.Worker, how one VM sees one
// isolate. It holds the isolate (none for a Worker made while the workers
// shut down) and, until start, the byte array with the worker's movie.
// Each VM has at most one Worker per isolate, found through its toplevel's
// map of shared states.
#pragma once

#include "gen/platform/Worker.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

class ByteArrayObject;
class MessageChannelObject;

class WorkerObject final : public EventDispatcherObject {
public:
    WorkerObject(VTable* vtable, ScriptObject* delegate);
    ~WorkerObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Takes isolate (the calling VM's own when null) and registers this
    // object for it in its toplevel.
    void bind(WorkerIsolate* isolate);
    WorkerIsolate* isolate() const { return m_isolate.get(); }
    void setByteCode(ByteArrayObject* bytes);

    // The toplevel's Worker for isolate, made and bound when it has none.
    static WorkerObject* forIsolate(Toplevel* toplevel, WorkerIsolate* isolate);

    // --- Natives --------------------------------------------------------------
    bool getIsPrimordial();
    String* getState();
    void start();
    void setSharedProperty(String* key, Atom value);
    Atom getSharedProperty(String* key);
    MessageChannelObject* createMessageChannel(WorkerObject* receiver);
    bool terminate();
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void removeEventListener(String* type, FunctionObject* listener, bool useCapture);

    // On the listening thread: "workerState" on this object; a worker that
    // ended lets go of the listening object.
    void dispatchWorkerState();

private:
    FixedHeapRef<WorkerIsolate> m_isolate;
    ByteArrayObject* m_byteCode = nullptr; // counted
};

} // namespace tvmplus
