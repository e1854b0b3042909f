// runtime/builtins/classes/TypedVectorObjects.h
//
// The four vector instance classes: TypedVectorObject over each element
// kind, each with the natives its declaration names (Vector.decl), in
// declaration order. They only bind the declared signatures to the shared
// template; what they do is TypedVectorObject.h's.
//
// Every class is final, so a vector whose type is a subtype of another's
// has the same C++ class (an instantiated Vector.<T> is an
// ObjectVectorObject).
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/TypedVectorObject.h"

namespace tvmplus {

// Instances of Vector.<int>.
class IntVectorObject final : public TypedVectorObject<IntVectorKind> {
public:
    using TypedVectorObject::TypedVectorObject;

    // The cast is unchecked. It relies on newEmptyOfSameClass giving an object of this very C++
    // class, and since the class is final no subclass can stand in its place.
    IntVectorObject* newThisType() { return static_cast<IntVectorObject*>(newEmptyOfSameClass()); }
    uint32_t getLength() { return elementCount(); }
    // The prototype push in VectorBodies.cpp ends with a length write: with 3 elements and 2
    // arguments it stores at indexes 3 and 4, then sets the length to 5.
    void setLength(uint32_t value) { changeLength(value); }
    void setFixed(bool f) { setFixedFlag(f); }
    bool getFixed() { return isFixed(); }
    // The prototype push does not go through this method. It tests the fixed flag itself, converts
    // and stores the values one at a time and then sets the length, so a change to pushValues does
    // not reach it.
    uint32_t push(const Atom* argv, uint32_t argc) { return pushValues(argv, argc); }
    void _reverse() { reverseElements(); }
    // Nothing is returned, so a caller that needs the deleted elements has to copy them out before
    // this call.
    void _spliceHelper(
        uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom source, uint32_t offset)
    {
        spliceElements(insertPoint, insertCount, deleteCount, source, offset);
    }
    uint32_t unshift(const Atom* argv, uint32_t argc) { return unshiftValues(argv, argc); }
    // Neither argument is checked here: a null callback reaches filterElements as it is. The same
    // goes for _map and mapElements.
    Atom _filter(FunctionObject* callback, Atom thisObject) { return filterElements(callback, thisObject); }
    Atom _map(FunctionObject* callback, Atom thisObject) { return mapElements(callback, thisObject); }
    // An int32_t has no way to say undefined, so the result for an empty vector is also an int,
    // chosen by popElement. shift has the same limit.
    int32_t pop() { return popElement(); }
    int32_t shift() { return shiftElement(); }
    // The parameter type means value is already an int, so no conversion is needed before
    // insertElement, unlike in ObjectVectorObject.
    void insertAt(int32_t index, int32_t value) { insertElement(index, value); }
    int32_t removeAt(int32_t index) { return removeElement(index); }
};

// Instances of Vector.<uint>.
class UIntVectorObject final : public TypedVectorObject<UIntVectorKind> {
public:
    using TypedVectorObject::TypedVectorObject;

    // Same rule as in IntVectorObject: the static_cast is right only while the new object has the
    // C++ class of this one.
    UIntVectorObject* newThisType() { return static_cast<UIntVectorObject*>(newEmptyOfSameClass()); }
    uint32_t getLength() { return elementCount(); }
    void setLength(uint32_t value) { changeLength(value); }
    void setFixed(bool f) { setFixedFlag(f); }
    bool getFixed() { return isFixed(); }
    uint32_t push(const Atom* argv, uint32_t argc) { return pushValues(argv, argc); }
    void _reverse() { reverseElements(); }
    void _spliceHelper(
        uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom source, uint32_t offset)
    {
        spliceElements(insertPoint, insertCount, deleteCount, source, offset);
    }
    uint32_t unshift(const Atom* argv, uint32_t argc) { return unshiftValues(argv, argc); }
    Atom _filter(FunctionObject* callback, Atom thisObject) { return filterElements(callback, thisObject); }
    Atom _map(FunctionObject* callback, Atom thisObject) { return mapElements(callback, thisObject); }
    // Unsigned, so that an element such as 4294967295 comes back as itself; read as int32_t the
    // same bits would be -1.
    uint32_t pop() { return popElement(); }
    uint32_t shift() { return shiftElement(); }
    void insertAt(int32_t index, uint32_t value) { insertElement(index, value); }
    // The index is unsigned here, while the other three classes take int32_t: -1 converted to this
    // parameter is 4294967295.
    uint32_t removeAt(uint32_t index) { return removeElement(index); }
};

// Instances of Vector.<Number>.
class DoubleVectorObject final : public TypedVectorObject<DoubleVectorKind> {
public:
    using TypedVectorObject::TypedVectorObject;

