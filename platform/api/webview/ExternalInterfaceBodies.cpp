// platform/api/webview/ExternalInterfaceBodies.cpp: the script half of the
// external interface, written as its compiled code would run: call and
// addCallback (which refuse at once while nothing hosts the player), the
// host's calls into registered closures, and the two value forms, XML
// elements both ways and page-script expressions out.
#include "gen/builtin/Array.h"
#include "gen/builtin/Date.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/XML.h"
#include "gen/platform/Capabilities.h"
#include "gen/platform/ExternalInterface.h"
#include "platform/api/webview/ExternalInterfaceClass.h"
#include "platform/api/webview/XmlEntities.h"
#include "player/core/vm/CapabilitiesClass.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/VTable.h"

#include <cstdlib>
#include <string>

namespace tvmplus {

namespace {

constexpr int32_t kNotAvailable = 2067;
constexpr int32_t kNullReference = 1009;
constexpr int32_t kUndefinedReference = 1010;
// The dynamic member of a registered wrapper that holds its closure.
constexpr const char* kWrappedClosure = "closure";

using Text = std::u16string;

Text unitsOf(String* s)
{
    const StringUtf16Copy units(s);
    return Text(units.units(), size_t(units.length()));
}

String* stringOf(TvmCore* core, const Text& text)
{
    return core->newStringUTF16(text.data(), int32_t(text.size()));
}

// One encoder or decoder run: the body's scope and the class object.
class Marshal {
public:
    Marshal(BodyScope& s, ExternalInterfaceClass* self)
        : m_s(s)
        , m_self(self)
    {
        // The XML elements are read in the unnamed namespace.
        s.setDxns(s.toplevel()->publicNamespace());
    }

    // --- XML form out -------------------------------------------------------

    Text toXML(Atom value)
    {
        if (isType(value, "string"))
            return u"<string>" + escapeXML(m_s.core()->atomToString(value)) + u"</string>";
        if (isType(value, "undefined"))
            return u"<undefined/>";
        if (isType(value, "number"))
            return u"<number>" + unitsOf(m_s.core()->atomToString(value)) + u"</number>";
        if (atomIsNull(value))
            return u"<null/>";
        if (isType(value, "boolean"))
            return value == kTrueAtom ? u"<true/>" : u"<false/>";
        if (isType(value, "object") && hasOwnLength(value))
            return arrayToXML(asArray(value));
        if (isDate(value))
            return u"<date>" + unitsOf(m_s.core()->atomToString(m_s.call(value, "getTime"))) + u"</date>";
        if (m_self->marshallExceptions() && isError(value))
            return u"<exception>" + unitsOf(m_s.core()->atomToString(value)) + u"</exception>";
        if (isType(value, "object"))
            return objectToXML(value);
        return u"<null/>";
    }

    Text arrayToXML(ArrayObject* array)
    {
        Text out = u"<array>";
        const uint32_t length = array->getLengthProperty();
        for (uint32_t i = 0; i < length; ++i)
            out += property(unitsOf(indexName(i)), array->getUintProperty(i));
        return out + u"</array>";
    }

    Text objectToXML(Atom object)
    {
        Text out = u"<object>";
        Atom walked = object;
        int32_t index = 0;
        while (aotHasNext2(m_s.env(), &walked, &index)) {
            const Atom name = aotNextName(m_s.frame(), walked, index);
            String* key = m_s.core()->atomToString(name);
            out += property(unitsOf(key), getAt(object, key));
        }
        return out + u"</object>";
    }

    Text argumentsToXML(Atom arguments)
    {
        Text out = u"<arguments>";
        const uint32_t length = m_s.to<uint32_t>(m_s.get(arguments, "length"));
        for (uint32_t i = 0; i < length; ++i)
            out += toXML(getAt(arguments, indexName(i)));
        return out + u"</arguments>";
    }

