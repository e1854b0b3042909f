// runtime/builtins/tests/ArrayTestSupport.h
//
// What the Array and Dictionary tests share: a booted toplevel, arrays made
// from values, their elements as text, and a function object that runs a
// C++ callable (comparators and callbacks with exact results).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::array_test {

// A function object whose call runs body(receiver, arguments). It adds no
// fields (its Traits lay the slots out right after FunctionObject's): the
// bodies live in a table of their own, emptied by the fixture.
class NativeFunction final : public FunctionObject {
public:
    using Body = std::function<Atom(Atom receiver, const std::vector<Atom>& args)>;

    using FunctionObject::FunctionObject;

    static std::unordered_map<const void*, Body>& bodies()
    {
        static std::unordered_map<const void*, Body> table;
        return table;
    }

    static NativeFunction* create(FunctionObject* like, Body body)
    {
        VTable* vtable = like->vtable();
        const uint32_t size = vtable->traits()->totalSize();
        const size_t extra = size > sizeof(NativeFunction) ? size - sizeof(NativeFunction) : 0;
        auto* f
            = new (vtable->traits()->core()->gc(), kObjectFlags, extra) NativeFunction(vtable, like->env());
        bodies()[f] = std::move(body);
        return f;
    }

    Atom call(int32_t argc, Atom* argv) override
    {
        return bodies().at(this)(argv[0], std::vector<Atom>(argv + 1, argv + 1 + argc));
    }
};
static_assert(sizeof(NativeFunction) == sizeof(FunctionObject));

class ArrayFixture : public prototype_test::PrototypeFixture {
protected:
    ~ArrayFixture() override { NativeFunction::bodies().clear(); }

    ArrayClass* arrayClass() { return arrayClassOf(toplevel()); }
    ClassClosure* cls(uint32_t number) { return classOf(number); }
    ScriptObject* function(ClassClosure* c, const char* name) { return functionOf(c->prototypePtr(), name); }

    ArrayObject* array(std::vector<Atom> values = {})
    {
        return arrayClass()->newArrayFromValues(values.data(), uint32_t(values.size()));
    }
    ArrayObject* ints(std::vector<int32_t> values)
    {
        std::vector<Atom> atoms;
        for (int32_t v : values)
            atoms.push_back(intToAtom(v));
        return array(atoms);
    }
    ScriptObject* plainObject() { return cls(builtinlib::classes::Object)->newPlainInstance(); }

    // The elements read by index, joined by commas; a hole shows as "_".
    std::string elements(ScriptObject* a)
    {
        std::string out;
        const uint32_t n = a->getLengthProperty();
        for (uint32_t i = 0; i < n; ++i) {
            if (i)
                out += ",";
            out += a->hasUintProperty(i) ? textOf(core()->atomToString(a->getUintProperty(i))) : "_";
        }
        return out;
    }
    std::string text(Atom a) { return textOf(core()->atomToString(a)); }

    NativeFunction* native(NativeFunction::Body body)
    {
        auto* like = static_cast<FunctionObject*>(function(arrayClass(), "join"));
        return NativeFunction::create(like, std::move(body));
    }
};

} // namespace tvmplus::array_test
