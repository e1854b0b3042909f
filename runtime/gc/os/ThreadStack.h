// runtime/gc/os/ThreadStack.h
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

// Highest address of the calling thread's stack (stacks grow down), or 0
// when the system cannot tell.
uintptr_t threadStackBase();

// A hook for stack-depth accounting; answers the count it is given.
size_t stackDepthHook(size_t bytes);

} // namespace VHgc
