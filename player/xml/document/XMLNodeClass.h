// player/xml/document/XMLNodeClass.h
//
// XMLNodeClass: the class object of vexa.xml.XMLNode. Its one native is
// the static escapeXML; everything else of XMLNode is a script half
// (XMLNodeBodies.cpp). Instances are the generated XMLNodeObject, whose
// slots are the declared fields.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;
class TvmCore;
class XMLNodeObject;

// value with every double quote, ampersand, apostrophe, less-than and
// greater-than replaced by its entity ("&quot;", "&amp;", "&apos;", "&lt;",
// "&gt;"); value itself when it holds none of them; "" for null.
String* escapeXMLEntities(TvmCore* core, String* value);

class XMLNodeClass final : public ClassClosure {
public:
    using InstanceType = XMLNodeObject;
    explicit XMLNodeClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------

    String* escapeXML(String* value);
};

} // namespace tvmplus
