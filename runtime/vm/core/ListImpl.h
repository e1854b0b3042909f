// runtime/vm/core/ListImpl.h
//
// ListImpl: the one template behind the VM's growable lists. A list object
// is small and lives inside another object; its entries live in a separate
// storage block that the list replaces as it grows or is cleared. What an
// entry is, where the storage comes from and how a store is barriered is the
// kind's (the Helper):
//
//   kind                   storage      entry
//   GCList<T>              collector    collected object pointer
//   RCList<T>              collector    reference-counted object pointer
//   WeakRefList<T>         collector    weak reference to an object
//   UnmanagedPointerList   FixedMalloc  plain pointer
//   DataList<T>            FixedMalloc  32-bit value or double
//
// Guarded length. The length is kept twice: in the list object, and in the
// storage's header XOR listCookie(). Every operation that reaches into the
// storage compares the two first and ends the process on a mismatch, so a
// length overwritten without its guarded copy is never used as a bound.
//
// Invariants (checkInvariants asserts 1-3 in the tests):
//  1. With storage: guard == length ^ listCookie(), length <= capacity.
//  2. Entries at and past the length are empty (zero): every removal clears
//     its slot and every move clears the words it vacates, so set() past the
//     end finds empty slots and a barriered store over them releases nothing.
//  3. Capacity >= 4; length < 2^27.
//  4. A storage block the list has let go of has its guard reset to the
//     cookie (length 0), so a tracer that still reaches it reads nothing.
//
// Indices are the caller's to check against the length: reading or removing
// at or past the length, and last/removeLast on an empty list, are errors.
#pragma once

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/vm/core/HardeningCookies.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace VHgc {
class GC;
}

