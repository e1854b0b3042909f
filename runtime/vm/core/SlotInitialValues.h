// runtime/vm/core/SlotInitialValues.h
//
// The declared initial values of a Traits' slots. A new object starts
// zero-filled; only the values that differ from what a zero-filled slot
// already holds need storing, and a Traits with such values gets an
// initialiser (a synthetic one when it declares none) that stores them.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Traits;

class SlotInitialValueVisitor {
public:
    virtual ~SlotInitialValueVisitor() = default;
    // One slot whose declared initial value must be stored.
    virtual void visit(Atom value, uint32_t slotIndex, Traits* type) = 0;
};

// Whether value is what a zero-filled slot of that declared type holds:
// the all-zero atom for no type, any or Object; false for Boolean; 0 for
// int and uint; +0 for Number; a null for every other type.
bool isZeroDefault(Atom value, const Traits* type);

} // namespace tvmplus
