// runtime/vm/exec/RegisterCells.h
//
// The debugger's view of a frame's registers. Without type codes each
// register is an atom. With them each register is an 8-byte cell in the
// native form its code names, converted to an atom on reading and back on
// writing:
//
//   0 atom   1 String*   2 Namespace*   3 object pointer
//   4 int    5 uint      6 Boolean (0/1)   7 double
//
// int, uint and Boolean occupy the cell's low 32 bits.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class TvmCore;

enum RegisterType : uint8_t {
    kRegisterAtom = 0,
    kRegisterString = 1,
    kRegisterNamespace = 2,
    kRegisterObject = 3,
    kRegisterInt = 4,
    kRegisterUint = 5,
    kRegisterBoolean = 6,
    kRegisterDouble = 7,
};

// Register i as an atom; types may be null (atom registers).
Atom readRegister(TvmCore* core, const Atom* registers, const uint8_t* types, int32_t i);
// Stores value into register i in its native form; false (nothing stored)
// when a pointer register's kind does not match the value.
bool writeRegister(TvmCore* core, Atom* registers, const uint8_t* types, int32_t i, Atom value);

} // namespace tvmplus
