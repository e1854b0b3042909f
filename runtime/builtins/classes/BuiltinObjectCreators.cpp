// runtime/builtins/classes/BuiltinObjectCreators.cpp
#include "runtime/builtins/classes/BuiltinObjectCreators.h"

#include "runtime/builtins/classes/BuiltinXmlServices.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/MethodClosure.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/classes/WorkerTransferItems.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"

namespace tvmplus {

// Answers the VM's requests to make or adjust script objects by passing each to the builtin class
// concerned. For a class object, createClassObject asks nativeCreatorOf, which turns the Traits
// into a class number and searches the rows registered for the block; without a match a default
// class closure is made. A block's rows must therefore be registered before its classes are
// created. The map of rows is the one piece of state, shared by the whole process through a single
// instance and guarded by a mutex.
BuiltinObjectCreators& BuiltinObjectCreators::instance()
{
    static BuiltinObjectCreators creators;
    return creators;
}

void BuiltinObjectCreators::registerNativeClasses(
    const CompiledBlockDescriptor* block, const NativeClassEntry* rows)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_rows[block] = rows;
}

// Every failure to find a row gives null, which createClassObject takes as the sign to make the
// default class object.
CreateClassClosureProc BuiltinObjectCreators::nativeCreatorOf(Traits* ct)
{
    PoolObject* pool = ct ? ct->pool() : nullptr;
    if (!pool || !pool->descriptor())
        return nullptr;
    const NativeClassEntry* rows = nullptr;
    {
        // The lock covers the map alone. The rows are walked after it is released, which relies on
        // registered tables staying in place unchanged.
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_rows.find(pool->descriptor());
        if (it == m_rows.end())
            return nullptr;
        rows = it->second;
    }
    // The class number is the position of ct in its pool, found by comparing pointers. If ct is
    // the third class, index stops at 2 and the row with classIndex 2 is wanted. Traits missing
    // from the class list, such as instance Traits, leave index equal to count and give null.
    uint32_t index = 0;
    const uint32_t count = pool->classCount();
    while (index < count && pool->getClassTraits(index) != ct)
        ++index;
    if (index == count)
        return nullptr;
    for (const NativeClassEntry* row = rows; row->classIndex != NativeClassEntry::kEndOfTable; ++row) {
        if (row->classIndex == index)
            return row->creator;
    }
    return nullptr;
}

ScriptObject* BuiltinObjectCreators::builtinClassObject(Toplevel* toplevel, BuiltinType type)
{
    uint32_t number;
    switch (type) {
    case kBuiltinObject:
        number = builtinlib::classes::Object;
        break;
    case kBuiltinClass:
        number = builtinlib::classes::Class;
        break;
    case kBuiltinFunction:
        number = builtinlib::classes::Function;
        break;
    case kBuiltinMethodClosure:
        number = builtinlib::classes::MethodClosure;
        break;
    case kBuiltinArray:
        number = builtinlib::classes::Array;
        break;
    // Types other than the five above have no class object to offer here, and the toplevel is not
    // asked.
    default:
        return nullptr;
    }
    return toplevel->builtinClass(number);
}

VTable* BuiltinObjectCreators::vtableOf(ScriptObject* object)
{
    return object->vtable();
}

ScriptObject* BuiltinObjectCreators::createClassObject(Traits* ct, VTable* cvtable)
{
    // A native creator's result is returned as it is; the default class object is not tried after
    // it.
    if (CreateClassClosureProc creator = nativeCreatorOf(ct))
        return creator(cvtable);
    return ClassClosure::createDefaultClassClosure(cvtable);
}

ScriptObject* BuiltinObjectCreators::createFunctionObject(VTable* vtable, MethodEnv* env)
{
    return FunctionObject::create(vtable, env);
}

Atom BuiltinObjectCreators::makeMethodClosure(MethodEnv* env, Atom receiver)
{
    // The result of the look-up is used without a null test, so env's toplevel must be able to
    // give the MethodClosure class by now.
    return builtinlib::MethodClosure_class(env->toplevel())->create(env, receiver)->toAtom();
}

ScriptObject* BuiltinObjectCreators::createInstance(VTable* vtable, ScriptObject* delegate)
{
    return ScriptObject::create(vtable, delegate);
}

ScriptObject* BuiltinObjectCreators::newObject(Toplevel* toplevel)
{
    // Gives null while there is no Object class. No constructor runs: newPlainInstance only makes
    // the object and links it to Object's current prototype.
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel);
    return objectClass ? objectClass->newPlainInstance() : nullptr;
}

ScriptObject* BuiltinObjectCreators::newArray(Toplevel* toplevel, const Atom* values, uint32_t count)
{
    ArrayClass* arrayClass = arrayClassOf(toplevel);
    return arrayClass ? arrayClass->newArrayFromValues(values, count) : nullptr;
}

ScriptObject* BuiltinObjectCreators::prototypeOf(ScriptObject* object)
{
    ClassClosure* cc = ClassClosure::fromObject(object);
    return cc ? cc->prototypePtr() : nullptr;
}

void BuiltinObjectCreators::setFunctionPrototype(ScriptObject* function, ScriptObject* prototype)
{
    // An object that is no ClassClosure is left as it is, without an error.
    if (ClassClosure* cc = ClassClosure::fromObject(function))
        cc->setPrototype(prototype);
}

ScriptObject* BuiltinObjectCreators::delegateOf(ScriptObject* object)
{
    return object->getDelegate();
}

void BuiltinObjectCreators::setDelegate(ScriptObject* object, ScriptObject* delegate)
{
    object->setDelegate(delegate);
}

void BuiltinObjectCreators::setHiddenProperty(ScriptObject* object, const char* name, Atom value)
{
    // Hidden means only that enumeration skips the property; it is stored under its interned name
    // like any other.
    const Atom key = object->core()->internStringLatin1(name)->toAtom();
    object->setAtomProperty(key, value);
    object->setPropertyIsEnumerable(key, false);
}

// The creators and the transfer item maker are set without naming a core, but the error
// constructor and the XML services belong to the core passed in, so this must run for each core.
void installBuiltinClasses(TvmCore* core)
{
    ObjectCreators::install(&BuiltinObjectCreators::instance());
    core->setErrorObjectConstructor(ErrorClass::constructErrorObject);
    core->setXmlServices(&builtinXmlServices());
    setTransferItemMaker(&makeWorkerTransferItem);
}

} // namespace tvmplus
