// runtime/workers/player/WorkerObject.cpp
#include "runtime/workers/player/WorkerObject.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/player/MessageChannelObject.h"
#include "runtime/workers/player/WorkerErrorIds.h"

namespace tvmplus {

using namespace workererrors;

// Gives one VM its view of an isolate that runs on a thread of its own. Script calls become
// requests to the isolate or its aggregate, and state changes come back through
// dispatchWorkerState. For a new worker the order is setByteCode, bind, start; start hands over
// the bytes and lets the array go. A Worker may have no isolate, so the natives test for that
// before they use it. The toplevel's map of shared states leads from an isolate to its Worker.
WorkerObject::WorkerObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

WorkerObject::~WorkerObject()
{
    // The count is given back only when destructorMayRelease agrees; otherwise the pointer is just
    // dropped.
    if (m_byteCode && destructorMayRelease(this, m_byteCode))
        releaseCountedField(&m_byteCode);
    m_byteCode = nullptr;
}

bool WorkerObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The array needs tracing as well as its count. The isolate is not traced, because m_isolate
    // holds it by a counted reference.
    gc->traceObjectPointer(m_byteCode);
    return false;
}

void WorkerObject::bind(WorkerIsolate* isolate)
{
    // Null means the caller's own isolate. It is looked up by id in the aggregate, and m_isolate
    // stays empty when the VM has no isolate or the lookup finds none.
    if (!isolate) {
        Aggregate* aggregate = nullptr;
        if (WorkerIsolate* own = WorkerIsolate::of(core()))
            aggregate = own->aggregate();
        m_isolate = aggregate ? aggregate->lookupIsolate(WorkerIsolate::of(core())->id())
                              : FixedHeapRef<WorkerIsolate>();
    } else {
        m_isolate = FixedHeapRef<WorkerIsolate>(isolate);
    }
    // The first Worker bound to an isolate stays the registered one; a later one holds the isolate
    // but is not found through the map.
    if (m_isolate && !toplevel()->findSharedByteArray(m_isolate.get()))
        toplevel()->registerSharedByteArray(m_isolate.get(), this);
}

void WorkerObject::setByteCode(ByteArrayObject* bytes)
{
    // The barrier keeps the counts of the old and the new array right, which a plain assignment
    // would not; null drops the array.
    gc()->writeBarrierRC(this, &m_byteCode, bytes);
}

WorkerObject* WorkerObject::forIsolate(Toplevel* toplevel, WorkerIsolate* isolate)
{
    // The cast holds because bind registers only Worker objects under an isolate's address.
    if (ScriptObject* known = toplevel->findSharedByteArray(isolate))
        return static_cast<WorkerObject*>(known);
    Atom receiver[1] = { kNullObjectAtom };
    auto* made = atomPointer<WorkerObject>(platformlib::Worker_new(toplevel, 0, receiver));
    made->bind(isolate);
    return made;
}

bool WorkerObject::getIsPrimordial()
{
    return m_isolate && m_isolate->isPrimordial();
}

String* WorkerObject::getState()
{
    if (!m_isolate)
        return core()->workerStateName(WorkerIsolate::kAborted);
    const int32_t state = m_isolate->aggregate()->isolateState(m_isolate.get());
    // Until its VM runs script a started worker still reads "new"; while it
    // ends it still reads "running"; failed and exception read "terminated".
    int32_t shown = WorkerIsolate::kTerminated;
    // Both tests rely on the numeric order of the states: 4 (running) passes the second, while 7
    // (terminated) and 9 (exception) pass neither and keep the default.
    if (state <= WorkerIsolate::kStarting)
        shown = WorkerIsolate::kNew;
    else if (state <= WorkerIsolate::kFinishing)
        shown = WorkerIsolate::kRunning;
    return core()->workerStateName(shown);
}

void WorkerObject::start()
{
    WorkerIsolate* isolate = m_isolate.get();
    if (!isolate)
        return;
    Aggregate* aggregate = isolate->aggregate();
    // This tests the real state, not the one getState shows: a worker that is starting still reads
    // "new" but can no longer be started.
    if (aggregate->isolateState(isolate) != WorkerIsolate::kNew)
        toplevel()->throwIllegalOperationError(kAlreadyStarted);
    WorkerIsolate* own = WorkerIsolate::of(core());
    // Only the VM that made the worker may start it; a Worker that reached another VM by transfer
    // throws there. A caller without an isolate counts as id 0.
    if (isolate->parentId() != (own ? own->id() : 0))
        toplevel()->throwIllegalOperationError(kNotTheParent);
    // The bytes are copied now: later changes to the array do not reach
    // the worker.
    if (m_byteCode)
        isolate->setBytecode(m_byteCode->store());
    // Dropped only after the copy, so that this object no longer keeps the array alive.
    setByteCode(nullptr);
    // A thread that cannot start ends the worker in 7 ("terminated").
    aggregate->spawnIsolateThread(isolate);
}

