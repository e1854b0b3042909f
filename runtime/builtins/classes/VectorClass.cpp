// runtime/builtins/classes/VectorClass.cpp: the generic Vector's class
// object and type application.
#include "runtime/builtins/classes/VectorClass.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/TypedVectorClasses.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/InstantiatedVectorTypes.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

Atom VectorClass::construct(int32_t, Atom*)
{
    toplevel()->throwTypeError(errors::kError1007);
}

Atom VectorClass::applyTypeArgs(int32_t argc, Atom* argv)
{
    // 1. The type takes one parameter.
    if (argc != 1) {
        toplevel()->raiseBuiltinError(kClassTypeError, errors::kError1128,
            core()->internStringLatin1("__TX3__.vec::Vector"), core()->internInt(1), core()->internInt(argc));
    }
    // 2. A null of any kind means *.
    const Atom type = argv[0];
    if (atomIsNull(type))
        return instantiate(nullptr)->toAtom();
    // 3. Only a class object. Functions (method closures and
    // Function.prototype among them) are class closures too, since they can
    // construct, but they name no type.
    ClassClosure* elementClass = atomIsObject(type) ? ClassClosure::fromAtom(type) : nullptr;
    if (!elementClass || !elementClass->ivtable() || dynamic_cast<FunctionObject*>(elementClass))
        toplevel()->throwVerifyError(errors::kError1107);
    // 4. The vector class of that element type.
    return instantiate(elementClass)->toAtom();
}

ClassClosure* VectorClass::instantiate(ClassClosure* elementClass)
{
    Toplevel* top = toplevel();
    // 1. Any and the number types have vector classes of their own.
    if (!elementClass)
        return top->builtinClass(builtinlib::classes::Vector_object);
    if (elementClass == top->builtinClass(builtinlib::classes::int_))
        return top->builtinClass(builtinlib::classes::Vector_int);
    if (elementClass == top->builtinClass(builtinlib::classes::uint))
        return top->builtinClass(builtinlib::classes::Vector_uint);
    if (elementClass == top->builtinClass(builtinlib::classes::Number))
        return top->builtinClass(builtinlib::classes::Vector_double);
    // 2. Any other element type must have instance traits.
    Traits* element = const_cast<Traits*>(elementClass->instanceTraits());
    if (!element)
        top->throwVerifyError(errors::kError1107);
    // 3. A class made before for the type in its domain is used again.
    PoolObject* pool = element->pool();
    Domain* domain = pool ? pool->domain() : nullptr;
    if (domain)
        if (ScriptObject* known = domain->getParameterizedType(elementClass))
            return static_cast<ClassClosure*>(known);
    // 4. A vtable for the new class, named after its element type.
    VTable* cvtable = makeInstantiatedVTable(element, buildVectorTypeName(core(), element));
    // 5. Make the class; it shares the prototype of the vector of any.
    auto* anyClass = static_cast<ObjectVectorClass*>(top->builtinClass(builtinlib::classes::Vector_object));
    auto* cls = static_cast<ObjectVectorClass*>(
        ClassClosure::createNative<ObjectVectorClass>(cvtable, ClassClosure::impossibleCreateInstance));
    cls->setElementType(element);
    if (ClassClosure* classClass = top->builtinClass(builtinlib::classes::Class))
        cls->setDelegate(classClass->prototypePtr());
    cls->setPrototype(anyClass->prototypePtr());
    // 6. Its domain keeps it for the next time.
    if (domain)
        domain->setParameterizedType(elementClass, cls);
    return cls;
}

ScriptObject* VectorClass::newTypedVector(ClassClosure* elementClass, uint32_t length)
{
    ClassClosure* cls = instantiate(elementClass);
    Atom argv[2] = { kNullObjectAtom, core()->doubleToAtom(double(length)) };
    return atomPointer<ScriptObject>(cls->construct(1, argv));
}

VTable* VectorClass::makeInstantiatedVTable(Traits* elementTraits, String* baseName)
{
    Toplevel* top = toplevel();
    TvmCore* c = core();
    VHgc::GC* gc = c->gc();
    ClassClosure* anyClass = top->builtinClass(builtinlib::classes::Vector_object);
    VTable* anyCvtable = anyClass->vtable();
    VTable* anyIvtable = anyClass->ivtable();

    // The instance record, then the class record named by the base name
    // and "$", in the element's block.
    Traits* ti = instantiatedVectorTraits(c, top, elementTraits);
    String* classTypeName = c->internString(c->concatStrings(baseName, c->internStringLatin1("$")));
    Traits* anyClassTraits = anyCvtable->traits();
    PoolObject* pool = elementTraits->pool() ? elementTraits->pool() : anyClassTraits->pool();
    Traits* ct = DefinitionLookup::findTraitsInPool(pool, classTypeName, ti->ns(), true);
    if (!ct || DefinitionLookup::isAmbiguous(ct)) {
        ct = Traits::newParameterizedTraits(
            anyClassTraits, classTypeName, ti->ns(), anyClassTraits->base(), elementTraits);
        ct->setInstanceTraits(ti);
        ct->getTraitsBindingsFor(top);
        pool->addNamedTraits(classTypeName, ti->ns(), ct);
    }

    // Both tables sit under Vector.<*>'s and run on copies of its chains.
    VTable* ivtable = VTable::create(gc, ti, anyIvtable, top);
    VTable* cvtable = VTable::create(gc, ct, anyCvtable->base(), top);
    ScopeChain* instanceScope = anyIvtable->init()->scope()->cloneWithNewVTable(
        gc, ivtable, anyIvtable->init()->scope()->poolEnv());
    ScopeChain* classScope = anyCvtable->init()->scope()->cloneWithNewVTable(
        gc, cvtable, anyCvtable->init()->scope()->poolEnv());
    ivtable->resolve(instanceScope);
    cvtable->setIvtable(ivtable);
    cvtable->resolve(classScope);
    return cvtable;
}

} // namespace tvmplus
