// runtime/builtins/classes/ArrayObject.h
//
// ArrayObject: the instance of Array and of its script subclasses. Its
// elements live in a dense part (an AtomList whose entry k holds element
// denseStart + k, the atom 0 marking a hole) while the array stays dense
// enough, and in the dynamic-property table once it turns sparse.
//
// Storage modes (denseStart):
//   >= 0  dense: an index has an element exactly when it lies in
//         [denseStart, denseStart + list length) and its entry is not 0;
//         no element lives in the dynamic table.
//   -1    sparse: every element is a dynamic property keyed by the int atom
//         of its index below 2^28, else by the interned decimal text.
//   -2    no indexed storage (instances of sealed subclasses).
//
// Invariants:
//  1. Dense: denseStart + list length <= length; denseUsed counts the
//     entries that are not holes.
//  2. Density rule: a list of n entries with u used stays dense when
//     n <= 32, or when n < 2^31 and n <= 4u + 4. Every operation checks the
//     list it is about to make and converts to sparse first when it fails.
//  3. Sparse never turns dense again; no-storage is fixed for life.
//  4. An empty dense list restarts at the next index written (denseStart 0
//     after a delete, pop, shift or removeAt empties it).
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ArrayObject : public ScriptObject {
public:
    static constexpr int32_t kSparse = -1;
    static constexpr int32_t kNoStorage = -2;
    // Index 2^32 - 1 is a name, not an index: it never moves the length.
    static constexpr uint32_t kMaxIndex = 0xFFFFFFFEu;

    // Dense (denseStart 0) for a Traits declared dynamic, no storage
    // otherwise (a sealed subclass may still have an inherited table); the
    // list holds room for capacity entries (at least 4).
    ArrayObject(VTable* vtable, ScriptObject* delegate, uint32_t capacity = 0);
    // An Array of vtable's class, sized by its Traits' totalSize, with room
    // for capacity entries.
    static ArrayObject* create(VTable* vtable, ScriptObject* delegate, uint32_t capacity);
    ~ArrayObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- The object protocol ------------------------------------------------

    uint64_t memorySize() const override;
    void visitOwnedBuffers(OwnedBufferVisitor& visitor) const override;
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    bool getPropertyIsEnumerable(Atom name) override;
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool deleteUintProperty(uint32_t index) override;
    bool hasUintProperty(uint32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    ArrayObject* asArray() override { return this; }
    uint32_t getLengthProperty() override;
    void setLengthProperty(uint32_t length) override;
    void writeDebugName(TextWriter& writer) const override;
    bool getOwnDynamicProperty(Atom key, Atom& value) override;

    // --- Added operations -----------------------------------------------------

    virtual uint32_t getLength() const { return m_length; }
    virtual void setLength(uint32_t length);
    // Replaces deleteCount elements at start by insertCount values of args
    // from argsOffset, in the dense part; the deleted ones as a new Array.
    // Null, changing nothing, when the dense part does not hold the range.
    virtual ArrayObject* trySplice(
        uint32_t start, uint32_t insertCount, uint32_t deleteCount, ArrayObject* args, uint32_t argsOffset);

    // Element i, with the dense hit inline: the path of every hot loop.
    Atom element(uint32_t index)
    {
        const uint32_t d = index - uint32_t(m_denseStart);
        if (m_denseStart >= 0 && d < m_denseList.length()) [[likely]] {
            const Atom a = m_denseList.get(d);
            if (a != 0)
                return a;
        }
        return getUintProperty(index);
    }

    // The dense entry of index, or 0 (a hole, or outside the dense part):
    // a look that reads nothing else and runs no code.
    Atom denseEntryOrZero(uint32_t index) const
    {
        const uint32_t d = index - uint32_t(m_denseStart);
        return m_denseStart >= 0 && d < m_denseList.length() ? m_denseList.get(d) : Atom(0);
    }

    // --- Natives ------------------------------------------------------------------

    uint32_t push(const Atom* values, uint32_t count);
    // One value, appended inline when the dense part ends at the length
    // (into room the list already has without a call).
    uint32_t push(Atom value)
    {
        if (m_denseStart >= 0 && uint32_t(m_denseStart) + m_denseList.length() == m_length
            && m_length != UINT32_MAX) [[likely]] {
            if (m_denseList.length() < m_denseList.capacity())
                m_denseList.addInRoom(value);
            else
                m_denseList.add(value);
            ++m_denseUsed;
            return ++m_length;
        }
        return push(&value, 1);
    }
    // For a builder appending a run of unknown length to a dense array
    // (dense only): the list's room, and a new list of capacity entries
    // (at least its length) holding the same entries.
    uint32_t denseCapacity() const { return m_denseList.capacity(); }
    void setDenseCapacity(uint32_t capacity) { m_denseList.setCapacity(capacity); }
    // For a builder whose array no script sees until it is done: room for
    // at least wanted entries and at least twice what the list held (a
    // quarter more near the length limit, which caps it), where the list's
    // own growth by a quarter copies a long array's entries many times.
    // Nothing when the room is there already.
    void reserveDenseByDoubling(uint32_t wanted)
    {
        const uint64_t room = denseCapacity();
        if (room >= wanted)
            return;
        const uint64_t grown = room > (uint64_t(1) << 25) ? room + room / 4 : 2 * room;
        setDenseCapacity(uint32_t(std::min<uint64_t>(std::max<uint64_t>(wanted, grown), kListLengthLimit)));
    }
    Atom pop();
    uint32_t unshift(const Atom* values, uint32_t count);
    void insertAt(int32_t index, Atom element);
    Atom removeAt(int32_t index);

    // --- Fast paths of the algorithms -------------------------------------------
    // Each answers false and changes nothing unless its condition holds.

    bool tryConcat(ArrayObject* other);
    bool tryShift(Atom& out);
    bool tryReverse();
    bool tryUnshift(ArrayObject* args);
    // tryConcat, else source's elements pushed one by one (absent ones as
    // undefined values).
    static void appendArray(ArrayObject* result, ArrayObject* source);

    // --- Storage ------------------------------------------------------------------

    int32_t denseStart() const { return m_denseStart; }
    uint32_t denseUsed() const { return m_denseUsed; }
    uint32_t denseLength() const { return m_denseList.length(); }
    // A collected, conservatively scanned copy of the denseLength() dense
    // entries, holes as undefined, for spreading a rest array into a call;
    // null for an empty list. 2^29 entries or more end the process with
    // the too-large abort.
    Atom* copyDenseAtoms() const;
    bool isDense() const { return m_denseStart >= 0; }
    // Dense and exactly Array (not a subclass whose length accessor could
    // be overridden): what the algorithms' fast paths require.
    bool isSimpleDense();
    // Every element into the dynamic table; the array turns sparse.
    void convertToSparse();
    // Whether a dense list of n entries with u used stays dense.
    static bool densityHolds(uint64_t n, uint64_t u)
    {
        return n <= 32 || (n < (uint64_t(1) << 31) && n <= 4 * u + 4);
    }

protected:
    // The element store of an index outside the dense part and the length.
    void storeElement(uint32_t index, Atom value);
    // The store into the dynamic table under an index's key.
    void storeSparse(uint32_t index, Atom value);
    // Set after construction by subclasses that keep the dense part.
    void setDenseStart(int32_t start) { m_denseStart = start; }
    // Whether name is an array index (an int atom in [0, 2^32) or a String
    // of a canonical index), with its value.
    static bool indexOfName(Atom name, uint32_t& index);
    bool isLengthName(Atom name) const;
    [[noreturn]] void throwCantCreateIndex(uint32_t index);

private:
    void deleteDense(uint32_t entry);
    void recountUsed();
    // The dense part moved to start at 0 when it became empty.
    void resetWhenEmpty();

    AtomList m_denseList;
    int32_t m_denseStart;
    uint32_t m_denseUsed = 0;
    uint32_t m_length = 0;
};

} // namespace tvmplus
