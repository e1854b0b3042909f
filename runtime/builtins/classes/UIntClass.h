// runtime/builtins/classes/UIntClass.h
//
// UIntClass: the class object of uint. Calling or constructing uint gives
// ToUint32 of the first argument (the 32 bits of ToInt32 read unsigned), 0
// without one. uint's TX3 methods convert the value to Number and run
// Number's.
#pragma once

#include <cstdint>

#include "gen/builtin/uint.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class UIntClass final : public ClassClosure {
public:
    explicit UIntClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::uintClassSlots m_slots {};
};

} // namespace tvmplus