    // The five replacements one after the other, the ampersand first: no
    // entity a later one writes holds a character a later one replaces, so
    // one pass gives the same text.
    static Text escapeXML(String* s) { return xmlentities::escape<char16_t>(unitsOf(s)); }

    // --- Page-script form out -----------------------------------------------

    Text toJS(Atom value)
    {
        if (m_self->marshallExceptions() && isError(value))
            return u"throw " + unitsOf(m_self->_quotedStringFromError(atomPointer<ErrorObject>(value)));
        if (isType(value, "string"))
            return unitsOf(m_self->_quotedStringFromString(m_s.core()->atomToString(value)));
        if (atomIsNull(value))
            return u"null";
        if (isDate(value))
            return u"new Date (" + unitsOf(m_s.core()->atomToString(m_s.call(value, "getTime"))) + u")";
        if (isType(value, "object") && isArray(value))
            return arrayToJS(atomPointer<ArrayObject>(value));
        if (isType(value, "object"))
            return objectToJS(value);
        return unitsOf(m_s.core()->atomToString(value));
    }

    Text arrayToJS(ArrayObject* array)
    {
        Text out = u"[";
        const uint32_t length = array->getLengthProperty();
        for (uint32_t i = 0; i < length; ++i)
            out += (i ? u"," : u"") + toJS(array->getUintProperty(i));
        return out + u"]";
    }

    Text objectToJS(Atom object)
    {
        ArrayObject* names = m_self->_getPropNames(object);
        Text out = u"({";
        const uint32_t count = names->getLengthProperty();
        for (uint32_t i = 0; i < count; ++i) {
            String* name = m_s.core()->atomToString(names->getUintProperty(i));
            out += (i ? u"," : u"") + unitsOf(name) + u":" + toJS(getAt(object, name));
        }
        return out + u"})";
    }

    // --- XML form in --------------------------------------------------------

    Atom toAS(Atom element)
    {
        if (atomIsNull(element))
            m_s.toplevel()->throwTypeError(kNullReference);
        if (element == kUndefinedAtom)
            m_s.toplevel()->throwTypeError(kUndefinedReference);
        const Text name = unitsOf(m_s.core()->atomToString(m_s.call(element, "name")));
        const auto children = [&] { return m_s.call(element, "children"); };
        if (name == u"number")
            return m_s.atom(m_s.to<double>(children()));
        if (name == u"string")
            return m_s.atom(m_s.core()->atomToString(children()));
        if (name == u"false")
            return kFalseAtom;
        if (name == u"true")
            return kTrueAtom;
        if (name == u"null")
            return kNullObjectAtom;
        if (name == u"date")
            return m_s.construct(
                builtinlib::Date_class(m_s.toplevel())->toAtom(), { m_s.atom(m_s.to<double>(children())) });
        if (name == u"object")
            return objectToAS(element);
        if (name == u"array")
            return arrayToAS(element)->toAtom();
        if (name == u"class") {
            auto* toplevel = static_cast<PlayerToplevel*>(m_s.toplevel());
            return toplevel->getDefinitionByName(
                m_s.env()->poolEnv()->domainEnv(), m_s.core()->atomToString(children()));
        }
        if (name == u"exception" && m_self->marshallExceptions()) {
            const Atom error = m_s.construct(
                builtinlib::Error_class(m_s.toplevel())->toAtom(), { children(), intToAtom(0) });
            m_s.core()->throwAtom(error);
        }
        return kUndefinedAtom;
    }

    Atom objectToAS(Atom element)
    {
        const Atom object = m_s.construct(builtinlib::Object_class(m_s.toplevel())->toAtom());
        eachChild(m_s.call(element, "elements", { m_s.atom("property") }),
            [&](Atom p) { setAt(object, idOf(p), toAS(m_s.call(p, "children"))); });
        return object;
    }

    ArrayObject* arrayToAS(Atom element)
    {
        ArrayObject* array = arrayClassOf(m_s.toplevel())->newArray();
        eachChild(m_s.call(element, "elements"),
            [&](Atom p) { setAt(array->toAtom(), idOf(p), toAS(m_s.call(p, "children"))); });
        return array;
    }

