// runtime/gc/GCObject.h
//
// The base classes of collected objects.
//
// GCObject: a collected object without counting and without destructor. It
// has no header of its own: its size, kind, collector and mark byte are
// found through the header of its page (GCBlockHeader.h). Allocate with
//
//     auto* node = new (gc, AllocHasPointers) Node(...);
//
// The flags say how the collector treats the memory: without
// AllocHasPointers it is never scanned, so it must hold no collected pointer.
// new never yields null: AllocMayFail is for GC::alloc, whose caller tests
// the result before constructing anything.
//
// GCFinalizedObject: a collected object with a virtual table. Allocated with
// AllocFinalized, its destructor runs in the sweep that finds it dead, before
// its memory is reused; allocated with AllocTraced, the marker calls gcTrace
// instead of scanning its words. AllocTraced needs AllocHasPointers (or
// AllocCounted, which implies it): GC::alloc asserts so. Reference-counted objects (RCObject) and
// script objects derive from it.
//
// A destructor run by the sweep may allocate (the new object survives that
// sweep) but must not touch other collected objects, which may already be
// dead: the sweep runs destructors class by class, in no reachability order.
#pragma once

#include "runtime/gc/GCLayout.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GC;

class GCObject {
public:
    static void* operator new(size_t size, GC* gc, uint32_t flags = 0);
    // An object followed by extra bytes (strings, arrays): GC::allocExtra.
    static void* operator new(size_t size, GC* gc, uint32_t flags, size_t extra);
    // Called only when a constructor throws: the memory goes back at once.
    static void operator delete(void* object, GC* gc, uint32_t flags);
    static void operator delete(void* object, GC* gc, uint32_t flags, size_t extra);
    // delete on a collected object frees it explicitly (GC::freeObject).
    static void operator delete(void* object);

    // The collector that owns the object.
    GC* gc() const;
};

class GCFinalizedObject : public GCObject {
public:
    virtual ~GCFinalizedObject() = default;

    // Exact tracing, for objects allocated with AllocTraced. Report every
    // collected pointer field through GC::traceObjectPointer and every atom
    // through GC::traceAtom. cursor is 0 on the first call; return true when
    // more remains, and the marker calls again with cursor 1, 2, … (a large
    // object is traced in steps between other marking work, so each step
    // should do a bounded amount).
    virtual bool gcTrace(GC* gc, size_t cursor) { return false; }
};

} // namespace VHgc

// The allocating operators are inline over GC.h's fast path: at most call
// sites the flags, and often the size, are constants, so the kind's
// allocator, the size class and the checks fold into the caller instead of
// being worked out again in a call per object. (GC.h needs nothing of this
// file, so it can come last.)
#include "runtime/gc/GC.h"

namespace VHgc {

inline void* GCObject::operator new(size_t size, GC* gc, uint32_t flags)
{
    return gc->alloc(size, flags);
}

inline void* GCObject::operator new(size_t size, GC* gc, uint32_t flags, size_t extra)
{
    return gc->allocExtra(size, extra, flags);
}

} // namespace VHgc
