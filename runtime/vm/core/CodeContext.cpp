// runtime/vm/core/CodeContext.cpp
#include "runtime/vm/core/CodeContext.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/DomainEnv.h"

namespace tvmplus {

CodeContext* CodeContext::create(VHgc::GC* gc, DomainEnv* env, CompatibilityFlags* flags)
{
    return new (gc, kObjectFlags) CodeContext(env, flags);
}

CodeContext::CodeContext(DomainEnv* env, CompatibilityFlags* flags)
    : m_domainEnv(nullptr)
    , m_compatibilityFlags(nullptr)
{
    VHgc::GC* collector = gc();
    collector->writeBarrier(this, &m_domainEnv, env);
    collector->writeBarrier(this, &m_compatibilityFlags, flags);
}

} // namespace tvmplus
