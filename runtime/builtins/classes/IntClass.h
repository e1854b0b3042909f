// runtime/builtins/classes/IntClass.h
//
// IntClass: the class object of int. Calling or constructing int gives
// ToInt32 of the first argument (modulo 2^32 into the signed range, 0 for
// NaN and the infinities), 0 without one. int's TX3 methods convert the
// value to Number and run Number's.
#pragma once

#include <cstdint>

#include "gen/builtin/int.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class IntClass final : public ClassClosure {
public:
    explicit IntClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::intClassSlots m_slots {};
};

} // namespace tvmplus