    DoubleVectorObject* newThisType() { return static_cast<DoubleVectorObject*>(newEmptyOfSameClass()); }
    uint32_t getLength() { return elementCount(); }
    void setLength(uint32_t value) { changeLength(value); }
    void setFixed(bool f) { setFixedFlag(f); }
    bool getFixed() { return isFixed(); }
    uint32_t push(const Atom* argv, uint32_t argc) { return pushValues(argv, argc); }
    void _reverse() { reverseElements(); }
    void _spliceHelper(
        uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom source, uint32_t offset)
    {
        spliceElements(insertPoint, insertCount, deleteCount, source, offset);
    }
    uint32_t unshift(const Atom* argv, uint32_t argc) { return unshiftValues(argv, argc); }
    Atom _filter(FunctionObject* callback, Atom thisObject) { return filterElements(callback, thisObject); }
    Atom _map(FunctionObject* callback, Atom thisObject) { return mapElements(callback, thisObject); }
    // Elements travel as plain doubles, not Atoms, so fractions, NaN and the infinities can all be
    // returned.
    double pop() { return popElement(); }
    double shift() { return shiftElement(); }
    void insertAt(int32_t index, double value) { insertElement(index, value); }
    double removeAt(int32_t index) { return removeElement(index); }
};

// Instances of Vector.<*> and every instantiated Vector.<T>.
class ObjectVectorObject final : public TypedVectorObject<ObjectVectorKind> {
public:
    using TypedVectorObject::TypedVectorObject;

    // For an instantiated Vector.<T> the C++ type says nothing about T; keeping T the same is up
    // to newEmptyOfSameClass.
    ObjectVectorObject* newThisType() { return static_cast<ObjectVectorObject*>(newEmptyOfSameClass()); }
    uint32_t getLength() { return elementCount(); }
    void setLength(uint32_t value) { changeLength(value); }
    void setFixed(bool f) { setFixedFlag(f); }
    bool getFixed() { return isFixed(); }
    uint32_t push(const Atom* argv, uint32_t argc) { return pushValues(argv, argc); }
    void _reverse() { reverseElements(); }
    void _spliceHelper(
        uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom source, uint32_t offset)
    {
        spliceElements(insertPoint, insertCount, deleteCount, source, offset);
    }
    uint32_t unshift(const Atom* argv, uint32_t argc) { return unshiftValues(argv, argc); }
    Atom _filter(FunctionObject* callback, Atom thisObject) { return filterElements(callback, thisObject); }
    Atom _map(FunctionObject* callback, Atom thisObject) { return mapElements(callback, thisObject); }
    // The element comes back as an Atom, since the element type varies between instances of this
    // class and cannot be named in the signature.
    Atom pop() { return popElement(); }
    Atom shift() { return shiftElement(); }
    // The signature cannot coerce the value as it does in the other three classes, so convert gets
    // this vector along with the value. Arguments are evaluated before the call, so if convert
    // throws, insertElement never runs.
    void insertAt(int32_t index, Atom value)
    {
        // The value is coerced before the fixed check.
        insertElement(index, ObjectVectorKind::convert(this, value));
    }
    Atom removeAt(int32_t index) { return removeElement(index); }
};

} // namespace tvmplus
