// runtime/vm/exec/MethodInfo.cpp
#include "runtime/vm/exec/MethodInfo.h"

#include <string>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"

namespace tvmplus {

MethodInfo* MethodInfo::create(VHgc::GC* gc, int32_t methodId, PoolObject* pool,
    const uint8_t* signaturePosition, uint8_t recordFlags, const NativeMethodEntry* native)
{
    auto* method
        = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocTraced)
            MethodInfo(methodId, pool, signaturePosition, recordFlags, native);
    ExecutionManager::forObject(method)->methodCreated(method);
    return method;
}

MethodInfo* MethodInfo::createInitializerOf(VHgc::GC* gc, Traits* t)
{
    MethodInfo* method = create(gc, -1, t->pool(), nullptr, 0, nullptr);
    method->m_flags |= kResolved | kInitializer;
    method->makeMethodOf(t);
    return method;
}

MethodInfo* MethodInfo::createCompiledInitializer(VHgc::GC* gc, int32_t methodId, PoolObject* pool)
{
    // Calls reach the core through the pool: the method must have one.
    MethodInfo* method = create(gc, methodId, pool, nullptr, 0, nullptr);
    method->m_flags |= kInitializer;
    return method;
}

MethodInfo* MethodInfo::createNative(
    VHgc::GC* gc, int32_t methodId, Traits* declaring, const NativeMethodEntry& native)
{
    MethodInfo* method = create(gc, methodId, declaring->pool(), nullptr, 0, &native);
    method->makeMethodOf(declaring);
    return method;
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

bool MethodInfo::gcTrace(VHgc::GC* gc, size_t)
{
    // The entries and the thunk are functions, the signature and body
    // positions point into the block's bytes (which the pool keeps), and a
    // native or compiled method's handler words are a function and a
    // number: none is a collected object. The scope words carry their tag
    // in bit 0.
    gc->traceObjectPointer(m_signatureRef);
    gc->traceObjectPointer(reinterpret_cast<const void*>(m_declaringScope & ~kScopeChainTag));
    gc->traceObjectPointer(reinterpret_cast<const void*>(m_activation & ~kScopeChainTag));
    gc->traceObjectPointer(m_pool);
    gc->traceObjectPointer(handlerTable());
    gc->traceObjectPointer(m_runCode);
    gc->traceObjectPointer(m_name);
    return false;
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

void MethodInfo::setCompiled(CompiledMethodProc function, NativeThunk invoker)
{
    m_flags = (m_flags | kNative) & ~uint32_t(kMayRunAsBytecode);
    m_furtherFlags |= kCompiledAheadOfTime;
    m_handler = reinterpret_cast<uintptr_t>(function);
    m_handlerWord2 = reinterpret_cast<uintptr_t>(invoker);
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

// --- Scopes ----------------------------------------------------------------------

namespace {
// A scope word: a Traits, or a chain with tag 1; 0 and 1 alone are empty.
Traits* traitsOfScopeWord(uintptr_t word)
{
    if (word <= 1)
        return nullptr;
    if (word & 1)
        return reinterpret_cast<const ScopeTraitsChain*>(word & ~uintptr_t(1))->traits();
    return reinterpret_cast<Traits*>(word);
}

const ScopeTraitsChain* chainOfScopeWord(uintptr_t word)
{
    if (word <= 1 || !(word & 1))
        return nullptr;
    return reinterpret_cast<const ScopeTraitsChain*>(word & ~uintptr_t(1));
}
} // namespace

Traits* MethodInfo::declaringTraits() const
{
    return traitsOfScopeWord(m_declaringScope);
}

const ScopeTraitsChain* MethodInfo::declaringScope() const
{
    if (const ScopeTraitsChain* chain = chainOfScopeWord(m_declaringScope))
        return chain;
    Traits* t = traitsOfScopeWord(m_declaringScope);
    return t ? t->declaringScope() : nullptr;
}

bool MethodInfo::makeMethodOf(Traits* t)
{
    m_furtherFlags |= kMakeMethodOfCalled;
    if (m_declaringScope > kScopeChainTag) {
        TvmCore* core = t ? t->core() : nullptr;
        if (core && core->isVerbose(kVerboseParse)) {
            TextWriter& console = core->console();
            console.write("WARNING: method ").writeString(getMethodName()).write(" was already bound to ");
            console.writeTraits(declaringTraits()).write("\n");
        }
        return false;
    }
    gc()->writeBarrier(this, &m_declaringScope, reinterpret_cast<uintptr_t>(t));
    m_flags |= kBoundToTraits;
    return true;
}

void MethodInfo::makeFunction(Toplevel* toplevel, const ScopeTraitsChain* chain)
{
    // A method offered to a Traits (even one that refused it) is a class's
    // method; making it a function too would give it two receivers.
    if (m_furtherFlags & kMakeMethodOfCalled)
        raiseCorruptBlock(pool()->core(), toplevel);
    m_flags |= kIsFunction;
    resolveSignature(toplevel);
    gc()->writeBarrier(this, &m_declaringScope, reinterpret_cast<uintptr_t>(chain) | kScopeChainTag);
}

Traits* MethodInfo::activationTraits() const
{
    return traitsOfScopeWord(m_activation);
}

void MethodInfo::setHandlerTable(HandlerTable* table)
{
    gc()->writeBarrier(this, &m_handler, reinterpret_cast<uintptr_t>(table));
}

void MethodInfo::setRunCode(const uint8_t* code)
{
    gc()->writeBarrier(this, &m_runCode, code);
}

void MethodInfo::setActivationTraits(Traits* t)
{
    gc()->writeBarrier(this, &m_activation, reinterpret_cast<uintptr_t>(t));
}

const ScopeTraitsChain* MethodInfo::activationScope() const
{
    return chainOfScopeWord(m_activation);
}

void MethodInfo::setActivationScope(const ScopeTraitsChain* chain)
{
    gc()->writeBarrier(this, &m_activation, reinterpret_cast<uintptr_t>(chain) | kScopeChainTag);
}

// --- Signature ---------------------------------------------------------------------

ResolvedSignature* MethodInfo::getSignature()
{
    if (m_signatureRef) {
        if (auto* s = m_signatureRef->getAs<ResolvedSignature>())
            return s;
    }
    ResolvedSignature* s = ResolvedSignature::build(this, nullptr, false);
    keepSignature(s);
    return s;
}

void MethodInfo::keepSignature(ResolvedSignature* s)
{
    gc()->writeBarrier(this, &m_signatureRef, VHgc::GC::getWeakRef(s));
    if (TvmCore* core = m_pool ? m_pool->core() : nullptr)
        core->methodsCache().add(s);
}

void MethodInfo::resolveSignature(Toplevel* toplevel)
{
    if (isResolved())
        return;
    ResolvedSignature* s = ResolvedSignature::build(this, toplevel, true);
    if (!isNative() && (s->maxStack() < 0 || s->localCount() < 0 || s->maxScopeDepth() < 0))
        raiseCorruptBlock(pool()->core(), toplevel);
    if (Traits* receiver = s->paramTraits(0); receiver && receiver->isInterface())
        m_flags &= ~uint32_t(kMayRunAsBytecode);
    m_flags |= kResolved;
    keepSignature(s);
    ExecutionManager::forObject(this)->signatureResolved(this);
}

uint64_t MethodInfo::signatureSize()
{
    return 16 * uint64_t(getSignature()->paramCount()) + 112;
}

// --- Names ---------------------------------------------------------------------------

bool MethodInfo::isInitialiserOf(const Traits* t) const
{
    return t && t->init() == this;
}

String* MethodInfo::getMethodName() const
{
    if (m_name)
        return m_name;
    Traits* declaring = declaringTraits();
    TvmCore* core = m_pool ? m_pool->core() : (declaring ? declaring->core() : nullptr);
    if (!core)
        return nullptr;
    String* name = nullptr;
    if (m_pool && core->config().recordMethodNames) {
        // 1. The name table holds a string index, or -k for the multiname k
        // of the declaring trait.
        const int32_t entry = m_methodId >= 0 ? m_pool->methodNameEntry(uint32_t(m_methodId)) : 0;
        String* own = nullptr;
        if (entry > 0 && uint32_t(entry) < m_pool->stringCount()) {
            own = m_pool->getString(uint32_t(entry));
        } else if (entry < 0 && uint32_t(-int64_t(entry)) < m_pool->multinameCount()) {
            Multiname mn;
            if (m_pool->parseMultinameAt(uint32_t(-int64_t(entry)), mn, nullptr))
                own = mn.name();
        }
        if (!own || own->length() == 0)
            own = core->internStringLatin1("<anonymous>");
        name = own;
        // 2. A class Traits is named with its "$" ("pkg::C$"), so its
        // initialiser reads "pkg::C$cinit" and its methods "pkg::C$/m".
        if (declaring) {
            String* typeName = vectorDisplayName(core, declaring);
            const bool isClass = declaring->kind() == TraitsKind::Class;
            if (isClass)
                typeName = core->concatStrings(typeName, core->internStringLatin1("$"));
            if (isInitialiserOf(declaring)) {
                name = core->concatStrings(typeName, core->internStringLatin1(isClass ? "cinit" : "$init"));
            } else {
                const char* joint = hasFlag(kIsGetter) ? "/get " : hasFlag(kIsSetter) ? "/set " : "/";
                name = core->concatStrings(
                    core->concatStrings(typeName, core->internStringLatin1(joint)), own);
            }
        }
    }
    // 4. A method with no name is named by its id.
    if (!name)
        name = core->concatStrings(core->internStringLatin1("MethodInfo-"), core->internInt(m_methodId));
    return name;
}

String* MethodInfo::vectorDisplayName(TvmCore* core, Traits* t)
{
    static constexpr const char* kVectorNames[][2] = {
        { "Vector$double", "Vector.<Number>" },
        { "Vector$int", "Vector.<int>" },
        { "Vector$uint", "Vector.<uint>" },
        { "Vector$object", "Vector.<*>" },
    };
    if (String* name = t->name(); name && name->length() > 7) {
        const std::string text = textOf(name);
        for (const auto& [stored, shown] : kVectorNames) {
            if (text == stored)
                return core->internStringLatin1(shown);
        }
    }
    String* qualified = t->qualifiedName();
    return qualified ? qualified : core->emptyString();
}

} // namespace tvmplus
