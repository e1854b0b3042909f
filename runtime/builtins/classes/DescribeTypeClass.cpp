// runtime/builtins/classes/DescribeTypeClass.cpp
#include "runtime/builtins/classes/DescribeTypeClass.h"

#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"

namespace tvmplus {

Atom DescribeTypeClass::describeTypeJSON(Toplevel* toplevel, Atom o, uint32_t flags)
{
    TypeDescriptionBuilder builder(toplevel);
    ScriptObject* description = describeTypeDescription(builder, o, flags);
    return description ? description->toAtom() : kNullObjectAtom;
}

String* DescribeTypeClass::getQualifiedClassName(Toplevel* toplevel, Atom value)
{
    TypeDescriptionBuilder builder(toplevel);
    return builder.qualifiedClassName(value);
}

String* DescribeTypeClass::getQualifiedSuperclassName(Toplevel* toplevel, Atom value)
{
    TypeDescriptionBuilder builder(toplevel);
    return builder.qualifiedSuperclassName(value);
}

} // namespace tvmplus
