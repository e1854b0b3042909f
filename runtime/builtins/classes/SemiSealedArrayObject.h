// runtime/builtins/classes/SemiSealedArrayObject.h
//
// SemiSealedArrayObject: the instance of a sealed (not dynamic) subclass of
// Array made under the older rule. Its property operations act like a
// sealed object's: reads search the prototype chain, writes of any name or
// index raise ReferenceError 1056, deletes and tests answer false. Every
// other operation is ArrayObject's, so push and unshift still fill the
// dense part and raise the length, while the elements cannot be read back
// by index.
#pragma once

#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus {

class SemiSealedArrayObject final : public ArrayObject {
public:
    SemiSealedArrayObject(VTable* vtable, ScriptObject* delegate);

    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    void setPropertyIsEnumerable(Atom name, bool enumerable) override;
    bool deleteAtomProperty(Atom) override { return false; }
    bool hasAtomProperty(Atom) override { return false; }
    bool getPropertyIsEnumerable(Atom) override { return false; }
    bool deleteUintProperty(uint32_t) override { return false; }
    bool hasUintProperty(uint32_t) override { return false; }
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    void setLength(uint32_t) override { }
    ArrayObject* trySplice(uint32_t start, uint32_t insertCount, uint32_t deleteCount, ArrayObject* args,
        uint32_t argsOffset) override;
};

} // namespace tvmplus
