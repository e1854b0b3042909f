// runtime/builtins/bytes/ByteArrayClass.cpp
#include "runtime/builtins/bytes/ByteArrayClass.h"

namespace tvmplus {

ByteArrayClass::ByteArrayClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Made here because createClassObject returns the new class object with no further step, so
    // callers get it with its prototype.
    createPrototype();
}

ClassClosure* ByteArrayClass::createClassObject(VTable* cvtable)
{
    return createNative<ByteArrayClass>(cvtable, createNativeInstance<ByteArrayObject>);
}

} // namespace tvmplus
