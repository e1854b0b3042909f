// runtime/builtins/classes/ObjectOutputClass.h
//
// ObjectOutputClass: the class object of ObjectOutput, whose instances
// only the object serialiser makes (through constructNative with its own
// creator). Script new, and any construction through the instance
// VTable's hook, raises ArgumentError 2012 naming the class.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ObjectOutputClass final : public ClassClosure {
public:
    // A plain Object prototype delegating to Object.prototype.
    explicit ObjectOutputClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);
};

} // namespace tvmplus
