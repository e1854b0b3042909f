// runtime/vm/core/WeakValueHashtable.cpp
#include "runtime/vm/core/WeakValueHashtable.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/WeakAtoms.h"

namespace tvmplus {

WeakValueHashtable* WeakValueHashtable::create(VHgc::GC* gc, uint32_t capacityHint)
{
    return new (gc, kObjectFlags) WeakValueHashtable(gc, capacityHint);
}

uint32_t WeakValueHashtable::pruneDeadValues()
{
    // The view is taken once for the whole walk, because removeAt only marks a pair deleted and
    // leaves the array in place.
    const AtomSlotView v = m_table.view();
    uint32_t live = 0;
    // Keys sit at even positions with their value in the next slot, hence the step of two.
    for (uint32_t pos = 0; pos < v.capacity(); pos += 2) {
        if (!v.isLiveAt(pos))
            continue;
        if (weakAtomIsDead(v.valueAt(pos)))
            m_table.removeAt(pos);
        else
            ++live;
    }
    return live;
}

void WeakValueHashtable::add(Atom key, Atom value, Toplevel* toplevel)
{
    // Overwriting the value of a key already present adds no pair, so the threshold needs no test.
    if (!m_table.put(key, makeWeakAtom(value)))
        return;
    if (!AtomSlotView::reachesGrowthThreshold(m_table.count(), m_table.capacity()))
        return;
    m_table.growKeepingRoom(pruneDeadValues(), toplevel);
}

Atom WeakValueHashtable::get(Atom key)
{
    const Atom stored = m_table.get(key);
    if (!weakAtomIsDead(stored))
        return strongAtom(stored);
    // The key goes too, so the dead pair is found dead only once.
    m_table.remove(key);
    return kUndefinedAtom;
}

Atom WeakValueHashtable::remove(Atom key)
{
    const Atom stored = m_table.remove(key);
    // The pair is gone either way; a dead value is answered as undefined, as get does.
    return weakAtomIsDead(stored) ? kUndefinedAtom : strongAtom(stored);
}

Atom WeakValueHashtable::valueAt(uint32_t index)
{
    return strongAtom(m_table.valueAt(index));
}

} // namespace tvmplus
