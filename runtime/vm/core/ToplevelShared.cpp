// runtime/vm/core/ToplevelShared.cpp
//
// The toplevel's maps from shared native state to the script objects that
// stand for it here, and the package-level atomics over domain memory.
#include <atomic>

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakValueHashtable.h"

namespace tvmplus {

namespace {

// Addresses are 8-aligned and below 2^56: shifted, they make int atoms.
Atom addressKey(const void* key)
{
    // The three bits dropped are zero, so different addresses keep different keys: 0x1000 becomes
    // 0x200 and 0x1008 becomes 0x201.
    return int53ToAtom(int64_t(reinterpret_cast<uintptr_t>(key) >> 3));
}

// Keeps the low 52 bits, so ids must differ there to have entries of their own: 5 and 2^52 + 5
// share key 5.
Atom idKey(uint64_t id)
{
    return int53ToAtom(int64_t(id & ((uint64_t(1) << 52) - 1)));
}

// A table not made yet reads as empty, so finding does not create one.
ScriptObject* findIn(HeapHashtable* table, Atom key)
{
    if (!table)
        return nullptr;
    const Atom found = table->get(key);
    return atomIsObject(found) && !atomIsNull(found) ? reinterpret_cast<ScriptObject*>(atomPointerBits(found))
                                                     : nullptr;
}

} // namespace

void Toplevel::registerSharedByteArray(const void* key, ScriptObject* object)
{
    if (!m_sharedObjects)
        storeField<HeapHashtable*>(gc(), this, &m_sharedObjects, WeakValueHashtable::create(gc(), 8));
    // The object registered first keeps the key for as long as the table still finds it; a later
    // one is ignored.
    if (!findIn(m_sharedObjects, addressKey(key)))
        m_sharedObjects->add(addressKey(key), object->toAtom(), this);
}

ScriptObject* Toplevel::findSharedByteArray(const void* key)
{
    return findIn(m_sharedObjects, addressKey(key));
}

// Ids have a table apart from addresses because their keys can coincide: id 0x200 and address
// 0x1000 both give 0x200.
void Toplevel::registerTransferredByteArray(uint64_t id, ScriptObject* object)
{
    if (!m_transferredObjects)
        storeField<HeapHashtable*>(gc(), this, &m_transferredObjects, WeakValueHashtable::create(gc(), 8));
    if (!findIn(m_transferredObjects, idKey(id)))
        m_transferredObjects->add(idKey(id), object->toAtom(), this);
}

ScriptObject* Toplevel::findTransferredByteArray(uint64_t id)
{
    return findIn(m_transferredObjects, idKey(id));
}

int32_t Toplevel::casi32(int32_t address, int32_t expected, int32_t newValue)
{
    // The atomic access below needs a word aligned to 4 bytes: address 6 leaves 2 and is refused.
    if ((uint32_t(address) & 3) != 0)
        throwRangeError(errors::kError1506);
    CodeContext* context = m_core->currentCodeContext();
    DomainEnv* domain = context ? context->domainEnv() : nullptr;
    // Without a domain the size is 0 and the range check throws, so domain is not null past it.
    // With 16 bytes the last valid address is 12.
    const uint32_t size = domain ? domain->memorySize() : 0;
    // The address is a signed int: a negative one lies outside every range.
    if (size < 4 || address < 0 || uint32_t(address) > size - 4)
        throwRangeError(errors::kError1506);
    auto* word = reinterpret_cast<int32_t*>(domain->memoryBase() + address);
    std::atomic_ref<int32_t> atomicWord(*word);
    int32_t found = expected;
    // A failed exchange writes the word's real value into found; a successful one leaves expected
    // there, so both return the old value. With 5 expected and 9 new, a word of 5 becomes 9 and
    // returns 5, while a word of 7 stays and returns 7. The strong form does not fail spuriously,
    // which would return expected with nothing stored.
    atomicWord.compare_exchange_strong(found, newValue, std::memory_order_seq_cst);
    return found;
}

void Toplevel::mfence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

} // namespace tvmplus
