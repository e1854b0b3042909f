// runtime/builtins/classes/ArrayObject.cpp: storage, the indexed object
// protocol, length rules and the natives of Array instances.
#include "runtime/builtins/classes/ArrayObject.h"

#include <algorithm>
#include <vector>

#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {
// Keeps an array's elements either in a dense list, whose entry 0 is index m_denseStart and whose
// holes are 0 atoms, or as keys in the object's dynamic table once the list would be too thin.
// Negative m_denseStart values mark the sparse form and objects without indexed storage. Element
// access tries the list first and then falls back to ScriptObject; no method here turns a sparse
// array dense again. m_denseUsed counts the entries that are not holes, and m_length is at least
// the list's end. The try methods return false or null when the caller must work element by
// element.
constexpr uint32_t kDenseIndexLimit = 0x80000000u; // 2^31: stores from here on go sparse
} // namespace

// --- Construction ---------------------------------------------------------------------

ArrayObject::ArrayObject(VTable* vtable, ScriptObject* delegate, uint32_t capacity)
    : ScriptObject(vtable, delegate)
    , m_denseList(VHgc::GC::getGC(this), capacity)
    , m_denseStart(vtable->traits()->hasFlag(Traits::kDynamic) ? 0 : kNoStorage)
{
}

// Flattened, beside the constructor: the object and its storage are made
// in this one call, not through the constructor's and its list's calls.
[[gnu::flatten]] ArrayObject* ArrayObject::create(VTable* vtable, ScriptObject* delegate, uint32_t capacity)
{
    const uint32_t size = vtable->traits()->totalSize();
    // Room for whatever the traits need beyond the C++ object, or 0 when they need no more than
    // that.
    const size_t extra = size > sizeof(ArrayObject) ? size - sizeof(ArrayObject) : 0;
    return new (vtable->traits()->core()->gc(), kObjectFlags, extra) ArrayObject(vtable, delegate, capacity);
}

ArrayObject::~ArrayObject()
{
    if (destructorMayTouchOthers(this))
        m_denseList.destroy();
    else
        m_denseList.abandon();
    m_denseUsed = 0;
    m_length = 0;
}

bool ArrayObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    m_denseList.gcTrace(gc);
    return false;
}

uint64_t ArrayObject::memorySize() const
{
    // Counts the capacity and not the length, since spare room is allocated too. The widening to
    // 64 bits comes before the multiplication, so a large list cannot overflow it.
    return ScriptObject::memorySize() + uint64_t(m_denseList.capacity()) * sizeof(Atom);
}

void ArrayObject::visitOwnedBuffers(OwnedBufferVisitor& visitor) const
{
    visitor.visit(&m_denseList, m_denseList.capacity() * sizeof(Atom));
    ScriptObject::visitOwnedBuffers(visitor);
}

// Returns a new collector-owned block holding the dense entries alone, or null when there are
// none. Entry 0 of the copy is index m_denseStart, so a caller that needs real indices has to add
// the start back.
Atom* ArrayObject::copyDenseAtoms() const
{
    constexpr uint32_t kMaxEntries = uint32_t(1) << 29;
    const uint32_t n = m_denseList.length();
    if (n == 0)
        return nullptr;
    if (n >= kMaxEntries)
        VHgc::abortTooLargeAllocation();
    auto* copy
        = static_cast<Atom*>(VHgc::GC::getGC(this)->alloc(size_t(n) * sizeof(Atom), VHgc::AllocHasPointers));
    for (uint32_t i = 0; i < n; ++i) {
        const Atom a = m_denseList.get(i);
        // The copy has no 0 atoms: a hole becomes undefined.
        copy[i] = a ? a : kUndefinedAtom;
    }
    return copy;
}

// --- Names -------------------------------------------------------------------------------

