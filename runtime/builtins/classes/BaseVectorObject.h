// runtime/builtins/classes/BaseVectorObject.h
//
// BaseVectorObject: what the four vector instance classes share. It records
// the class that made the vector (which supplies an object vector's element
// type and the construct operation of newThisType, _map and _filter) and the
// fixed flag, and it turns property names into element indexes.
//
// Names reach a vector as numbers or strings. A number in [0, 2^32) and a
// canonical index string are indexes; a string that starts with '-' or a
// digit and reads as a number is an index when it is a whole number in
// [0, 2^31), else an invalid number; everything else is an ordinary name,
// which the base object protocol handles (a vector has no dynamic
// properties, so only the prototype chain can answer). Invalid numbers
// raise RangeError 1125 under compatibility flag 4; without it reads raise
// ReferenceError 1069 (a name starting with '-' first asks the prototype
// chain) and writes ReferenceError 1056.
//
// Invariants:
//  1. The class is null only between allocation and newVector; from then
//     on it is the object's class for life (counted).
//  2. Every element operation checks its index against the length the
//     list guards (ListImpl.h): a corrupt length ends the process.
//  3. A fixed vector's length changes only through _spliceHelper.
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class BaseVectorClass;
class FunctionObject;

class BaseVectorObject : public ScriptObject {
public:
    // Compatibility flag under which invalid numeric names raise RangeError
    // 1125 instead of the reference errors.
    static constexpr uint32_t kRangeErrorForInvalidNames = 4;

    BaseVectorObject(VTable* vtable, ScriptObject* delegate);
    ~BaseVectorObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    BaseVectorClass* vectorClass() const { return m_vectorClass; }
    void setVectorClass(BaseVectorClass* cls);
    bool isFixed() const { return m_fixed; }
    void setFixedFlag(bool fixed) { m_fixed = fixed; }

    // --- The object protocol: names become indexes ---------------------------

    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool hasAtomProperty(Atom name) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    uint32_t getLengthProperty() override { return elementCount(); }
    void setLengthProperty(uint32_t length) override { changeLength(length); }

    // The element count (one guarded read) and the native of set length.
    virtual uint32_t elementCount() const = 0;
    virtual void changeLength(uint32_t length) = 0;

    // --- Errors ---------------------------------------------------------------------

    // RangeError 1126 when fixed.
    void checkNotFixed()
    {
        if (m_fixed) [[unlikely]]
            throwFixed();
    }
    [[noreturn]] void throwFixed();
    // RangeError 1125: "The index %1 is out of range %2."
    [[noreturn]] void throwIndexOutOfRange(uint32_t index, uint32_t length);
    [[noreturn]] void throwIndexOutOfRange(int32_t index, uint32_t length);
    [[noreturn]] void throwIndexOutOfRange(String* index, uint32_t length);
    // Whether the running code's compatibility record has flag 4.
    bool invalidNamesRaiseRange() const;

    // --- Shared steps of the natives -----------------------------------------

    // callback(element, index, this) with thisObject as receiver.
    Atom callCallback(FunctionObject* callback, Atom thisObject, Atom element, uint32_t index);
    // A new empty vector of exactly this vector's class.
    BaseVectorObject* newEmptyOfSameClass();

protected:
    enum class NameKind { Index, InvalidNumber, Ordinary };
    NameKind classifyName(Atom name, uint32_t& index) const;

    // Memory accounting counts the element list once it exists.
    void markConstructed() { m_constructed = true; }
    bool isConstructed() const { return m_constructed; }

private:
    BaseVectorClass* m_vectorClass = nullptr; // counted
    bool m_fixed = false;
    bool m_constructed = false;
};

} // namespace tvmplus
