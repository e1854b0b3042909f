// render/bitmap/core/FatalGuardAbort.cpp
#include "render/bitmap/core/Guarded.h"

void fatalGuardAbort()
{
    // A trap, not a store to address zero: the stop must not depend on
    // what the compiler makes of undefined behaviour.
    __builtin_trap();
}
