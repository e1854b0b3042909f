// runtime/builtins/classes/ClassClosure.h
//
// ClassClosure: the class object of every class. It holds the prototype
// that new instances delegate to and the class's own instance-creation
// hook; calling it converts a value to the class's type, constructing it
// makes and initialises an instance.
//
// Each class has two hook slots: createInstanceProc here, and the one in
// its instance VTable, which construct and native creators call. The
// instance VTable's slot starts as reinitNullPrototypeCreateInstance; the
// first instantiation gives a class without prototype Object.prototype and
// then writes the class's own hook there, so later instantiations make one
// indirect call.
//
// Layout: the ScriptObject part (32 bytes), the prototype (counted), the
// hook; then the class Traits' slots. Class Traits of native class objects
// declare sizeofInstance = sizeof(the native class).
//
// Invariants:
//  1. The instance VTable's hook is never null once a class object exists
//     for it.
//  2. The prototype, when set, is counted by this object.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

class ClassClosure : public ScriptObject {
public:
    using CreateInstanceProc = VTable::CreateInstanceProc;

    // A plain class object of cvtable made with the given hook (the
    // default creator, and tests): allocated with the class Traits' size.
    static ClassClosure* create(VTable* cvtable, CreateInstanceProc hook);
    // The class object of a class without native class information: the
    // hook inherited from the base class object, a plain prototype.
    static ClassClosure* createDefaultClassClosure(VTable* cvtable);
    // A native class's creator: writes hook into the instance VTable,
    // allocates Cls with the class Traits' slot area and constructs it.
    template <class Cls> static ClassClosure* createNative(VTable* cvtable, CreateInstanceProc hook);

    // First form: the hook is the one the class's creator wrote into the
    // instance VTable (adjusted by checkRestrictedInheritance).
    explicit ClassClosure(VTable* cvtable);
    // Second form: the hook given; a class VTable without an instance
    // VTable is accepted (function objects).
    ClassClosure(VTable* cvtable, CreateInstanceProc hook);

    // --- Hooks ------------------------------------------------------------------

    static ScriptObject* createPlainInstance(ScriptObject* classObject);
    [[noreturn]] static ScriptObject* impossibleCreateInstance(ScriptObject* classObject);
    [[noreturn]] static ScriptObject* cantInstantiateCreateInstance(ScriptObject* classObject);
    static ScriptObject* reinitNullPrototypeCreateInstance(ScriptObject* classObject);
    // The hook a class of ivtable gets, given the one its creator chose.
    static CreateInstanceProc checkRestrictedInheritance(VTable* ivtable, CreateInstanceProc hook);
    // The hook a default class object inherits from its base class object.
    static CreateInstanceProc inheritedCreateInstanceProc(VTable* cvtable);
    // The hook a native class declaration selects by its construct kind;
    // Instance is the declared native instance class (void: none).
    // Classes that construct for themselves (override) and classes whose
    // instances only the VM makes (instance) get the impossible hook;
    // classes without instances (none) or with natively made ones (native)
    // the cannot-instantiate hook; an instance class without construct
    // kind its allocator.
    template <class Instance> static CreateInstanceProc hookForConstructKind(ConstructKind kind);
    // The allocator hook of a native instance class Obj: an Obj of the
    // class's instance VTable, sized by its Traits, with the class's
    // prototype as delegate.
    template <class Obj> static ScriptObject* createNativeInstance(ScriptObject* classObject);

    // --- Prototype ----------------------------------------------------------------

    ScriptObject* prototypePtr() const { return m_prototype; }
    void setPrototype(ScriptObject* prototype);
    // A new plain Object as prototype.
    void createPrototype();
    // The prototype as an atom, undefined when there is none.
    Atom getPrototype() const;
    // prototype.constructor = this, not enumerable. Callers check that
    // there is a prototype.
    void initPrototypeConstructor();

    CreateInstanceProc createInstanceProc() const { return m_createInstanceProc; }
    VTable* ivtable() const { return vtable()->ivtable(); }
    const Traits* instanceTraits() const;

    // --- Instances --------------------------------------------------------------

    ScriptObject* newPlainInstance();
    // construct with creator in place of the instance VTable's hook.
    Atom constructNative(CreateInstanceProc creator, int32_t argc, Atom* argv);
    // construct without arguments; ArgumentError 2012 unless an object.
    ScriptObject* newInstanceNoArgs();
    bool isInstance(Atom value);
    Atom asInstance(Atom value) { return isInstance(value) ? value : kNullObjectAtom; }
    // The conversion of calling the class, without the count check.
    Atom coerceAtom(Atom value) { return coerceToType(toplevel(), value, instanceTraits()); }
    // value converted to type t (null: any), tested first against the
    // accepted-kind mask; TypeError 1034 through toplevel when it cannot be.
    static Atom coerceToType(Toplevel* toplevel, Atom value, const Traits* t);
    // ArgumentError 2012 naming this class.
    [[noreturn]] void throwCantInstantiate();

    // --- Object protocol ------------------------------------------------------

    ~ClassClosure() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    uint64_t memorySize() const override;
    Atom call(int32_t argc, Atom* argv) override { return coerce(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;
    String* formatObjectString() override { return formatClassString(); }
    void writeDebugName(TextWriter& writer) const override;

    // Calling the class: exactly one argument, converted.
    virtual Atom coerce(int32_t argc, Atom* argv);
    // "[class " + the instance Traits' name + "]".
    String* formatClassString();

    // The class object that object is, or null (the object protocol has no
    // class-object query, so this asks the C++ type).
    static ClassClosure* fromObject(ScriptObject* object);
    static ClassClosure* fromAtom(Atom atom);

protected:
    // Runs the instance VTable's constructor on obj with argc arguments.
    void runConstructor(ScriptObject* obj, int32_t argc, Atom* argv);

private:
    ScriptObject* m_prototype = nullptr; // counted
    CreateInstanceProc m_createInstanceProc = nullptr;
};

template <class Cls> ClassClosure* ClassClosure::createNative(VTable* cvtable, CreateInstanceProc hook)
{
    if (VTable* iv = cvtable->ivtable())
        iv->setCreateInstanceProc(hook);
    const uint32_t size = cvtable->traits()->totalSize();
    const size_t extra = size > sizeof(Cls) ? size - sizeof(Cls) : 0;
    return new (cvtable->traits()->core()->gc(), kObjectFlags, extra) Cls(cvtable);
}

template <class Instance>
ClassClosure::CreateInstanceProc ClassClosure::hookForConstructKind(ConstructKind kind)
{
    switch (kind) {
    case ConstructKind::Override:
    case ConstructKind::Instance:
        return impossibleCreateInstance;
    case ConstructKind::None:
    case ConstructKind::Native:
        return cantInstantiateCreateInstance;
    case ConstructKind::Allocate:
        if constexpr (std::is_base_of_v<ScriptObject,
                          Instance> && std::is_constructible_v<Instance, VTable*, ScriptObject*>)
            return createNativeInstance<Instance>;
        else
            return createPlainInstance;
    case ConstructKind::Plain:
        break;
    }
    return createPlainInstance;
}

template <class Obj> ScriptObject* ClassClosure::createNativeInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    VTable* iv = cc->ivtable();
    const uint32_t size = iv->traits()->totalSize();
    const size_t extra = size > sizeof(Obj) ? size - sizeof(Obj) : 0;
    return new (iv->traits()->core()->gc(), kObjectFlags, extra) Obj(iv, cc->m_prototype);
}

} // namespace tvmplus
