// runtime/vm/core/AtomSlotView.h
//
// AtomSlotView: the probing and enumeration rules of the atom hash table,
// over a bare array of atom words. AtomHashtable owns the array, the
// barriers and the reference counts; everything here only reads or moves
// words, so it is the same for every table variant.
//
// Layout: capacity C atoms (a power of two, at least 2); keys at even
// positions, each followed by its value. Slot states:
//   key 0                 empty: ends every probe
//   key 4 and value 4     deleted: a probe passes over it, and it is never
//                         reused for a new key (only a rehash clears it)
//   anything else         live
// In a markable table a live key's bit 0 is its not-enumerable mark, so the
// probe compares keys with bit 0 masked (such tables hold only strings,
// integers and specials, whose bit 0 is otherwise clear).
//
// Probe: start at pair (key >> 3) mod (C / 2); step by 8 pairs, then 9, 10,
// ... The offsets are triangular numbers, which reach every pair within C
// steps; the table keeps at least one pair empty (it grows at 80 %), so a
// probe always ends.
//
// Enumeration order: first every live pair with an integer key (tag 6) in
// slot order, then every other live, unmarked pair in slot order. A marked
// integer key has tag 7 and is in neither pass.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class AtomSlotView {
public:
    AtomSlotView(Atom* atoms, uint32_t capacity, bool markable)
        : m_atoms(atoms)
        , m_capacity(capacity)
        , m_markable(markable)
    {
    }

    Atom* atoms() const { return m_atoms; }
    uint32_t capacity() const { return m_capacity; }
    bool markable() const { return m_markable; }
    // The bits of a key that identify it.
    Atom keyMask() const { return m_markable ? ~Atom(1) : ~Atom(0); }

    // The position (an even word index) of key's pair, or of the empty pair
    // where it would go. Inline: a builder's store of many pairs probes once
    // a pair, and the probe is shorter than a call's cost.
    uint32_t find(Atom key) const
    {
        const Atom mask = keyMask();
        const Atom wanted = key & mask;
        const uint32_t wrap = m_capacity - 1;
        uint32_t i = uint32_t((key >> 2) & wrap) & ~uint32_t(1);
        uint32_t step = 16;
        // Every pair is visited within C probes (see above); running out
        // means the table had no empty pair, which growth rules out.
        for (uint32_t left = m_capacity;; --left) {
            const Atom k = m_atoms[i] & mask;
            if (k == 0 || k == wanted) [[likely]]
                return i;
            if (left == 1)
                __builtin_trap();
            i = (i + step) & wrap & ~uint32_t(1);
            step += 2;
        }
    }

    Atom keyAt(uint32_t pos) const { return m_atoms[pos]; }
    Atom valueAt(uint32_t pos) const { return m_atoms[pos + 1]; }
    bool isEmptyAt(uint32_t pos) const { return m_atoms[pos] == 0; }
    bool isDeletedAt(uint32_t pos) const
    {
        return m_atoms[pos] == kUndefinedAtom && m_atoms[pos + 1] == kUndefinedAtom;
    }
    bool isLiveAt(uint32_t pos) const { return !isEmptyAt(pos) && !isDeletedAt(pos); }
    bool isMarkedAt(uint32_t pos) const { return m_markable && (m_atoms[pos] & 1) != 0; }

    // Enumeration positions: a word index, with kIntegerPass set while the
    // walk is in its integer-key pass. kNoPosition ends the walk.
    static constexpr uint32_t kIntegerPass = uint32_t(1) << 31;
    static constexpr uint32_t kNoPosition = ~uint32_t(0);

    // The first enumerable pair, or kNoPosition.
    uint32_t firstEnumerable() const;
    // The enumerable pair after position, or kNoPosition.
    uint32_t nextEnumerable(uint32_t position) const;
    // The position of 1-based enumeration index n, counted from the start,
    // or kNoPosition.
    uint32_t positionOfIndex(uint32_t n) const;

    // Sizing. Capacities count atom words (two per pair).
    static constexpr uint32_t kMaxGrownCapacity = uint32_t(1) << 27;
    static constexpr uint32_t kMaxInitialCapacity = uint32_t(1) << 29;
    // The smallest power of two that is at least 2 and at least hint; 0 when
    // that exceeds kMaxInitialCapacity.
    static uint32_t capacityForHint(uint32_t hint);
    // After a new key (count includes it): grow when count + 1 reaches
    // 80 % of the pairs, so at least one pair always stays empty.
    static constexpr bool reachesGrowthThreshold(uint32_t count, uint32_t capacity)
    {
        return 5 * uint64_t(count) + 5 >= 2 * uint64_t(capacity);
    }
    // The capacity hint (in atoms) under which `members` new keys all fit
    // without a growth: 5 * members + 5 < 2 * C once they are in. Counted in
    // 64 bits; a caller compares it with kMaxInitialCapacity.
    static constexpr uint64_t capacityHintForMembers(uint32_t members)
    {
        return (5 * uint64_t(members) + 5) / 2 + 1;
    }
    // Deleted pairs are purged by a rehash at the same size; otherwise the
    // table doubles.
    static constexpr uint64_t grownCapacity(uint32_t capacity, bool holdsDeleted)
    {
        return holdsDeleted ? capacity : 2 * uint64_t(capacity);
    }

    // Inserts every live pair, in slot order, into the empty table `to`
    // (marks kept); answers the number of pairs moved.
    uint32_t reinsertLiveInto(const AtomSlotView& to) const;

private:
    bool enumerableIn(uint32_t pos, bool integerPass) const;
    // The next enumerable pair at or after word pos in the given pass.
    uint32_t scanFrom(uint32_t pos, bool integerPass) const;

    Atom* m_atoms;
    uint32_t m_capacity;
    bool m_markable;
};

} // namespace tvmplus