bool ArrayObject::indexOfName(Atom name, uint32_t& index)
{
    // Accepts integer atoms from 0 to 2^32 - 1 and strings that spell an array index. A name such
    // as -1 is refused and is then treated as an ordinary property. The integer branch leaves
    // index unwritten when it refuses, so callers may read it only after true.
    if (atomIsInt(name)) {
        const int64_t v = atomIntValue(name);
        if (v < 0 || v > int64_t(UINT32_MAX))
            return false;
        index = uint32_t(v);
        return true;
    }
    return atomIsString(name) && String::fromAtom(name)->toArrayIndex(index);
}

bool ArrayObject::isLengthName(Atom name) const
{
    if (!atomIsString(name))
        return false;
    const String* s = String::fromAtom(name);
    const String* length = core()->constant(ConstantString::length);
    // Two equal interned strings are the same object, so an interned name with another address
    // cannot be "length". Only a string that is not interned needs its characters compared.
    return s == length || (!s->isInterned() && s->equals(length));
}

void ArrayObject::throwCantCreateIndex(uint32_t index)
{
    const Atom name = index < kIntKeyLimit ? uintToAtom(index) : core()->internUint(index)->toAtom();
    throwCantCreate(name);
}

// --- Element store ---------------------------------------------------------------------

void ArrayObject::storeSparse(uint32_t index, Atom value)
{
    // Small indices are integer keys and larger ones interned strings. An index must get the same
    // key form on each store, or one element could sit in the table twice. The call names the base
    // class because this class's own setter would route the index back to the element store.
    const Atom key = index < kIntKeyLimit ? uintToAtom(index) : core()->internUint(index)->toAtom();
    ScriptObject::setAtomProperty(key, value);
}

void ArrayObject::setUintProperty(uint32_t index, Atom value)
{
    // The subtraction wraps for an index below the start, so one unsigned comparison checks both
    // ends. With a start of 5, index 3 gives 4294967294 and fails the test, while index 7 gives
    // entry 2. The same test guards the reads and deletes below.
    const uint32_t d = index - uint32_t(m_denseStart);
    if (m_denseStart >= 0 && d < m_denseList.length()) [[likely]] {
        // Filling a hole raises the used count; overwriting a value does not. m_length needs no
        // change, as the list ends at or before it.
        if (m_denseList.get(d) == 0)
            ++m_denseUsed;
        m_denseList.set(d, value);
        return;
    }
    storeElement(index, value);
}

// Handles the stores that miss the list: it appends, places a first element, bridges a gap on
// either side, or goes sparse. Each path raises m_length before the element is stored when the
// index lies at or past it.
void ArrayObject::storeElement(uint32_t index, Atom value)
{
    const int32_t start = m_denseStart;
    if (start < 0 || index >= kDenseIndexLimit) {
        if (start == kNoStorage)
            throwCantCreateIndex(index);
        // Index 2^32 - 1 is stored without moving the length, because index + 1 would wrap to 0.
        if (index != UINT32_MAX && m_length <= index)
            m_length = index + 1;
        if (start >= 0)
            convertToSparse();
        storeSparse(index, value);
        return;
    }
    const uint32_t L = m_denseList.length();
    const uint32_t S = uint32_t(start);
    const uint32_t d = index - S;
    if (m_length <= index)
        m_length = index + 1;
    if (index >= S && d == L) {
        m_denseList.add(value);
        ++m_denseUsed;
    } else if (L == 0) {
        // An empty list can begin at any index. A first store at 1000 gives a start of 1000, one
        // entry and a length of 1001, with no holes for 0 to 999.
        m_denseStart = int32_t(index);
        m_denseList.add(value);
        ++m_denseUsed;
    } else if (index > S) {
        // Tests the list as it would be after the store. With a start of 0, 10 full entries and a
        // store at 20, it would have 21 entries of which 11 are used.
        if (!densityHolds(uint64_t(d) + 1, uint64_t(m_denseUsed) + 1)) {
            convertToSparse();
            storeSparse(index, value);
            return;
        }
        // Growing the list to d entries puts the new value at entry d. The entries between are
        // holes, so the used count rises by one only.
        m_denseList.setLength(d);
        m_denseList.add(value);
        ++m_denseUsed;
    } else {
        // The length the list needs to reach down to index. With a start of 100, 10 entries and a
        // store at 95, that is 5 + 10 = 15.
        const uint64_t n = uint64_t(S - index) + L;
        if (!densityHolds(n, uint64_t(m_denseUsed) + 1)) {
            convertToSparse();
            storeSparse(index, value);
            return;
        }
        // Extend into all spare room at once, so that filling an array
        // backwards does not move it on every store.
        m_denseList.ensureCapacity(uint32_t(n - L));
        // The holes stop at S, since the start cannot go below index 0. With a start of 100, 10
        // entries and a capacity of 32, 22 holes go in front, the start becomes 78 and index 95 is
        // entry 17.
        const uint32_t holes = std::min(S, m_denseList.capacity() - L);
        m_denseList.insert(0, 0, holes);
        m_denseStart = int32_t(S - holes);
        ++m_denseUsed;
        m_denseList.set(index - uint32_t(m_denseStart), value);
    }
}

