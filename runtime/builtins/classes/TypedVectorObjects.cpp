// runtime/builtins/classes/TypedVectorObjects.cpp: the element coercion of
// object vectors, which needs the vector's class.
#include "runtime/builtins/classes/TypedVectorObjects.h"

#include "runtime/builtins/classes/BaseVectorClass.h"

namespace tvmplus {

Atom ObjectVectorKind::convert(ScriptObject* v, Atom a)
{
    const BaseVectorClass* cls = static_cast<BaseVectorObject*>(v)->vectorClass();
    const Traits* type = cls ? cls->elementType() : v->core()->objectTraits();
    return ClassClosure::coerceToType(v->toplevel(), a, type);
}

} // namespace tvmplus
