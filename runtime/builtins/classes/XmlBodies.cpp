// runtime/builtins/classes/XmlBodies.cpp: the class initialisers of XML
// and XMLList and the functions they install, written against the
// generated prototypes.
//
// Both initialisers put one family of 39 functions on their prototype, in
// the same order, after valueOf (Object.prototype's own function). Most of
// them are generated forwarders (receiver coerced to the class, then its
// TX3 method of the same name); the ones here answer for the prototype
// itself, keep the argument count, or need no receiver at all.
#include <array>
#include <span>
#include <vector>

#include "gen/builtin/Object.h"
#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/Tx3MethodCall.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace {

struct PrototypeFunction {
    const char* name;
    uint32_t closure;
};

// The family, in the order both initialisers store it.
constexpr std::array<PrototypeFunction, 39> kXmlFamily { {
    { "hasOwnProperty", builtinlib::kClosure_XML_cinit_hasOwnProperty },
    { "propertyIsEnumerable", builtinlib::kClosure_XML_cinit_propertyIsEnumerable },
    { "toString", builtinlib::kClosure_XML_cinit_toString },
    { "addNamespace", builtinlib::kClosure_XML_cinit_addNamespace },
    { "appendChild", builtinlib::kClosure_XML_cinit_appendChild },
    { "attribute", builtinlib::kClosure_XML_cinit_attribute },
    { "attributes", builtinlib::kClosure_XML_cinit_attributes },
    { "child", builtinlib::kClosure_XML_cinit_child },
    { "childIndex", builtinlib::kClosure_XML_cinit_childIndex },
    { "children", builtinlib::kClosure_XML_cinit_children },
    { "comments", builtinlib::kClosure_XML_cinit_comments },
    { "contains", builtinlib::kClosure_XML_cinit_contains },
    { "copy", builtinlib::kClosure_XML_cinit_copy },
    { "descendants", builtinlib::kClosure_XML_cinit_descendants },
    { "elements", builtinlib::kClosure_XML_cinit_elements },
    { "hasComplexContent", builtinlib::kClosure_XML_cinit_hasComplexContent },
    { "hasSimpleContent", builtinlib::kClosure_XML_cinit_hasSimpleContent },
    { "inScopeNamespaces", builtinlib::kClosure_XML_cinit_inScopeNamespaces },
    { "insertChildAfter", builtinlib::kClosure_XML_cinit_insertChildAfter },
    { "insertChildBefore", builtinlib::kClosure_XML_cinit_insertChildBefore },
    { "length", builtinlib::kClosure_XML_cinit_length },
    { "localName", builtinlib::kClosure_XML_cinit_localName },
    { "name", builtinlib::kClosure_XML_cinit_name },
    { "namespace", builtinlib::kClosure_XML_cinit_namespace },
    { "namespaceDeclarations", builtinlib::kClosure_XML_cinit_namespaceDeclarations },
    { "nodeKind", builtinlib::kClosure_XML_cinit_nodeKind },
    { "normalize", builtinlib::kClosure_XML_cinit_normalize },
    { "parent", builtinlib::kClosure_XML_cinit_parent },
    { "processingInstructions", builtinlib::kClosure_XML_cinit_processingInstructions },
    { "prependChild", builtinlib::kClosure_XML_cinit_prependChild },
    { "removeNamespace", builtinlib::kClosure_XML_cinit_removeNamespace },
    { "replace", builtinlib::kClosure_XML_cinit_replace },
    { "setChildren", builtinlib::kClosure_XML_cinit_setChildren },
    { "setLocalName", builtinlib::kClosure_XML_cinit_setLocalName },
    { "setName", builtinlib::kClosure_XML_cinit_setName },
    { "setNamespace", builtinlib::kClosure_XML_cinit_setNamespace },
    { "text", builtinlib::kClosure_XML_cinit_text },
    { "toXMLString", builtinlib::kClosure_XML_cinit_toXMLString },
    { "toJSON", builtinlib::kClosure_XML_cinit_toJSON },
} };
constexpr std::array<PrototypeFunction, 39> kXmlListFamily { {
    { "hasOwnProperty", builtinlib::kClosure_XMLList_cinit_hasOwnProperty },
    { "propertyIsEnumerable", builtinlib::kClosure_XMLList_cinit_propertyIsEnumerable },
    { "toString", builtinlib::kClosure_XMLList_cinit_toString },
    { "addNamespace", builtinlib::kClosure_XMLList_cinit_addNamespace },
    { "appendChild", builtinlib::kClosure_XMLList_cinit_appendChild },
    { "attribute", builtinlib::kClosure_XMLList_cinit_attribute },
    { "attributes", builtinlib::kClosure_XMLList_cinit_attributes },
    { "child", builtinlib::kClosure_XMLList_cinit_child },
    { "childIndex", builtinlib::kClosure_XMLList_cinit_childIndex },
    { "children", builtinlib::kClosure_XMLList_cinit_children },
    { "comments", builtinlib::kClosure_XMLList_cinit_comments },
    { "contains", builtinlib::kClosure_XMLList_cinit_contains },
    { "copy", builtinlib::kClosure_XMLList_cinit_copy },
    { "descendants", builtinlib::kClosure_XMLList_cinit_descendants },
    { "elements", builtinlib::kClosure_XMLList_cinit_elements },
    { "hasComplexContent", builtinlib::kClosure_XMLList_cinit_hasComplexContent },
    { "hasSimpleContent", builtinlib::kClosure_XMLList_cinit_hasSimpleContent },
    { "inScopeNamespaces", builtinlib::kClosure_XMLList_cinit_inScopeNamespaces },
    { "insertChildAfter", builtinlib::kClosure_XMLList_cinit_insertChildAfter },
    { "insertChildBefore", builtinlib::kClosure_XMLList_cinit_insertChildBefore },
    { "length", builtinlib::kClosure_XMLList_cinit_length },
    { "localName", builtinlib::kClosure_XMLList_cinit_localName },
    { "name", builtinlib::kClosure_XMLList_cinit_name },
    { "namespace", builtinlib::kClosure_XMLList_cinit_namespace },
    { "namespaceDeclarations", builtinlib::kClosure_XMLList_cinit_namespaceDeclarations },
    { "nodeKind", builtinlib::kClosure_XMLList_cinit_nodeKind },
    { "normalize", builtinlib::kClosure_XMLList_cinit_normalize },
    { "parent", builtinlib::kClosure_XMLList_cinit_parent },
    { "processingInstructions", builtinlib::kClosure_XMLList_cinit_processingInstructions },
    { "prependChild", builtinlib::kClosure_XMLList_cinit_prependChild },
    { "removeNamespace", builtinlib::kClosure_XMLList_cinit_removeNamespace },
    { "replace", builtinlib::kClosure_XMLList_cinit_replace },
    { "setChildren", builtinlib::kClosure_XMLList_cinit_setChildren },
    { "setLocalName", builtinlib::kClosure_XMLList_cinit_setLocalName },
    { "setName", builtinlib::kClosure_XMLList_cinit_setName },
    { "setNamespace", builtinlib::kClosure_XMLList_cinit_setNamespace },
    { "text", builtinlib::kClosure_XMLList_cinit_text },
    { "toXMLString", builtinlib::kClosure_XMLList_cinit_toXMLString },
    { "toJSON", builtinlib::kClosure_XMLList_cinit_toJSON },
} };