void WorkerObject::setSharedProperty(String* key, Atom value)
{
    if (!m_isolate)
        return;
    // The value becomes a transfer item in this VM first; getSharedProperty passes the reader's
    // toplevel, where the value is needed.
    m_isolate->setSharedProperty(textOf(key), m_isolate->makeChannelItem(toplevel(), value));
}

Atom WorkerObject::getSharedProperty(String* key)
{
    if (!m_isolate)
        return kUndefinedAtom;
    return m_isolate->getSharedProperty(textOf(key), toplevel());
}

MessageChannelObject* WorkerObject::createMessageChannel(WorkerObject* receiver)
{
    if (!receiver)
        toplevel()->throwTypeError(kNullArgument, "receiver");
    // This Worker is the sending end. The channel keeps ids and not Worker objects, with 0 for an
    // end that has no isolate.
    const int32_t senderId = m_isolate ? m_isolate->id() : 0;
    const int32_t receiverId = receiver->m_isolate ? receiver->m_isolate->id() : 0;
    // The local reference owns the state while the script object is made, so an error thrown there
    // does not leak it.
    FixedHeapRef<ChannelState> channel(new ChannelState(senderId, receiverId));
    Atom none[1] = { kNullObjectAtom };
    auto* made = atomPointer<MessageChannelObject>(platformlib::MessageChannel_new(toplevel(), 0, none));
    made->bind(channel.get());
    return made;
}

bool WorkerObject::terminate()
{
    // The primordial isolate cannot be ended this way and throws; a Worker without an isolate
    // answers false.
    if (m_isolate && m_isolate->isPrimordial())
        toplevel()->throwIllegalOperationError(kNotABackgroundWorker);
    if (!m_isolate)
        return false;
    return m_isolate->aggregate()->requestIsolateExit(m_isolate->id(), toplevel());
}

namespace {

bool isWorkerState(String* type)
{
    return type && textOf(type) == "workerState";
}

} // namespace

void WorkerObject::addEventListener(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    // The base class registers the listener for any type; what follows only serves "workerState".
    EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
    if (!listener || !isWorkerState(type) || !m_isolate)
        return;
    auto* own = static_cast<PlayerWorkerIsolate*>(WorkerIsolate::of(core()));
    // Looked up again by id, because m_isolate can outlive the isolate's place in the aggregate;
    // with no result no state is listened for.
    FixedHeapRef<WorkerIsolate> watched = m_isolate->aggregate()->lookupIsolate(m_isolate->id());
    if (!own || !watched)
        return;
    // Kept alive while it may still hear a state.
    static_cast<PlayerToplevel*>(toplevel())->trackObject(this);
    static_cast<PlayerWorkerIsolate*>(watched.get())->registerStateListener(own, toplevel());
}

void WorkerObject::removeEventListener(String* type, FunctionObject* listener, bool useCapture)
{
    EventDispatcherObject::removeEventListener(type, listener, useCapture);
    if (!listener || !isWorkerState(type) || !m_isolate)
        return;
    auto* own = static_cast<PlayerWorkerIsolate*>(WorkerIsolate::of(core()));
    // The local reference holds the isolate for the length of the call.
    if (FixedHeapRef<WorkerIsolate> watched = m_isolate->aggregate()->lookupIsolate(m_isolate->id());
        watched && own)
        static_cast<PlayerWorkerIsolate*>(watched.get())->unregisterStateListener(own);
    static_cast<PlayerToplevel*>(toplevel())->untrackObject(this);
}

void WorkerObject::dispatchWorkerState()
{
    // Dispatched before the untracking below, so the object stays tracked while its listeners run.
    // The state is read after them and may be newer than the one that caused the notice.
    dispatchEventOfType(core()->internStringLatin1("workerState"), false, false);
    const int32_t state
        = m_isolate ? m_isolate->aggregate()->isolateState(m_isolate.get()) : WorkerIsolate::kAborted;
    if (state == WorkerIsolate::kTerminated || state == WorkerIsolate::kAborted
        || state == WorkerIsolate::kException)
        static_cast<PlayerToplevel*>(toplevel())->untrackObject(this);
}

} // namespace tvmplus