    ArrayObject* argumentsToAS(Atom element)
    {
        ArrayObject* array = arrayClassOf(m_s.toplevel())->newArray();
        eachChild(m_s.call(element, "elements"), [&](Atom c) { array->push(toAS(c)); });
        return array;
    }

    // An XML text parsed as XML(text) parses it, with whitespace kept while
    // it is parsed when the runtime's major version is above 9.
    Atom parse(String* text, bool keepWhitespace)
    {
        auto* xml = builtinlib::XML_class<XMLClass>(m_s.toplevel());
        const bool saved = xml->getIgnoreWhitespace();
        if (keepWhitespace)
            xml->setIgnoreWhitespace(false);
        Atom parsed = kUndefinedAtom;
        const Atom error
            = m_s.tryCatch([&] { parsed = m_s.callFunction(xml->toAtom(), { m_s.atom(text) }); });
        xml->setIgnoreWhitespace(saved);
        if (error != kUndefinedAtom)
            m_s.core()->throwAtom(error);
        return parsed;
    }

private:
    Atom getAt(Atom object, String* name)
    {
        const Multiname m(m_s.toplevel()->publicNamespace(), name);
        return aotGetProperty(m_s.frame(), &m, object);
    }
    void setAt(Atom object, String* name, Atom value)
    {
        const Multiname m(m_s.toplevel()->publicNamespace(), name);
        aotSetProperty(m_s.frame(), &m, object, value);
    }
    String* indexName(uint32_t i) { return m_s.core()->atomToString(m_s.atom(i)); }
    bool isType(Atom value, const char* type) { return aotTypeof(m_s.frame(), value)->equalsLatin1(type); }
    bool isInstance(Atom value, ClassClosure* cls)
    {
        return atomIsObject(value) && !atomIsNull(value) && aotIsTypeLate(m_s.frame(), value, cls->toAtom());
    }
    bool isDate(Atom value) { return isInstance(value, builtinlib::Date_class(m_s.toplevel())); }
    bool isError(Atom value) { return isInstance(value, builtinlib::Error_class(m_s.toplevel())); }
    bool isArray(Atom value) { return isInstance(value, builtinlib::Array_class(m_s.toplevel())); }
    bool hasOwnLength(Atom value)
    {
        return builtinlib::Object_class<ObjectClass>(m_s.toplevel())
            ->_hasOwnProperty(value, m_s.core()->internStringLatin1("length"));
    }
    // value as Array: the VM's type coercion error for anything else.
    ArrayObject* asArray(Atom value)
    {
        const Traits* arrayTraits = builtinlib::Array_class(m_s.toplevel())->ivtable()->traits();
        return atomPointer<ArrayObject>(coerceAtomToType(m_s.core(), value, arrayTraits));
    }
    Text property(const Text& id, Atom value)
    {
        return u"<property id=\"" + id + u"\">" + toXML(value) + u"</property>";
    }
    String* idOf(Atom p) { return m_s.core()->atomToString(m_s.call(p, "attribute", { m_s.atom("id") })); }
    template <class Each> void eachChild(Atom list, Each each)
    {
        const int32_t count = m_s.to<int32_t>(m_s.call(list, "length"));
        for (int32_t i = 0; i < count; ++i)
            each(getAt(list, indexName(uint32_t(i))));
    }

