// runtime/vm/core/WeakKeyHashtable.cpp
#include "runtime/vm/core/WeakKeyHashtable.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/WeakAtoms.h"

namespace tvmplus {

WeakKeyHashtable* WeakKeyHashtable::create(VHgc::GC* gc, uint32_t capacityHint)
{
    return new (gc, kObjectFlags) WeakKeyHashtable(gc, capacityHint);
}

uint32_t WeakKeyHashtable::pruneDeadKeys()
{
    const AtomSlotView v = m_table.view();
    uint32_t live = 0;
    for (uint32_t pos = 0; pos < v.capacity(); pos += 2) {
        if (!v.isLiveAt(pos))
            continue;
        if (weakAtomIsDead(v.keyAt(pos)))
            m_table.removeAt(pos);
        else
            ++live;
    }
    return live;
}

void WeakKeyHashtable::add(Atom key, Atom value, Toplevel* toplevel)
{
    addWeak(makeWeakAtom(key), value, toplevel);
}

void WeakKeyHashtable::addWeak(Atom weakKey, Atom value, Toplevel* toplevel)
{
    if (!m_table.put(weakKey, value))
        return;
    if (!AtomSlotView::reachesGrowthThreshold(m_table.count(), m_table.capacity()))
        return;
    // Dead keys go first; the growth rehashes in place when that leaves
    // room. A method's cache of bound methods takes a key per receiver and
    // loses them as receivers die: rebuilding it in place while the live
    // keys fill it would cost a rebuild per new receiver.
    m_table.growKeepingRoom(pruneDeadKeys(), toplevel);
}

Atom WeakKeyHashtable::get(Atom key)
{
    return m_table.get(makeWeakAtom(key));
}

Atom WeakKeyHashtable::remove(Atom key)
{
    return m_table.remove(makeWeakAtom(key));
}

bool WeakKeyHashtable::contains(Atom key)
{
    return m_table.contains(makeWeakAtom(key));
}

uint32_t WeakKeyHashtable::nextIndex(uint32_t index)
{
    for (;;) {
        index = m_table.nextIndex(index);
        if (!index || !weakAtomIsDead(m_table.keyAt(index)))
            return index;
        // The pair just reached lost its key: drop it and step on. The
        // enumeration cache still names this index, so the step continues
        // from its position.
        m_table.removeAtIndex(index);
    }
}

Atom WeakKeyHashtable::keyAt(uint32_t index)
{
    return strongAtom(m_table.keyAt(index));
}

} // namespace tvmplus
