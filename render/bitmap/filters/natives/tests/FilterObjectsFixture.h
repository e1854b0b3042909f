// render/bitmap/filters/natives/tests/FilterObjectsFixture.h
//
// Filter, shader and bitmap objects made through their classes, their
// properties read and written by name as script code does, and Arrays of
// numbers.
#pragma once

#include "gen/platform/BitmapFilter.h"
#include "gen/platform/PlatformBlock.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "render/bitmap/filters/natives/FilterObjects.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {

namespace classes = platformlib::classes;

// Gives tests the script's view of platform objects: make() constructs through the class closure,
// get() and set() look properties up by public name, and the remaining helpers turn atoms into C++
// values and back. Errors raised by a property or constructor are not caught here, so a test can
// wrap the call in raised(). Objects from make(), cloneOf() and numbers() have passed through
// hold(), while object() returns what it read as it is.
class FilterObjectsFixture : public BitmapDataFixture {
protected:
    // argv[0] is the receiver and is left out of the count given to construct. If the object is
    // not a T, the cast gives null and the expectation fails without ending the test.
    template <class T = ScriptObject> T* make(uint32_t classNumber, std::initializer_list<Atom> args = {})
    {
        ClassClosure* type = platformClass(int32_t(classNumber));
        std::vector<Atom> argv { type->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        ScriptObject* made = atomPointer<ScriptObject>(type->construct(int32_t(args.size()), argv.data()));
        auto* object = dynamic_cast<T*>(made);
        EXPECT_NE(object, nullptr);
        return hold(object);
    }
    Multiname nameOf(const char* name)
    {
        return Multiname(toplevel->publicNamespace(), core()->internStringLatin1(name));
    }
    Atom get(ScriptObject* object, const char* name)
    {
        const Multiname m = nameOf(name);
        return toplevel->getProperty(object->toAtom(), &m, object->vtable());
    }
    void set(ScriptObject* object, const char* name, Atom value)
    {
        const Multiname m = nameOf(name);
        toplevel->setProperty(object->toAtom(), &m, value, object->vtable());
    }
    // The filter's clone(), through its method table.
    ScriptObject* cloneOf(ScriptObject* filter)
    {
        const Atom made = callByDispatchId(toplevel, filter, platformlib::BitmapFilterDispatch::clone);
        // A clone() that answers null becomes nullptr, which lets tests state that a class cannot
        // be cloned.
        return atomIsObject(made) ? hold(atomPointer<ScriptObject>(made)) : nullptr;
    }
    double number(ScriptObject* object, const char* name) { return core()->atomToNumber(get(object, name)); }
    std::string text(ScriptObject* object, const char* name)
    {
        const Atom a = get(object, name);
        // The placeholder makes a comparison fail with a readable value when the property holds
        // something else.
        return atomIsString(a) ? PlayerCoreFixture::text(a) : "(not a string)";
    }
    // Null stands for a null property and for one holding a plain value such as a number.
    ScriptObject* object(ScriptObject* o, const char* name)
    {
        const Atom a = get(o, name);
        return atomIsObject(a) ? atomPointer<ScriptObject>(a) : nullptr;
    }
    Atom n(double value) { return core()->doubleToAtom(value); }
    // A null pointer gives the null String atom, used to assign null to a String property.
    Atom s(const char* value) { return value ? str(value)->toAtom() : kNullStringAtom; }
    // The array starts empty and grows with each index written; numbers({}) is the usual start for
    // arrays that tests fill themselves.
    ArrayObject* numbers(std::initializer_list<double> values)
    {
        ArrayObject* array = arrayClassOf(toplevel)->newArray(0);
        uint32_t i = 0;
        for (double v : values)
            array->setUintProperty(i++, n(v));
        return hold(array);
    }
    // A null or non-array property gives an empty vector, the same as an empty array, so check the
    // property itself where the difference matters.
    std::vector<double> numbersOf(ScriptObject* o, const char* name)
    {
        std::vector<double> out;
        auto* array = dynamic_cast<ArrayObject*>(object(o, name));
        for (uint32_t i = 0; array && i < array->getLengthProperty(); ++i)
            out.push_back(core()->atomToNumber(array->getUintProperty(i)));
        return out;
    }
};

} // namespace tvmplus::player_vm_test
