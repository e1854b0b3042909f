// runtime/vm/exec/PoolEnv.cpp
#include "runtime/vm/exec/PoolEnv.h"

#include <cstdlib>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/PoolObject.h"

namespace tvmplus {

PoolEnv* PoolEnv::create(VHgc::GC* gc, PoolObject* pool, CodeContext* codeContext)
{
    const uint32_t count = pool ? pool->methodCount() : 0;
    auto** envs = static_cast<MethodEnv**>(
        gc->alloc(count ? count * sizeof(MethodEnv*) : sizeof(MethodEnv*), VHgc::AllocHasPointers | VHgc::AllocZero));
    auto* counts = static_cast<uint64_t*>(std::calloc(count ? count : 1, sizeof(uint64_t)));
    if (!counts)
        abort();
    return new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero)
        PoolEnv(pool, codeContext, count, envs, counts);
}

PoolEnv::~PoolEnv()
{
    std::free(m_callCounts);
    m_callCounts = nullptr;
}

bool PoolEnv::registerMethodEnv(uint32_t i, MethodEnv* env)
{
    if (i >= m_methodCount || m_methodEnvs[i])
        return false;
    gc()->writeBarrier(m_methodEnvs, &m_methodEnvs[i], env);
    return true;
}

} // namespace tvmplus
