// runtime/builtins/classes/XmlValues.h
//
// The XML and XMLList objects behind atoms, and the node kinds that hold
// only text, shared by the XML classes' files.
#pragma once

#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The XMLList object of value, null for any other value.
inline XMLListObject* asList(TvmCore* core, Atom value)
{
    return static_cast<XMLListObject*>(core->atomToXMLList(value));
}

// The XML object of value, null for any other value.
inline XMLObject* asXml(TvmCore* core, Atom value)
{
    return static_cast<XMLObject*>(core->atomToXML(value));
}

inline bool isTextOrAttribute(const E4XNode* node)
{
    return node && (node->getKind() == kE4XText || node->getKind() == kE4XAttribute);
}

} // namespace tvmplus
