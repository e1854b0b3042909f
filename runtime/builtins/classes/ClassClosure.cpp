// runtime/builtins/classes/ClassClosure.cpp
#include "runtime/builtins/classes/ClassClosure.h"

#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

namespace {
// A class object holds a prototype and its own instance hook, while new goes through the hook on
// the instance VTable. That VTable hook starts as reinitNullPrototypeCreateInstance, which
// supplies a missing prototype and then puts the class's own hook in its place. construct calls
// the VTable hook for the object and then runs the instance initialiser on it. Default class
// objects inherit their hook from the base class, subject to the restriction check, and clearing
// the prototype brings the first-instance hook back.
ScriptObject* objectPrototypeOf(Toplevel* toplevel)
{
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel);
    return objectClass ? objectClass->prototypePtr() : nullptr;
}
} // namespace

// --- Creation ------------------------------------------------------------------------

ClassClosure* ClassClosure::create(VTable* cvtable, CreateInstanceProc hook)
{
    const uint32_t size = cvtable->traits()->totalSize();
    // Traits may ask for more room than the C++ object has, and the difference is allocated behind
    // it. If the C++ size were 80, a total of 120 would give 40 extra bytes, and a total of 64
    // would give 0 where the unsigned subtraction would wrap.
    const size_t extra = size > sizeof(ClassClosure) ? size - sizeof(ClassClosure) : 0;
    return new (cvtable->traits()->core()->gc(), kObjectFlags, extra) ClassClosure(cvtable, hook);
}

ClassClosure* ClassClosure::createDefaultClassClosure(VTable* cvtable)
{
    // The inherited hook is checked like a native creator's: a subclass of
    // a restricted class from another block must not be instantiable
    // through its default class object either.
    ClassClosure* cc = create(
        cvtable, checkRestrictedInheritance(cvtable->ivtable(), inheritedCreateInstanceProc(cvtable)));
    cc->createPrototype();
    return cc;
}

ClassClosure::ClassClosure(VTable* cvtable)
    : ScriptObject(cvtable, nullptr)
{
    // Used when a native creator has left its hook on the instance VTable. It is picked up from
    // there and checked; a class without an instance VTable, or with no hook set, gets plain
    // instances.
    VTable* iv = cvtable->ivtable();
    m_createInstanceProc
        = checkRestrictedInheritance(iv, iv ? iv->createInstanceProc() : createPlainInstance);
    if (!m_createInstanceProc)
        m_createInstanceProc = createPlainInstance;
    // Must follow the read above. In the other order the class would store the first-instance hook
    // as its own, and that hook would then call itself without end.
    if (iv)
        iv->setCreateInstanceProc(reinitNullPrototypeCreateInstance);
}

ClassClosure::ClassClosure(VTable* cvtable, CreateInstanceProc hook)
    : ScriptObject(cvtable, nullptr)
    , m_createInstanceProc(hook)
{
    // The hook passed in is stored unchecked, so a caller must apply checkRestrictedInheritance
    // first, as createDefaultClassClosure does.
    if (VTable* iv = cvtable->ivtable())
        iv->setCreateInstanceProc(reinitNullPrototypeCreateInstance);
}

ClassClosure::~ClassClosure()
{
    // The class holds a counted reference to its prototype. How it is dropped depends on whether
    // this destructor may still touch other objects.
    if (destructorMayTouchOthers(this))
        releaseCountedField(&m_prototype);
    else
        releaseFieldOfDying(this, &m_prototype);
    m_createInstanceProc = nullptr;
}

bool ClassClosure::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // The base class traces its own fields; the prototype is a field of this class and has to be
    // reported here for the collector to see it.
    gc->traceObjectPointer(m_prototype);
    return false;
}

uint64_t ClassClosure::memorySize() const
{
    // The class VTable's count includes its instance VTable.
    return ScriptObject::memorySize() + (vtable() ? vtable()->bytesUsed() : 0);
}

const Traits* ClassClosure::instanceTraits() const
{
    VTable* iv = ivtable();
    return iv ? iv->traits() : nullptr;
}

// --- Hooks ------------------------------------------------------------------------------

ScriptObject* ClassClosure::createPlainInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    // The prototype is read at each call, so changing it affects later instances and not those
    // already made.
    return ScriptObject::create(cc->ivtable(), cc->m_prototype);
}

ScriptObject* ClassClosure::impossibleCreateInstance(ScriptObject* classObject)
{
    classObject->toplevel()->throwTypeError(errors::kError1107);
}

ScriptObject* ClassClosure::cantInstantiateCreateInstance(ScriptObject* classObject)
{
    static_cast<ClassClosure*>(classObject)->throwCantInstantiate();
}

