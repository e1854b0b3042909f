// tools/telemetry/script/ReverseConversionCache.cpp
#include "tools/telemetry/script/ReverseConversionCache.h"

#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A payload is no script object: the table keys it by its address as an
// integer (user-space addresses, divided by their 8-byte alignment, lie
// well inside the integer atoms' range). The value being converted holds
// every payload, so no address is reused while the cache lives.
Atom payloadKey(const TlmValue* payload)
{
    return int53ToAtom(int64_t(reinterpret_cast<uintptr_t>(payload) >> 3));
}

constexpr uint32_t kInitialCapacity = 2;

} // namespace

ReverseConversionCache::ReverseConversionCache(Toplevel* toplevel)
    : VHgc::GCRoot(toplevel->core()->gc(), &m_table, sizeof m_table)
    , m_toplevel(toplevel)
    , m_table(HeapHashtable::create(toplevel->core()->gc(), kInitialCapacity))
{
}

Atom ReverseConversionCache::find(const TlmValue* payload) const
{
    return m_table->get(payloadKey(payload));
}

void ReverseConversionCache::enter(const TlmValue* payload, Atom object)
{
    m_table->add(payloadKey(payload), object, m_toplevel);
}

} // namespace tvmplus
