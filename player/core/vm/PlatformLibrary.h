// player/core/vm/PlatformLibrary.h
//
// PlatformLibrary: how the platform library's block and tables reach the
// player's core. They are generated from player/core/vm/decl and bind bodies
// of every subsystem that has platform classes, so they are linked in a
// target above all of those (player/platformlib), which registers this record
// at start-up; PlayerTvmCore reads it when it is made.
//
// Invariant: a registered record and everything it points to live until
// the process ends (they are the program's data).
#pragma once

#include <cstdint>

namespace tvmplus {

struct CompiledBlockDescriptor;
struct NativeClassEntry;
struct NativeMethodEntry;

struct PlatformLibrary {
    CompiledBlockDescriptor* descriptor;
    // Each ended by its end-of-table row; null for none.
    const NativeMethodEntry* nativeMethods;
    const NativeClassEntry* nativeClasses;
    // Null-terminated; may be null.
    const char* const* packageNames;
    // The library's class count, the size of each toplevel's manifest.
    int32_t classCount;
};

// Any thread; the last registration wins. Null withdraws the record.
void registerPlatformLibrary(const PlatformLibrary* library);
// The registered record, or null.
const PlatformLibrary* registeredPlatformLibrary();

} // namespace tvmplus
