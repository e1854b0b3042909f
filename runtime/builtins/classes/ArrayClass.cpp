// runtime/builtins/classes/ArrayClass.cpp: Array's class object, its
// instance hooks and the arrays native code makes. The statics are in
// ArrayAlgorithms.cpp and ArraySort.cpp.
#include "runtime/builtins/classes/ArrayClass.h"

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/SemiSealedArrayObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Builds Array's class object and allocates its instances. The constructor, the instance hooks and
// newArray share one allocation helper, which takes the instance vtable, the delegate and a
// capacity. The hooks also serve as tags: adjustedInstanceHook compares their addresses to choose
// the one a class gets, and inheritableHook turns the specialised ones back into the subclass
// hook. Native callers fetch the class object from the toplevel, then ask it for arrays.
template <class Obj> Obj* allocateArray(VTable* ivtable, ScriptObject* delegate, uint32_t capacity)
{
    if constexpr (std::is_same_v<Obj, ArrayObject>) {
        return ArrayObject::create(ivtable, delegate, capacity);
    } else {
        const uint32_t size = ivtable->traits()->totalSize();
        // The instance may need more bytes than the C++ object has, and the difference is
        // requested as extra. With a sizeof of 64 and a total of 80, extra is 16; a smaller total
        // gives 0 instead of wrapping.
        const size_t extra = size > sizeof(Obj) ? size - sizeof(Obj) : 0;
        return new (ivtable->traits()->core()->gc(), ScriptObject::kObjectFlags, extra)
            Obj(ivtable, delegate);
    }
}

} // namespace

ArrayClass* arrayClassOf(Toplevel* toplevel)
{
    return builtinlib::Array_class(toplevel);
}

ArrayClass::ArrayClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Array.prototype is itself an empty Array, delegating to
    // Object.prototype.
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel());
    // The prototype is allocated from the instance vtable, so without one it is left unset.
    if (VTable* iv = ivtable())
        setPrototype(allocateArray<ArrayObject>(iv, objectClass ? objectClass->prototypePtr() : nullptr, 0));
}

ClassClosure* ArrayClass::createClassObject(VTable* cvtable)
{
    return createNative<ArrayClass>(cvtable, createSubclassInstance);
}

// --- Hooks ---------------------------------------------------------------------------------

ScriptObject* ArrayClass::createArrayInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    return allocateArray<ArrayObject>(cc->ivtable(), cc->prototypePtr(), 0);
}

ScriptObject* ArrayClass::createSubclassInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    return allocateArray<ArrayObject>(cc->ivtable(), cc->prototypePtr(), 0);
}

ScriptObject* ArrayClass::createSemiSealedInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    return allocateArray<SemiSealedArrayObject>(cc->ivtable(), cc->prototypePtr(), 0);
}

ClassClosure::CreateInstanceProc ArrayClass::adjustedInstanceHook(VTable* ivtable, CreateInstanceProc hook)
{
    const Traits* t = ivtable->traits();
    if (!t)
        return hook;
    // Only a sealed class with the flag clear is switched here. A dynamic subclass, or any
    // subclass with the flag set, keeps the plain subclass hook.
    if (hook == createSubclassInstance && !t->hasFlag(Traits::kDynamic)
        && (t->core()->currentCompatibilityFlags() & kSealedSubclassFlag) == 0)
        return createSemiSealedInstance;
    if (t->builtinType() == kBuiltinArray)
        return createArrayInstance;
    return hook;
}

ClassClosure::CreateInstanceProc ArrayClass::inheritableHook(CreateInstanceProc hook)
{
    // adjustedInstanceHook recognises only the subclass hook as a starting point. Without this
    // fold, a dynamic class below a semi-sealed one would keep the semi-sealed hook.
    if (hook == createArrayInstance || hook == createSemiSealedInstance)
        return createSubclassInstance;
    return hook;
}

// --- Arrays for native code ------------------------------------------------------------

ArrayObject* ArrayClass::newArray(uint32_t capacity)
{
    return allocateArray<ArrayObject>(ivtable(), prototypePtr(), capacity);
}

ArrayObject* ArrayClass::newArrayFromValues(const Atom* values, uint32_t count)
{
    ArrayObject* array = newArray(count);
    if (count != 0)
        array->push(values, count);
    return array;
}

} // namespace tvmplus