ClassClosure* builtinClassOf(MethodEnv* env, uint32_t classNumber)
{
    return env->toplevel()->builtinClass(classNumber);
}

ObjectClass* objectClassOf(MethodEnv* env)
{
    return static_cast<ObjectClass*>(builtinClassOf(env, builtinlib::classes::Object));
}

// Whether receiver is the prototype object of the class itself, which is
// not an instance and answers as a plain Object.
bool isClassPrototype(MethodEnv* env, uint32_t classNumber, Atom receiver)
{
    const ScriptObject* proto = builtinClassOf(env, classNumber)->prototypePtr();
    return proto && atomIsObject(receiver) && atomPointer<ScriptObject>(receiver) == proto;
}

// The typical prototype function: the receiver (argv[0]) coerced to the
// class (TypeError 1034 when it is not an instance; null stays null), then
// its TX3 method called with argv[1..argc].
Atom forwardToMethod(MethodEnv* env, uint32_t classNumber, const char* method, int32_t argc, Atom* argv)
{
    argv[0] = builtinClassOf(env, classNumber)->coerceAtom(argv[0]);
    return callTx3Method(env, method, argc, argv);
}

bool hasOwnPropertyOf(MethodEnv* env, uint32_t classNumber, Atom self, Atom name)
{
    if (isClassPrototype(env, classNumber, self))
        return Object_hasOwnProperty(self, name, env);
    Atom args[2] = { self, name };
    return env->toplevel()->core()->atomToBoolean(
        forwardToMethod(env, classNumber, "hasOwnProperty", 1, args));
}

bool propertyIsEnumerableOf(MethodEnv* env, uint32_t classNumber, Atom self, Atom name)
{
    if (isClassPrototype(env, classNumber, self))
        return Object_propertyIsEnumerable(self, name, env);
    Atom args[2] = { self, name };
    return env->toplevel()->core()->atomToBoolean(
        forwardToMethod(env, classNumber, "propertyIsEnumerable", 1, args));
}

String* toStringOf(MethodEnv* env, uint32_t classNumber, Atom self)
{
    TvmCore* core = env->toplevel()->core();
    if (isClassPrototype(env, classNumber, self))
        return core->emptyString();
    Atom args[1] = { self };
    return core->atomToStringOrNull(forwardToMethod(env, classNumber, "toString", 0, args));
}

