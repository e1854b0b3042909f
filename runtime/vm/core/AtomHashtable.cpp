// runtime/vm/core/AtomHashtable.cpp
#include "runtime/vm/core/AtomHashtable.h"

#include <algorithm>
#include <bit>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr uint32_t kCacheWords = 2;
constexpr Atom cacheAtom(uint32_t value)
{
    return (Atom(value) << 3) | kIntegerKind;
}
constexpr uint32_t cacheValue(Atom word)
{
    return uint32_t(word >> 3);
}

// The largest count that does not reach the growth threshold at capacity
// c: 5 * n + 5 < 2 * c.
constexpr uint32_t mostPairsBelowThreshold(uint32_t c)
{
    return c >= 3 ? uint32_t((2 * uint64_t(c) - 6) / 5) : 0;
}
static_assert(!AtomSlotView::reachesGrowthThreshold(mostPairsBelowThreshold(8), 8)
    && AtomSlotView::reachesGrowthThreshold(mostPairsBelowThreshold(8) + 1, 8));
static_assert(!AtomSlotView::reachesGrowthThreshold(mostPairsBelowThreshold(1024), 1024)
    && AtomSlotView::reachesGrowthThreshold(mostPairsBelowThreshold(1024) + 1, 1024));

// Whether an atom names a counted object: kinds 1-3 past their null words
// 1-3. Both tests are computed and joined without a branch between them:
// the values of a dying table change kind from pair to pair (an integer, a
// number box, an object), which a chain of kind branches mispredicts.
[[gnu::always_inline]] inline bool atomIsCountedOfDyingTable(Atom a)
{
    return (uint32_t(a & 7) - 1 < 3) & (a > 7);
}

// The release of a dying table's key: most keys are interned names held by
// so many tables that their count is sticky, which is tested first.
[[gnu::always_inline]] inline void releaseKeyOfDyingTable(Atom key)
{
    if (!atomIsCountedOfDyingTable(key))
        return;
    CountedObject* object = atomPointer<CountedObject>(key);
    if (!object->isSticky())
        object->decrementRef();
}

[[gnu::always_inline]] inline void releaseValueOfDyingTable(Atom value)
{
    if (atomIsCountedOfDyingTable(value))
        atomPointer<CountedObject>(value)->decrementRef();
}

// A new pair into an empty slot of a batch store (no marking runs, so the
// words take plain stores): both atoms counted, the key first.
[[gnu::always_inline]] inline void placePair(Atom* slot, Atom key, Atom value)
{
    retainAtom(key);
    retainAtom(value);
    slot[0] = key;
    slot[1] = value;
}

} // namespace

// --- Storage -----------------------------------------------------------------------

VHgc::GC* AtomHashtable::gc() const
{
    return VHgc::GC::getGC(array());
}

void AtomHashtable::setCapacity(uint32_t capacity)
{
    m_logCapacity = int32_t(std::countr_zero(capacity)) + 1;
}

AtomArray* AtomHashtable::newArray(uint32_t capacity, uintptr_t flags) const
{
    const uint32_t words = capacity + ((flags & kHasCache) ? kCacheWords : 0);
    return AtomArray::create(m_arrayWord ? gc() : nullptr, words, flags & kMarkable);
}

void AtomHashtable::storeArrayWord(uintptr_t word)
{
    // The table lives inside a collected object or in the core's own
    // memory, which the collector scans as a root. Only marking needs the
    // container, so it is looked up through the page map only then.
    VHgc::GC* collector = VHgc::GC::getGC(reinterpret_cast<void*>(word & ~uintptr_t(7)));
    if (collector->isMarking()) [[unlikely]]
        collector->writeBarrierAnyAddress(this);
    m_arrayWord = word;
}

// Flattened: every table made comes through here, its array made inline.
[[gnu::flatten]] void AtomHashtable::init(VHgc::GC* gc, uint32_t hint, bool markable)
{
    const uint32_t capacity = AtomSlotView::capacityForHint(hint);
    if (!capacity)
        VHgc::abortTooLargeAllocation();
    const uintptr_t flags = (m_arrayWord & 7) | (markable ? kMarkable : 0);
    const uint32_t words = capacity + ((flags & kHasCache) ? kCacheWords : 0);
    AtomArray* array = AtomArray::create(gc, words, flags & kMarkable);
    if (flags & kHasCache)
        array->atoms()[capacity] = array->atoms()[capacity + 1] = cacheAtom(0);
    m_count = 0;
    setCapacity(capacity);
    storeArrayWord(reinterpret_cast<uintptr_t>(array) | flags);
}