ScriptObject* ClassClosure::reinitNullPrototypeCreateInstance(ScriptObject* classObject)
{
    // On the first new with a null prototype, Object.prototype is taken, the class's own hook goes
    // onto the VTable and the instance is made by it. The second new then calls that hook
    // directly.
    auto* cc = static_cast<ClassClosure*>(classObject);
    if (!cc->m_prototype)
        cc->setPrototype(objectPrototypeOf(cc->toplevel()));
    CreateInstanceProc own = cc->m_createInstanceProc;
    // A null prototype (no Object class yet) keeps the first-instance hook.
    if (cc->m_prototype)
        cc->ivtable()->setCreateInstanceProc(own);
    return own(cc);
}

ClassClosure::CreateInstanceProc ClassClosure::checkRestrictedInheritance(
    VTable* ivtable, CreateInstanceProc hook)
{
    if (!ivtable)
        return hook;
    // Exact Arrays and sealed subclasses of Array get their own variants.
    if (CreateInstanceProc array = ArrayClass::adjustedInstanceHook(ivtable, hook); array != hook)
        return array;
    const Traits* t = ivtable->traits();
    const Traits* base = t ? t->base() : nullptr;
    // A restricted native class may be extended inside its own block only.
    if (base && base->hasFlag(Traits::kRestrictedInheritance) && base->pool() != t->pool())
        return cantInstantiateCreateInstance;
    return hook;
}

ClassClosure::CreateInstanceProc ClassClosure::inheritedCreateInstanceProc(VTable* cvtable)
{
    VTable* iv = cvtable->ivtable();
    // The class initialiser's scope is the chain the class was defined in:
    // its last value is the base class object, pushed before the class was
    // made.
    ScopeChain* scope = iv && iv->base() && cvtable->init() ? cvtable->init()->scope() : nullptr;
    if (!scope || scope->getSize() == 0)
        return createPlainInstance;
    const Atom base = scope->getScope(scope->getSize() - 1);
    // If the last scope value is not a class object, the class can't be defined and VerifyError
    // 1107 is thrown.
    ClassClosure* baseClass = fromAtom(base);
    if (!baseClass)
        cvtable->toplevel()->throwVerifyError(errors::kError1107);
    // The hook is read from the base's own field because the base's instance VTable may still
    // carry the first-instance hook.
    return ArrayClass::inheritableHook(baseClass->m_createInstanceProc);
}

// --- Prototype ------------------------------------------------------------------------

void ClassClosure::setPrototype(ScriptObject* prototype)
{
    // The store goes through the counted-field helper to match the counted release in the
    // destructor.
    storeCountedField(gc(), this, &m_prototype, prototype);
    // With no prototype, the next new must pass through the first-instance hook again to pick up
    // Object.prototype.
    if (!prototype) {
        if (VTable* iv = ivtable())
            iv->setCreateInstanceProc(reinitNullPrototypeCreateInstance);
    }
}

void ClassClosure::createPrototype()
{
    // Each class gets a fresh object of its own as prototype. Before the Object class exists the
    // prototype stays null, and the first instance made puts that right.
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel());
    setPrototype(objectClass ? objectClass->newPlainInstance() : nullptr);
}

Atom ClassClosure::getPrototype() const
{
    // A missing prototype reads as undefined, not as null.
    return m_prototype ? m_prototype->toAtom() : kUndefinedAtom;
}

void ClassClosure::initPrototypeConstructor()
{
    const Atom name = core()->constant(ConstantString::constructor)->toAtom();
    // The prototype must exist by now, as it is used untested. Marking constructor as not
    // enumerable keeps it out of property loops.
    m_prototype->setAtomProperty(name, toAtom());
    m_prototype->setPropertyIsEnumerable(name, false);
}

// --- Instances --------------------------------------------------------------------------

ScriptObject* ClassClosure::newPlainInstance()
{
    // Skips both the installed hook and the constructor, so it works even for a class whose hook
    // throws.
    return createPlainInstance(this);
}

void ClassClosure::runConstructor(ScriptObject* obj, int32_t argc, Atom* argv)
{
    // Slot 0 is overwritten with the new object as receiver, so argv must hold argc + 1 atoms even
    // when argc is 0. A class without an instance initialiser is left with just the bare object.
    argv[0] = obj->toAtom();
    if (MethodEnv* init = ivtable()->init())
        ExecutionManager::forObject(init)->invoke(init, argc, argv);
}

