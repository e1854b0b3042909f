// runtime/gc/RCObject.h
//
// RCObject: a collected object that also counts references held in other
// collected objects' fields, so most short-lived objects die at a reap
// instead of waiting for a full mark-sweep. Strings, namespaces and script
// objects are RCObjects. Allocate with AllocCounted (flags 0x0F or 0x1F):
//
//     auto* s = new (gc, AllocCounted | AllocTraced) MyCounted(...);
//
// Count word: bits 0-7 count+1, 8-27 zero-count-table position, 28 carried
// unchanged, 29 pinned, 30 sticky, 31 in table; 0 means "not counted".
//
// Invariants (ZeroCountTable::checkInvariants asserts 1-3 in the GC tests):
//  1. Only field references are counted, never stack or register ones
//     (that would cost a store per local); a reap scans the stacks and
//     pins what they reference.
//  2. A counted, non-sticky object with count zero is in the table, and no
//     other object is, unless the table could not take it (full, no memory,
//     deferred counting off, or an unmarked object during the sweep), in
//     which case only mark-sweep frees it. A new object starts in the
//     table. A retain takes it out, and the release that reaches zero puts
//     it back. The in-table bit and position name the object's slot.
//  3. Sticky is forever: from a count of 254 on, the count is not kept and
//     only mark-sweep frees the object.
//  4. Fields that hold RCObjects are written only through the RC write
//     barrier (GC::writeBarrierRC: retain new, release old, re-queue a
//     marked container while marking) or released through releaseField.
//     Never assign such a field directly.
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/gc/ZeroCountTable.h"

#include <cstdint>

namespace VHgc {

class RCObject : public GCFinalizedObject {
public:
    // The count word's fields.
    static constexpr uint32_t kCountMask = 0xFF; // count + 1
    static constexpr uint32_t kPositionShift = 8;
    static constexpr uint32_t kPositionMask = 0x0FFFFF00;
    static constexpr uint32_t kCarriedBit = 1u << 28;
    static constexpr uint32_t kPinnedBit = 1u << 29; // referenced from a scanned stack in this reap
    static constexpr uint32_t kStickyBit = 1u << 30; // the count is no longer kept
    static constexpr uint32_t kInTableBit = 1u << 31;

    // Count 0, in the table; the memory listener, when one is attached,
    // learns the object's type (0: none given).
    explicit RCObject(uintptr_t listenerType = 0);
    // Leaves the table if it is there: the sweep may destroy an object whose
    // count is zero before any reap reaches it.
    ~RCObject() override;

    // A counted field now holds the object. Sticky at a count of 254; out of
    // the table when it was there.
    void incrementRef();
    // A counted field no longer holds it; at zero it enters the table.
    void decrementRef();
    // Takes an object out of the table without counting it: until its count
    // is next touched only mark-sweep frees it (the release that brings it
    // back to zero enters it again).
    void leaveZeroCountTable();
    // Sets or clears the pin bit of a counted object (an uncounted one is
    // left alone: its zero word means "not counted"). Owners of value
    // stacks outside the native stack pin their entries while marking runs;
    // never called during a reap, whose walk owns the bit then. A pin left
    // on an object that enters the table later is dropped there.
    void setPinned(bool pinned)
    {
        if (m_composite)
            m_composite = pinned ? (m_composite | kPinnedBit) : (m_composite & ~kPinnedBit);
    }

    // Releases the object held in field and stores null. No marking barrier:
    // storing null hides nothing from the marker.
    template <class T> static void releaseField(T** field)
    {
        if (T* old = *field)
            static_cast<RCObject*>(old)->decrementRef();
        *field = nullptr;
    }

