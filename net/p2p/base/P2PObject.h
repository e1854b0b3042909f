// net/p2p/base/P2PObject.h
//
// P2PObject: the base of every object of the peer-to-peer library. It
// carries the virtual table and an intrusive reference count; ownership in
// the library is retaining and releasing such objects, and containers take
// the two operations as item callbacks.
//
// Virtual table: the destructor's two entries come first (destroy, then
// destroy-and-free); every subclass appends its own after them.
//
// Memory: objects are allocated with the library's object allocator (the
// class's operator new, over libraryMallocHook, which raises the runtime's
// out-of-memory condition rather than answer null) and freed by their
// destroy-and-free (delete). Objects embedded by value or on the stack are
// only constructed and destroyed and are never released to 0. Raw storage
// an object owns comes from the four hooks of runtime/gc/FixedMalloc.h.
//
// Invariants:
//  1. A new object has count 1: its creator's reference.
//  2. The step from 1 to 0 is the only one that frees; a release without a
//     matching owner (count already 0 or below) frees nothing.
//  3. The library runs on one host thread: the count is a plain integer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace p2p {

class P2PObject {
public:
    P2PObject() = default;
    P2PObject(const P2PObject&) = delete;
    P2PObject& operator=(const P2PObject&) = delete;
    virtual ~P2PObject() = default;

    static void* operator new(size_t size);
    static void operator delete(void* memory);
    // Placement for objects built in storage their owner already holds.
    static void* operator new(size_t, void* memory) { return memory; }
    static void operator delete(void*, void*) { }

    void retain() { ++m_count; }
    // Count - 1. Answers the object while it is still owned; null when this
    // release freed it or when it had no owner left (nothing is freed then).
    P2PObject* release();

    int32_t referenceCount() const { return m_count; }

private:
    friend P2PObject* p2pRelease(P2PObject* object);
    // The tests' way to an unbalanced count, which no caller can make.
    friend struct P2PObjectTestAccess;

    int32_t m_count = 1;
};

// Count + 1 when non-null; answers its argument.
P2PObject* p2pRetain(P2PObject* object);
// Count - 1 when non-null; frees the object when the count becomes exactly
// 0 (the caller must not use the answer then), else answers the object.
P2PObject* p2pRelease(P2PObject* object);

// Item callbacks of the containers, whose items are untyped: the retain and
// release above, and the identity of a container that owns nothing.
using P2PItemCallback = void* (*)(void* item);
void* p2pRetainItem(void* item);
void* p2pReleaseItem(void* item);
void* p2pIdentityItem(void* item);

} // namespace p2p