void AtomHashtable::destroyArray()
{
    AtomArray* old = array();
    VHgc::GC* collector = VHgc::GC::getGC(old);
    if (VHgc::MemoryListener* listener = collector->memoryListener()) [[unlikely]]
        listener->reportTableDestroyed(this);
    const uint32_t n = capacity();
    const Atom* a = old->atoms();
    // Keys of a markable table carry their mark in bit 0.
    const Atom keyMask = isMarkable() ? ~Atom(1) : ~Atom(0);
    // The pairs of the tables that die next, every line of them up to
    // eight: a member's pair lies anywhere in its table, so an array asked
    // for by its first lines only still waits on the rest at its release
    // (a table of eight members spans five lines).
    const size_t bytes = VHgc::GC::size(old);
    VHgc::ZeroCountTable::prefetchItemsMadeBefore(old, bytes, int(std::min<size_t>((bytes + 63) / 64, 8)));
    // Every pair in use has a key (a deleted one too), and the count names
    // them all: past the last of them the rest of the array is empty, so the
    // walk stops there instead of reading lines that hold nothing to release.
    // A pair never used has key 0 (a stored key never is) and holds nothing
    // to release (about half the pairs of a table sized for its members).
    uint32_t left = count();
    for (const Atom* pair = a; left != 0 && pair != a + n; pair += 2) {
        const Atom key = pair[0];
        if (key == 0)
            continue;
        --left;
        releaseKeyOfDyingTable(key & keyMask);
        releaseValueOfDyingTable(pair[1]);
    }
    collector->freeObject(old);
    m_arrayWord = 0;
    m_count = 0;
    m_logCapacity = 0;
}

// --- Pairs -------------------------------------------------------------------------

Atom AtomHashtable::get(Atom key) const
{
    const uint32_t pos = find(key);
    const Atom* a = atoms();
    return a[pos] == key ? a[pos + 1] : kUndefinedAtom;
}

bool AtomHashtable::contains(Atom key) const
{
    const AtomSlotView v = view();
    const uint32_t pos = v.find(key);
    return (v.keyAt(pos) & v.keyMask()) == (key & v.keyMask()) && !v.isEmptyAt(pos);
}

[[gnu::always_inline]] inline bool AtomHashtable::store(Atom key, Atom value)
{
    // Key 0 is the empty-pair mark: storing it would lose the pair.
    if (key == 0)
        __builtin_trap();
    const AtomSlotView v = view();
    const uint32_t pos = v.find(key);
    AtomArray* container = array();
    VHgc::GC* collector = gc();
    Atom* a = atoms();
    const bool isNew = (a[pos] & v.keyMask()) != (key & v.keyMask());
    // A never-used pair holds nothing to release: its words take the inline
    // store (most stores, as tables are filled), the rest the full barrier.
    if (isNew) {
        if (a[pos] == 0)
            TvmCore::atomWriteBarrierNoRelease(collector, container, &a[pos], key);
        else
            TvmCore::atomWriteBarrier(collector, container, &a[pos], key);
        ++m_count;
    }
    // An existing key keeps its stored form, and so its mark. The value
    // it already holds (a parameter set again before each run) takes no
    // release and retain of itself, and no barrier: the table already
    // reaches it. A value without a pointer over another (an int over an
    // int) has nothing to release, retain or mark: a plain store.
    Atom* cell = &a[pos + 1];
    if (!isNew && *cell == value)
        return false;
    // A value over another is the full barrier's work, inline: a release,
    // a retain and the marking test, each a test and an add in the common
    // case, cost less than the call to it.
    if (TvmCore::atomHoldsNoPointer(*cell) && TvmCore::atomHoldsNoPointer(value)) {
        *cell = value;
    } else {
        releaseAtom(*cell);
        TvmCore::atomWriteBarrierNoRelease(collector, container, cell, value);
    }
    return isNew;
}

bool AtomHashtable::put(Atom key, Atom value)
{
    return store(key, value);
}

// put's probe and stores inline: every dynamic property's store comes
// here, and the call saved is a fair part of a store's cost.
void AtomHashtable::add(Atom key, Atom value, Toplevel* toplevel)
{
    if (store(key, value) && AtomSlotView::reachesGrowthThreshold(count(), capacity()))
        grow(toplevel);
}

