// runtime/builtins/classes/ReflectionBodies.cpp: the script half of type
// reflection (package tvmplus): describeType turns describeTypeJSON's
// description into the describeType XML, from copies of the templates the
// script initialiser makes. Reads, attribute writes and appends go through
// the property protocol as the script's own code would.
#include "gen/builtin/BuiltinScripts.h"
#include "gen/builtin/XML.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DescribeTypeClass.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace {

// The templates, in the order of their constants: name, then text.
constexpr const char* kTemplates[][2] = {
    { "extendsXml", "<extendsClass/>" },
    { "implementsXml", "<implementsInterface/>" },
    { "constructorXml", "<constructor/>" },
    { "constantXml", "<constant/>" },
    { "variableXml", "<variable/>" },
    { "accessorXml", "<accessor/>" },
    { "methodXml", "<method/>" },
    { "parameterXml", "<parameter/>" },
    { "metadataXml", "<metadata/>" },
    { "argXml", "<arg/>" },
    { "typeXml", "<type/>" },
    { "factoryXml", "<factory/>" },
};

// The slot of the script's constant name.
uint32_t templateSlot(ScriptObject* global, TvmCore* core, const char* name)
{
    // The binding's id is the slot number that getSlotAtom and coerceAndSetSlot take, so reading
    // and storing a template both start from its name. The name must be one from kTemplates.
    Traits* traits = const_cast<Traits*>(global->traits());
    const Binding b = traits->getTraitsBindings()->findBindingByName(core->internStringLatin1(name));
    return bindingId(b);
}

// Holds what one reflection call needs: the execution scope s and the script's global object,
// whose slots hold the templates. describeTraits drives the others: for each entry of a
// description it copies a template, fills in attributes, lets describeParams, finish or
// describeMetadata add the nested parts, and appends the copy to its parent.
// Reflection_initTemplates must have filled the slots first, as copyOf uses what it finds there
// without a check.
class ReflectionScope {
public:
    // global is the self atom of the script function, which must be the script's global object.
    ReflectionScope(Atom global, MethodEnv* env)
        : s(env)
        , m_global(atomPointer<ScriptObject>(global))
    {
    }

    // A copy of the template constant name.
    XMLObject* copyOf(const char* name)
    {
        // Attributes and children go on the copy. Writing to the object in the slot would leave
        // them in every later description.
        const Atom t = m_global->getSlotAtom(templateSlot(m_global, s.core(), name));
        return atomPointer<XMLObject>(t)->copy();
    }

    // x.@name = value
    void setAttribute(XMLObject* x, const char* name, Atom value)
    {
        // The attribute flag is what separates x.@name from the child element x.name; the rest of
        // the write is an ordinary property set.
        Multiname m = s.name(name);
        m.setFlags(m.flags() | Multiname::kAttribute);
        aotSetProperty(s.frame(), &m, x->toAtom(), value);
    }

    // x.*[x.*.length()] = child
    void append(XMLObject* x, XMLObject* child)
    {
        // With no name set and its flags cleared, this Multiname stands for the "*" of x.*, so the
        // read below gives the list of all children.
        Multiname any;
        any.setFlags(0);
        const Atom list = aotGetProperty(s.frame(), &any, x->toAtom());
        XMLListObject* children = atomPointer<XMLListObject>(list);
        // Writing at the index equal to the length adds a child at the end. The list is read
        // afresh for each append, so the length counts the children added before.
        children->setUintProperty(uint32_t(children->length()), child->toAtom());
    }

    // for each (v in object): nothing for null or undefined.
    template <class Fn> void forEach(Atom object, Fn&& fn)
    {
        if (atomIsNull(object) || object == kUndefinedAtom)
            return;
        // aotHasNext2 gets both variables by address and moves them on, so the value must be read
        // from cursor and index, not from the object passed in.
        Atom cursor = object;
        int32_t index = 0;
        while (aotHasNext2(s.env(), &cursor, &index))
            fn(aotNextValue(s.frame(), cursor, index));
    }
    // for (k in object), with the name as a String.
    template <class Fn> void forIn(Atom object, Fn&& fn)
    {
        if (atomIsNull(object) || object == kUndefinedAtom)
            return;
        Atom cursor = object;
        int32_t index = 0;
        while (aotHasNext2(s.env(), &cursor, &index))
            fn(aotNextName(s.frame(), cursor, index));
    }

