// runtime/vm/core/AtomHashtable.h
//
// AtomHashtable: atoms to atoms by open addressing, embedded in the object
// that owns it (dynamic properties of script objects, dictionaries, domain
// environments, the core's own tables). The probing and enumeration rules
// are AtomSlotView's; this record owns the array and does every store with
// the atom barrier and reference counts.
//
// Array word: the AtomArray pointer with flags in its low 3 bits:
//   bit 0  the table supports the not-enumerable mark (fixed at init)
//   bit 1  the table holds deleted pairs (cleared by a rehash)
//   bit 2  the array carries the enumeration cache (two words after C)
// Count: pairs in use, deleted ones included; it falls only at a rehash.
// Log capacity: 0 without an array, else log2(C) + 1, C in atoms.
//
// Invariants:
//  1. A new key never reuses a deleted pair; deleted pairs go at the next
//     growth, which rehashes at the same size when there are any (the weak
//     heap tables' growth keeps the size only while that leaves room, see
//     growKeepingRoom).
//  2. After add() returns, 5 * count + 5 < 2 * C: at least one pair is
//     empty, so every probe ends.
//  3. The cache, when valid, maps enumeration index n to the position of
//     that pair, so stepping an enumeration is O(1).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/AtomSlotView.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class Toplevel;

class AtomHashtable {
public:
    static constexpr uintptr_t kMarkable = 1;
    static constexpr uintptr_t kHasDeleted = 2;
    static constexpr uintptr_t kHasCache = 4;

    AtomHashtable() = default;
    AtomHashtable(const AtomHashtable&) = delete;
    AtomHashtable& operator=(const AtomHashtable&) = delete;

    // The first array: the smallest power of two of atoms that is at least
    // 2 and not below hint. Hints past 2^29 atoms end in the too-large abort.
    void init(VHgc::GC* gc, uint32_t hint, bool markable = false);
    // Releases every atom and frees the array; the fields become zero.
    // Inline: the tables of most dying objects were never made.
    void destroy()
    {
        if (m_arrayWord)
            destroyArray();
    }

    bool isInitialized() const { return m_arrayWord != 0; }
    bool isMarkable() const { return m_arrayWord & kMarkable; }
    bool hasDeleted() const { return m_arrayWord & kHasDeleted; }
    bool hasCache() const { return m_arrayWord & kHasCache; }
    // Pairs in use, deleted ones included.
    uint32_t count() const { return uint32_t(m_count); }
    // C, in atoms.
    uint32_t capacity() const { return m_logCapacity ? uint32_t(1) << (m_logCapacity - 1) : 0; }

    // The position of key's pair or of the empty pair where it would go.
    uint32_t find(Atom key) const { return view().find(key); }
    // The value stored under exactly this key, else undefined. (A marked key
    // does not compare equal here; owners of markable tables use find.)
    Atom get(Atom key) const;
    bool contains(Atom key) const;
    // Stores the pair; true when the key was new. key must not be 0 (the
    // empty-pair mark).
    bool put(Atom key, Atom value);
    // put, then grow when the new key reached the threshold. Growth past
    // 2^27 atoms raises Error 1000 through toplevel, or without one ends in
    // the too-large abort.
    void add(Atom key, Atom value, Toplevel* toplevel);
    // add of each of count pairs (key, value words one after the other), in
    // order: a repeated key keeps the later value. A table made for them
    // takes each new key into a never-used pair with one look-up and plain
    // stores while no marking runs; any other store is add's. An empty
    // table too small for them is first rebuilt once at the size made for
    // count keys (what init with that hint gives), not grown key by key.
    void addPairs(const Atom* pairs, uint32_t count, Toplevel* toplevel);
    // Where addPairs put the keys of count pairs in this table, which held
    // no pair before them (find of each key): for addPairsAt on the next
    // tables of the same capacity given the same keys in the same order.
    void positionsOf(const Atom* pairs, uint32_t count, uint32_t* positions) const;
    // addPairs of the same keys in the same order as those whose positions
    // positionsOf gave in a table of capacity atoms. A table of that
    // capacity that never held a pair, with no marking under way, probes
    // the same words as that one did, so each new key goes to its
    // remembered position without a probe, with the counts and plain
    // stores addPairs makes there. A key met again in the batch (its
    // position no longer empty), and any other table, take addPairs.
    void addPairsAt(
        const Atom* pairs, const uint32_t* positions, uint32_t count, uint32_t capacity, Toplevel* toplevel);
    // The old value (undefined when absent); the pair becomes deleted.
    Atom remove(Atom key);
    void removeAt(uint32_t position);

    bool getPropertyIsEnumerable(Atom key) const;
    void setPropertyIsEnumerable(Atom key, bool enumerable);

    // Enumeration by 1-based index: integer keys first, then the others.
    uint32_t nextIndex(uint32_t index);
    // nextIndex, also giving the position (pass flag included) of the pair
    // the index it answers names: what keyAt and valueAt of it would find.
    uint32_t nextIndex(uint32_t index, uint32_t& position);
    Atom keyAt(uint32_t index) const;
    Atom valueAt(uint32_t index) const;
    void removeAtIndex(uint32_t index);

    // Rebuilds the array at the same or double size (see add).
    void grow(Toplevel* toplevel);
    // grow for a table whose caller knows its live pairs: at the same size
    // only while they take at most half of what the threshold admits, so a
    // rebuild always leaves room for as many new keys again. A table of
    // live keys at its threshold with one pair deleted is thus not rebuilt
    // at every new key.
    void growKeepingRoom(uint32_t livePairs, Toplevel* toplevel);

    // Inline, with atoms(): every dynamic property's read and write goes
    // through them.
    AtomSlotView view() const { return AtomSlotView(atoms(), capacity(), isMarkable()); }
    // The raw word at a position (keys carry their mark).
    Atom atomsAt(uint32_t position) const { return atoms()[position]; }
    AtomArray* array() const { return reinterpret_cast<AtomArray*>(m_arrayWord & ~uintptr_t(7)); }

private:
    // put's work, inline into put and add.
    bool store(Atom key, Atom value);
    // destroy of a table that has an array.
    void destroyArray();
    Atom* atoms() const { return array()->atoms(); }
    VHgc::GC* gc() const;
    // The two cache words after the pairs (valid with kHasCache).
    Atom* cacheWords() const { return atoms() + capacity(); }
    void setCache(uint32_t index, uint32_t position) const;
    void clearCache() const { setCache(0, 0); }
    // The position of index n (the cache's when it names n), or kNoPosition.
    uint32_t positionFor(uint32_t index) const;
    void addCacheWords();
    // Allocates the array of capacity C (+2 with the cache) and stores it.
    AtomArray* newArray(uint32_t capacity, uintptr_t flags) const;
    // Moves the live pairs (and the cache words) into a new array of
    // newCapacity atoms, which must hold them, and frees the old one.
    void rebuildAt(uint32_t newCapacity);
    // rebuildAt, past the largest growth Error 1000 or the too-large abort.
    void rebuildGrown(uint64_t newCapacity, Toplevel* toplevel);
    void storeArrayWord(uintptr_t word);
    void setCapacity(uint32_t capacity);

    uintptr_t m_arrayWord = 0;
    int32_t m_count = 0;
    int32_t m_logCapacity = 0;
};

} // namespace tvmplus
