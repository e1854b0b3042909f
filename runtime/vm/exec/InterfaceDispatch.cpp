// runtime/vm/exec/InterfaceDispatch.cpp
#include "runtime/vm/exec/InterfaceDispatch.h"

#include <algorithm>
#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCLayout.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

using Pair = InterfaceConflictTable::Pair;

uintptr_t keyOf(TvmCore* core, const MethodInfo* method)
{
    return core->config().verifyOnly ? 0 : reinterpret_cast<uintptr_t>(method);
}

// Seven shares no factor with a power-of-two alignment, so aligned addresses still spread over the
// buckets: 16, 32 and 48 fall into 2, 4 and 6.
uint32_t bucketOf(uintptr_t key)
{
    return uint32_t(key % VTable::kInterfaceBucketCount);
}

// A bucket word carries no tag, so the object's dynamic type tells a conflict table from a
// MethodEnv, for which this answers null. The word must be non-zero and point at a
// GCFinalizedObject.
InterfaceConflictTable* asConflictTable(uintptr_t word)
{
    return dynamic_cast<InterfaceConflictTable*>(reinterpret_cast<VHgc::GCFinalizedObject*>(word));
}

// The {key, dispatch id} pairs of the interface methods of vtable's class
// that fall into bucket b.
std::vector<Pair> pairsOf(VTable* vtable, uint32_t b)
{
    std::vector<Pair> pairs;
    Traits* traits = vtable->traits();
    TvmCore* core = traits->core();
    TraitsBindings* own = traits->getTraitsBindings();
    Traits* const* supertypes = traits->secondarySupertypes();
    for (uint32_t i = 0; supertypes && supertypes[i]; ++i) {
        Traits* iface = supertypes[i];
        if (!iface->isInterface())
            continue;
        TraitsBindings* wanted = iface->getTraitsBindings();
        TraitsBindingsIterator it(iface);
        const String* name;
        const Namespace* ns;
        Binding binding;
        while (it.next(name, ns, binding)) {
            const Binding implemented = own->findBinding(name, ns);
            if (implemented == kBindingNone || implemented == kBindingAmbiguous)
                continue;
            const auto add = [&](uint32_t interfaceId, uint32_t slot) {
                // The key comes from the interface's own dispatch id, the slot from the class's:
                // interface method 2 implemented as class method 9 gives {address of the
                // interface's MethodInfo 2, 9}.
                const uintptr_t key = keyOf(core, wanted->method(interfaceId));
                if (bucketOf(key) != b)
                    return;
                // An interface method met twice keeps its first pair; a second would turn a
                // single-method bucket into a conflict table. With every key 0 at most one pair
                // remains.
                for (const Pair& p : pairs)
                    if (p.key == key)
                        return;
                pairs.push_back({ key, slot });
            };
            switch (bindingKind(binding)) {
            case kBindMethod:
                add(bindingId(binding), bindingId(implemented));
                break;
            case kBindGet:
            case kBindSet:
            case kBindGetSet:
                // A get/set binding passes both tests: getter and setter have separate keys and
                // may land in different buckets.
                if (bindingKind(binding) != kBindSet)
                    add(getterMethodId(binding), getterMethodId(implemented));
                if (bindingKind(binding) != kBindGet)
                    add(setterMethodId(binding), setterMethodId(implemented));
                break;
            default:
                break;
            }
        }
    }
    return pairs;
}

// Builds bucket b of vtable; answers the word stored (0 when the class
// implements nothing there).
uintptr_t buildBucket(VTable* vtable, uint32_t b)
{
    std::vector<Pair> pairs = pairsOf(vtable, b);
    uintptr_t word = 0;
    if (pairs.size() == 1) {
        word = reinterpret_cast<uintptr_t>(vtable->methodEnv(pairs[0].slot));
    } else if (pairs.size() > 1) {
        // find() searches by lower bound, so the pairs must be in key order before they are
        // copied.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
        InterfaceConflictTable* table
            = InterfaceConflictTable::create(vtable->traits()->core()->gc(), uint32_t(pairs.size()));
        std::copy(pairs.begin(), pairs.end(), table->pairs());
        word = reinterpret_cast<uintptr_t>(table);
    } else if (VTable* base = vtable->base()) {
        // Inherited: the base's bucket in terms of this VTable.
        uintptr_t inherited = base->interfaceBucket(b);
        // Building the base's bucket also stores it there; the recursion ends at a class with
        // pairs of its own or without a base.
        if (!inherited)
            inherited = buildBucket(base, b);
        // A lone environment belongs to the base, so its dispatch id k is looked up and this
        // VTable's environment at k taken instead, which is the override if there is one.
        if (inherited && !asConflictTable(inherited)) {
            for (uint32_t k = 0; k < base->methodCount(); ++k) {
                if (reinterpret_cast<uintptr_t>(base->methodEnv(k)) == inherited) {
                    inherited = reinterpret_cast<uintptr_t>(vtable->methodEnv(k));
                    break;
                }
            }
        }
        word = inherited;
    }
    // A zero is not stored, so a bucket without an implementation is worked out again at the next
    // look-up.
    if (word)
        vtable->setInterfaceBucket(b, word);
    return word;
}

} // namespace

InterfaceConflictTable* InterfaceConflictTable::create(VHgc::GC* gc, uint32_t count)
{
    // One Pair is already part of the class; the test keeps a count of 0 from wrapping.
    const size_t extra = size_t(count > 0 ? count - 1 : 0) * sizeof(Pair);
    return new (gc, VHgc::AllocZero, extra) InterfaceConflictTable(count);
}

// Needs at least one pair. With keys 10, 20 and 30, a search for 20 gives the second pair, and one
// for 35 is held to the last.
const InterfaceConflictTable::Pair& InterfaceConflictTable::find(uintptr_t key) const
{
    const Pair* end = m_pairs + m_count;
    const Pair* p = std::lower_bound(m_pairs, end, key, [](const Pair& x, uintptr_t k) { return x.key < k; });
    return p == end ? end[-1] : *p;
}

// Null means that neither the class nor its bases have anything in the method's bucket. A lone
// environment is returned without comparing keys.
MethodEnv* interfaceMethodEnv(VTable* vtable, MethodInfo* interfaceMethod)
{
    const uintptr_t key = keyOf(vtable->traits()->core(), interfaceMethod);
    const uint32_t b = bucketOf(key);
    uintptr_t word = vtable->interfaceBucket(b);
    if (!word)
        word = buildBucket(vtable, b);
    if (!word)
        return nullptr;
    if (InterfaceConflictTable* table = asConflictTable(word))
        return vtable->methodEnv(table->find(key).slot);
    return reinterpret_cast<MethodEnv*>(word);
}

MethodEnv* aotInterfaceMethodEnv(MethodFrame*, MethodInfo* interfaceMethod, ScriptObject* receiver)
{
    return interfaceMethodEnv(receiver->vtable(), interfaceMethod);
}

} // namespace tvmplus
