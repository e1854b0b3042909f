// runtime/vm/exec/CompiledBlockDescriptor.h
//
// CompiledBlockDescriptor: the record in the program's data that ties one
// bytecode block, by its 20-byte digest, to the compiled functions of its
// methods. The library generator (tools/libgen) writes one per library; the
// block loader reads it when it binds the block's methods.
//
// Layout is fixed (little-endian, 64-bit pointers): 168 bytes of fields, each
// record on a 16-byte boundary, so consecutive records lie 176 bytes apart.
// The pool list at the end is empty in the image and grows at run time, one
// {pool, core} pair per core that has loaded the block.

#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class PoolObject;
class TvmCore;

// A compiled function. Each has the typed signature of its method
// (receiver, parameters, argument vector where flagged, MethodEnv); the
// table stores them under one type and the caller casts to the signature
// the method's declaration gives.
using CompiledMethodProc = void (*)();

// One entry per method index: the compiled initialiser of the method's
// activation, if it has one.
struct ActivationInitEntry {
    int32_t methodIndex; // index of the initialiser method, or -1 for none
    uint32_t reserved;
    CompiledMethodProc function; // null for none
};

struct CompiledBlockPool {
    PoolObject* pool;
    TvmCore* core;
};

struct alignas(16) CompiledBlockDescriptor {
    static constexpr std::size_t kDigestSize = 20;
    static constexpr std::size_t kRecordSize = 168;

    uint8_t digest[kDigestSize];
    uint32_t padding;
    const uint8_t* block; // a complete block; bodies present only as headers
    uint64_t blockLength;
    const void* debugInfo; // per-method debugger records, or null
    const CompiledMethodProc* compiledMethods; // null entry: no compiled form
    uint64_t methodCount;
    const int32_t* methodFlags; // > 0: the compiled form takes the argument vector
    // Per method with a compiled form, the generated invoker that calls it
    // from argument cells with its typed signature (a Number result through
    // the NativeNumberThunk form); null where compiledMethods is null.
    const NativeThunk* compiledInvokers;
    uint64_t reserved0;
    const ActivationInitEntry* activationInits; // one per method
    const CompiledBlockDescriptor* const* dependencies; // loaded before this block
    uint64_t dependencyCount;
    uint64_t reserved1[4];
    // Pool list: begin, end and capacity of an array of {pool, core} pairs.
    CompiledBlockPool* poolsBegin;
    CompiledBlockPool* poolsEnd;
    CompiledBlockPool* poolsCapacity;
};

static_assert(sizeof(void*) == 8, "the descriptor layout assumes 64-bit pointers");
static_assert(sizeof(ActivationInitEntry) == 16);
static_assert(sizeof(CompiledBlockPool) == 16);
static_assert(offsetof(CompiledBlockDescriptor, padding) == 20);
static_assert(offsetof(CompiledBlockDescriptor, block) == 24);
static_assert(offsetof(CompiledBlockDescriptor, blockLength) == 32);
static_assert(offsetof(CompiledBlockDescriptor, debugInfo) == 40);
static_assert(offsetof(CompiledBlockDescriptor, compiledMethods) == 48);
static_assert(offsetof(CompiledBlockDescriptor, methodCount) == 56);
static_assert(offsetof(CompiledBlockDescriptor, methodFlags) == 64);
static_assert(offsetof(CompiledBlockDescriptor, compiledInvokers) == 72);
static_assert(offsetof(CompiledBlockDescriptor, reserved0) == 80);
static_assert(offsetof(CompiledBlockDescriptor, activationInits) == 88);
static_assert(offsetof(CompiledBlockDescriptor, dependencies) == 96);
static_assert(offsetof(CompiledBlockDescriptor, dependencyCount) == 104);
static_assert(offsetof(CompiledBlockDescriptor, reserved1) == 112);
static_assert(offsetof(CompiledBlockDescriptor, poolsBegin) == 144);
static_assert(offsetof(CompiledBlockDescriptor, poolsCapacity) + sizeof(CompiledBlockPool*)
    == CompiledBlockDescriptor::kRecordSize);
static_assert(sizeof(CompiledBlockDescriptor) == 176, "records lie 176 bytes apart");
static_assert(alignof(CompiledBlockDescriptor) == 16);

// The blocks that movies may name by stub: a count and that many descriptors.
struct CompiledBlockTable {
    uint32_t count;
    CompiledBlockDescriptor* const* descriptors;
};

} // namespace tvmplus
