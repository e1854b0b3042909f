// runtime/builtins/tests/NativeFunction.h
//
// A function object that runs a C++ callable, for tests and fuzz targets
// that need comparators and callbacks with exact results.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::array_test {

// A function object whose call runs body(receiver, arguments). It adds no
// fields (its Traits lay the slots out right after FunctionObject's): the
// bodies live in a table of their own, which its user empties.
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

} // namespace tvmplus::array_test
