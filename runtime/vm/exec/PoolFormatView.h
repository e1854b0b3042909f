// runtime/vm/exec/PoolFormatView.h
//
// PoolFormatView: a pool's constants as the instruction printer
// (TvmCore::formatOpcode) reads them; the verifier's and the interpreter's
// traces print instructions through it.
#pragma once

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/OpcodeFormat.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

class PoolFormatView final : public OpcodeFormatPool {
public:
    explicit PoolFormatView(PoolObject* pool)
        : m_pool(pool)
    {
    }
    uint32_t intCount() const override { return m_pool->intCount(); }
    int32_t intAt(uint32_t i) const override { return m_pool->intAt(i); }
    uint32_t uintCount() const override { return m_pool->uintCount(); }
    uint32_t uintAt(uint32_t i) const override { return m_pool->uintAt(i); }
    uint32_t doubleCount() const override { return m_pool->doubleCount(); }
    double doubleAt(uint32_t i) const override
    {
        const Atom a = m_pool->doubleAt(i);
        return atomIsDouble(a) ? atomDoubleValue(a) : 0.0;
    }
    uint32_t stringCount() const override { return m_pool->stringCount(); }
    String* stringAt(uint32_t i) const override { return m_pool->getString(i); }
    uint32_t namespaceCount() const override { return m_pool->namespaceCount(); }
    Namespace* namespaceAt(uint32_t i) const override { return m_pool->getNamespace(i); }
    uint32_t methodCount() const override { return m_pool->methodCount(); }
    String* methodNameAt(uint32_t i) const override
    {
        MethodInfo* m = m_pool->getMethodInfo(i);
        return m ? m->getMethodName() : nullptr;
    }
    uint32_t classCount() const override { return m_pool->classCount(); }
    const Traits* classTraitsAt(uint32_t i) const override { return m_pool->getClassTraits(i); }
    uint32_t multinameCount() const override { return m_pool->multinameCount(); }
    void writeMultiname(TextWriter& writer, uint32_t i) const override
    {
        if (const Multiname* name = m_pool->precomputedMultiname(i))
            name->format(writer);
    }

private:
    PoolObject* m_pool;
};

} // namespace tvmplus
