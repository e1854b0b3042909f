// runtime/vm/core/PoolObject.cpp
#include "runtime/vm/core/PoolObject.h"

#include <new>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr uint32_t kPoolFlags = VHgc::AllocZero | VHgc::AllocHasPointers;
constexpr uint32_t kTableFlags = VHgc::AllocZero | VHgc::AllocHasPointers;

// A zeroed collected array of count entries of size bytes, scanned
// conservatively; the byte size is checked in 64 bits by the collector.
void* newTable(VHgc::GC* gc, uint32_t count, size_t size)
{
    return gc->alloc(size_t(uint64_t(count ? count : 1) * size), kTableFlags);
}

} // namespace

PoolObject::PoolObject(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion)
    : m_core(core), m_dataStart(data), m_dataEnd(data + length), m_apiVersion(apiVersion)
{
}

PoolObject* PoolObject::create(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion)
{
    PoolObject* pool = new (core->gc(), kPoolFlags) PoolObject(core, data, length, apiVersion);
    pool->m_namedTraits = MultinameHashtable::create(core->gc(), 8, MultinameHashtable::Values::Pointers);
    return pool;
}

void PoolObject::setMultinameCount(uint32_t count)
{
    m_multinames = static_cast<Multiname*>(newTable(m_core->gc(), count, sizeof(Multiname)));
    for (uint32_t i = 0; i < count; ++i)
        new (&m_multinames[i]) Multiname();
    m_multinameCount = count;
}

void PoolObject::setMultiname(uint32_t index, const Multiname& name)
{
    if (index > 0 && index < m_multinameCount)
        Multiname::storeInto(m_core->gc(), m_multinames, &m_multinames[index], name);
}

void PoolObject::setMethodCount(uint32_t count)
{
    m_methods = static_cast<MethodInfo**>(newTable(m_core->gc(), count, sizeof(MethodInfo*)));
    m_methodCount = count;
}

void PoolObject::setMethod(uint32_t index, MethodInfo* method)
{
    if (index < m_methodCount)
        storeField(m_core->gc(), m_methods, &m_methods[index], method);
}

void PoolObject::setClassCount(uint32_t count)
{
    m_classes = static_cast<Traits**>(newTable(m_core->gc(), count, sizeof(Traits*)));
    m_classCount = count;
}

void PoolObject::setClass(uint32_t index, Traits* classTraits)
{
    if (index < m_classCount)
        storeField(m_core->gc(), m_classes, &m_classes[index], classTraits);
}

void PoolObject::addNamedTraits(String* name, Namespace* ns, Traits* traits)
{
    m_namedTraits->add(name, ns, reinterpret_cast<uintptr_t>(traits));
}

const Multiname* PoolObject::multinameAt(uint32_t index) const
{
    return index > 0 && index < m_multinameCount ? &m_multinames[index] : nullptr;
}

bool PoolObject::parseMultinameAt(uint32_t index, Multiname& out, Toplevel* toplevel) const
{
    const Multiname* m = multinameAt(index);
    if (!m) {
        if (toplevel)
            raiseScriptError(toplevel, ScriptErrorClass::VerifyError, 1032, std::to_string(index),
                             std::to_string(m_multinameCount));
        return false;
    }
    const bool plain = !m->isAttribute() && !m->isRuntimeName() && !m->isRuntimeNamespace() && m->name()
        && m->namespaceAt(0) && (m->isQualified() || (m->isNamespaceSet() && m_allowNamespaceSetNames));
    if (!plain) {
        if (toplevel)
            raiseScriptError(toplevel, ScriptErrorClass::VerifyError, 1033, std::to_string(index));
        return false;
    }
    out = *m;
    return true;
}

Traits* PoolObject::resolveTypeName(uint32_t index, Toplevel*) const
{
    const Multiname* m = multinameAt(index);
    if (!m || m->isAnyName())
        return nullptr;
    const uint64_t found = m_namedTraits->getMulti(*m);
    return found == MultinameHashtable::kAmbiguous ? nullptr : reinterpret_cast<Traits*>(uintptr_t(found));
}

} // namespace tvmplus