// Moves each value into the dynamic table under its real index and drops the holes. m_length stays
// as it is, so callers can go on with the element store straight afterwards. Does nothing when the
// array is not dense.
void ArrayObject::convertToSparse()
{
    if (m_denseStart < 0)
        return;
    const uint32_t start = uint32_t(m_denseStart);
    const uint32_t n = m_denseList.length();
    for (uint32_t k = 0; k < n; ++k) {
        const Atom v = m_denseList.get(k);
        if (v != 0)
            storeSparse(start + k, v);
    }
    // The list is emptied only after its values are in the table. The later fallbacks to
    // ScriptObject then find the elements there, and enumeration, which counts list entries first,
    // does not report them twice.
    m_denseList.clear();
    m_denseStart = kSparse;
    m_denseUsed = 0;
}

// --- Reads, deletes, tests -----------------------------------------------------------------

Atom ArrayObject::getUintProperty(uint32_t index)
{
    const uint32_t d = index - uint32_t(m_denseStart);
    if (m_denseStart >= 0 && d < m_denseList.length()) {
        const Atom a = m_denseList.get(d);
        // A hole does not end the lookup: the base class is asked next. hasUintProperty differs,
        // answering false for a hole at once.
        if (a != 0)
            return a;
    }
    return ScriptObject::getUintProperty(index);
}

bool ArrayObject::hasUintProperty(uint32_t index)
{
    const uint32_t d = index - uint32_t(m_denseStart);
    if (m_denseStart >= 0 && d < m_denseList.length())
        return m_denseList.get(d) != 0;
    return ScriptObject::hasUintProperty(index);
}

// Turns an entry into a hole; the list keeps its length unless it becomes empty or too thin.
// m_length does not change, as deleting an element never shortens the array.
void ArrayObject::deleteDense(uint32_t entry)
{
    if (m_denseList.get(entry) != 0) {
        m_denseList.set(entry, 0);
        --m_denseUsed;
    }
    // With no values left the holes are dropped as well, and the start returns to 0, the state
    // that an empty list has elsewhere.
    if (m_denseUsed == 0) {
        m_denseList.clear();
        m_denseStart = 0;
        return;
    }
    const uint32_t L = m_denseList.length();
    // Lists of up to 32 entries stay dense however thin they are. Beyond that about a quarter must
    // be used: with 40 entries, 9 used give 40 < 40 and the list stays, while 8 give 36 < 40 and
    // it goes sparse.
    if (L > 32 && (L >= kDenseIndexLimit || 4 * uint64_t(m_denseUsed) + 4 < L))
        convertToSparse();
}

bool ArrayObject::deleteUintProperty(uint32_t index)
{
    const uint32_t d = index - uint32_t(m_denseStart);
    if (m_denseStart >= 0 && d < m_denseList.length()) {
        // Deleting a hole reports success too, and still runs the emptiness and density checks.
        deleteDense(d);
        return true;
    }
    return ScriptObject::deleteUintProperty(index);
}

