// runtime/builtins/classes/BuiltinXmlServices.cpp
#include "runtime/builtins/classes/BuiltinXmlServices.h"

#include "gen/builtin/QName.h"
#include "runtime/builtins/classes/QNameClass.h"
#include "runtime/builtins/classes/QNameObject.h"

namespace tvmplus {

namespace {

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

constexpr XmlServices kServices {
    qnameName,
    qnameUri,
    qnameLocalName,
    newAttributeQName,
};

} // namespace

const XmlServices& builtinXmlServices()
{
    return kServices;
}

} // namespace tvmplus
