// runtime/gc/platform/PlatformServices.h
//
// Small operating-system services of the VM: C allocation, environment
// variables, the system's random source and register spilling for
// conservative stack scans.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

void* platformAlloc(size_t size);
void platformFree(void* pointer);

// The variable's text, or null when it is not set.
const char* platformGetenv(const char* name);

// True exactly when length bytes of the system's random source were written
// to buffer.
bool readRandomBytes(void* buffer, size_t length);

// Calls function(stackPosition, argument) with the caller's callee-saved
// registers stored on the stack below the caller's frame. stackPosition is
// 8-aligned and lies below every such register copy, so a conservative scan
// from it up to the thread's stack base sees every pointer that was only
// held in a register.
using SpilledRegistersFunction = void (*)(void* stackPosition, void* argument);
void runWithRegistersSpilled(SpilledRegistersFunction function, void* argument);

} // namespace tvmplus
