// runtime/vm/exec/MethodInfo.cpp
#include "runtime/vm/exec/MethodInfo.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

MethodInfo* MethodInfo::create(VHgc::GC* gc, int32_t methodId, PoolObject* pool,
    const uint8_t* signaturePosition, uint8_t recordFlags, const NativeMethodEntry* native)
{
    return new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero)
        MethodInfo(methodId, pool, signaturePosition, recordFlags, native);
}

MethodInfo* MethodInfo::create(VHgc::GC* gc, String* printableName, uint32_t flags, uint8_t furtherFlags)
{
    MethodInfo* method = create(gc, -1, nullptr, nullptr, 0, nullptr);
    method->m_flags = flags;
    method->m_furtherFlags = furtherFlags;
    storeCountedField(gc, method, &method->m_name, printableName);
    return method;
}

MethodInfo::~MethodInfo()
{
    releaseFieldOfDying(this, &m_name);
}

MethodInfo::MethodInfo(int32_t methodId, PoolObject* pool, const uint8_t* signaturePosition,
    uint8_t recordFlags, const NativeMethodEntry* native)
    : m_pool(pool)
    , m_signaturePosition(signaturePosition)
    , m_methodId(methodId)
    , m_flags(recordFlags)
{
    if (native) {
        m_flags |= kNative;
        m_handler = reinterpret_cast<uintptr_t>(native->handler);
        m_handlerWord2 = native->handlerAdjustment;
        m_bodyOrThunk = reinterpret_cast<uintptr_t>(native->thunk);
        m_furtherFlags |= kHasNativeThunk;
    } else {
        // A record may carry the native flag without an implementation (only
        // accepted under the verify-only setting); it never runs.
        m_flags &= ~uint32_t(kNative);
        m_flags |= kMayRunAsBytecode;
    }
}

void MethodInfo::setCompiled(CompiledMethodProc function)
{
    m_flags = (m_flags | kNative) & ~uint32_t(kMayRunAsBytecode);
    m_furtherFlags |= kCompiledAheadOfTime;
    m_handler = reinterpret_cast<uintptr_t>(function);
    m_handlerWord2 = 0;
    m_bodyOrThunk = 0;
}

void MethodInfo::setOsrThreshold(uint32_t threshold)
{
    m_handlerWord2 = threshold;
    if (threshold)
        m_furtherFlags |= kOsrEnabled;
    else
        m_furtherFlags &= uint8_t(~kOsrEnabled);
}

Traits* MethodInfo::declaringTraits() const
{
    // A scope chain (tag 1) names its Traits itself; chains arrive with
    // scope chains, so only the Traits form is set today.
    if (m_declaringScope & kScopeChainTag)
        return nullptr;
    return reinterpret_cast<Traits*>(m_declaringScope);
}

bool MethodInfo::makeMethodOf(Traits* t)
{
    m_furtherFlags |= kMakeMethodOfCalled;
    if (m_declaringScope > kScopeChainTag)
        return false;
    gc()->writeBarrier(this, &m_declaringScope, reinterpret_cast<uintptr_t>(t));
    m_flags |= kBoundToTraits;
    return true;
}

Traits* MethodInfo::activationTraits() const
{
    if (m_activation & kScopeChainTag)
        return nullptr;
    return reinterpret_cast<Traits*>(m_activation);
}

void MethodInfo::setActivationTraits(Traits* t)
{
    gc()->writeBarrier(this, &m_activation, reinterpret_cast<uintptr_t>(t));
}

} // namespace tvmplus
