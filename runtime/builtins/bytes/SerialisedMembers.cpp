// runtime/builtins/bytes/SerialisedMembers.cpp
#include "runtime/builtins/bytes/SerialisedMembers.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/core/TraitsMetadata.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A binding the serialiser takes: a variable slot, or a property with a
// getter and a setter, none of them marked [Transient].
bool isSerialisedBinding(Traits* traits, Binding b, const String* transient)
{
    const BindingKind kind = bindingKind(b);
    if (kind != kBindVar && kind != kBindGetSet)
        return false;
    TraitsMetadata* metadata = traits->getTraitsMetadata();
    // Without metadata no member can carry the mark, so the binding is taken on its kind alone.
    if (!metadata)
        return true;
    // A lookup that yields no position or no pool counts as unmarked, which keeps the member.
    auto marked = [&](TraitsMetadata::Found found) {
        return found.position && found.pool && found.pool->hasMetadataName(found.position, transient);
    };
    if (kind == kBindVar)
        return !marked(metadata->slotMetadata(bindingId(b)));
    // The pair's two methods have consecutive ids: for id 6, methods 6 and 7 are both looked up,
    // and a mark on either one drops the whole property.
    return !marked(metadata->methodMetadata(bindingId(b)))
        && !marked(metadata->methodMetadata(bindingId(b) + 1));
}

} // namespace

void appendSerialisedMembers(Toplevel* toplevel, Traits* traits, AtomList& names, bool everyLevel)
{
    // Names already in the list before this call lie below first; they are neither changed nor
    // counted as duplicates.
    const uint32_t first = names.length();
    const String* transient = toplevel->core()->internStringLatin1("Transient");
    TraitsBindingsIterator it(traits);
    const String* name;
    const Namespace* ns;
    Binding b;
    while (it.next(name, ns, b)) {
        if (!ns || !ns->isUnnamedPublic() || !isSerialisedBinding(traits, b, transient))
            continue;
        // A member overridden below its declaring class comes once per level.
        bool seen = false;
        if (everyLevel) {
            names.add(const_cast<String*>(name)->toAtom());
            continue;
        }
        // Comparing pointers is enough because the names are interned, so equal text means the
        // same String. With 3 names present beforehand the search starts at index 3. The first
        // occurrence keeps its place and later ones are dropped.
        for (uint32_t k = first; k < names.length() && !seen; ++k)
            seen = atomPointer<String>(names.get(k)) == name;
        if (!seen)
            names.add(const_cast<String*>(name)->toAtom());
    }
}

} // namespace tvmplus
