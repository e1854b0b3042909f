// runtime/gc/EnterFrame.h
//
// EnterFrame: the record of one entry of a thread into the engine (a timer
// tick, an event, a script call from the shell). Running out of memory is
// not reported to callers one by one: the heap aborts, and control returns
// to the thread's outermost EnterFrame.
//
//     if (GCHeap::isEntryRefused())
//         return;                     // the heap is gone or has aborted
//     EnterFrame frame;
//     MemProtectScope protect;
//     if (!frame.run([&] { doWork(); }))
//         ... the work was cut short by an out-of-memory abort ...
//
// Per thread there is at most one active frame: the outermost. A frame made
// while the thread already has one is inert (nothing is linked or counted)
// and lets an abort pass through to the outer one.
//
// After an abort the heap is final (MemoryStatus::Abort): threads without a
// frame are refused, threads inside continue until they leave; the first
// frame left tells the listeners (Abort, Abort) once; the last frame left
// destroys the heap when the host holds no client count.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"
#include "runtime/gc/OutOfMemoryAbort.h"

namespace VHgc {

class GC;
class GCHeap;

class EnterFrame {
public:
    // Takes the heap's instance lock while it enters.
    EnterFrame();
    ~EnterFrame();
    EnterFrame(const EnterFrame&) = delete;
    EnterFrame& operator=(const EnterFrame&) = delete;

    // Runs body inside the frame. Returns true when it completed and false
    // when an out-of-memory abort cut it short. An inert (nested) frame does
    // not catch: the abort goes on to the thread's active frame.
    template <class Body> bool run(Body&& body)
    {
        if (!m_heap) {
            body();
            return true;
        }
        try {
            body();
            return true;
        } catch (const OutOfMemoryAbort& abort) {
            if (abort.frame() != this)
                throw;
            return false;
        }
    }

    // The heap while this is the thread's active frame; null for an inert
    // frame and after leaving.
    GCHeap* heap() const { return m_heap; }
    bool isActive() const { return m_heap != nullptr; }
    EnterFrame* previous() const { return m_previous; }

    // The collector the thread works for (set by the collector's entry
    // scope).
    GC* currentGC() const { return m_gc; }
    void setCurrentGC(GC* gc) { m_gc = gc; }

    // Links an object at the head of the list; null and objects already
    // linked (here or elsewhere) are ignored.
    void addAbortUnwindObject(AbortUnwindObject* object);
    // Unlinks an object; null and objects linked to another frame are
    // ignored.
    void removeAbortUnwindObject(AbortUnwindObject* object);
    // Calls unwind() on every linked object, newest first, and leaves the
    // list empty. An object whose unwind() unlinks itself does not make its
    // successor be skipped.
    void unwindAbortObjects();

    // The calling thread's active frame; null when it has none (or there is
    // no heap).
    static EnterFrame* current();

private:
    friend class GCHeap;

    GCHeap* m_heap = nullptr;
    GC* m_gc = nullptr;
    AbortUnwindObject* m_abortUnwindList = nullptr;
    EnterFrame* m_previous = nullptr;
};

} // namespace VHgc
