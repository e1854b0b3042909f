// runtime/builtins/classes/NumberClass.h
//
// NumberClass: the class object of Number, with its generated constants
// (MAX_VALUE, NaN, ...) as m_slots.
#pragma once

#include "gen/builtin/Number.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class NumberClass final : public ClassClosure {
public:
    explicit NumberClass(VTable* cvtable) : ClassClosure(cvtable) {}
    // The smallest positive denormal double, or the smallest normal one
    // where the processor flushes denormals to zero (NumberBodies.cpp).
    double _minValue();
    builtinlib::NumberClassSlots m_slots{};
};

} // namespace tvmplus
