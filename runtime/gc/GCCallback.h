// runtime/gc/GCCallback.h
//
// GCCallback: a hook object that the VM core, the player and telemetry
// register with a collector to act around its sweeps and reaps. The GC
// calls every registered callback in list order (newest first):
//
//   premark     when a marking cycle starts, before any root is marked
//   postmark    when marking ends: after the final mark and before the
//               sweep's presweep, or when marking is abandoned; both run
//               inside the collector's work and allocate nothing from it
//   presweep    before the sweep; weak references read here resurrect
//               their targets (GCWeakRef::get)
//   postsweep   after the sweep
//   prereap     before a reap of the zero-count table
//   reapObject  for each object the reap is about to destroy
//   postreap    after the reap
//
// The base's reap-object does nothing and, when the GC calls it, tells the
// GC so: from then on that callback is not called per reaped object. An
// override therefore cannot call the base's (it is private).
//
// Callbacks are made and destroyed on the thread that holds the GC, so the
// list takes no lock. Destroying the GC detaches the callbacks that remain;
// they stay valid, inert objects.
#pragma once

namespace VHgc {

class GC;
class RCObject;

class GCCallback {
public:
    // Links the callback at the head of gc's list.
    explicit GCCallback(GC* gc);
    virtual ~GCCallback();
    GCCallback(const GCCallback&) = delete;
    GCCallback& operator=(const GCCallback&) = delete;

    virtual void premark() { }
    virtual void postmark() { }
    virtual void presweep() { }
    virtual void postsweep() { }
    virtual void prereap() { }
    virtual void postreap() { }

    // Unlinks the callback and forgets the GC.
    void detach();
    GC* gc() const { return m_gc; }

private:
    friend class GC;
    // Called by the GC only (see the header comment).
    virtual void reapObject(RCObject*);

    GC* m_gc;
    GCCallback* m_next = nullptr;
    GCCallback* m_prev = nullptr;
    bool m_reapObjectIsBase = false;
};

} // namespace VHgc
