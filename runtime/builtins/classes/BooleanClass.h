// runtime/builtins/classes/BooleanClass.h
//
// BooleanClass: the class object of Boolean. Booleans are atoms: calling
// or constructing Boolean gives ToBoolean of the first argument (false for
// null, undefined, "", 0, -0 and NaN), false without one.
#pragma once

#include <cstdint>

#include "gen/builtin/Boolean.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class BooleanClass final : public ClassClosure {
public:
    explicit BooleanClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::BooleanClassSlots m_slots {};
};

} // namespace tvmplus