Atom ArrayObject::getAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index)) {
        const uint32_t d = index - uint32_t(m_denseStart);
        if (m_denseStart >= 0 && d < m_denseList.length()) {
            const Atom a = m_denseList.get(d);
            if (a != 0)
                return a;
        }
    } else if (m_denseStart >= kSparse && isLengthName(name)) {
        // Goes through double because a length can reach 2^32 - 1, past the range of a signed
        // 32-bit integer. Objects without indexed storage do not get here; their "length" is
        // looked up by the base class.
        return core()->doubleToAtom(double(getLength()));
    }
    return ScriptObject::getAtomProperty(name);
}

void ArrayObject::setAtomProperty(Atom name, Atom value)
{
    // Dense and sparse arrays both take this branch, so index names keep m_length up to date in
    // either form. Without indexed storage, index names and "length" are left to the base class.
    if (m_denseStart >= kSparse) {
        uint32_t index;
        if (indexOfName(name, index)) {
            setUintProperty(index, value);
            return;
        }
        if (isLengthName(name)) {
            setLength(uint32_t(core()->atomToInt32(value)));
            return;
        }
    }
    ScriptObject::setAtomProperty(name, value);
}

bool ArrayObject::deleteAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index)) {
        const uint32_t d = index - uint32_t(m_denseStart);
        if (m_denseStart >= 0 && d < m_denseList.length()) {
            deleteDense(d);
            return true;
        }
    }
    return ScriptObject::deleteAtomProperty(name);
}

bool ArrayObject::hasAtomProperty(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index)) {
        const uint32_t d = index - uint32_t(m_denseStart);
        if (m_denseStart >= 0 && d < m_denseList.length())
            return m_denseList.get(d) != 0;
    }
    return ScriptObject::hasAtomProperty(name);
}

bool ArrayObject::getPropertyIsEnumerable(Atom name)
{
    uint32_t index;
    if (indexOfName(name, index))
        return hasUintProperty(index);
    return ScriptObject::getPropertyIsEnumerable(name);
}

bool ArrayObject::getOwnDynamicProperty(Atom key, Atom& value)
{
    uint32_t index;
    if (indexOfName(key, index)) {
        const uint32_t d = index - uint32_t(m_denseStart);
        // A hole is not an own property, so it goes on to the base lookup like an index outside
        // the list.
        if (m_denseStart >= 0 && d < m_denseList.length() && m_denseList.get(d) != 0) {
            value = m_denseList.get(d);
            return true;
        }
    }
    return ScriptObject::getOwnDynamicProperty(key, value);
}

// --- Enumeration -------------------------------------------------------------------------
// Positions 1..L are the dense entries; later ones are the dynamic table's,
// shifted by L.

int32_t ArrayObject::nextNameIndex(int32_t index)
{
    const uint32_t L = m_denseList.length();
    // Position p + 1 stands for entry p, so the previous position is also the next entry to look
    // at. With three entries and a hole in the middle, 0 leads to 1, 1 leads to 3, and 3 moves on
    // to the table.
    uint32_t p = index > 0 ? uint32_t(index) : 0;
    if (p < L) {
        for (; p < L; ++p) {
            if (m_denseList.get(p) != 0)
                return int32_t(p + 1);
        }
        // Only holes were left in the list, so the table is entered from its beginning. A result
        // of 0 means the end and must not be shifted by L.
        const int32_t q = ScriptObject::nextNameIndex(0);
        return q > 0 ? int32_t(L) + q : 0;
    }
    const int32_t q = ScriptObject::nextNameIndex(int32_t(p - L));
    return q > 0 ? int32_t(L) + q : 0;
}

Atom ArrayObject::nextName(int32_t index)
{
    const uint32_t L = m_denseList.length();
    // Position 1 is the entry at m_denseStart: with a start of 10, position 3 names index 12.
    if (index > 0 && uint32_t(index) <= L)
        return uintToAtom(uint32_t(m_denseStart) + uint32_t(index) - 1);
    return ScriptObject::nextName(index > 0 ? index - int32_t(L) : index);
}

