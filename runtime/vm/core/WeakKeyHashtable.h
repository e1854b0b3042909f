// runtime/vm/core/WeakKeyHashtable.h
//
// WeakKeyHashtable: a heap table whose keys do not keep their objects
// alive (weak dictionaries). Keys are stored as weak atoms (WeakAtoms.h);
// every lookup makes its key weak first, which finds the same weak
// reference. A pair whose key died is deleted when an enumeration step
// meets it, and all such pairs before a growth, so a table of dead keys
// rehashes in place instead of growing; one whose live keys still fill it
// doubles, so every insert stays O(1) amortised.
#pragma once

#include "runtime/vm/core/HeapHashtable.h"

namespace tvmplus {

class WeakKeyHashtable : public HeapHashtable {
public:
    static WeakKeyHashtable* create(VHgc::GC* gc, uint32_t capacityHint);

    uint32_t nextIndex(uint32_t index) override;
    void add(Atom key, Atom value, Toplevel* toplevel) override;
    Atom get(Atom key) override;
    Atom remove(Atom key) override;
    bool contains(Atom key) override;
    bool weakKeys() const override { return true; }
    Atom keyAt(uint32_t index) override;

    // get and add with a key already made weak (makeWeakAtom), for callers
    // that look a key up and then store under it: one weak reference
    // look-up instead of two.
    Atom getWeak(Atom weakKey) { return m_table.get(weakKey); }
    void addWeak(Atom weakKey, Atom value, Toplevel* toplevel);

private:
    using HeapHashtable::HeapHashtable;
    // Deletes the pairs whose key died; answers the pairs left.
    uint32_t pruneDeadKeys();
};

} // namespace tvmplus
