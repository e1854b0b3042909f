// runtime/vm/core/XmlServices.h
//
// XmlServices: what the object model asks of the E4X classes, which live in
// a higher layer. The builtin classes install one table per core
// (installBuiltinClasses, as they install the error-object constructor);
// without it the core treats no object as a QName, XML or XMLList.
//
// Every function receives an object the core has already recognised by
// its builtin type (14 for a QName, 24 for an XMLList, 25 for XML), so none
// of them tests its argument.
#pragma once

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class E4XNode;
class ScriptObject;
class String;
class TextWriter;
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

    // An XML object's node.
    E4XNode* (*xmlNode)(const ScriptObject* xml);
    // The kind bit of an XML object's node (2 attribute, 4 text, 8 CDATA,
    // 16 comment, 32 processing instruction, 64 element).
    uint32_t (*xmlNodeKind)(const ScriptObject* xml);
    // Whether an XML object has simple content.
    bool (*xmlHasSimpleContent)(ScriptObject* xml);
    // Whether the trees of two XML objects are equal (E4X [[Equals]]).
    bool (*xmlEqualsNode)(ScriptObject* xml, ScriptObject* other);
    // An XMLList compared with any value (E4X [[Equals]]).
    bool (*xmlListEquals)(ScriptObject* list, Atom value);
    // The markup of an XML or XMLList object.
    String* (*toXMLString)(ScriptObject* xmlOrList);
    // A new XMLList of toplevel holding left and then right, each an XML
    // or XMLList value (the + operator).
    ScriptObject* (*concatenate)(Toplevel* toplevel, Atom left, Atom right);
};

} // namespace tvmplus
