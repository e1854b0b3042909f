// runtime/vm/exec/AotPropertySupport.cpp
#include "runtime/vm/exec/AotPropertySupport.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/XmlServices.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// The compatibility bit under which a slot of any object type may be
// constructed (its own construct operation decides).
constexpr uint32_t kConstructAnySlotObject = 2;

[[noreturn]] void throwNullOrUndefined(Toplevel* toplevel, Atom atom)
{
    toplevel->throwTypeError(atom == kUndefinedAtom ? 1010 : 1009);
}

[[noreturn]] void throwNotAFunction(Toplevel* toplevel)
{
    toplevel->throwTypeError1(1006, toplevel->core()->constant(ConstantString::value));
}

// The object a call goes to: TypeError 1006 for anything else.
ScriptObject* functionOrThrow(Toplevel* toplevel, Atom callee)
{
    if (!atomIsObject(callee))
        throwNotAFunction(toplevel);
    return atomPointer<ScriptObject>(callee);
}

// The method at dispatch id of vtable, run with argv[0] the receiver.
Atom invokeSlot(Toplevel* toplevel, VTable* vtable, uint32_t id, int32_t argc, Atom* argv)
{
    if (MethodEnv* env = vtable->methodEnv(id))
        return invokeEnv(env, argc, argv);
    // No environment yet (a VTable not resolved): the toplevel's call path
    // decides.
    return toplevel->invokeMethod(vtable, id, argc, argv);
}

Atom invokeGetter(Toplevel* toplevel, VTable* vtable, Binding b, Atom receiver)
{
    Atom argv[1] = { receiver };
    return invokeSlot(toplevel, vtable, getterMethodId(b), 0, argv);
}

bool isPublicName(const Multiname* name)
{
    if (NamespaceSet* set = name->namespaceSet())
        return set->containsUnnamedPublic();
    const Namespace* ns = name->singleNamespace();
    return ns && ns->isUnnamedPublic();
}

bool isXmlObject(Atom atom)
{
    if (!atomIsObject(atom))
        return false;
    const Traits* t = atomPointer<ScriptObject>(atom)->traits();
    return t && (t->builtinType() == kBuiltinXML || t->builtinType() == kBuiltinXMLList);
}

// The VTable of the base class of the class env's method belongs to, or
// null (a method of no class).
// A name looked up in the base class of the running method's class, as
// super access sees it.
struct SuperBinding {
    Toplevel* toplevel;
    VTable* base;
    const Traits* traits;
    Binding binding;
};

SuperBinding superBindingOf(MethodEnv* env, const Multiname* name)
{
    Toplevel* toplevel = env->toplevel();
    VTable* own = env->vtable();
    VTable* base = own ? own->base() : nullptr;
    const Traits* traits = base ? base->traits() : nullptr;
    return SuperBinding { toplevel, base, traits, toplevel->getBinding(traits, name) };
}

} // namespace

Toplevel* toplevelOfFrame(MethodFrame* frame)
{
    return frame->env()->toplevel();
}

VTable* vtableOfAtom(Toplevel* toplevel, Atom atom)
{
    if (atomIsNullOrUndefined(atom))
        throwNullOrUndefined(toplevel, atom);
    uint32_t classNumber;
    switch (atomKind(atom)) {
    case kObjectKind:
        return atomPointer<ScriptObject>(atom)->vtable();
    case kStringKind:
        classNumber = kClassString;
        break;
    case kNamespaceKind:
        classNumber = kClassNamespace;
        break;
    case kBooleanKind:
        classNumber = kClassBoolean;
        break;
    default:
        classNumber = kClassNumber;
        break;
    }
    // Class objects are script objects first (single inheritance), so the
    // class object's address is its ScriptObject's.
    auto* classObject = reinterpret_cast<ScriptObject*>(toplevel->builtinClass(classNumber));
    VTable* cvtable = classObject ? classObject->vtable() : nullptr;
    return cvtable ? cvtable->ivtable() : nullptr;
}

