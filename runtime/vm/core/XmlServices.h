// runtime/vm/core/XmlServices.h
//
// XmlServices: what the object model asks of the E4X classes, which live in
// a higher layer. The builtin classes install one table per core
// (installBuiltinClasses, as they install the error-object constructor);
// without it the core treats no object as a QName.
//
// Every function receives an object the core has already recognised by
// its builtin type (14 for a QName), so none of them tests its argument.
#pragma once

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;

struct XmlServices {
    // The name a QName holds: local name (null: any name), namespace or
    // namespace set (null: any namespace), and its flags.
    Multiname (*qnameName)(const ScriptObject* qname);
    // QName's uri getter: null, or the URI as a String.
    Atom (*qnameUri)(const ScriptObject* qname);
    // QName's localName getter: "*" for the any-name.
    String* (*qnameLocalName)(const ScriptObject* qname);
    // A new QName of toplevel's QName class from value (a QName is copied,
    // anything else named in the default XML namespace) with the
    // attribute flag set.
    ScriptObject* (*newAttributeQName)(Toplevel* toplevel, Atom value);
};

} // namespace tvmplus