    BodyScope& m_s;
    ExternalInterfaceClass* m_self;
};

// The wrapper addCallback registers: a function whose call runs _callIn
// with the closure it keeps as a dynamic member of its own (no field of
// its own: its slots lie where the function's traits put them).
class CallInFunction final : public FunctionObject {
public:
    static CallInFunction* create(Toplevel* toplevel, Atom closure)
    {
        VTable* vtable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = vtable->traits()->totalSize();
        const size_t extra = size > sizeof(CallInFunction) ? size - sizeof(CallInFunction) : 0;
        auto* f = new (toplevel->core()->gc(), kObjectFlags, extra) CallInFunction(vtable);
        f->setAtomProperty(toplevel->core()->internStringLatin1(kWrappedClosure)->toAtom(), closure);
        return f;
    }

private:
    explicit CallInFunction(VTable* vtable)
        : FunctionObject(vtable, nullptr, &CallInFunction::callIn)
    {
    }

    static Atom callIn(FunctionObject* function, int32_t argc, Atom* argv)
    {
        Toplevel* t = function->toplevel();
        const Atom closure
            = function->getAtomProperty(function->core()->internStringLatin1(kWrappedClosure)->toAtom());
        return callByDispatchId(t, platformlib::ExternalInterface_class(t),
            platformlib::ExternalInterfaceDispatch::class_callIn_, closure,
            argc >= 1 ? argv[1] : kNullObjectAtom, argc >= 2 ? argv[2] : kNullObjectAtom);
    }
};
static_assert(sizeof(CallInFunction) == sizeof(FunctionObject));

} // namespace

// public function ExternalInterface()
void ExternalInterface_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

namespace {

// The page-script expression of a call: the page's answer in the XML
// form, or an undefined (or exception) element when the call throws.
Text callExpression(
    Marshal& m, const Text& function, const Atom* argv, uint32_t argc, String* id, bool marshallExceptions)
{
    const Text idText = id ? unitsOf(id) : Text();
    const bool byId = !idText.empty();
    const Text setter = u"document.getElementById(\"" + idText + u"\").SetReturnValue(";
    Text out = u"try { ";
    if (byId)
        out += setter;
    out += u"__vexa__toXML(" + function + u"(";
    for (uint32_t i = 0; i < argc; ++i)
        out += (i ? u"," : u"") + m.toJS(argv[i]);
    out += u")) ";
    if (byId)
        out += u")";
    out += u"; } catch (e) { ";
    const Text failure = marshallExceptions ? u"\"<exception>\" + e + \"</exception>\"" : u"\"<undefined/>\"";
    out += byId ? setter + failure + u");" : failure + u";";
    return out + u" }";
}

// The major version of the runtime's version text ("PLATFORM major,minor,...").
double majorVersion(BodyScope& s)
{
    Toplevel* t = s.toplevel();
    const Atom version = callByDispatchId(
        t, platformlib::Capabilities_class(t), platformlib::CapabilitiesDispatch::class_version_get);
    const std::string text = StringUtf8Copy(s.core()->atomToString(version)).c_str();
    const size_t start = text.find_first_of(" ,");
    if (start == std::string::npos)
        return 0;
    const size_t end = text.find_first_of(" ,", start + 1);
    return std::strtod(
        text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1).c_str(),
        nullptr);
}

} // namespace

// public static function call(functionName:String, ...arguments):*
Atom ExternalInterface_call(
    ExternalInterfaceClass* self, String* p_functionName, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    if (!self->getAvailable())
        s.toplevel()->throwError(kNotAvailable);
    self->_initJS();
    String* id = self->getActiveX() ? self->getObjectID() : nullptr;
    Marshal m(s, self);
    const Text function = p_functionName ? unitsOf(p_functionName) : u"null";
    String* result = self->_evalJS(
        stringOf(s.core(), callExpression(m, function, argv, argc, id, self->marshallExceptions())));
    if (!result) {
        Text arguments = u"<arguments>";
        for (uint32_t i = 0; i < argc; ++i)
            arguments += m.toXML(argv[i]);
        arguments += u"</arguments>";
        result = self->_callOut(stringOf(
            s.core(), u"<invoke name=\"" + function + u"\" returntype=\"xml\">" + arguments + u"</invoke>"));
    }
    if (!result)
        return kNullObjectAtom;
    return m.toAS(m.parse(result, majorVersion(s) > 9));
}