void AtomHashtable::addPairs(const Atom* pairs, uint32_t count, Toplevel* toplevel)
{
    uint32_t i = 0;
    // A builder's table sized from a guess (the last object of the same
    // shape) meets a larger object: one array of the final size instead of
    // a doubling, rehash and free at every threshold. Only an empty table:
    // there the result is the table made for the pairs. Counts past what
    // growth may reach are left to add, which reports them.
    if (isInitialized() && count > mostPairsBelowThreshold(capacity()) && this->count() == 0
        && !hasDeleted()) {
        const uint64_t hint = AtomSlotView::capacityHintForMembers(count);
        if (hint <= AtomSlotView::kMaxGrownCapacity)
            rebuildAt(AtomSlotView::capacityForHint(uint32_t(hint)));
    }
    // Nothing below allocates, so no marking starts meanwhile; while none
    // runs, a store needs no marking barrier, and a never-used pair has no
    // old words to release.
    if (isInitialized() && !gc()->isMarking()) {
        const AtomSlotView v = view();
        Atom* a = v.atoms();
        uint32_t used = this->count();
        // The pairs that fit before a new key reaches the growth threshold:
        // that key is add's, which grows after storing it.
        const uint32_t most = mostPairsBelowThreshold(capacity());
        const uint32_t room = used < most ? std::min(count, most - used) : 0;
        for (; i < room; ++i) {
            const Atom key = pairs[2 * i];
            if (key == 0)
                break;
            const uint32_t pos = v.find(key);
            if (a[pos] != 0 || a[pos + 1] != 0)
                break;
            placePair(a + pos, key, pairs[2 * i + 1]);
            ++used;
        }
        m_count = int32_t(used);
    }
    for (; i < count; ++i)
        add(pairs[2 * i], pairs[2 * i + 1], toplevel);
}

void AtomHashtable::positionsOf(const Atom* pairs, uint32_t count, uint32_t* positions) const
{
    const AtomSlotView v = view();
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = v.find(pairs[2 * i]);
}

void AtomHashtable::addPairsAt(
    const Atom* pairs, const uint32_t* positions, uint32_t count, uint32_t capacity, Toplevel* toplevel)
{
    uint32_t i = 0;
    // Nothing below allocates, so no marking starts meanwhile (see
    // addPairs). Within the threshold no key grows the table, and the
    // table the positions came from took every key of the batch the same
    // way.
    if (isInitialized() && m_count == 0 && !hasDeleted() && this->capacity() == capacity
        && count <= mostPairsBelowThreshold(capacity) && !gc()->isMarking()) {
        Atom* a = atoms();
        for (; i < count; ++i) {
            const Atom key = pairs[2 * i];
            const uint32_t pos = positions[i];
            if (key == 0 || pos >= capacity || (pos & 1) || a[pos] != 0 || a[pos + 1] != 0)
                break;
            placePair(a + pos, key, pairs[2 * i + 1]);
        }
        m_count = int32_t(i);
    }
    if (i < count)
        addPairs(pairs + 2 * i, count - i, toplevel);
}

void AtomHashtable::grow(Toplevel* toplevel)
{
    rebuildGrown(AtomSlotView::grownCapacity(capacity(), hasDeleted()), toplevel);
}

void AtomHashtable::growKeepingRoom(uint32_t livePairs, Toplevel* toplevel)
{
    const bool inPlace = hasDeleted() && !AtomSlotView::reachesGrowthThreshold(2 * livePairs, capacity());
    rebuildGrown(AtomSlotView::grownCapacity(capacity(), inPlace), toplevel);
}

void AtomHashtable::rebuildGrown(uint64_t newCapacity, Toplevel* toplevel)
{
    if (newCapacity > AtomSlotView::kMaxGrownCapacity) {
        if (toplevel)
            raiseScriptError(toplevel, ScriptErrorClass::Error, 1000);
        VHgc::abortTooLargeAllocation();
    }
    rebuildAt(uint32_t(newCapacity));
}

void AtomHashtable::rebuildAt(uint32_t newCapacity)
{
    const uintptr_t flags = m_arrayWord & (kMarkable | kHasCache);
    AtomArray* old = array();
    const AtomSlotView from = view();
    AtomArray* fresh = newArray(newCapacity, flags);
    const AtomSlotView to(fresh->atoms(), newCapacity, flags & kMarkable);
    // The pairs move with their counts: the old array is freed without
    // releasing them.
    m_count = int32_t(from.reinsertLiveInto(to));
    if (flags & kHasCache) {
        fresh->atoms()[newCapacity] = cacheWords()[0];
        fresh->atoms()[newCapacity + 1] = cacheWords()[1];
    }
    setCapacity(newCapacity);
    storeArrayWord(reinterpret_cast<uintptr_t>(fresh) | flags);
    VHgc::GC* gc = VHgc::GC::getGC(old);
    gc->freeObject(old);
    if (VHgc::MemoryListener* listener = gc->memoryListener()) [[unlikely]]
        listener->reportTableResized(this);
}

