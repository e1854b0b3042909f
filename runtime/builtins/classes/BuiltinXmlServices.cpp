// runtime/builtins/classes/BuiltinXmlServices.cpp
#include "runtime/builtins/classes/BuiltinXmlServices.h"

#include "gen/builtin/QName.h"
#include "gen/builtin/XMLList.h"
#include "runtime/builtins/classes/QNameClass.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Adapts the E4X classes to the plain functions the object model calls through a table. Each
// function casts the general ScriptObject to QNameObject, XMLObject or XMLListObject and forwards
// the call. The casts are static and unchecked, so a caller must already know which class the
// object has. Nothing here keeps state: the table is constant and is handed out by reference.
const QNameObject* asQName(const ScriptObject* object)
{
    return static_cast<const QNameObject*>(object);
}

Multiname qnameName(const ScriptObject* qname)
{
    return asQName(qname)->name();
}

Atom qnameUri(const ScriptObject* qname)
{
    return asQName(qname)->getUri();
}

String* qnameLocalName(const ScriptObject* qname)
{
    return asQName(qname)->getLocalName();
}

ScriptObject* newAttributeQName(Toplevel* toplevel, Atom value)
{
    return QNameObject::fromName(builtinlib::QName_class<QNameClass>(toplevel), value, true);
}

// The const is cast away so that one helper serves both the services taking a const object and
// those taking a mutable one.
XMLObject* asXml(const ScriptObject* object)
{
    return const_cast<XMLObject*>(static_cast<const XMLObject*>(object));
}

E4XNode* xmlNode(const ScriptObject* xml)
{
    return asXml(xml)->node();
}

uint32_t xmlNodeKind(const ScriptObject* xml)
{
    return asXml(xml)->kind();
}

bool xmlHasSimpleContent(ScriptObject* xml)
{
    return asXml(xml)->node()->hasSimpleContent();
}

bool xmlEqualsNode(ScriptObject* xml, ScriptObject* other)
{
    // The toplevel and core come from the left operand; both operands must be XML objects.
    return asXml(xml)->node()->equalsNode(xml->toplevel(), xml->core(), asXml(other)->node());
}

bool xmlListEquals(ScriptObject* list, Atom value)
{
    return static_cast<XMLListObject*>(list)->equals(value);
}

String* toXMLString(ScriptObject* xmlOrList)
{
    TvmCore* core = xmlOrList->core();
    // Both XML and XMLList objects are accepted, so the core is asked first whether this is XML.
    // Anything else is cast to a list unchecked, so the caller must pass one of the two.
    if (core->atomToXML(xmlOrList->toAtom()))
        return asXml(xmlOrList)->toXMLString();
    return static_cast<XMLListObject*>(xmlOrList)->toXMLString();
}

ScriptObject* concatenate(Toplevel* toplevel, Atom left, Atom right)
{
    // The result is a new list, and left is appended before right, so the items keep the order of
    // the operands.
    XMLListObject* list
        = XMLListObject::create(builtinlib::XMLList_class<XMLListClass>(toplevel), kNullObjectAtom, nullptr);
    list->append(left);
    list->append(right);
    return list;
}

// Entries are matched to the members of XmlServices by position, so a service added or moved there
// needs the same change here.
constexpr XmlServices kServices {
    qnameName,
    qnameUri,
    qnameLocalName,
    newAttributeQName,
    xmlNode,
    xmlNodeKind,
    xmlHasSimpleContent,
    xmlEqualsNode,
    xmlListEquals,
    toXMLString,
    concatenate,
};

} // namespace

const XmlServices& builtinXmlServices()
{
    // The table has static storage, so a core can keep its address, as installBuiltinClasses lets
    // it do.
    return kServices;
}

} // namespace tvmplus
