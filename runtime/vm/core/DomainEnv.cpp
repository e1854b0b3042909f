// runtime/vm/core/DomainEnv.cpp
#include "runtime/vm/core/DomainEnv.h"

#include <cstring>

#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/HardeningCookies.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr uint32_t kScriptEnvsHint = 2;

// The guard's cookies: A and C pointer-sized, B 32 bits, taken from the
// process's random page (fixed before any VM exists) at offsets no other
// guard uses.
uintptr_t cookieA()
{
    uint64_t word;
    std::memcpy(&word, randomCookiePage() + 64, sizeof word);
    return uintptr_t(word);
}
uint32_t cookieB()
{
    uint32_t word;
    std::memcpy(&word, randomCookiePage() + 72, sizeof word);
    return word;
}
uintptr_t cookieC()
{
    uint64_t word;
    std::memcpy(&word, randomCookiePage() + 80, sizeof word);
    return uintptr_t(word);
}

} // namespace

// The hardened copy of the memory fields, 32 bytes of FixedMalloc.
struct DomainEnv::MemoryGuard {
    uintptr_t defaultMemory; // XOR A
    uintptr_t base; // XOR A
    uint32_t size; // XOR B
    uintptr_t baseXorSize; // base XOR size XOR A
};

DomainEnv* DomainEnv::create(TvmCore* core, Domain* domain, DomainEnv* parent)
{
    VHgc::GC* gc = core->gc();
    const uint32_t length = parent ? parent->m_chainLength + 1 : 1;
    const size_t extra = size_t(length) * sizeof(DomainEnv*);
    DomainEnv* env
        = new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized, extra) DomainEnv(length);
    DomainEnv** chain = env->chain();
    gc->writeBarrier(env, &chain[0], env);
    for (uint32_t k = 1; k < length; ++k)
        gc->writeBarrier(env, &chain[k], parent->chain()[k - 1]);
    gc->writeBarrier(env, &env->m_domain, domain);
    gc->writeBarrier(env, &env->m_scriptEnvs, HeapHashtable::create(gc, kScriptEnvsHint));
    // FixedMalloc never answers null: failure is the out-of-memory abort.
    env->m_defaultMemory = static_cast<uint8_t*>(VHgc::fixedMallocCalloc(1, kDefaultMemorySize));
    auto* guard = static_cast<MemoryGuard*>(VHgc::fixedMallocCalloc(1, sizeof(MemoryGuard)));
    env->m_guard = reinterpret_cast<uintptr_t>(guard) ^ cookieC();
    env->m_memoryBase = env->m_defaultMemory;
    env->m_memorySize = kDefaultMemorySize;
    env->writeGuard();
    return env;
}

DomainEnv::~DomainEnv()
{
    VHgc::fixedMallocFree(m_defaultMemory);
    m_defaultMemory = nullptr;
    m_memoryBase = nullptr;
    m_memorySize = 0;
    if (m_guard) {
        VHgc::fixedMallocFree(guard());
        m_guard = 0;
    }
    // The store may die in this same sweep; its weak list forgets us.
    m_memoryObject = nullptr;
    m_scriptEnvs = nullptr;
    m_domain = nullptr;
    m_toplevel = nullptr;
}

Toplevel* DomainEnv::ancestorsToplevel() const
{
    // chain()[0] is this environment itself.
    for (uint32_t k = 1; k < m_chainLength; ++k)
        if (Toplevel* t = chain()[k]->m_toplevel)
            return t;
    return nullptr;
}

void DomainEnv::setToplevel(Toplevel* toplevel)
{
    VHgc::GC::getGC(this)->writeBarrier(this, &m_toplevel, toplevel);
}

// --- Domain memory ---------------------------------------------------------------

DomainEnv::MemoryGuard* DomainEnv::guard() const
{
    return reinterpret_cast<MemoryGuard*>(m_guard ^ cookieC());
}

void DomainEnv::writeGuard()
{
    static_assert(sizeof(MemoryGuard) == 32);
    MemoryGuard* g = guard();
    const uintptr_t a = cookieA();
    g->defaultMemory = reinterpret_cast<uintptr_t>(m_defaultMemory) ^ a;
    g->base = reinterpret_cast<uintptr_t>(m_memoryBase) ^ a;
    g->size = m_memorySize ^ cookieB();
    g->baseXorSize = reinterpret_cast<uintptr_t>(m_memoryBase) ^ m_memorySize ^ a;
}

void DomainEnv::checkMemory() const
{
    const MemoryGuard* g = guard();
    const uintptr_t a = cookieA();
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_memoryBase);
    if ((g->defaultMemory ^ a) != reinterpret_cast<uintptr_t>(m_defaultMemory) || (g->base ^ a) != base
        || (g->size ^ cookieB()) != m_memorySize || (g->baseXorSize ^ a) != (base ^ m_memorySize))
        crashOnCorruptBuffer();
}

void DomainEnv::setDomainMemoryRange(uint8_t* base, uint32_t size)
{
    if ((guard()->defaultMemory ^ cookieA()) != reinterpret_cast<uintptr_t>(m_defaultMemory))
        crashOnCorruptBuffer();
    if (size < kDefaultMemorySize || !base) {
        base = m_defaultMemory;
        size = kDefaultMemorySize;
    }
    m_memoryBase = base;
    m_memorySize = size < kMaxMemorySize ? size : kMaxMemorySize;
    writeGuard();
    // The domain-memory size metric of the player's telemetry goes here
    // once telemetry exists.
}

bool DomainEnv::setDomainMemory(ByteArray* object)
{
    ByteArray* const previous = m_memoryObject;
    if (object) {
        // The store tells us its bytes at once when it accepts.
        if (!object->addSubscriber(this))
            return false;
        object->markSubscribed();
        if (previous && previous != object)
            previous->removeSubscriber(this);
        m_memoryObject = object;
        // Another worker may move bytes this store shares: the core then
        // tells this environment (renotifySharedDomainMemory).
        TvmCore::fromGC(VHgc::GC::getGC(this))->noteDomainMemoryUser(this);
        return true;
    }
    if (previous)
        previous->removeSubscriber(this);
    m_memoryObject = nullptr;
    setDomainMemoryRange(nullptr, 0);
    return true;
}

void DomainEnv::corruptGuardForTest()
{
    guard()->base ^= 8;
}

} // namespace tvmplus