Atom AtomHashtable::remove(Atom key)
{
    const AtomSlotView v = view();
    const uint32_t pos = v.find(key);
    if (v.isEmptyAt(pos) || (v.keyAt(pos) & v.keyMask()) != (key & v.keyMask()))
        return kUndefinedAtom;
    const Atom old = v.valueAt(pos);
    removeAt(pos);
    return old;
}

void AtomHashtable::removeAt(uint32_t position)
{
    Atom* a = atoms();
    // The value is handed back to the caller uncounted, as a plain read.
    TvmCore::releaseAtomField(&a[position]);
    TvmCore::releaseAtomField(&a[position + 1]);
    a[position] = kUndefinedAtom;
    a[position + 1] = kUndefinedAtom;
    m_arrayWord |= kHasDeleted;
}

// --- The not-enumerable mark -------------------------------------------------------

bool AtomHashtable::getPropertyIsEnumerable(Atom key) const
{
    const AtomSlotView v = view();
    const uint32_t pos = v.find(key);
    if (v.isEmptyAt(pos) || v.isDeletedAt(pos))
        return false;
    return !v.isMarkedAt(pos);
}

void AtomHashtable::setPropertyIsEnumerable(Atom key, bool enumerable)
{
    if (!isMarkable())
        return;
    const AtomSlotView v = view();
    const uint32_t pos = v.find(key);
    if (v.isEmptyAt(pos) || v.isDeletedAt(pos))
        return;
    Atom* a = atoms();
    // Only bit 0 changes; the pointer, and so its reference, stays.
    a[pos] = enumerable ? (a[pos] & ~Atom(1)) : (a[pos] | 1);
}

// --- Enumeration -------------------------------------------------------------------

void AtomHashtable::setCache(uint32_t index, uint32_t position) const
{
    cacheWords()[0] = cacheAtom(index);
    cacheWords()[1] = cacheAtom(position);
}

void AtomHashtable::addCacheWords()
{
    const uintptr_t flags = (m_arrayWord & 7) | kHasCache;
    AtomArray* old = array();
    AtomArray* fresh = newArray(capacity(), flags);
    // Same size, same positions: a plain copy moves the pairs and their counts.
    const Atom* from = old->atoms();
    Atom* to = fresh->atoms();
    for (uint32_t i = 0; i < capacity(); ++i)
        to[i] = from[i];
    storeArrayWord(reinterpret_cast<uintptr_t>(fresh) | flags);
    clearCache();
    VHgc::GC::getGC(old)->freeObject(old);
}

uint32_t AtomHashtable::positionFor(uint32_t index) const
{
    if (hasCache() && cacheValue(cacheWords()[0]) == index && index != 0)
        return cacheValue(cacheWords()[1]);
    return view().positionOfIndex(index);
}

uint32_t AtomHashtable::nextIndex(uint32_t index)
{
    uint32_t position;
    return nextIndex(index, position);
}

// Flattened: the writers call it for every member of a table that has its
// enumeration cache, and its cache look-up, its store and the view are
// small calls of their own.
[[gnu::flatten]] uint32_t AtomHashtable::nextIndex(uint32_t index, uint32_t& position)
{
    if (!hasCache())
        addCacheWords();
    const AtomSlotView v = view();
    uint32_t next;
    if (index == 0) {
        next = v.firstEnumerable();
    } else {
        if (index > capacity()) {
            clearCache();
            return 0;
        }
        const uint32_t pos = positionFor(index);
        next = pos == AtomSlotView::kNoPosition ? pos : v.nextEnumerable(pos);
    }
    if (next == AtomSlotView::kNoPosition) {
        clearCache();
        return 0;
    }
    setCache(index + 1, next);
    position = next;
    return index + 1;
}

Atom AtomHashtable::keyAt(uint32_t index) const
{
    const uint32_t pos = positionFor(index);
    if (pos == AtomSlotView::kNoPosition)
        return kNullStringAtom;
    const Atom key = atoms()[pos & ~AtomSlotView::kIntegerPass];
    return isMarkable() ? key & ~Atom(1) : key;
}

Atom AtomHashtable::valueAt(uint32_t index) const
{
    const uint32_t pos = positionFor(index);
    return pos == AtomSlotView::kNoPosition ? kUndefinedAtom
                                            : atoms()[(pos & ~AtomSlotView::kIntegerPass) + 1];
}

void AtomHashtable::removeAtIndex(uint32_t index)
{
    const uint32_t pos = positionFor(index);
    if (pos != AtomSlotView::kNoPosition)
        removeAt(pos & ~AtomSlotView::kIntegerPass);
}

} // namespace tvmplus