Atom ArrayObject::nextValue(int32_t index)
{
    const uint32_t L = m_denseList.length();
    if (index > 0 && uint32_t(index) <= L) {
        const Atom a = m_denseList.get(uint32_t(index) - 1);
        // The entry may be a hole by the time its value is asked for, as when the loop body
        // deletes it; the caller then gets undefined.
        return a != 0 ? a : kUndefinedAtom;
    }
    return ScriptObject::nextValue(index > 0 ? index - int32_t(L) : index);
}

// --- Length ----------------------------------------------------------------------------------

uint32_t ArrayObject::getLengthProperty()
{
    // An exact Array answers from its own field. Other classes go through the base version, whose
    // answer may differ from m_length, which is why several fast paths compare the two before they
    // start.
    if (traits()->builtinType() == kBuiltinArray)
        return getLength();
    return ScriptObject::getLengthProperty();
}

void ArrayObject::setLengthProperty(uint32_t length)
{
    if (traits()->builtinType() == kBuiltinArray)
        setLength(length);
    else
        ScriptObject::setLengthProperty(length);
}

// Needed after bulk removals or copies, where the number of holes in the moved range is not known.
// It walks the whole list.
void ArrayObject::recountUsed()
{
    uint32_t used = 0;
    const uint32_t n = m_denseList.length();
    for (uint32_t k = 0; k < n; ++k)
        used += m_denseList.get(k) != 0;
    m_denseUsed = used;
}

void ArrayObject::resetWhenEmpty()
{
    if (m_denseList.isEmpty())
        m_denseStart = 0;
}

void ArrayObject::setLength(uint32_t n)
{
    // Objects without indexed storage have no length to set here, so the call is ignored.
    if (m_denseStart < kSparse)
        return;
    const uint32_t old = getLength();
    m_length = n;
    if (m_denseStart >= 0) {
        const uint32_t L = m_denseList.length();
        const uint32_t S = uint32_t(m_denseStart);
        // Growing a wholly empty array records the length alone. No holes are created, and push
        // bridges the gap later if it is used.
        if (L == 0 && old == 0)
            return;
        if (n < old) {
            // Three cases when shrinking: the whole list lies past the new end, the end cuts
            // through it, or it lies past the list and only m_length changes. With a start of 10
            // and 5 entries, a length of 12 keeps 2 entries.
            if (S >= n) {
                m_denseList.clear();
                m_denseStart = 0;
                m_denseUsed = 0;
            } else if (n - S < L) {
                m_denseList.setLength(n - S);
                recountUsed();
            }
        } else if (n > old) {
            // Growing extends the list with holes up to the new length, if it would still be dense
            // enough. n is above the old length, which is at least S, so the subtraction cannot
            // wrap.
            const uint32_t k = n - S;
            if (!densityHolds(k, m_denseUsed))
                convertToSparse();
            else
                m_denseList.setLength(k);
        }
        return;
    }
    // Sparse: drop every index key at or past the new length.
    AtomHashtable* table = getTable();
    if (!table)
        return;
    // The keys are gathered first and removed afterwards, so that the table is not changed while
    // it is being walked.
    std::vector<Atom> doomed;
    for (uint32_t i = table->nextIndex(0); i != 0; i = table->nextIndex(i)) {
        const Atom key = table->keyAt(i);
        uint32_t index;
        if (indexOfName(key, index) && index >= n)
            doomed.push_back(key);
    }
    for (Atom key : doomed)
        table->remove(key);
}

void ArrayObject::writeDebugName(TextWriter& writer) const
{
    writer.writeCString("[]@").writeHexAddress(toAtom());
}

// --- Natives -------------------------------------------------------------------------------

