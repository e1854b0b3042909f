// tools/telemetry/script/ForwardConversionCache.cpp
#include "tools/telemetry/script/ForwardConversionCache.h"

#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "tools/telemetry/TlmValue.h"

namespace tvmplus {

namespace {
constexpr uint32_t kBuckets = 127;
}

ForwardConversionCache::ForwardConversionCache(Toplevel* toplevel, int32_t qmvVersion)
    : m_toplevel(toplevel)
    , m_qmvVersion(qmvVersion)
    , m_table(HeapHashtable::create(toplevel->core()->gc(), kBuckets))
    , m_root(toplevel->core()->gc(), &m_table, sizeof m_table)
{
}

ForwardConversionCache::~ForwardConversionCache()
{
    for (TlmValue* payload : m_payloads)
        payload->release();
}

TlmValue* ForwardConversionCache::find(Atom object) const
{
    const Atom index = m_table->get(object);
    return atomIsInt(index) ? m_payloads[size_t(atomIntValue(index))] : nullptr;
}

void ForwardConversionCache::enter(Atom object, TlmValue* payload)
{
    payload->retain();
    m_table->add(object, intToAtom(int32_t(m_payloads.size())), m_toplevel);
    m_payloads.push_back(payload);
}

void freeConversionCache(ForwardConversionCache* cache)
{
    delete cache;
}

} // namespace tvmplus
