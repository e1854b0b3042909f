// runtime/builtins/classes/DescribeTypeClass.h
//
// DescribeTypeClass: the natives of the reflection functions of package
// tvmplus. They are package functions, so each takes the caller's toplevel
// and makes its own TypeDescriptionBuilder for the one call.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class String;
class Toplevel;
class XMLObject;

class DescribeTypeClass {
public:
    // The description object of the value's type, or null (see
    // describeTypeDescription).
    static Atom describeTypeJSON(Toplevel* toplevel, Atom o, uint32_t flags);
    static String* getQualifiedClassName(Toplevel* toplevel, Atom value);
    // Null when the class has no base (other than Class's instances).
    static String* getQualifiedSuperclassName(Toplevel* toplevel, Atom value);
    // The describeType XML of the value under flags, made by the builtin
    // script function of package tvmplus, as script code calling it would.
    static XMLObject* describeType(Toplevel* toplevel, Atom value, uint32_t flags);
};

} // namespace tvmplus