uint32_t ArrayObject::push(const Atom* values, uint32_t count)
{
    if (count < 1)
        return getLength();
    if (m_denseStart >= 0) {
        const uint32_t S = uint32_t(m_denseStart);
        const uint32_t L = m_denseList.length();
        // Holes between the end of the list and the length. An empty array whose length was set to
        // 5 has a gap of 5; pushing one value then needs 6 entries with 1 used.
        const uint32_t gap = m_length - (S + L);
        bool dense = true;
        if (gap != 0) {
            const uint64_t n = uint64_t(m_length) - S + count;
            dense = n <= UINT32_MAX && densityHolds(n, uint64_t(m_denseUsed) + count);
            if (dense)
                m_denseList.setLength(L + gap);
            else
                convertToSparse();
        }
        // A length that would pass 2^32 - 1 takes the element store,
        // which never moves the length past it.
        if (dense && uint64_t(m_length) + count <= UINT32_MAX) {
            m_denseList.insertValues(m_denseList.length(), values, count);
            m_denseUsed += count;
            m_length += count;
            return getLength();
        }
    }
    // Reads the length anew for each value, because every store below the limit moves it on by
    // one.
    for (uint32_t i = 0; i < count; ++i)
        setUintProperty(getLength(), values[i]);
    return getLength();
}

Atom ArrayObject::pop()
{
    const uint32_t n = getLength();
    if (n == 0)
        return kUndefinedAtom;
    // A sparse array has to drop the key as well as the length; setLength removes it.
    if (m_denseStart < 0) {
        const Atom v = getUintProperty(n - 1);
        setLength(n - 1);
        return v;
    }
    Atom result = kUndefinedAtom;
    const uint32_t L = m_denseList.length();
    // The last index is in the list only when the list ends exactly at the length. Otherwise it is
    // a trailing hole, and only the length goes down.
    if (L != 0 && uint64_t(m_denseStart) + L == n) {
        const Atom v = m_denseList.removeLast();
        if (v != 0) {
            --m_denseUsed;
            result = v;
        }
        resetWhenEmpty();
    }
    m_length = n - 1;
    return result;
}

uint32_t ArrayObject::unshift(const Atom* values, uint32_t count)
{
    if (count < 1)
        return getLength();
    if (m_denseStart >= 0 && uint64_t(m_length) + count <= UINT32_MAX) {
        bool dense = true;
        if (m_denseStart != 0) {
            // Inserting at index 0 needs a list that starts there, so the leading gap becomes real
            // holes first. With a start of 3, 4 entries and 2 new values, the list would be 9
            // long.
            const uint64_t n = uint64_t(m_denseList.length()) + count + uint32_t(m_denseStart);
            dense = densityHolds(n, uint64_t(m_denseUsed) + count);
            if (dense) {
                m_denseList.insert(0, 0, uint32_t(m_denseStart));
                m_denseStart = 0;
            } else {
                convertToSparse();
            }
        }
        if (dense) {
            m_denseList.insertValues(0, values, count);
            m_denseUsed += count;
            m_length += count;
            return getLength();
        }
    }
    const uint32_t old = getLength();
    // Walks from the top down, so each element is read before a lower one is written over it.
    for (uint32_t k = old; k > 0; --k) {
        const uint64_t to = uint64_t(k - 1) + count;
        const Atom v = getUintProperty(k - 1);
        if (to <= UINT32_MAX)
            setUintProperty(uint32_t(to), v);
        else
            setAtomProperty(core()->internNumber(double(to))->toAtom(), v);
    }
    for (uint32_t i = 0; i < count; ++i)
        setUintProperty(i, values[i]);
    setLength(uint32_t(uint64_t(old) + count));
    return getLength();
}

namespace {
// index < 0 counts from the end (at least 0); else at most n.
uint32_t clampIndex(int32_t index, uint32_t n)
{
    // With 5 elements, -2 gives 3, -9 gives 0 and 7 gives 5. The sum is done in 64 bits because n
    // may not fit a signed 32-bit integer.
    if (index < 0)
        return uint32_t(std::max<int64_t>(int64_t(n) + index, 0));
    return std::min(uint32_t(index), n);
}
} // namespace

