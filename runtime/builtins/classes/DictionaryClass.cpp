// runtime/builtins/classes/DictionaryClass.cpp
#include "runtime/builtins/classes/DictionaryClass.h"

#include "runtime/vm/core/Traits.h"

namespace tvmplus {

DictionaryClass::DictionaryClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Both flags sit on the Traits that the instances share, so they are set once, with the class
    // object, and not by DictionaryObject's constructor or init.
    if (VTable* iv = ivtable()) {
        Traits* t = iv->traits();
        t->setFlag(Traits::kSeparateTable);
        t->setFlag(Traits::kAtomKeys);
    }
    createPrototype();
}

ClassClosure* DictionaryClass::createClassObject(VTable* cvtable)
{
    return createNative<DictionaryClass>(cvtable, createNativeInstance<DictionaryObject>);
}

} // namespace tvmplus