    // The count of field references; meaningless once sticky.
    uint32_t refCount() const { return (m_composite & kCountMask) - (m_composite ? 1 : 0); }
    uint32_t countWord() const { return m_composite; }
    bool isCounted() const { return m_composite != 0; }
    bool isSticky() const { return m_composite & kStickyBit; }
    bool isInTable() const { return m_composite & kInTableBit; }
    bool isPinned() const { return m_composite & kPinnedBit; }
    uint32_t tablePosition() const { return (m_composite & kPositionMask) >> kPositionShift; }

private:
    friend class ZeroCountTable;
    // The memory listener's part of construction.
    void reportNewObject(GC* gc, uintptr_t listenerType);
    uint32_t m_composite;
};

// --- Inline fast paths ---------------------------------------------------------

inline void ZeroCountTable::enterNew(RCObject* object)
{
    if (m_top < m_limit) [[likely]] {
        // The word append makes of a count word of 1, written once.
        const uint32_t position = m_count++;
        *m_top++ = object;
        object->m_composite = 1 | (position << RCObject::kPositionShift) | RCObject::kInTableBit;
        return;
    }
    object->m_composite = 1;
    add(object);
}

// Inline: a reap enters each object a dying one lets go of last.
inline void ZeroCountTable::append(RCObject* object, Segment& top, uint32_t& count)
{
    const uint32_t position = count++;
    *top++ = object;
    // A pin set by the running reap's stack scan stays; one left over from
    // an earlier reap does not.
    uint32_t keep = RCObject::kCountMask | RCObject::kCarriedBit | RCObject::kStickyBit;
    if (m_reaping)
        keep |= RCObject::kPinnedBit;
    object->m_composite
        = (object->m_composite & keep) | (position << RCObject::kPositionShift) | RCObject::kInTableBit;
}

inline void ZeroCountTable::enter(RCObject* object)
{
    if (m_top < m_limit) [[likely]] {
        append(object, m_top, m_count);
        return;
    }
    add(object);
}

// Inline: every string and script object is made through it.
inline RCObject::RCObject(uintptr_t listenerType)
{
    // Never stored anywhere yet: the next reap frees it unless a field
    // claims it or a stack pins it.
    GC* gc = GC::getGC(this);
    gc->zeroCountTable().enterNew(this);
    if (gc->memoryListener()) [[unlikely]]
        reportNewObject(gc, listenerType);
}

// Inline: the last step of every counted object's destructor chain.
inline RCObject::~RCObject()
{
    if (m_composite & kInTableBit)
        GC::getGC(this)->zeroCountTable().remove(this, tablePosition());
    m_composite = 0;
}

inline void RCObject::incrementRef()
{
    uint32_t word = m_composite;
    if (word == 0 || (word & kStickyBit))
        return;
    ++word;
    if ((word & kCountMask) == kCountMask) {
        m_composite = word | kStickyBit;
        return;
    }
    if (word & kInTableBit) [[unlikely]] {
        GC::getGC(this)->zeroCountTable().remove(this, tablePosition());
        word &= kCountMask | kCarriedBit | kPinnedBit | kStickyBit;
    }
    m_composite = word;
}

inline void RCObject::decrementRef()
{
    uint32_t word = m_composite;
    if (word == 0 || (word & kCountMask) == 1 || (word & kStickyBit))
        return;
    m_composite = --word;
    if ((word & kCountMask) == 1) [[unlikely]]
        GC::getGC(this)->zeroCountTable().enter(this);
}

template <class T> void GC::writeBarrierRC(const void* container, T** field, T* value)
{
    if (m_marking) [[unlikely]]
        markingBarrierSlow(container);
    if (T* old = *field)
        static_cast<RCObject*>(old)->decrementRef();
    *field = value;
    if (value)
        static_cast<RCObject*>(value)->incrementRef();
}

template <class T> void GC::writeBarrierRCUnknownContainer(T** field, T* value)
{
    if (value) {
        GC* gc = getGC(value);
        if (gc->m_marking) [[unlikely]]
            gc->markingBarrierOnField(field);
    }
    if (T* old = *field)
        static_cast<RCObject*>(old)->decrementRef();
    *field = value;
    if (value)
        static_cast<RCObject*>(value)->incrementRef();
}

} // namespace VHgc
