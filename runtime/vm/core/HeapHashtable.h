// runtime/vm/core/HeapHashtable.h
//
// HeapHashtable: an atom hash table in its own collected object, for
// owners that keep a table by reference (dictionaries, registries). Its
// virtual operations are the table's, so the weak variants
// (WeakKeyHashtable, WeakValueHashtable) can change how keys and values
// are held without their users knowing.
//
// Weak entries are tested lazily: a dead key or value stays until an add
// that would grow, an enumeration step or a read meets it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/AtomHashtable.h"

namespace tvmplus {

class Toplevel;

class HeapHashtable : public VHgc::GCFinalizedObject {
public:
    static HeapHashtable* create(VHgc::GC* gc, uint32_t capacityHint);
    ~HeapHashtable() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    virtual uint32_t nextIndex(uint32_t index) { return m_table.nextIndex(index); }
    virtual void add(Atom key, Atom value, Toplevel* toplevel) { m_table.add(key, value, toplevel); }
    virtual Atom get(Atom key) { return m_table.get(key); }
    virtual Atom remove(Atom key) { return m_table.remove(key); }
    virtual bool contains(Atom key) { return m_table.contains(key); }
    virtual bool weakKeys() const { return false; }
    virtual bool weakValues() const { return false; }
    // The array's words (with the cache) plus this object's own block.
    virtual size_t memorySize() const;

    AtomHashtable& table() { return m_table; }
    // The key and value of enumeration index n, as their owner sees them.
    virtual Atom keyAt(uint32_t index) { return m_table.keyAt(index); }
    virtual Atom valueAt(uint32_t index) { return m_table.valueAt(index); }

protected:
    static constexpr uint32_t kObjectFlags
        = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
    explicit HeapHashtable(VHgc::GC* gc, uint32_t capacityHint);

    AtomHashtable m_table;
};

} // namespace tvmplus