// namespace passes its arguments on as they came (apply), so the method
// tells "no prefix given" from an explicit null.
Atom namespaceOf(MethodEnv* env, uint32_t classNumber, const Atom* argv, uint32_t argc)
{
    std::vector<Atom> args(argv, argv + argc + 1);
    return forwardToMethod(env, classNumber, "namespace", int32_t(argc), args.data());
}

// valueOf (Object.prototype's), then the family, then every name hidden
// from enumeration. A missing prototype makes the first write raise, as
// any script write to null or undefined does.
void installPrototypeFunctions(
    ClassClosure* cls, MethodEnv* env, ScriptObject* activation, std::span<const PrototypeFunction> family)
{
    BodyScope s(env);
    ObjectClass* objectClass = objectClassOf(env);
    const Atom proto = cls->getPrototype();
    s.set(proto, "valueOf", s.get(objectClass->getPrototype(), "valueOf"));
    for (const PrototypeFunction& f : family)
        s.set(proto, f.name, newClosure(env, activation, f.closure)->toAtom());
    Object_dontEnumPrototype_(objectClass, proto, env);
}

// The static methods of XML that the class object's functions stand for.
Atom callXmlStatic(MethodEnv* env, const char* method, int32_t argc, Atom* argv)
{
    argv[0] = builtinClassOf(env, builtinlib::classes::XML)->toAtom();
    return callTx3Method(env, method, argc, argv);
}

} // namespace

// --- XML ----------------------------------------------------------------------

void XML_cinit(XMLClass* self, MethodEnv* env)
{
    builtinlib::XMLClassSlotsAccess<>(self).setLength(intToAtom(1));
    ScriptObject* activation = newActivationOf(env);
    BodyScope s(env);
    const Atom cls = self->toAtom();
    s.set(cls, "settings", newClosure(env, activation, builtinlib::kClosure_XML_cinit_settings)->toAtom());
    s.set(cls, "setSettings",
        newClosure(env, activation, builtinlib::kClosure_XML_cinit_setSettings)->toAtom());
    s.set(cls, "defaultSettings",
        newClosure(env, activation, builtinlib::kClosure_XML_cinit_defaultSettings)->toAtom());
    installPrototypeFunctions(self, env, activation, kXmlFamily);
}

Atom XML_cinit_settings(Atom, MethodEnv* env)
{
    Atom args[1] = { kNullObjectAtom };
    return callXmlStatic(env, "settings", 0, args);
}

void XML_cinit_setSettings(Atom, Atom p_p0, MethodEnv* env)
{
    // The static method takes an Object; undefined means "the defaults" as null does.
    Atom args[2] = { kNullObjectAtom, p_p0 == kUndefinedAtom ? kNullObjectAtom : p_p0 };
    callXmlStatic(env, "setSettings", 1, args);
}

Atom XML_cinit_defaultSettings(Atom, MethodEnv* env)
{
    Atom args[1] = { kNullObjectAtom };
    return callXmlStatic(env, "defaultSettings", 0, args);
}

bool XML_cinit_hasOwnProperty(Atom self, Atom p_p0, MethodEnv* env)
{
    return hasOwnPropertyOf(env, builtinlib::classes::XML, self, p_p0);
}

bool XML_cinit_propertyIsEnumerable(Atom self, Atom p_p0, MethodEnv* env)
{
    return propertyIsEnumerableOf(env, builtinlib::classes::XML, self, p_p0);
}

String* XML_cinit_toString(Atom self, MethodEnv* env)
{
    return toStringOf(env, builtinlib::classes::XML, self);
}

Atom XML_cinit_namespace(Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return namespaceOf(env, builtinlib::classes::XML, argv, argc);
}

// JSON text of XML is the class name, whatever the receiver.
Atom XML_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return env->toplevel()->core()->internStringLatin1("XML")->toAtom();
}

// --- XMLList --------------------------------------------------------------------

void XMLList_cinit(XMLListClass* self, MethodEnv* env)
{
    builtinlib::XMLListClassSlotsAccess<>(self).setLength(1);
    installPrototypeFunctions(self, env, newActivationOf(env), kXmlListFamily);
}

bool XMLList_cinit_hasOwnProperty(Atom self, Atom p_p0, MethodEnv* env)
{
    return hasOwnPropertyOf(env, builtinlib::classes::XMLList, self, p_p0);
}

bool XMLList_cinit_propertyIsEnumerable(Atom self, Atom p_p0, MethodEnv* env)
{
    return propertyIsEnumerableOf(env, builtinlib::classes::XMLList, self, p_p0);
}

String* XMLList_cinit_toString(Atom self, MethodEnv* env)
{
    return toStringOf(env, builtinlib::classes::XMLList, self);
}

Atom XMLList_cinit_namespace(Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    return namespaceOf(env, builtinlib::classes::XMLList, argv, argc);
}

Atom XMLList_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return env->toplevel()->core()->internStringLatin1("XMLList")->toAtom();
}

} // namespace tvmplus