namespace tvmplus {

// The cookie guarded lengths are XORed with: a word of the VM's random
// hardening table, read from the system's random source once at process
// start, before any list exists (HardeningCookies.h).
inline uint32_t listCookie()
{
    return g_listLengthCookie;
}

// Deliberate stops on a guarded length that does not match: the collector
// kinds and the FixedMalloc kinds stop in different functions, so a crash
// report tells them apart.
[[noreturn]] void crashOnCorruptList();
[[noreturn]] void crashOnCorruptListAlias();

inline constexpr uint32_t kListMinCapacity = 4;
// Lengths stay below this; an operation that would reach it ends in the
// too-large abort.
inline constexpr uint32_t kListLengthLimit = 1u << 27;

// The capacity that growth gives to hold n entries: a quarter more, so that
// appends are amortised. The too-large abort when it does not fit 32 bits.
uint32_t listGrowthCapacity(uint64_t n);

// Tells the memory listener of gc (or, without gc, of the calling thread's
// current collector) that list has new storage, or is being destroyed.
void reportListStorage(VHgc::GC* gc, const void* list, bool destroyed);

template <class Helper> class ListImpl {
public:
    using Value = typename Helper::Value;
    using Slot = typename Helper::Slot;
    using Storage = typename Helper::Storage;
    using Header = typename Helper::Header;

    // Room for max(4, capacity, count) entries, holding count values when
    // given. gc may be null for the FixedMalloc kinds.
    ListImpl(VHgc::GC* gc, uint32_t capacity, const Value* values = nullptr, uint32_t count = 0);
    ~ListImpl()
    {
        destroy();
        m_header.length = 0;
        Helper::detach(m_header);
    }
    ListImpl(const ListImpl&) = delete;
    ListImpl& operator=(const ListImpl&) = delete;

    uint32_t length() const { return m_header.length; }
    bool isEmpty() const { return m_header.length == 0; }
    bool hasNoStorage() const { return m_header.storage == nullptr; }
    // Kept beside the storage pointer when the storage is set, so that
    // appends need not ask the allocator.
    uint32_t capacity() const { return m_header.storage ? m_header.capacity : 0; }

    Value get(uint32_t index) const
    {
        verify();
        assert(index < m_header.length);
        return Helper::load(m_header.storage, index);
    }
    Value last() const
    {
        verify();
        assert(m_header.length > 0);
        return Helper::load(m_header.storage, m_header.length - 1);
    }

    // Stores at index; past the end the list grows to index + 1 and the
    // entries in between stay empty.
    void set(uint32_t index, Value value);
    // set below the length (index < length(), the caller's check): inline,
    // for the element stores of typed vectors.
    void setInRange(uint32_t index, Value value)
    {
        verify();
        assert(index < m_header.length);
        Helper::store(m_header.storage, index, value);
    }
    void add(Value value);
    // add when the storage has room (length() < capacity(), the caller's
    // check): inline, for the appends of typed vectors and arrays.
    void addInRoom(Value value)
    {
        // The header is read once: the build lets any store alias it, so
        // the store of the entry would otherwise make every field be read
        // again for the guard.
        Storage* storage = m_header.storage;
        const uint32_t n = m_header.length;
        const uint32_t cookie = listCookie();
        if (!storage || Helper::guard(storage) != (n ^ cookie)) [[unlikely]]
            Helper::crashOnCorrupt();
        assert(n < capacity());
        Helper::storeFresh(storage, n, value);
        if (n + 1 >= kListLengthLimit) [[unlikely]]
            VHgc::abortTooLargeAllocation();
        m_header.length = n + 1;
        Helper::guard(storage) = (n + 1) ^ cookie;
    }
    // copies copies of value at index (at the end when index >= length).
    void insert(uint32_t index, Value value, uint32_t copies = 1);
    // Replaces deleteCount entries at index by insertCount values from
    // values (zero/empty without). index + deleteCount <= length.
    void splice(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const Value* values = nullptr);
    // The same with values from other (a different list of the same kind),
    // starting at its entry start.
    void spliceFrom(
        uint32_t index, uint32_t insertCount, uint32_t deleteCount, const ListImpl& other, uint32_t start);
    void reverse();
    // Grows (the new entries empty) or shrinks (the cut entries dropped).
    void setLength(uint32_t n);
    // The length for callers that have filled or emptied the entries
    // themselves (entries past n must be empty when it returns, invariant
    // 2); n <= capacity. Both copies change together.
    void setRawLength(uint32_t n);
    // New storage of exactly max(4, n) entries (nothing when it already has
    // that many), keeping the first min(n, length).
    void setCapacity(uint32_t n);
    // Room for more entries past the length.
    void ensureCapacity(uint32_t more);
    // Drops every entry; storage larger than 4 entries is replaced by 4.
    void clear();
    // First/last index holding value; -1 when none.
    int32_t indexOf(Value value) const;
    int32_t lastIndexOf(Value value) const;
    Value removeAt(uint32_t index);
    Value removeLast();
    // Drops every entry and lets go of the storage; the list then has none.
    // Inline: an owner's destructor that destroys its list leaves nothing
    // for the list's own destructor to do but this test.
    void destroy()
    {
        if (m_header.storage)
            destroyStorage();
    }

    // The exact-tracing hook of the object that contains the list (collector
    // kinds).
    void gcTrace(VHgc::GC* gc) const { Helper::traceStorage(gc, m_header.storage); }

    // Asserts invariants 1-3 of the header comment.
    bool checkInvariants() const;

protected:
    void verify() const
    {
        const Storage* storage = m_header.storage;
        if (!storage || Helper::guard(storage) != (m_header.length ^ listCookie())) [[unlikely]]
            Helper::crashOnCorrupt();
    }
    // Both copies, the list's first; the too-large abort at 2^27.
    void commitLength(uint32_t n)
    {
        if (n >= kListLengthLimit) [[unlikely]]
            VHgc::abortTooLargeAllocation();
        m_header.length = n;
        Helper::guard(m_header.storage) = n ^ listCookie();
    }
    // Room for n entries in all.
    void makeRoom(uint64_t n)
    {
        if (n > capacity()) [[unlikely]]
            replaceStorage(listGrowthCapacity(n));
    }
    // New storage of capacity entries holding the first min(capacity,
    // length) entries, which it takes over as they are.
    void replaceStorage(uint32_t capacity);
    void adoptStorage(Storage* storage)
    {
        m_header.capacity = Helper::capacityOf(storage);
        Helper::setStorage(m_header, storage);
    }
    // The first storage, stored while the list is being made: the store
    // that initialises a new object takes no marking barrier (the
    // collector scans the objects the stack held again).
    void adoptFirstStorage(Storage* storage)
    {
        m_header.capacity = Helper::capacityOf(storage);
        Helper::setFirstStorage(m_header, storage);
    }
    Slot* slots() const { return Helper::slots(m_header.storage); }
    // destroy of a list that has storage.
    void destroyStorage();

    Header m_header;
};

// --- Out-of-line operations -------------------------------------------------

template <class Helper>
ListImpl<Helper>::ListImpl(VHgc::GC* gc, uint32_t capacity, const Value* values, uint32_t count)
{
    m_header.storage = nullptr;
    m_header.length = 0;
    Helper::init(m_header, gc);
    const uint32_t wanted = std::max({ kListMinCapacity, capacity, count });
    Helper::checkConstructionCapacity(wanted);
    adoptFirstStorage(Helper::allocate(m_header, gc, wanted));
    if (!values)
        return;
    for (uint32_t i = 0; i < count; ++i)
        Helper::storeFresh(m_header.storage, i, values[i]);
    commitLength(count);
}

template <class Helper> void ListImpl<Helper>::replaceStorage(uint32_t capacity)
{
    Storage* old = m_header.storage;
    const uint32_t kept = std::min(m_header.length, capacity);
    Storage* fresh = Helper::allocate(m_header, Helper::gcOf(m_header), capacity, kept);
    // A plain copy: the entries change block, not owner, so their counts
    // and weak references stay as they are.
    std::copy_n(Helper::slots(old), kept, Helper::slots(fresh));
    Helper::guard(fresh) = kept ^ listCookie();
    adoptStorage(fresh);
    m_header.length = kept;
    Helper::retire(m_header, old);
    if (VHgc::anyMemoryListener()) [[unlikely]]
        reportListStorage(Helper::gcOf(m_header), this, false);
}

template <class Helper> void ListImpl<Helper>::set(uint32_t index, Value value)
{
    verify();
    if (index < m_header.length) {
        Helper::store(m_header.storage, index, value);
        return;
    }
    makeRoom(uint64_t(index) + 1);
    Helper::store(m_header.storage, index, value);
    commitLength(index + 1);
}

template <class Helper> void ListImpl<Helper>::add(Value value)
{
    verify();
    const uint32_t n = m_header.length;
    makeRoom(uint64_t(n) + 1);
    Helper::storeFresh(m_header.storage, n, value);
    commitLength(n + 1);
}

template <class Helper> void ListImpl<Helper>::insert(uint32_t index, Value value, uint32_t copies)
{
    verify();
    const uint32_t n = m_header.length;
    makeRoom(uint64_t(n) + copies);
    if (index < n)
        Helper::move(m_header.storage, index + copies, index, n - index);
    else
        index = n;
    for (uint32_t i = 0; i < copies; ++i)
        Helper::store(m_header.storage, index + i, value);
    commitLength(n + copies);
}

template <class Helper>
void ListImpl<Helper>::splice(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const Value* values)
{
    verify();
    const uint32_t n = m_header.length;
    assert(uint64_t(index) + deleteCount <= n);
    const uint32_t tail = n - index - deleteCount;
    if (insertCount > deleteCount) {
        makeRoom(uint64_t(n) + (insertCount - deleteCount));
        Helper::move(m_header.storage, index + insertCount, index + deleteCount, tail);
    } else if (insertCount < deleteCount) {
        Helper::drop(m_header.storage, index + insertCount, index + deleteCount);
        Helper::move(m_header.storage, index + insertCount, index + deleteCount, tail);
    }
    // The first min(insertCount, deleteCount) slots still hold deleted
    // entries, which the kind's store drops as it overwrites them.
    for (uint32_t i = 0; i < insertCount; ++i)
        Helper::store(m_header.storage, index + i, values ? values[i] : Value());
    commitLength(uint32_t(uint64_t(n) + insertCount - deleteCount));
}

template <class Helper>
void ListImpl<Helper>::spliceFrom(
    uint32_t index, uint32_t insertCount, uint32_t deleteCount, const ListImpl& other, uint32_t start)
{
    assert(&other != this);
    other.verify();
    assert(uint64_t(start) + insertCount <= other.m_header.length);
    verify();
    const uint32_t n = m_header.length;
    assert(uint64_t(index) + deleteCount <= n);
    const uint32_t tail = n - index - deleteCount;
    if (insertCount > deleteCount) {
        makeRoom(uint64_t(n) + (insertCount - deleteCount));
        Helper::move(m_header.storage, index + insertCount, index + deleteCount, tail);
    } else if (insertCount < deleteCount) {
        Helper::drop(m_header.storage, index + insertCount, index + deleteCount);
        Helper::move(m_header.storage, index + insertCount, index + deleteCount, tail);
    }
    for (uint32_t i = 0; i < insertCount; ++i)
        Helper::store(m_header.storage, index + i, Helper::load(other.m_header.storage, start + i));
    commitLength(uint32_t(uint64_t(n) + insertCount - deleteCount));
}

template <class Helper> void ListImpl<Helper>::reverse()
{
    verify();
    if (m_header.length < 2)
        return;
    Helper::reverse(m_header.storage, m_header.length);
}

template <class Helper> void ListImpl<Helper>::setLength(uint32_t n)
{
    verify();
    const uint32_t old = m_header.length;
    if (n == old)
        return;
    if (n > old) {
        makeRoom(n);
        // Empty already (invariant 2); cleared all the same, as the kind
        // clears, so a grown list never shows an old value.
        Helper::drop(m_header.storage, old, n);
    } else {
        Helper::drop(m_header.storage, n, old);
    }
    commitLength(n);
}

template <class Helper> void ListImpl<Helper>::setRawLength(uint32_t n)
{
    verify();
    // A length past the storage would let the next operation reach outside
    // it: treated like a corrupt length.
    if (n > capacity()) [[unlikely]]
        Helper::crashOnCorrupt();
    commitLength(n);
}

template <class Helper> void ListImpl<Helper>::setCapacity(uint32_t n)
{
    verify();
    n = std::max(n, kListMinCapacity);
    if (n == capacity())
        return;
    Helper::checkConstructionCapacity(n);
    if (n < m_header.length) {
        Helper::drop(m_header.storage, n, m_header.length);
        commitLength(n);
    }
    replaceStorage(n);
}

template <class Helper> void ListImpl<Helper>::ensureCapacity(uint32_t more)
{
    verify();
    // Saturating: a request past 2^32 - 1 entries ends in the growth abort.
    const uint64_t wanted = std::min<uint64_t>(uint64_t(m_header.length) + more, UINT32_MAX);
    makeRoom(wanted);
}

template <class Helper> void ListImpl<Helper>::clear()
{
    verify();
    Helper::drop(m_header.storage, 0, m_header.length);
    commitLength(0);
    if (capacity() > kListMinCapacity)
        replaceStorage(kListMinCapacity);
}

template <class Helper> int32_t ListImpl<Helper>::indexOf(Value value) const
{
    verify();
    for (uint32_t i = 0; i < m_header.length; ++i)
        if (Helper::matches(m_header.storage, i, value))
            return int32_t(i);
    return -1;
}

template <class Helper> int32_t ListImpl<Helper>::lastIndexOf(Value value) const
{
    verify();
    for (uint32_t i = m_header.length; i-- > 0;)
        if (Helper::matches(m_header.storage, i, value))
            return int32_t(i);
    return -1;
}

template <class Helper> typename ListImpl<Helper>::Value ListImpl<Helper>::removeAt(uint32_t index)
{
    verify();
    const uint32_t n = m_header.length;
    assert(index < n);
    const Value value = Helper::take(m_header.storage, index);
    Helper::move(m_header.storage, index, index + 1, n - index - 1);
    commitLength(n - 1);
    return value;
}

template <class Helper> typename ListImpl<Helper>::Value ListImpl<Helper>::removeLast()
{
    verify();
    const uint32_t n = m_header.length;
    assert(n > 0);
    const Value value = Helper::take(m_header.storage, n - 1);
    commitLength(n - 1);
    return value;
}

template <class Helper> void ListImpl<Helper>::destroyStorage()
{
    Storage* storage = m_header.storage;
    verify();
    if (VHgc::anyMemoryListener()) [[unlikely]]
        reportListStorage(Helper::gcOf(m_header), this, true);
    Helper::release(storage, m_header.length);
    m_header.length = 0;
    m_header.storage = nullptr;
    Helper::retire(m_header, storage);
}

template <class Helper> bool ListImpl<Helper>::checkInvariants() const
{
    const Storage* storage = m_header.storage;
    if (!storage)
        return m_header.length == 0;
    const uint32_t cap = Helper::capacityOf(storage);
    bool ok = Helper::guard(storage) == (m_header.length ^ listCookie());
    ok = ok && m_header.capacity == cap;
    ok = ok && m_header.length <= cap && cap >= kListMinCapacity && m_header.length < kListLengthLimit;
    for (uint32_t i = m_header.length; ok && i < cap; ++i)
        ok = Helper::slots(storage)[i] == Slot();
    return ok;
}

} // namespace tvmplus