    // Each entry becomes a metadata element with one arg child per key and value pair. An entry
    // named "A" with the single pair k, v gives <metadata name="A"><arg key="k"
    // value="v"/></metadata>. A null or undefined list adds nothing.
    void describeMetadata(XMLObject* x, Atom list)
    {
        forEach(list, [&](Atom md) {
            XMLObject* m = copyOf("metadataXml");
            setAttribute(m, "name", s.get(md, "name"));
            forEach(s.get(md, "value"), [&](Atom arg) {
                XMLObject* a = copyOf("argXml");
                setAttribute(a, "key", s.get(arg, "key"));
                setAttribute(a, "value", s.get(arg, "value"));
                append(m, a);
            });
            append(x, m);
        });
    }

    void describeParams(XMLObject* x, Atom parameters)
    {
        forIn(parameters, [&](Atom key) {
            // The key is known only at run time, so the lookup passes it beside m_late, whose own
            // name is a placeholder.
            const Atom p = aotGetPropertyLate(s.frame(), &m_late, key, parameters);
            XMLObject* e = copyOf("parameterXml");
            // Keys count from 0 and arrive as names, while the index attribute counts from 1: key
            // "0" is converted to the number 0 and written as 1. The conversion has to come before
            // the addition.
            setAttribute(e, "index", s.atom(s.to<double>(key) + 1));
            setAttribute(e, "type", s.get(p, "type"));
            setAttribute(e, "optional", s.get(p, "optional"));
            append(x, e);
        });
    }

    // The closing step shared by variables, accessors and methods: the uri attribute is written
    // only when the description has one, then the member's metadata is nested inside the element.
    void finish(XMLObject* e, Atom o)
    {
        const Atom uri = s.get(o, "uri");
        if (!atomIsNull(uri) && uri != kUndefinedAtom)
            setAttribute(e, "uri", uri);
        const Atom metadata = s.get(o, "metadata");
        if (!atomIsNull(metadata) && metadata != kUndefinedAtom)
            describeMetadata(e, metadata);
    }

    // Appends to x in a fixed order: base classes, interfaces, constructor, variables, accessors,
    // methods and last the metadata of the type itself. The order of the children in the XML is
    // the order of these blocks. A list that is null or undefined adds no element.
    void describeTraits(XMLObject* x, Atom o)
    {
        forEach(s.get(o, "bases"), [&](Atom base) {
            XMLObject* e = copyOf("extendsXml");
            setAttribute(e, "type", base);
            append(x, e);
        });
        forEach(s.get(o, "interfaces"), [&](Atom iface) {
            XMLObject* e = copyOf("implementsXml");
            setAttribute(e, "type", iface);
            append(x, e);
        });
        const Atom constructor = s.get(o, "constructor");
        // A constructor whose parameter list is present but empty still gives a bare constructor
        // element; only null or undefined leaves it out.
        if (!atomIsNull(constructor) && constructor != kUndefinedAtom) {
            XMLObject* e = copyOf("constructorXml");
            describeParams(e, constructor);
            append(x, e);
        }
        forEach(s.get(o, "variables"), [&](Atom v) {
            // For a variable the access shows in the element's name, constant for "readonly" and
            // variable for anything else, so no access attribute is written as it is for
            // accessors.
            const bool constant = s.core()->equals(s.get(v, "access"), s.atom("readonly")) == kTrueAtom;
            XMLObject* e = copyOf(constant ? "constantXml" : "variableXml");
            setAttribute(e, "name", s.get(v, "name"));
            setAttribute(e, "type", s.get(v, "type"));
            finish(e, v);
            append(x, e);
        });
        forEach(s.get(o, "accessors"), [&](Atom a) {
            XMLObject* e = copyOf("accessorXml");
            setAttribute(e, "name", s.get(a, "name"));
            setAttribute(e, "access", s.get(a, "access"));
            setAttribute(e, "type", s.get(a, "type"));
            setAttribute(e, "declaredBy", s.get(a, "declaredBy"));
            finish(e, a);
            append(x, e);
        });
        forEach(s.get(o, "methods"), [&](Atom m) {
            XMLObject* e = copyOf("methodXml");
            setAttribute(e, "name", s.get(m, "name"));
            setAttribute(e, "declaredBy", s.get(m, "declaredBy"));
            setAttribute(e, "returnType", s.get(m, "returnType"));
            describeParams(e, s.get(m, "parameters"));
            finish(e, m);
            append(x, e);
        });
        describeMetadata(x, s.get(o, "metadata"));
    }

