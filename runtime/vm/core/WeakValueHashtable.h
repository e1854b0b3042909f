// runtime/vm/core/WeakValueHashtable.h
//
// WeakValueHashtable: a heap table whose values do not keep their objects
// alive (caches keyed by name). Values are stored as weak atoms; a read
// that meets a dead value removes the pair and answers undefined, and all
// dead pairs go before a growth (which keeps the size only while the live
// pairs leave room, as the weak-key table does).
#pragma once

#include "runtime/vm/core/HeapHashtable.h"

namespace tvmplus {

class WeakValueHashtable : public HeapHashtable {
public:
    static WeakValueHashtable* create(VHgc::GC* gc, uint32_t capacityHint);

    void add(Atom key, Atom value, Toplevel* toplevel) override;
    Atom get(Atom key) override;
    Atom remove(Atom key) override;
    bool weakValues() const override { return true; }
    Atom valueAt(uint32_t index) override;

private:
    using HeapHashtable::HeapHashtable;
    // Deletes the pairs whose value died; answers the pairs left.
    uint32_t pruneDeadValues();
};

} // namespace tvmplus
