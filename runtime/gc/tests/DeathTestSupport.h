// runtime/gc/tests/DeathTestSupport.h
#pragma once

#include <unistd.h>

namespace VHgc {

// The memory manager logs to standard output; death tests read standard
// error. Called first inside a death statement (in the child).
inline void logToStandardError()
{
    dup2(2, 1);
}

} // namespace VHgc