    // Must stay declared before m_late, whose initialiser calls s.name; members are initialised in
    // the order of their declaration.
    BodyScope s;

private:
    ScriptObject* m_global;
    // Built once per scope and used by describeParams for every key.
    Multiname m_late = lateName();
    Multiname lateName()
    {
        Multiname m = s.name("");
        m.setFlags(m.flags() | Multiname::kRuntimeName);
        return m;
    }
};

} // namespace

// Describes the value in two passes. The first gives the attributes and children of the type
// element; the second asks for the same value with kUseItraits added and, when that gives a
// description, nests it as a factory element with its own traits.
XMLObject* Reflection_describeType(Atom self, Atom p_value, uint32_t p_flags, MethodEnv* env)
{
    ReflectionScope r(self, env);
    BodyScope& s = r.s;
    Toplevel* toplevel = s.toplevel();
    const Atom o = DescribeTypeClass::describeTypeJSON(toplevel, p_value, p_flags);
    XMLObject* x = r.copyOf("typeXml");
    r.setAttribute(x, "name", s.get(o, "name"));
    const Atom bases = s.get(s.get(o, "traits"), "bases");
    // The base attribute is the first entry of bases, so a type with an empty list gets no such
    // attribute.
    if (s.get<uint32_t>(bases, "length") != 0)
        r.setAttribute(x, "base", s.get(bases, "0"));
    r.setAttribute(x, "isDynamic", s.get(o, "isDynamic"));
    r.setAttribute(x, "isFinal", s.get(o, "isFinal"));
    r.setAttribute(x, "isStatic", s.get(o, "isStatic"));
    r.describeTraits(x, s.get(o, "traits"));
    const Atom oi
        = DescribeTypeClass::describeTypeJSON(toplevel, p_value, p_flags | describe_flags::kUseItraits);
    // A null answer means there is no instance side to describe, and the type element is left
    // without a factory child.
    if (!atomIsNull(oi)) {
        XMLObject* e = r.copyOf("factoryXml");
        r.setAttribute(e, "type", s.get(oi, "name"));
        r.describeTraits(e, s.get(oi, "traits"));
        r.append(x, e);
    }
    return x;
}

// This and the three functions below give script one step of the description each, with a
// ReflectionScope that lives only for the call.
void Reflection_describeTraits(Atom self, XMLObject* p_x, Atom p_o, MethodEnv* env)
{
    ReflectionScope(self, env).describeTraits(p_x, p_o);
}

void Reflection_finish(Atom self, XMLObject* p_e, Atom p_o, MethodEnv* env)
{
    ReflectionScope(self, env).finish(p_e, p_o);
}

void Reflection_describeMetadata(Atom self, XMLObject* p_x, ArrayObject* p_metadata, MethodEnv* env)
{
    // A null array becomes the null atom, which forEach skips, so x stays unchanged.
    ReflectionScope(self, env).describeMetadata(p_x, p_metadata ? p_metadata->toAtom() : kNullObjectAtom);
}

void Reflection_describeParams(Atom self, XMLObject* p_x, Atom p_parameters, MethodEnv* env)
{
    ReflectionScope(self, env).describeParams(p_x, p_parameters);
}

// Makes the templates with new XML(text) and stores them in their
// constants.
void Reflection_initTemplates(Atom self, MethodEnv* env)
{
    // Needs only a BodyScope, since it fills the slots that ReflectionScope::copyOf reads later.
    BodyScope s(env);
    ScriptObject* global = atomPointer<ScriptObject>(self);
    for (const auto& [name, text] : kTemplates) {
        // The first atom is the receiver and is not counted, hence two atoms but an argument count
        // of 1.
        Atom args[2] = { kNullObjectAtom, s.atom(text) };
        const Atom xml = builtinlib::XML_new(s.toplevel(), 1, args);
        global->coerceAndSetSlot(templateSlot(global, s.core(), name), xml);
    }
}

} // namespace tvmplus