Atom ClassClosure::construct(int32_t argc, Atom* argv)
{
    // The hook is taken from the VTable, not from m_createInstanceProc, so that the first instance
    // passes through the prototype repair.
    ScriptObject* obj = ivtable()->createInstanceProc()(this);
    // Whatever the constructor returns, new gives the new object.
    runConstructor(obj, argc, argv);
    return obj->toAtom();
}

Atom ClassClosure::constructNative(CreateInstanceProc creator, int32_t argc, Atom* argv)
{
    // The given creator is called directly, so a null prototype is not repaired on this path.
    ScriptObject* obj = creator(this);
    runConstructor(obj, argc, argv);
    return obj->toAtom();
}

ScriptObject* ClassClosure::newInstanceNoArgs()
{
    // One atom is enough for no arguments: it is the receiver slot that runConstructor fills.
    Atom receiver = kNullObjectAtom;
    const Atom result = construct(0, &receiver);
    // construct is virtual, and an override may return a primitive or null, which can't be handed
    // out as an instance.
    if (!atomIsObject(result) || atomIsNull(result))
        throwCantInstantiate();
    return atomPointer<ScriptObject>(result);
}

bool ClassClosure::isInstance(Atom value)
{
    return core()->atomIsType(value, instanceTraits());
}

Atom ClassClosure::coerceToType(Toplevel* top, Atom value, const Traits* t)
{
    TvmCore* core = top->core();
    // The mask has one bit per builtin type code: a type with code 3 is accepted if bit 3, value
    // 8, is set. Null Traits mean no restriction, so the value passes unchanged.
    if (!t || (acceptedTypeMask(value) & (1u << t->builtinType())))
        return value;
    switch (t->builtinType()) {
    case kBuiltinBoolean:
    case kBuiltinInt:
    case kBuiltinUint:
    case kBuiltinNumber:
    case kBuiltinObject:
    case kBuiltinString:
        // Conversions that always succeed.
        return coerceAtomToType(core, value, t);
    default:
        break;
    }
    // For the types left, null and undefined both become null, except that void turns them into
    // undefined.
    if (atomIsNullOrUndefined(value))
        return t->builtinType() == kBuiltinVoid ? kUndefinedAtom : kNullObjectAtom;
    // Other values must be objects whose Traits derive from t; nothing is converted, and a
    // mismatch ends in TypeError 1034.
    if (atomIsObject(value) && atomPointer<ScriptObject>(value)->traits()->isSubtype(t))
        return value;
    top->throwTypeError2(errors::kError1034, core->formatAtom(value), top->traitsText(t));
}

Atom ClassClosure::coerce(int32_t argc, Atom* argv)
{
    // Calling a class as a function converts exactly one argument. It is at argv[1], as argv[0] is
    // the receiver, and the error reports the count that was passed.
    if (argc != 1)
        toplevel()->throwArgumentError(errors::kError1112, core()->internInt(argc));
    return coerceAtom(argv[1]);
}

void ClassClosure::throwCantInstantiate()
{
    const Traits* t = instanceTraits();
    // The instance Traits' name is preferred, since class Traits carry names such as "Object$";
    // they serve only when the instance side has no name.
    String* name = t && t->name() ? t->name() : (traits() ? traits()->name() : nullptr);
    toplevel()->throwArgumentError(errors::kError2012, name);
}

// --- Texts -----------------------------------------------------------------------------

String* ClassClosure::formatClassString()
{
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    writer.writeCString("[class ");
    // Uses the instance name, so Object gives "[class Object]" without the "$". A class with no
    // name gives "[class ]".
    if (const Traits* t = instanceTraits(); t && t->name())
        writer.writeString(t->name());
    writer.writeChar(']');
    return core()->newStringUTF8(buffer.bytes(), buffer.length());
}

void ClassClosure::writeDebugName(TextWriter& writer) const
{
    // Here the class Traits' own name is written, and a nameless class is told apart by its
    // address.
    if (const Traits* t = traits(); t && t->name())
        writer.writeString(t->name());
    else
        writer.writeCString("CC{}@").writeHexAddress(toAtom());
}

ClassClosure* ClassClosure::fromObject(ScriptObject* object)
{
    // Null in gives null out, as does any object that is not a class object, so callers can test
    // the result alone.
    return dynamic_cast<ClassClosure*>(object);
}

ClassClosure* ClassClosure::fromAtom(Atom atom)
{
    // Null is tested separately from the object check, so primitives and null both end here before
    // the pointer is used.
    if (!atomIsObject(atom) || atomIsNull(atom))
        return nullptr;
    return fromObject(atomPointer<ScriptObject>(atom));
}

} // namespace tvmplus
