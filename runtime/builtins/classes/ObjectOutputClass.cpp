// runtime/builtins/classes/ObjectOutputClass.cpp
#include "runtime/builtins/classes/ObjectOutputClass.h"

namespace tvmplus {

// Builds the ObjectOutput class object with its prototype, and gives its instances a creation hook
// that refuses ordinary construction.
ObjectOutputClass::ObjectOutputClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    createPrototype();
}

ClassClosure* ObjectOutputClass::createClassObject(VTable* cvtable)
{
    return createNative<ObjectOutputClass>(cvtable, cantInstantiateCreateInstance);
}

} // namespace tvmplus