void fillRuntimeName(Toplevel* toplevel, const Multiname& record, Atom name, Multiname& out)
{
    out = record;
    TvmCore* core = toplevel->core();
    if (ScriptObject* qname = core->atomToQName(name)) {
        // The QName's name in its namespace; an attribute when either the
        // record or the QName says so.
        const Multiname qn = core->xmlServices()->qnameName(qname);
        out.setName(qn.name());
        if (qn.isNamespaceSet())
            out.setNamespaceSet(qn.namespaceSet());
        else
            out.setNamespace(qn.singleNamespace());
        constexpr uint32_t kFromQName
            = Multiname::kAttribute | Multiname::kQualified | Multiname::kNamespaceSet;
        const uint32_t kept = record.flags()
            & ~uint32_t(Multiname::kRuntimeName | Multiname::kRuntimeNamespace | Multiname::kQualified
                | Multiname::kNamespaceSet);
        out.setFlags(kept | (qn.flags() & kFromQName));
        return;
    }
    // Every other runtime name takes its string form.
    out.setName(core->internAtomString(name));
    out.setFlags(out.flags() & ~uint32_t(Multiname::kRuntimeName));
}

bool isAtomKeyed(Atom receiver)
{
    if (!atomIsObject(receiver))
        return false;
    const Traits* t = atomPointer<ScriptObject>(receiver)->traits();
    return t && t->hasFlag(Traits::kAtomKeys);
}

Atom invokeEnv(MethodEnv* env, int32_t argc, Atom* argv)
{
    return ExecutionManager::forObject(env)->invoke(env, argc, argv);
}

Atom methodClosureOf(MethodEnv* env, Atom receiver)
{
    return ObjectCreators::current()->makeMethodClosure(env, receiver);
}

namespace {

// Calls what binding b of vtable's Traits names on receiver (argv[0]): a
// method, or the function a slot or getter holds; a lone setter is 1077.
// Answers false, leaving result alone, when b names none of these.
bool callBound(Toplevel* toplevel, Atom receiver, const Multiname* name, int32_t argc, Atom* argv,
    VTable* vtable, const Traits* traits, Binding b, Atom& result)
{
    switch (bindingKind(b)) {
    case kBindMethod:
        result = invokeSlot(toplevel, vtable, bindingId(b), argc, argv);
        return true;
    case kBindVar:
    case kBindConst:
        result = functionOrThrow(toplevel, atomPointer<ScriptObject>(receiver)->getSlotAtom(bindingId(b)))
                     ->call(argc, argv);
        return true;
    case kBindGet:
    case kBindGetSet:
        result = functionOrThrow(toplevel, invokeGetter(toplevel, vtable, b, receiver))->call(argc, argv);
        return true;
    case kBindSet:
        toplevel->throwReferenceError(1077, name, traits);
    default:
        return false;
    }
}

} // namespace

Atom callPropertyWithBinding(Toplevel* toplevel, Atom receiver, const Multiname* name, int32_t argc,
    Atom* argv, VTable* vtable, Binding b)
{
    argv[0] = receiver;
    if (Atom result; callBound(
            toplevel, receiver, name, argc, argv, vtable, vtable ? vtable->traits() : nullptr, b, result))
        return result;
    if (atomIsObject(receiver))
        return atomPointer<ScriptObject>(receiver)->callProperty(name, argc, argv);
    ScriptObject* prototype = toplevel->toPrototype(receiver);
    const Atom callee = prototype ? prototype->getMultinameProperty(name) : kUndefinedAtom;
    return functionOrThrow(toplevel, callee)->call(argc, argv);
}

Atom callProperty(Toplevel* toplevel, const Multiname* name, int32_t argc, Atom* argv)
{
    const Atom receiver = argv[0];
    VTable* vtable = vtableOfAtom(toplevel, receiver);
    const Binding b = toplevel->getBinding(vtable ? vtable->traits() : nullptr, name);
    return callPropertyWithBinding(toplevel, receiver, name, argc, argv, vtable, b);
}