void ArrayObject::insertAt(int32_t index, Atom element)
{
    const uint32_t n = getLengthProperty();
    const uint32_t e = clampIndex(index, n);
    const uint32_t S = uint32_t(m_denseStart);
    // The list takes the element when the position is inside it or right at its end. S means
    // nothing while the start is negative, so the sign is tested first.
    if (m_denseStart >= 0 && e >= S && uint64_t(e) <= uint64_t(S) + m_denseList.length() && n < UINT32_MAX) {
        m_denseList.insert(e - S, element);
        ++m_denseUsed;
        ++m_length;
        return;
    }
    // Moves the tail up by one from the top, since going upwards would copy the first element over
    // all the others.
    for (uint32_t k = n; k > e; --k)
        setUintProperty(k, getUintProperty(k - 1));
    setUintProperty(e, element);
    setLengthProperty(n + 1);
}

Atom ArrayObject::removeAt(int32_t index)
{
    const uint32_t n = getLengthProperty();
    if (n == 0)
        return kUndefinedAtom;
    const uint32_t e = clampIndex(index, n);
    const uint32_t S = uint32_t(m_denseStart);
    // Inside the list one removal closes the gap. A hole removed this way still shortens the
    // array, but leaves the used count alone.
    if (m_denseStart >= 0 && e >= S && e - S < m_denseList.length()) {
        const Atom v = m_denseList.removeAt(e - S);
        if (v != 0)
            --m_denseUsed;
        --m_length;
        resetWhenEmpty();
        return v != 0 ? v : kUndefinedAtom;
    }
    // An index at or past the end clamps to n, where there is nothing to remove, and the length
    // stays.
    if (e >= n)
        return kUndefinedAtom;
    const Atom result = getUintProperty(e);
    // Moves the tail down from its low end, so each element is read before it is overwritten. The
    // last one is then held twice, and its old place is deleted before the length is set.
    for (uint32_t k = e + 1; k < n; ++k)
        setUintProperty(k - 1, getUintProperty(k));
    deleteUintProperty(n - 1);
    setLengthProperty(n - 1);
    return result;
}

// --- Fast paths ------------------------------------------------------------------------------

bool ArrayObject::tryConcat(ArrayObject* other)
{
    if (m_denseStart < 0 || other->m_denseStart < 0 || other == this)
        return false;
    if (m_length != getLengthProperty() || other->m_length != other->getLengthProperty())
        return false;
    const uint64_t total = uint64_t(m_length) + other->m_length;
    if (total > UINT32_MAX)
        return false;
    if (!densityHolds(total, uint64_t(m_denseUsed) + other->m_denseUsed)) {
        convertToSparse();
        return false;
    }
    const uint64_t end = uint64_t(m_denseStart) + m_denseList.length();
    // The holes needed between the two lists: this array's trailing gap plus the other's leading
    // one. With 3 entries from 0, a length of 5 and another array starting at 2, the gap is 4,
    // which puts its first element at index 7.
    const uint64_t gap = (m_length > end ? m_length - end : 0) + uint32_t(other->m_denseStart);
    if (m_denseList.isEmpty() && m_length == 0) {
        // Nothing before: the other's dense part keeps its start.
        m_denseStart = other->m_denseStart;
        m_denseList.addAll(other->m_denseList);
    } else {
        m_denseList.insert(m_denseList.length(), 0, uint32_t(gap));
        m_denseList.addAll(other->m_denseList);
    }
    m_denseUsed += other->m_denseUsed;
    m_length = uint32_t(total);
    return true;
}

bool ArrayObject::tryShift(Atom& out)
{
    if (m_denseStart < 0 || m_length == 0 || m_length != getLengthProperty())
        return false;
    out = kUndefinedAtom;
    if (m_denseStart > 0) {
        // Index 0 is a hole before the start, so lowering the start by one moves every element
        // down without touching the list.
        --m_denseStart;
    } else if (!m_denseList.isEmpty()) {
        const Atom v = m_denseList.removeAt(0);
        if (v != 0) {
            --m_denseUsed;
            out = v;
        }
    }
    --m_length;
    return true;
}

