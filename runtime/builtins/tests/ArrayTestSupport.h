// runtime/builtins/tests/ArrayTestSupport.h
//
// What the Array and Dictionary tests share: a booted toplevel, arrays made
// from values, their elements as text, and a function object that runs a
// C++ callable (comparators and callbacks with exact results).
#pragma once

#include <string>
#include <vector>

#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/tests/NativeFunction.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::array_test {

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