Atom constructProperty(Toplevel* toplevel, const Multiname* name, int32_t argc, Atom* argv)
{
    const Atom receiver = argv[0];
    VTable* vtable = vtableOfAtom(toplevel, receiver);
    const Binding b = toplevel->getBinding(vtable ? vtable->traits() : nullptr, name);
    TvmCore* core = toplevel->core();
    Atom ctor;
    switch (bindingKind(b)) {
    case kBindMethod: {
        MethodEnv* env = vtable->methodEnv(bindingId(b));
        String* methodName = env ? env->method()->getMethodName() : nullptr;
        toplevel->throwTypeError1(1064, methodName ? methodName : toplevel->multinameText(name));
    }
    case kBindVar:
    case kBindConst: {
        ctor = atomPointer<ScriptObject>(receiver)->getSlotAtom(bindingId(b));
        const Traits* t = atomIsObject(ctor) ? atomPointer<ScriptObject>(ctor)->traits() : nullptr;
        const bool isType = t
            && ((core->classTraits() && t->isSubtype(core->classTraits()))
                || (core->functionTraits() && t->isSubtype(core->functionTraits())));
        if (!isType) {
            if (!(core->currentCompatibilityFlags() & kConstructAnySlotObject))
                toplevel->throwTypeError1(1115, toplevel->multinameText(name));
            if (!atomIsObject(ctor))
                toplevel->throwTypeError(1007);
        }
        break;
    }
    case kBindGet:
    case kBindGetSet:
        ctor = invokeGetter(toplevel, vtable, b, receiver);
        if (!atomIsObject(ctor))
            toplevel->throwTypeError(1007);
        break;
    case kBindSet:
        toplevel->throwReferenceError(1077, name, vtable->traits());
    default: {
        ScriptObject* holder
            = atomIsObject(receiver) ? atomPointer<ScriptObject>(receiver) : toplevel->toPrototype(receiver);
        if (!holder)
            toplevel->throwTypeError(1007);
        argv[0] = holder->toAtom();
        ctor = holder->getMultinameProperty(name);
        if (!atomIsObject(ctor))
            toplevel->throwTypeError(1007);
        break;
    }
    }
    return atomPointer<ScriptObject>(ctor)->construct(argc, argv);
}

Atom callSuper(MethodEnv* env, const Multiname* name, int32_t argc, Atom* argv)
{
    const auto [toplevel, base, traits, b] = superBindingOf(env, name);
    if (Atom result; callBound(toplevel, argv[0], name, argc, argv, base, traits, b, result))
        return result;
    toplevel->throwReferenceError(1070, name, traits);
}

Atom getSuper(MethodEnv* env, Atom receiver, const Multiname* name)
{
    const auto [toplevel, base, traits, b] = superBindingOf(env, name);
    switch (bindingKind(b)) {
    case kBindMethod:
        if (MethodEnv* target = base->methodEnv(bindingId(b)))
            return methodClosureOf(target, receiver);
        toplevel->throwReferenceError(1069, name, traits);
    case kBindVar:
    case kBindConst:
        return atomPointer<ScriptObject>(receiver)->getSlotAtom(bindingId(b));
    case kBindGet:
    case kBindGetSet:
        return invokeGetter(toplevel, base, b, receiver);
    case kBindSet:
        toplevel->throwReferenceError(1077, name, traits);
    default:
        toplevel->throwReferenceError(1069, name, traits);
    }
}

