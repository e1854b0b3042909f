// runtime/builtins/classes/XmlBodies.cpp: the class initialisers of XML
// and XMLList and the functions they install, written against the
// generated prototypes.
//
// Both initialisers put one family of 39 functions on their prototype, in
// the same order, after valueOf (Object.prototype's own function). Most of
// them are generated forwarders (receiver coerced to the class, then its
// TX3 method of the same name); the ones here answer for the prototype
// itself, keep the argument count, or need no receiver at all.
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/Tx3MethodCall.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace {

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

// XML.prototype.valueOf is Object.prototype's own function, stored before
// the declared functions. A missing prototype makes the write raise, as any
// script write to null or undefined does.
void shareObjectValueOf(ClassClosure* cls, MethodEnv* env)
{
    BodyScope s(env);
    s.set(cls->getPrototype(), builtinlib::names::valueOf,
        s.get(objectClassOf(env)->getPrototype(), builtinlib::names::valueOf));
}

// The static methods of XML that the class object's functions stand for.
Atom callXmlStatic(MethodEnv* env, const char* method, int32_t argc, Atom* argv)
{
    argv[0] = builtinClassOf(env, builtinlib::classes::XML)->toAtom();
    return callTx3Method(env, method, argc, argv);
}

// The receiver's public toJSON called with key: the prototype function,
// since a call looks at the prototype before the children.
Atom callPublicToJSON(ScriptObject* self, String* key)
{
    TvmCore* core = self->core();
    const Multiname name(self->toplevel()->publicNamespace(), core->internStringLatin1("toJSON"));
    Atom argv[2] = { self->toAtom(), key ? key->toAtom() : kNullStringAtom };
    return self->callProperty(&name, 1, argv);
}

} // namespace

// --- XML ----------------------------------------------------------------------

// Instances are made by the class's construct operation; the constructor
// only runs Object's, which does nothing.
void XML_construct(XMLObject*, Atom, MethodEnv*)
{
}

int32_t XML_length(XMLObject*, MethodEnv*)
{
    return 1;
}

// With an argument the prefix is looked up; without, the namespace of the
// node's name.
Atom XML_namespace(XMLObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return argc >= 1 ? self->_namespace(argv[1], 1) : self->_namespace(kNullObjectAtom, 0);
}

Atom XML_toJSON(XMLObject* self, String* p_p0, MethodEnv*)
{
    return callPublicToJSON(self, p_p0);
}

XMLObject* XML_valueOf(XMLObject* self, MethodEnv*)
{
    return self;
}

void XML_cinit(XMLClass* self, MethodEnv* env)
{
    shareObjectValueOf(self, env);
    builtinlib::XML_installFunctions(self, env);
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

void XMLList_construct(XMLListObject*, Atom, MethodEnv*)
{
}

Atom XMLList_namespace(XMLListObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return argc >= 1 ? self->_namespace(argv[1], 1) : self->_namespace(kNullObjectAtom, 0);
}

Atom XMLList_toJSON(XMLListObject* self, String* p_p0, MethodEnv*)
{
    return callPublicToJSON(self, p_p0);
}

XMLListObject* XMLList_valueOf(XMLListObject* self, MethodEnv*)
{
    return self;
}

void XMLList_cinit(XMLListClass* self, MethodEnv* env)
{
    shareObjectValueOf(self, env);
    builtinlib::XMLList_installFunctions(self, env);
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