// public static function addCallback(functionName:String, closure:Function):void
void ExternalInterface_addCallback(
    ExternalInterfaceClass* self, String* p_functionName, FunctionObject* p_closure, MethodEnv* env)
{
    BodyScope s(env);
    if (!self->getAvailable())
        s.toplevel()->throwError(kNotAvailable);
    self->_initJS();
    const bool hasNullCallback = p_closure == nullptr;
    self->_addCallback(p_functionName,
        CallInFunction::create(s.toplevel(), p_closure ? p_closure->toAtom() : kNullObjectAtom),
        hasNullCallback);
}

// private static function _callIn(closure:Function, request:String, args:Array):String
String* ExternalInterface_callIn_(ExternalInterfaceClass* self, FunctionObject* p_closure, String* p_request,
    ArrayObject* p_args, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    const Atom closure = p_closure ? p_closure->toAtom() : kNullObjectAtom;
    bool asScript = p_args != nullptr;
    Atom result = kUndefinedAtom;
    const Atom caught = s.tryCatch([&] {
        Atom args = p_args ? p_args->toAtom() : kNullObjectAtom;
        if (!p_args) {
            const Atom xml = m.parse(p_request, true);
            if (atomIsNull(xml) || xml == kUndefinedAtom)
                s.toplevel()->throwTypeError(kNullReference);
            args = m.argumentsToAS(s.get(xml, "arguments"))->toAtom();
            asScript = unitsOf(s.core()->atomToString(s.call(xml, "attribute", { s.atom("returntype") })))
                == u"javascript";
        }
        result = s.call(closure, "apply", { kNullObjectAtom, args });
    });
    if (caught != kUndefinedAtom) {
        if (!self->marshallExceptions())
            s.core()->throwAtom(caught);
        result = caught;
    }
    return stringOf(s.core(), asScript ? m.toJS(result) : m.toXML(result));
}

String* ExternalInterface_toXML_(ExternalInterfaceClass* self, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return stringOf(s.core(), m.toXML(p_value));
}

String* ExternalInterface_arrayToXML_(ExternalInterfaceClass* self, ArrayObject* p_obj, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_obj)
        s.toplevel()->throwTypeError(kNullReference);
    Marshal m(s, self);
    return stringOf(s.core(), m.arrayToXML(p_obj));
}

String* ExternalInterface_objectToXML_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return stringOf(s.core(), m.objectToXML(p_obj));
}

String* ExternalInterface_argumentsToXML_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return stringOf(s.core(), m.argumentsToXML(p_obj));
}

String* ExternalInterface_escapeXML_(ExternalInterfaceClass*, String* p_s, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_s)
        s.toplevel()->throwTypeError(kNullReference);
    return stringOf(s.core(), Marshal::escapeXML(p_s));
}

Atom ExternalInterface_toAS_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return m.toAS(p_obj);
}

ArrayObject* ExternalInterface_arrayToAS_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return m.arrayToAS(p_obj);
}

Atom ExternalInterface_objectToAS_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return m.objectToAS(p_obj);
}

ArrayObject* ExternalInterface_argumentsToAS_(ExternalInterfaceClass* self, Atom p_obj, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return m.argumentsToAS(p_obj);
}

String* ExternalInterface_toJS_(ExternalInterfaceClass* self, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return stringOf(s.core(), m.toJS(p_value));
}

String* ExternalInterface_arrayToJS_(ExternalInterfaceClass* self, ArrayObject* p_value, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_value)
        s.toplevel()->throwTypeError(kNullReference);
    Marshal m(s, self);
    return stringOf(s.core(), m.arrayToJS(p_value));
}

String* ExternalInterface_objectToJS_(ExternalInterfaceClass* self, Atom p_value, MethodEnv* env)
{
    BodyScope s(env);
    Marshal m(s, self);
    return stringOf(s.core(), m.objectToJS(p_value));
}

} // namespace tvmplus