void setSuper(MethodEnv* env, Atom receiver, const Multiname* name, Atom value)
{
    const auto [toplevel, base, traits, b] = superBindingOf(env, name);
    switch (bindingKind(b)) {
    case kBindMethod:
        toplevel->throwReferenceError(1037, name, traits);
    case kBindVar:
        atomPointer<ScriptObject>(receiver)->coerceAndSetSlot(bindingId(b), value);
        return;
    case kBindConst:
    case kBindGet:
        toplevel->throwReferenceError(1074, name, traits);
    case kBindSet:
    case kBindGetSet: {
        Atom argv[2] = { receiver, value };
        invokeSlot(toplevel, base, setterMethodId(b), 1, argv);
        return;
    }
    default:
        toplevel->throwReferenceError(1056, name, traits);
    }
}

void initProperty(MethodEnv* env, Atom receiver, const Multiname* name, Atom value)
{
    Toplevel* toplevel = env->toplevel();
    VTable* vtable = vtableOfAtom(toplevel, receiver);
    Traits* declarer = nullptr;
    const Binding b = toplevel->getBindingAndDeclarer(vtable ? vtable->traits() : nullptr, name, &declarer);
    if (bindingKind(b) == kBindConst) {
        // Only the initialiser of the class declaring the constant (or of
        // the script declaring it) writes it, once, as it runs.
        if (!declarer || declarer->init() != env->method())
            toplevel->throwReferenceError(1074, name, vtable->traits());
        atomPointer<ScriptObject>(receiver)->coerceAndSetSlot(bindingId(b), value);
        return;
    }
    toplevel->setPropertyWithBinding(receiver, name, value, vtable, b);
}

bool deleteProperty(MethodEnv* env, Atom receiver, const Multiname* name)
{
    Toplevel* toplevel = env->toplevel();
    if (!atomIsObject(receiver))
        toplevel->throwReferenceError(1120, name, toplevel->toTraits(receiver));
    ScriptObject* object = atomPointer<ScriptObject>(receiver);
    VTable* vtable = object->vtable();
    const Binding b = toplevel->getBinding(vtable ? vtable->traits() : object->traits(), name);
    if (b != kBindingNone) {
        // A fixed property stays. XML objects show their children under
        // public names, even where a method of that name exists.
        const bool xmlChild = bindingKind(b) == kBindMethod && isXmlObject(receiver) && isPublicName(name);
        if (!xmlChild)
            return false;
    }
    return object->deleteMultinameProperty(name);
}

void checkFilter(MethodEnv* env, Atom atom)
{
    if (isXmlObject(atom))
        return;
    Toplevel* toplevel = env->toplevel();
    toplevel->throwTypeError1(1123, toplevel->traitsText(toplevel->toTraits(atom)));
}

ScriptObject* enumerationSource(Toplevel* toplevel, Atom atom)
{
    if (atomIsObject(atom))
        return atomPointer<ScriptObject>(atom);
    return toplevel->toPrototype(atom);
}

bool hasNext2(MethodEnv* env, Atom* objectVar, int32_t* indexVar)
{
    int32_t index = *indexVar;
    if (index < 0)
        return false;
    Atom object = *objectVar;
    if (atomIsNullOrUndefined(object)) {
        *indexVar = 0;
        *objectVar = kNullObjectAtom;
        return false;
    }
    Toplevel* toplevel = env->toplevel();
    ScriptObject* next; // where the walk continues once this source is done
    if (atomIsNamespace(object)) {
        index = Namespace::nextNameIndex(index);
        next = toplevel->toPrototype(object);
    } else {
        // An object walks its own properties; another primitive those of its
        // type's prototype, the variable keeping the primitive meanwhile.
        ScriptObject* source = enumerationSource(toplevel, object);
        index = source ? source->nextNameIndex(index) : 0;
        next = source ? source->getDelegate() : nullptr;
    }
    while (index == 0 && next) {
        object = next->toAtom();
        index = next->nextNameIndex(0);
        next = next->getDelegate();
    }
    if (index == 0)
        object = kNullObjectAtom;
    *objectVar = object;
    *indexVar = index;
    return index != 0;
}

} // namespace tvmplus
