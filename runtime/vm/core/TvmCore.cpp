// runtime/vm/core/TvmCore.cpp: construction, destruction, settings,
// interrupts, collection hooks and the regular-expression factory of the
// core.
#include "runtime/vm/core/TvmCore.h"

#include <cstring>

#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/SafepointParking.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodSelectionRule.h"

namespace tvmplus {

TvmCore::TvmCore(VHgc::GC* gc, int32_t apiVersionSeries)
    : VHgc::GCRoot(gc, this, sizeof(TvmCore))
    , m_gc(gc)
    , m_apiVersionSeries(apiVersionSeries)
    , m_activeSeriesMask(1u << apiVersionSeries)
{
    // This core's heap may reuse addresses that a look-up cache holds from
    // one gone (LookupEpoch.h).
    lookup_epoch::advance();
    // ~TvmCore runs only for a finished constructor: an out-of-memory abort
    // while the constants are made lets go of those made and of the
    // collector here, before the memory of the core goes.
    struct UnfinishedConstruction {
        TvmCore* core;
        ~UnfinishedConstruction()
        {
            if (!core)
                return;
            core->releaseConstants();
            if (core->m_gc->core() == core)
                core->m_gc->setCore(nullptr);
        }
    } unfinished { this };
    // Strings reach their core through the collector from the first one on.
    gc->setCore(this);
    internConstants();
    unfinished.core = nullptr;
}

void TvmCore::internConstants()
{
    for (uint32_t i = 0; i < kConstantStringCount; ++i)
        m_constants[i] = addConstant(kConstantStringTexts[i], ConstantString(i) != kUninternedConstant);
    uint64_t nanBits = kCanonicalNaNBits;
    double nan;
    std::memcpy(&nan, &nanBits, sizeof nan);
    m_nanAtom = doubleToAtom(nan);

    // One-byte names: created from one byte of this table, which lives as
    // long as the process (the interned string may be static over it).
    static const char kUnits[128] = {
        0,
        1,
        2,
        3,
        4,
        5,
        6,
        7,
        8,
        9,
        10,
        11,
        12,
        13,
        14,
        15,
        16,
        17,
        18,
        19,
        20,
        21,
        22,
        23,
        24,
        25,
        26,
        27,
        28,
        29,
        30,
        31,
        32,
        33,
        34,
        35,
        36,
        37,
        38,
        39,
        40,
        41,
        42,
        43,
        44,
        45,
        46,
        47,
        48,
        49,
        50,
        51,
        52,
        53,
        54,
        55,
        56,
        57,
        58,
        59,
        60,
        61,
        62,
        63,
        64,
        65,
        66,
        67,
        68,
        69,
        70,
        71,
        72,
        73,
        74,
        75,
        76,
        77,
        78,
        79,
        80,
        81,
        82,
        83,
        84,
        85,
        86,
        87,
        88,
        89,
        90,
        91,
        92,
        93,
        94,
        95,
        96,
        97,
        98,
        99,
        100,
        101,
        102,
        103,
        104,
        105,
        106,
        107,
        108,
        109,
        110,
        111,
        112,
        113,
        114,
        115,
        116,
        117,
        118,
        119,
        120,
        121,
        122,
        123,
        124,
        125,
        126,
        127,
    };
    for (uint32_t u = 0; u < 128; ++u) {
        m_charStrings[u] = internStringLatin1Len(&kUnits[u], 1);
        retainCounted(m_charStrings[u]);
    }
    for (uint32_t i = 0; i < kWorkerStateStringCount; ++i)
        m_workerStateStrings[i] = addConstant(kWorkerStateStringTexts[i], true);

    m_booleanStrings[0] = constant(ConstantString::false_);
    m_booleanStrings[1] = constant(ConstantString::true_);
    retainCounted(m_booleanStrings[0]);
    retainCounted(m_booleanStrings[1]);
    String* empty = internStringLatin1("");
    retainCounted(empty);
    m_emptyString = empty; // from here on, creation hands out canonical strings

    m_publicNamespace = internNamespace(newNamespaceForIndex(m_emptyString, Namespace::kPublic, 0));
    retainCounted(m_publicNamespace);

    // The empty URI's public namespaces are versioned, one per API index.
    m_versionedUris = HeapHashtable::create(m_gc, 2);
    m_versionedUris->add(m_emptyString->toAtom(), kTrueAtom, nullptr);
    m_publicNamespaces = NamespaceSet::create(m_gc, kApiIndexCount);
    for (int32_t i = 0; i < kApiIndexCount; ++i)
        m_publicNamespaces->setMember(
            uint32_t(i), internNamespace(newNamespaceForIndex(m_emptyString, Namespace::kPublic, i)));
}

String* TvmCore::addConstant(const char* text, bool intern)
{
    String* s
        = intern ? internStringLatin1(text) : String::createLatin1(this, text, -1, String::kWidthAuto, true);
    retainCounted(s);
    return s;
}

String* TvmCore::workerStateName(int32_t state) const
{
    if (state < 0 || uint32_t(state) >= kWorkerStateStringCount)
        return nullptr;
    return m_workerStateStrings[state];
}

void TvmCore::releaseConstants()
{
    // Reverse order of making: worker states, one-character strings, then
    // the named constants back to "constructor".
    for (uint32_t i = kWorkerStateStringCount; i-- > 0;)
        releaseCounted(m_workerStateStrings[i]);
    for (uint32_t u = 128; u-- > 0;)
        releaseCounted(m_charStrings[u]);
    for (uint32_t i = kConstantStringCount; i-- > 0;)
        releaseCounted(m_constants[i]);
    releaseCounted(m_publicNamespace);
    releaseCounted(m_booleanStrings[0]);
    releaseCounted(m_booleanStrings[1]);
    releaseCounted(m_emptyString);
    std::memset(m_workerStateStrings, 0, sizeof m_workerStateStrings);
    std::memset(m_charStrings, 0, sizeof m_charStrings);
    std::memset(m_constants, 0, sizeof m_constants);
    m_publicNamespace = nullptr;
    m_booleanStrings[0] = m_booleanStrings[1] = nullptr;
    m_emptyString = nullptr;
}

TvmCore::~TvmCore()
{
    // What the caches hold of this core is about to go, without a sweep.
    lookup_epoch::advance();
    // The sampler goes first: it is its collector's listener and reads the
    // core's call stack.
    m_sampler.reset();
    flushCaches();
    m_regexpCache.clear();
    releaseConstants();
    // The intern tables release their entries and the collection hook
    // leaves the collector's list as members are destroyed; the collector
    // forgets the core first.
    if (m_gc->core() == this)
        m_gc->setCore(nullptr);
    setIsolateRef(nullptr);
}

void TvmCore::setIsolateRef(IsolateRef* isolate)
{
    if (isolate)
        isolate->retainIsolate();
    IsolateRef* old = m_isolateRef;
    m_isolateRef = isolate;
    if (old)
        old->releaseIsolate();
}

int32_t TvmCore::getIsolateDesc() const
{
    return m_isolateRef ? m_isolateRef->isolateDescriptor() : -1;
}

void TvmCore::applySettings(const TvmCoreInitialSettings& settings)
{
    m_config.verbose = settings.verbose;
    m_config.runMode = settings.runMode;
    setCacheSize(settings.cacheSizes);
}

void TvmCore::setCacheSize(const CacheSizes& sizes)
{
    if (isVerbose(kVerboseTraits)) {
        m_console.write("setCacheSize: bindings ").writeHex64(sizes.bindings);
        m_console.write(" metadata ").writeHex64(sizes.metadata).write("\n");
    }
    m_bindingsCache.resize(sizes.bindings);
    m_metadataCache.resize(sizes.metadata);
    m_methodsCache.resize(sizes.methods);
}

void TvmCore::flushCaches()
{
    m_bindingsCache.flush();
    m_metadataCache.flush();
    m_methodsCache.flush();
}

uint32_t TvmCore::compatibilityBitsForVersion(int32_t version)
{
    return CompatibilityFlags::bitsForVersion(version);
}

CompatibilityFlags* TvmCore::createCompatibilityFlags(int32_t version)
{
    return new (m_gc) CompatibilityFlags(CompatibilityFlags::bitsForVersion(version));
}

const char* TvmCore::identifyDomain(const Domain* domain) const
{
    return domain && domain == m_builtinDomain ? "builtin" : nullptr;
}

void TvmCore::raiseInterrupt(int32_t reason)
{
    int32_t seen = m_interruptReason.load(std::memory_order_seq_cst);
    for (;;) {
        if (seen != kSafepointRequest) {
            // A safepoint request (0 to 3) arriving meanwhile is not
            // overwritten: the exchange fails and the reason waits for it.
            if (m_interruptReason.compare_exchange_weak(seen, reason, std::memory_order_seq_cst))
                return;
            continue;
        }
        // A request that arrives while a safepoint is being served must not
        // overwrite it: it waits and is handled once the thread has parked.
        m_pendingInterruptReason.store(reason, std::memory_order_seq_cst);
        seen = m_interruptReason.load(std::memory_order_seq_cst);
        if (seen == kSafepointRequest)
            return; // the thread takes the word after this: it sees the reason
        // The thread took the request meanwhile and may have looked for a
        // pending reason before it was stored: whoever takes it owns it.
        reason = m_pendingInterruptReason.exchange(kNoInterrupt, std::memory_order_seq_cst);
        if (reason == kNoInterrupt)
            return;
    }
}

void TvmCore::parkForSafepoint()
{
    SafepointRecordAccess* record = currentSafepointRecord();
    runWithRegistersSpilled(
        [](void* stackPosition, void* argument) {
            parkAtSafepoint(static_cast<SafepointRecordAccess*>(argument), stackPosition);
        },
        record);
}

void TvmCore::handleInterrupt(MethodEnv* env, bool allowed)
{
    int32_t reason = m_interruptReason.load(std::memory_order_seq_cst);
    if (allowed && reason != kNoInterrupt && reason != kSafepointRequest) {
        // The reason about to be taken supersedes one that waited. Cleared
        // before the word is taken: while the word holds a reason no
        // safepoint request enters it, and raisers hand reasons over only
        // while it holds a request, so nothing handed over is lost.
        m_pendingInterruptReason.store(kNoInterrupt, std::memory_order_seq_cst);
    }
    reason = m_interruptReason.exchange(kNoInterrupt, std::memory_order_seq_cst);
    if (reason == kSafepointRequest) {
        if (SafepointRecordAccess* record = currentSafepointRecord()) {
            if (record->safepointInProgress())
                parkForSafepoint();
            if (!allowed)
                return;
            reason = m_pendingInterruptReason.exchange(kNoInterrupt, std::memory_order_seq_cst);
            if (reason != kNoInterrupt)
                interrupt(env, reason);
            return;
        }
    }
    if (!allowed) {
        m_pendingInterruptReason.store(reason, std::memory_order_seq_cst);
        return;
    }
    interrupt(env, reason);
}

void TvmCore::handleStackOverflow(MethodEnv* env)
{
    if (interruptReason() != kNoInterrupt) {
        handleInterrupt(env, true);
        return;
    }
    // The host builds its error with compiled code, whose frames check the
    // stack too: while it does, the limit lies kOverflowRoom lower, so the
    // error is made instead of overflowing again. The limit comes back when
    // the error leaves (or the host returns).
    // A limit the host sets meanwhile is the host's and stays. Sanitizer
    // builds make frames several times larger: the room grows with them.
#if defined(__SANITIZE_ADDRESS__)
    constexpr uintptr_t kOverflowRoom = 16384 * 4;
#else
    constexpr uintptr_t kOverflowRoom = 16384;
#endif
    struct Room {
        TvmCore& core;
        uintptr_t saved;
        uintptr_t lowered;
        ~Room()
        {
            if (core.m_stackLimit == lowered)
                core.m_stackLimit = saved;
        }
    } room { *this, m_stackLimit, m_stackLimit > kOverflowRoom ? m_stackLimit - kOverflowRoom : 0 };
    m_stackLimit = room.lowered;
    stackOverflow(env);
}

void TvmCore::setStackLimit(uintptr_t limit)
{
    m_minStack = limit;
    if (interruptReason() == kNoInterrupt)
        m_stackLimit = limit;
}

ScriptObject* TvmCore::newRegExp(ScriptObject* regexpClass, String* pattern, String* flags)
{
    Atom argv[3] = { kNullObjectAtom, pattern ? pattern->toAtom() : kNullStringAtom,
        flags ? flags->toAtom() : kUndefinedAtom };
    return atomPointer<ScriptObject>(regexpClass->construct(2, argv));
}

void TvmCore::presweep()
{
    // Look-up caches may hold addresses of what this sweep frees.
    lookup_epoch::advance();
    // The types of sampled objects stay readable: they are marked before
    // anything is let go of.
    if (m_sampler)
        m_sampler->markSampledTypes();
    m_stringTable.presweep();
    m_namespaceTable.presweep();
    // Compiled programs are cheap to remake; a cache that turned itself off
    // gets another chance.
    m_regexpCache.clear();
}

} // namespace tvmplus
