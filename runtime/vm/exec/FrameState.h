// runtime/vm/exec/FrameState.h
//
// FrameState: the verifier's model of one method frame at one position of
// its body. Every local register, scope-stack entry and operand-stack entry
// carries a static type, a not-null mark and (scope entries) a with mark.
//
// Layout of entries: registers [0, scopeStart), scope stack
// [scopeStart, stackStart), operand stack [stackStart, entryCount); the top
// of the operand stack is entry stackStart + stackCount - 1.
//
// Invariants:
//  1. entryCount, scopeStart and stackStart never change after
//     construction; entries is null exactly when entryCount is 0.
//  2. Nothing here checks an index: the verifier checks registers, scope
//     and stack depths before it touches an entry.
//  3. A state is plain memory (systemAlloc), owned by its verifier. The
//     Traits its entries name are kept alive by their pools.
#pragma once

#include <cstdint>

namespace tvmplus {

class MethodInfo;
class ResolvedSignature;
class Traits;

struct FrameEntry {
    Traits* type; // null: untyped (any value)
    bool nonNull; // known not to be null or undefined
    bool withScope; // a scope entry pushed by pushwith
};

class FrameState {
public:
    // Sizes from the signature's body header: every entry untyped, no
    // marks, depths 0, no with scope, all flags false. The caller has
    // checked the frame limits (the sizes fit and the total is small).
    FrameState(const ResolvedSignature* signature, MethodInfo* method);
    // The same from the three sizes: registers, scope stack, operand stack.
    FrameState(int32_t localCount, int32_t scopeSize, int32_t maxStack, MethodInfo* method);
    ~FrameState();
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;

    // Takes other's depths, with-scope index, target flags and entries.
    // position, nextPending, queued and the sizes stay.
    void copyFrom(const FrameState& other);

    FrameEntry& entry(int32_t i) { return entries[i]; }
    const FrameEntry& entry(int32_t i) const { return entries[i]; }
    FrameEntry& scopeEntry(int32_t depth) { return entries[scopeStart + depth]; }
    const FrameEntry& scopeEntry(int32_t depth) const { return entries[scopeStart + depth]; }
    // depth 1 is the top of the operand stack.
    FrameEntry& stackEntry(int32_t depth) { return entries[stackTopIndex() - depth + 1]; }
    int32_t stackTopIndex() const { return stackStart + stackCount - 1; }

    FrameEntry* entries;
    MethodInfo* method;
    FrameState* nextPending = nullptr;
    const uint8_t* position = nullptr;
    int32_t scopeCount = 0;
    int32_t stackCount = 0;
    int32_t firstWithScope = -1;
    const int32_t entryCount;
    const int32_t scopeStart;
    const int32_t stackStart;
    bool backwardTarget = false;
    bool handlerTarget = false;
    bool queued = false;
};

} // namespace tvmplus
