// runtime/vm/core/TraitsKinds.cpp: the Traits made on demand (catch scopes,
// instantiated types), the type a binding yields, and the Traits' text.
#include "runtime/gc/GC.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TraitRecordReader.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// The native part of a catch scope: a plain script object.
constexpr uint16_t kCatchNativeSize = 32;

// The position in this table is the kind's numeric value masked to three bits in print, so
// reordering entries changes the printed text.
constexpr const char* kKindNames[] = {
    "instance",
    "class",
    "script",
    "catch",
    "activation",
    "singleton",
    "rt",
    "interface",
};

} // namespace

// The traits have no base, and instance size and slot offset are both 32, so slots begin right
// where the native part ends. The result comes back already resolved against toplevel.
Traits* Traits::newCatchTraits(
    Toplevel* toplevel, PoolObject* pool, const uint8_t* traitsPosition, String* name, Namespace* ns)
{
    Traits* t = newTraits(pool->core()->gc(), pool, nullptr, kCatchNativeSize, kCatchNativeSize,
        traitsPosition, TraitsKind::Catch);
    t->setNames(ns, name, nullptr);
    t->setFlag(kFinal);
    // Called for its effect, as the result is dropped: the bindings are requested before
    // resolveWithBases runs.
    t->getTraitsBindingsFor(toplevel);
    t->resolveWithBases(toplevel);
    return t;
}

// Layout sizes and pool are copied from templ, while the null traits position means the new type
// has no trait records of its own. Unlike newCatchTraits, this does not resolve the result.
Traits* Traits::newParameterizedTraits(
    Traits* templ, String* name, Namespace* ns, Traits* base, Traits* typeArgument)
{
    VHgc::GC* gc = templ->m_core->gc();
    Traits* t = newTraits(
        gc, templ->m_pool, base, templ->m_sizeofInstance, templ->m_offsetofSlots, nullptr, TraitsKind::Rt);
    t->setNames(ns, name, nullptr);
    if (templ->hasFlag(kDynamic))
        t->setFlag(kDynamic);
    t->storePointer(&t->m_typeParameter, typeArgument);
    return t;
}

// A null result covers several cases: a kind without a value type, missing layout, an id out of
// range or an unreadable signature.
Traits* Traits::bindingType(uint64_t b)
{
    switch (bindingKind(b)) {
    case kBindVar:
    case kBindConst: {
        TraitsBindings* bindings = getTraitsBindings();
        return bindings->hasLayout() && bindingId(b) < bindings->slotCount()
            ? bindings->slotType(bindingId(b))
            : nullptr;
    }
    case kBindGet:
    case kBindGetSet: {
        // The getter's signature record: parameter count, then the return
        // type's name index. Only bindings with layout know the method.
        TraitsBindings* bindings = getTraitsBindings();
        // The ambiguous marker is ruled out before its bits could be used as a method id.
        if (b == kBindingAmbiguous || !bindings->hasLayout() || getterMethodId(b) >= bindings->methodCount())
            return nullptr;
        const MethodInfo* getter = bindings->method(getterMethodId(b));
        if (!getter || !getter->signaturePosition() || !getter->pool())
            return nullptr;
        const uint8_t* p = getter->signaturePosition();
        const uint8_t* end = getter->pool()->dataEnd();
        // Each read advances p, so the count must be read first even though its value is unused. A
        // record starting with the values 2, 5 gives return type index 5.
        uint32_t paramCount = 0, returnType = 0;
        if (!TraitRecordReader::readU30(p, end, paramCount)
            || !TraitRecordReader::readU30(p, end, returnType))
            return nullptr;
        // The index has meaning only in the getter's own pool, which need not be this type's pool.
        return getter->pool()->resolveTypeName(returnType, nullptr);
    }
    default:
        return nullptr;
    }
}

void Traits::initActivations(TvmCore* core)
{
    const CompiledBlockDescriptor* block = m_pool ? m_pool->descriptor() : nullptr;
    if (!block || !block->activationInits)
        return;
    const auto prepare = [&](MethodInfo* method) {
        if (!method || !method->hasFlag(MethodInfo::kNeedActivation))
            return;
        Traits* activation = method->activationTraits();
        const int32_t index = method->methodId();
        // An activation that already has an initialiser is skipped, so a repeated call or a method
        // met twice does not replace it.
        if (!activation || activation->m_init || index < 0 || uint64_t(index) >= block->methodCount)
            return;
        // Two indexes are in play: the method's id picks the entry, and the entry's methodIndex
        // picks the invoker and flags. Method 7 reads activationInits[7]; if that holds
        // methodIndex 12, compiledInvokers[12] is used.
        const ActivationInitEntry& entry = block->activationInits[index];
        if (!entry.function)
            return;
        MethodInfo* init = MethodInfo::createCompiledInitializer(core->gc(), entry.methodIndex, m_pool);
        // An index outside the table still installs the function, but with a null invoker.
        const bool ownInRange = entry.methodIndex >= 0 && uint64_t(entry.methodIndex) < block->methodCount;
        init->setCompiled(entry.function,
            ownInRange && block->compiledInvokers ? block->compiledInvokers[entry.methodIndex] : nullptr);
        // The table's flags of the initialiser's own method index.
        if (block->methodFlags && entry.methodIndex >= 0 && uint64_t(entry.methodIndex) < block->methodCount
            && block->methodFlags[entry.methodIndex] > 0)
            init->setTakesArgumentVector();
        init->makeMethodOf(activation);
        activation->setInit(init);
    };
    prepare(m_init);
    const uint8_t* traits = traitsTable();
    TraitRecordReader reader(traits, m_pool->dataEnd());
    TraitRecord r;
    // With no traits table the loop is skipped and only m_init is prepared.
    while (traits && reader.next(r))
        if (r.isMethodLike())
            prepare(m_pool->getMethodInfo(r.methodIndex));
}

void Traits::print(TextWriter& writer) const
{
    writer.writeNamespace(m_ns).write("::").writeString(m_name).write(", type:");
    // The mask keeps the index within the eight names; kind 1 prints "class".
    writer.write(kKindNames[uint8_t(m_kind) & 7]).write(",domain:");
    const Domain* domain = m_pool ? m_pool->domain() : nullptr;
    if (const char* name = m_core ? m_core->identifyDomain(domain) : nullptr)
        writer.writeCString(name);
    else
        writer.write("@").writeHex64(reinterpret_cast<uintptr_t>(domain));
}

// Returns the first equal namespace, compared by equals rather than by address. The search starts
// at 1, so the result is -1 or at least 1, never 0.
int32_t Traits::namespaceIndexInPool() const
{
    if (!m_pool || !m_ns)
        return -1;
    for (uint32_t i = 1; i < m_pool->namespaceCount(); ++i) {
        const Namespace* ns = m_pool->getNamespace(i);
        if (ns && ns->equals(m_ns))
            return int32_t(i);
    }
    return -1;
}

} // namespace tvmplus
