// runtime/vm/core/ClassIndexTable.cpp
#include "runtime/vm/core/ClassIndexTable.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// A manifest that does not match its library: nothing sound can follow.
[[noreturn, gnu::noinline]] void crashOnDamagedLibrary()
{
    __builtin_trap();
}

} // namespace

ClassIndexTable* ClassIndexTable::create(
    VHgc::GC* gc, MethodEnv* scriptEnv, int32_t slotCount, ClassClosureFinder finder)
{
    const int32_t count = slotCount > 0 ? slotCount : 0;
    // Class counts come from a parsed block (below 2^30), so this cannot
    // overflow; the collector refuses what it cannot represent.
    const size_t extra = count > 1 ? size_t(count - 1) * sizeof(ScriptObject*) : 0;
    auto* table = new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized, extra)
        ClassIndexTable(scriptEnv, count, finder);
    gc->writeBarrier(table, &table->m_scriptEnv, scriptEnv);
    return table;
}

ClassIndexTable::~ClassIndexTable()
{
    for (int32_t i = 0; i < m_slotCount; ++i)
        releaseFieldOfDying(this, &m_slots[i]);
    m_scriptEnv = nullptr;
}

void ClassIndexTable::setClassClosure(int32_t index, ScriptObject* classObject)
{
    if (index < 0 || index >= m_slotCount || m_slots[index])
        return;
    storeCountedField(VHgc::GC::getGC(this), this, &m_slots[index], classObject);
}

ScriptObject* resolveClassClosureByIndex(ClassIndexTable* manifest, int32_t index)
{
    if (index < 0 || index >= manifest->slotCount())
        crashOnDamagedLibrary();
    if (ScriptObject* filled = manifest->classClosureAt(index)) [[likely]]
        return filled;
    MethodEnv* env = manifest->scriptEnv();
    PoolObject* pool = env && env->method() ? env->method()->pool() : nullptr;
    if (!pool || uint32_t(index) >= pool->classCount())
        crashOnDamagedLibrary();
    Traits* classTraits = pool->getClassTraits(uint32_t(index));
    ScriptObject* classObject
        = classTraits && manifest->finder() ? manifest->finder()(env, classTraits) : nullptr;
    if (!classObject)
        crashOnDamagedLibrary();
    manifest->setClassClosure(index, classObject);
    return classObject;
}

} // namespace tvmplus