bool ArrayObject::tryReverse()
{
    // The list must end at the length, because the leading gap becomes the trailing one. A start
    // of 2 with entries a, b and length 4 becomes b, a from 0, and the length stays 4.
    if (m_denseStart < 0 || uint64_t(m_denseStart) + m_denseList.length() != m_length)
        return false;
    m_denseList.reverse();
    m_denseStart = 0;
    return true;
}

bool ArrayObject::tryUnshift(ArrayObject* args)
{
    if (m_denseStart < 0 || args->m_denseStart < 0 || args == this)
        return false;
    if (m_length != getLengthProperty() || args->m_length != args->getLengthProperty())
        return false;
    const uint32_t c = args->m_length;
    if (uint64_t(m_length) + c > UINT32_MAX)
        return false;
    // The distance from the first element of args to this array's first one after the move. If
    // args has length 3 and 2 entries from 0, and this array starts at 4, d is 7 and 5 holes
    // separate the lists.
    const uint64_t d = uint64_t(uint32_t(m_denseStart)) + c - uint32_t(args->m_denseStart);
    const uint32_t f = args->m_denseList.length();
    if (d != f) {
        const uint64_t n = uint64_t(m_denseList.length()) + d - f;
        if (!densityHolds(n, uint64_t(m_denseUsed) + args->m_denseUsed)) {
            convertToSparse();
            return false;
        }
    }
    // The holes go in first and the values of args in front of them, which leaves args, holes, old
    // entries. The start is then that of args.
    m_denseList.insert(0, 0, uint32_t(d - f));
    m_denseList.spliceFrom(0, f, 0, args->m_denseList, 0);
    m_denseStart = args->m_denseStart;
    m_denseUsed += args->m_denseUsed;
    m_length += c;
    return true;
}

ArrayObject* ArrayObject::trySplice(
    uint32_t start, uint32_t insertCount, uint32_t deleteCount, ArrayObject* args, uint32_t argsOffset)
{
    if (m_denseStart < 0 || uint32_t(m_denseStart) > start)
        return nullptr;
    const uint32_t S = uint32_t(m_denseStart);
    // The deleted range must lie wholly inside the list. A range that reaches into a gap is left
    // to the caller.
    if (uint64_t(start) + deleteCount > uint64_t(S) + m_denseList.length())
        return nullptr;
    if (args->m_denseStart != 0 || args == this)
        return nullptr;
    const uint32_t argsLength = args->m_denseList.length();
    // Entries of args before argsOffset are not inserted. With 5 entries, an offset of 2 and an
    // insertCount of 3, m is 3; a shorter list lowers it.
    const uint32_t m = argsLength > argsOffset ? std::min(argsLength - argsOffset, insertCount) : 0;
    if (uint64_t(m_length) + m > UINT32_MAX)
        return nullptr;

    ArrayObject* removed = arrayClassOf(toplevel())->newArray(deleteCount);
    if (deleteCount != 0) {
        // The removed elements are copied out before the splice below overwrites them. The range
        // may contain holes, hence the recount.
        removed->m_denseList.spliceFrom(0, deleteCount, 0, m_denseList, start - S);
        removed->recountUsed();
        removed->m_length = deleteCount;
    }
    if (m == 0)
        m_denseList.splice(start - S, 0, deleteCount);
    else
        m_denseList.spliceFrom(start - S, m, deleteCount, args->m_denseList, argsOffset);
    recountUsed();
    m_length = m_length + m - deleteCount;
    resetWhenEmpty();
    return removed;
}

void ArrayObject::appendArray(ArrayObject* result, ArrayObject* source)
{
    if (result->tryConcat(source))
        return;
    // The length is read once, before the loop. tryConcat refuses an array joined to itself, and a
    // loop that checked the growing length would not end.
    const uint32_t n = source->getLengthProperty();
    for (uint32_t i = 0; i < n; ++i)
        result->push(source->getUintProperty(i));
}

} // namespace tvmplus
