// runtime/vm/exec/NativeMethodEntry.h
//
// NativeMethodEntry: one row of a library's native-method table, 32 bytes.
// The generator writes one row per native method and ends the table with a
// row whose method index is kEndOfTable.
//
// The handler is a plain function (adjustment word 0) that takes the
// receiver and the declared arguments in their native representations, then
// the argument vector where the method takes one, then the MethodEnv, which
// it ignores. The thunk is the cell-based form of the same call: it reads the
// receiver and arguments from 8-byte argument cells (receiver first, 32-bit
// values in the first 4 bytes of their cell, arguments beyond the declared
// ones as atoms), applies the declared defaults for missing arguments and
// returns the result in its native representation (a Number result as a
// double, through the thunk's floating-point form; see NativeNumberThunk).

#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

class MethodEnv;

using NativeHandler = void (*)();
// Results of integer class (int, uint, Boolean 0/1, pointers, atoms).
using NativeThunk = uintptr_t (*)(MethodEnv* env, int32_t argc, uint64_t* cells);
// Results of declared type Number; stored in the row as a NativeThunk and
// called in this form when the method's result type is Number.
using NativeNumberThunk = double (*)(MethodEnv* env, int32_t argc, uint64_t* cells);

struct NativeMethodEntry {
    static constexpr uint32_t kEndOfTable = 0xFFFFFFFFu;
    // Bit 0 of the adjustment word marks a virtual-table offset in the
    // handler word; generated rows always hold a function (adjustment 0).
    static constexpr uintptr_t kVirtualHandler = 1;

    NativeHandler handler;
    uintptr_t handlerAdjustment;
    NativeThunk thunk;
    uint32_t methodIndex;
    uint32_t padding;
};

static_assert(sizeof(NativeMethodEntry) == 32);
static_assert(offsetof(NativeMethodEntry, handlerAdjustment) == 8);
static_assert(offsetof(NativeMethodEntry, thunk) == 16);
static_assert(offsetof(NativeMethodEntry, methodIndex) == 24);

} // namespace tvmplus
