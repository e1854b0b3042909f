// runtime/vm/core/BuiltinLibrary.h
//
// BuiltinLibrary: how the builtin library's block and native tables reach
// a core without the VM depending on the library's code. The library (its
// generated descriptor and tables live in vh_builtins, which stands on
// vh_vm) registers one record at start-up, before any core binds its
// builtin pool; TvmCore::initBuiltinPool reads it. A host or a test may
// instead hand a record to initBuiltinPool directly.
//
// Invariant: a registered record and everything it points to live until
// the process ends (they are the program's data).
#pragma once

namespace tvmplus {

struct CompiledBlockDescriptor;
struct NativeClassEntry;
struct NativeMethodEntry;

struct BuiltinLibrary {
    CompiledBlockDescriptor* descriptor;
    // Each ended by its end-of-table row; null for none.
    const NativeMethodEntry* nativeMethods;
    const NativeClassEntry* nativeClasses;
    // Null-terminated; may be null.
    const char* const* packageNames;
};

// Any thread; the last registration wins. Null withdraws the record.
void registerBuiltinLibrary(const BuiltinLibrary* library);
// The registered record, or null.
const BuiltinLibrary* registeredBuiltinLibrary();

} // namespace tvmplus
