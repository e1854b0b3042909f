// runtime/vm/exec/PoolEnv.cpp
#include "runtime/vm/exec/PoolEnv.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/PoolObject.h"

namespace tvmplus {

PoolEnv* PoolEnv::create(VHgc::GC* gc, PoolObject* pool, CodeContext* codeContext)
{
    const uint32_t count = pool ? pool->methodCount() : 0;
    auto** envs = static_cast<MethodEnv**>(gc->alloc(
        count ? count * sizeof(MethodEnv*) : sizeof(MethodEnv*), VHgc::AllocHasPointers | VHgc::AllocZero));
    // The object before its counters: were the object's allocation to end in
    // the out-of-memory abort, counters made first would be lost, while the
    // object's destructor frees them once they are its.
    auto* env = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero)
        PoolEnv(pool, codeContext, count, envs, nullptr);
    env->m_callCounts = static_cast<uint64_t*>(
        VHgc::systemAlloc(size_t(count ? count : 1) * sizeof(uint64_t), VHgc::kSystemAllocZero));
    return env;
}

PoolEnv::~PoolEnv()
{
    VHgc::systemFree(m_callCounts);
    m_callCounts = nullptr;
}

void PoolEnv::setDomainEnv(DomainEnv* env)
{
    gc()->writeBarrier(this, &m_domainEnv, env);
}

ScriptObject** PoolEnv::definitionSlot(uint32_t i)
{
    if (!m_definitions) {
        const uint32_t count = m_pool->multinameCount();
        auto** table = static_cast<ScriptObject**>(gc()->alloc(
            size_t(count ? count : 1) * sizeof(ScriptObject*), VHgc::AllocHasPointers | VHgc::AllocZero));
        gc()->writeBarrier(this, &m_definitions, table);
    }
    return &m_definitions[i];
}

bool PoolEnv::registerMethodEnv(uint32_t i, MethodEnv* env)
{
    if (i >= m_methodCount || m_methodEnvs[i])
        return false;
    gc()->writeBarrier(m_methodEnvs, &m_methodEnvs[i], env);
    return true;
}

} // namespace tvmplus
