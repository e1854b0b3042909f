// runtime/vm/exec/ResolvedSignature.cpp
#include "runtime/vm/exec/ResolvedSignature.h"

#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

ResolvedSignature* ResolvedSignature::allocate(VHgc::GC* gc, int32_t paramCount, int32_t optionalCount)
{
    // Types for the receiver and each parameter, then the defaults; the
    // fixed part holds the receiver's type.
    const size_t extra = size_t(paramCount) * sizeof(Traits*) + size_t(optionalCount) * sizeof(Atom);
    return new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero, extra)
        ResolvedSignature(paramCount, optionalCount);
}

ResolvedSignature* ResolvedSignature::build(MethodInfo* method, Toplevel* toplevel, bool resolving)
{
    VHgc::GC* gc = method->gc();
    PoolObject* pool = method->pool();
    const uint8_t* p = method->signaturePosition();
    Traits* declaring = method->declaringTraits();
    TvmCore* core = pool ? pool->core() : (declaring ? declaring->core() : nullptr);
    // A function's receiver is any object: its declaring scope names the
    // scope it closes over, not a class it belongs to (a rebuild after the
    // signature was collected must not take that scope's type).
    Traits* receiver = declaring && !method->hasFlag(MethodInfo::kIsFunction)
        ? declaring
        : (core ? core->objectTraits() : nullptr);

    // 8. Without a record: the default signature.
    if (!p || !pool) {
        ResolvedSignature* s = allocate(gc, 0, 0);
        s->m_types[0] = receiver;
        s->m_frameSize = s->m_localCount + s->m_scopeDepth + s->m_maxStack;
        s->m_isNative = method->isNative() ? 1 : 0;
        return s;
    }

    // 1, 2. Read the parameter count, return type and where the types lie.
    const uint32_t paramCount = decodeVar32Unchecked(p);
    const uint32_t returnIndex = decodeVar32Unchecked(p);
    const uint8_t* paramTypes = p;
    for (uint32_t k = 0; k < paramCount; ++k)
        decodeVar32Unchecked(p);
    decodeVar32Unchecked(p); // name
    p += 1; // flags (the MethodInfo's are current)
    const uint8_t* optional = p;

    Traits* returnTraits = pool->resolveTypeName(returnIndex, toplevel);
    // 3, 4. Resolve the parameter types.
    // Held on the stack for any usual count: a heap list per signature was a
    // visible share of a library's start under the sanitizers.
    constexpr uint32_t kStackParams = 16;
    Traits* stackTypes[kStackParams];
    std::vector<Traits*> heapTypes(paramCount > kStackParams ? paramCount : 0);
    Traits** types = paramCount > kStackParams ? heapTypes.data() : stackTypes;
    uint32_t untyped = 0;
    for (uint32_t k = 0; k < paramCount; ++k) {
        types[k] = pool->resolveTypeName(decodeVar32Unchecked(paramTypes), toplevel, false);
        if (!types[k])
            ++untyped;
    }
    if (untyped == paramCount)
        method->setFlag(MethodInfo::kAllParamsUntyped);

    // 5. Untyped functions accept any number of arguments.
    if (resolving && method->hasFlag(MethodInfo::kIsFunction)) {
        if (paramCount == 0) {
            method->setFlag(MethodInfo::kIgnoreRest);
        } else if (untyped == paramCount && !returnTraits && !method->hasFlag(MethodInfo::kHasOptional)) {
            method->setFlag(MethodInfo::kHasOptional | MethodInfo::kIgnoreRest);
            method->setFurtherFlag(MethodInfo::kMadeUpOptional);
        }
    }

    uint32_t optionalCount = 0;
    const bool madeUp = (method->furtherFlags() & MethodInfo::kMadeUpOptional) != 0;
    if (madeUp)
        optionalCount = paramCount;
    else if (method->hasFlag(MethodInfo::kHasOptional))
        optionalCount = decodeVar32Unchecked(optional);
    if (optionalCount > paramCount) // the parser refuses these; never index past the types
        optionalCount = paramCount;

    ResolvedSignature* s = allocate(gc, int32_t(paramCount), int32_t(optionalCount));
    s->m_returnTraits = returnTraits;
    s->m_types[0] = receiver;
    for (uint32_t k = 0; k < paramCount; ++k)
        s->m_types[k + 1] = types[k];
    s->m_argumentAreaSize = int32_t(8 + 8 * uint64_t(paramCount));
    s->m_returnKind = !returnTraits                  ? kReturnsAny
        : returnTraits->builtinType() == kBuiltinInt ? kReturnsInt
                                                     : kReturnsOther;
    bool plain = optionalCount == 0 && paramCount < 32;
    for (uint32_t k = 0; plain && k < paramCount; ++k) {
        if (types[k] && types[k]->builtinType() == kBuiltinInt)
            s->m_intParams |= 1u << (k + 1);
        else if (types[k])
            plain = false;
    }
    if (plain)
        s->m_plainArgumentCount = int32_t(paramCount);
    else
        s->m_intParams = 0;

    // 6. The optional parameters' default values.
    Atom* defaults = s->defaults();
    for (uint32_t k = 0; k < optionalCount; ++k) {
        Atom value = kUndefinedAtom;
        if (!madeUp) {
            const uint32_t index = decodeVar32Unchecked(optional);
            const uint8_t kind = *optional++;
            value = pool->getDefaultValue(toplevel, index, kind, types[paramCount - optionalCount + k]);
        }
        TvmCore::atomWriteBarrier(gc, s, &defaults[k], value);
    }

    // 7. The body's stack, local and scope sizes and its code.
    if (const uint8_t* body = method->bodyPosition()) {
        s->m_maxStack = int32_t(decodeVar32Unchecked(body));
        s->m_localCount = int32_t(decodeVar32Unchecked(body));
        const int32_t initScope = int32_t(decodeVar32Unchecked(body));
        const int32_t maxScope = int32_t(decodeVar32Unchecked(body));
        s->m_scopeDepth = maxScope - initScope;
        s->m_codeLength = int32_t(decodeVar32Unchecked(body));
        s->m_blockCodeStart = body;
        s->m_codeStart = method->runCode() ? method->runCode() : body;
    }
    // 8, 9. Each count is below 2^30 (the scope size may be negative), so
    // the sum is taken in 64 bits; a frame too large for 32 bits is kept at
    // the largest value, which the verifier refuses.
    const int64_t frame = int64_t(s->m_localCount) + s->m_scopeDepth + s->m_maxStack;
    s->m_frameSize = frame > INT32_MAX ? INT32_MAX : int32_t(frame);
    s->m_isNative = method->isNative() ? 1 : 0;
    s->m_acceptsExtraArguments
        = method->hasFlag(MethodInfo::kNeedArguments | MethodInfo::kNeedRest | MethodInfo::kIgnoreRest) ? 1
                                                                                                        : 0;
    return s;
}

void ResolvedSignature::setInlineCaches(InlineCaches* caches)
{
    VHgc::GC::getGC(this)->writeBarrier(this, &m_inlineCaches, caches);
}

} // namespace tvmplus
