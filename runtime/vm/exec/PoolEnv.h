// runtime/vm/exec/PoolEnv.h
//
// PoolEnv: the run-time environment of one constant pool in one domain:
// the pool, its domain environment, its code context, one call counter per
// method index and the table of method environments registered by method
// index.
//
// Invariant: the counter and environment tables have pool->methodCount()
// entries; an environment entry is set at most once (the first wins).
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class CodeContext;
class DomainEnv;
class MethodEnv;
class PoolObject;
class ScriptObject;

class PoolEnv : public VHgc::GCFinalizedObject {
public:
    static PoolEnv* create(VHgc::GC* gc, PoolObject* pool, CodeContext* codeContext);
    ~PoolEnv() override;

    PoolObject* pool() const { return m_pool; }
    CodeContext* codeContext() const { return m_codeContext; }
    // The domain environment the pool was loaded into (its domain memory
    // serves the memory instructions); null for pools tests make alone.
    DomainEnv* domainEnv() const { return m_domainEnv; }
    void setDomainEnv(DomainEnv* env);
    uint32_t methodCount() const { return m_methodCount; }

    // The environment registered for method index i, or null.
    MethodEnv* methodEnv(uint32_t i) const { return i < m_methodCount ? m_methodEnvs[i] : nullptr; }
    // Registers env at i when the entry is empty; answers whether it did.
    bool registerMethodEnv(uint32_t i, MethodEnv* env);

    // The definition cache's slot of multiname index i (the global object
    // that defines that name, once found; aotDefinition fills it). The
    // cache is made on first use.
    ScriptObject** definitionSlot(uint32_t i);

    uint64_t callCount(uint32_t i) const { return i < m_methodCount ? m_callCounts[i] : 0; }
    void countCall(uint32_t i)
    {
        if (i < m_methodCount)
            ++m_callCounts[i];
    }

private:
    PoolEnv(
        PoolObject* pool, CodeContext* codeContext, uint32_t methodCount, MethodEnv** envs, uint64_t* counts)
        : m_pool(pool)
        , m_codeContext(codeContext)
        , m_methodCount(methodCount)
        , m_methodEnvs(envs)
        , m_callCounts(counts)
    {
    }

    PoolObject* m_pool;
    CodeContext* m_codeContext;
    DomainEnv* m_domainEnv = nullptr;
    // Collected array of multinameCount counted references, or null.
    ScriptObject** m_definitions = nullptr;
    uint32_t m_methodCount;
    // Collected array of environments; the counters live outside the
    // collected heap and go with the destructor.
    MethodEnv** m_methodEnvs;
    uint64_t* m_callCounts;
};

} // namespace tvmplus
