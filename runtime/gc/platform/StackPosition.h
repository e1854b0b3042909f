// runtime/gc/platform/StackPosition.h
//
// currentStackPosition: the native stack pointer of the calling function,
// for stack-depth checks on hot paths. It reads the register directly where
// it can: asking for the frame address instead would make every caller set
// up a frame pointer, which costs more than the check itself. Elsewhere the
// frame address stands in (a little higher, by the caller's frame).
#pragma once

#include <cstdint>

namespace tvmplus {

[[gnu::always_inline]] inline uintptr_t currentStackPosition()
{
    uintptr_t position;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(position));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(position));
#else
    position = uintptr_t(__builtin_frame_address(0));
#endif
    return position;
}

} // namespace tvmplus
