// runtime/vm/core/InstantiatedVectorTypes.cpp
#include "runtime/vm/core/InstantiatedVectorTypes.h"

#include <string>

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The name doubles as the lookup key, so any change here must hold for every path that looks a
// vector type up. A private element with namespace index 3 and qualified name Foo gives
// "Vector.<_PrivateNS_3Foo>"; the index keeps apart private classes of one pool that share a name.
String* buildVectorTypeName(TvmCore* core, Traits* element)
{
    StringBuffer buffer(core->gc());
    TextWriter writer(&buffer, core);
    // 1. The name opens.
    writer.writeCString("Vector.<");
    // 2. No separator between the index and the name.
    if (element->ns() && element->ns()->kind() == Namespace::kPrivate)
        writer.writeCString("_PrivateNS_").writeInt(element->namespaceIndexInPool());
    // 3. The element's qualified name.
    writer.writeString(element->qualifiedName());
    // 4. The name closes.
    writer.writeChar('>');
    return core->internString(core->newStringUTF8(buffer.bytes(), buffer.length()));
}

Traits* instantiatedVectorTraits(TvmCore* core, Toplevel* toplevel, Traits* element)
{
    Traits* any = core->builtinTraits(kBuiltinVectorAny);
    Traits* generic = core->builtinTraits(kBuiltinVector);
    if (!any || !generic)
        return nullptr;
    if (!element)
        return any;
    // These three element types map to ready-made classes and return before a name is built or a
    // pool searched.
    switch (element->builtinType()) {
    case kBuiltinInt:
        return core->builtinTraits(kBuiltinVectorInt);
    case kBuiltinUint:
        return core->builtinTraits(kBuiltinVectorUint);
    case kBuiltinNumber:
        return core->builtinTraits(kBuiltinVectorDouble);
    default:
        break;
    }
    String* name = buildVectorTypeName(core, element);
    Namespace* ns = generic->ns();
    // An element type without a pool has its record kept in the pool of Vector.<*>.
    PoolObject* pool = element->pool() ? element->pool() : any->pool();
    // The lookup can also return an ambiguity marker, which is not null but is no usable Traits,
    // so it is tested before being returned.
    if (Traits* known = DefinitionLookup::findTraitsInPool(pool, name, ns, true);
        known && !DefinitionLookup::isAmbiguous(known))
        return known;
    Traits* t = Traits::newParameterizedTraits(any, name, ns, any, element);
    if (toplevel)
        t->getTraitsBindingsFor(toplevel);
    else
        t->getTraitsBindings();
    // Entered only after the bindings are made: if making them throws, the pool holds no
    // half-built record under this name.
    pool->addNamedTraits(name, ns, t);
    return t;
}

} // namespace tvmplus
