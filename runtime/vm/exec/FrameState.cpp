// runtime/vm/exec/FrameState.cpp
#include "runtime/vm/exec/FrameState.h"

#include <cstring>

#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

// One zeroed array holds all three frame regions, and the copy moves it whole, so states exchanged
// through copyFrom need equal sizes.
FrameState::FrameState(const ResolvedSignature* signature, MethodInfo* owner)
    : FrameState(signature->localCount(), signature->maxScopeDepth(), signature->maxStack(), owner)
{
}

// With 3 locals, 2 scopes and 4 stack slots, entryCount is 9, scopeStart 3 and stackStart 5.
FrameState::FrameState(int32_t localCount, int32_t scopeSize, int32_t maxStack, MethodInfo* owner)
    : entries(nullptr)
    , method(owner)
    , entryCount(localCount + scopeSize + maxStack)
    , scopeStart(localCount)
    , stackStart(localCount + scopeSize)
{
    // Zero fill stands in for constructors: a null type means untyped, and both marks start false.
    if (entryCount > 0)
        entries = static_cast<FrameEntry*>(
            VHgc::systemAlloc(size_t(entryCount) * sizeof(FrameEntry), VHgc::kSystemAllocZero));
}

FrameState::~FrameState()
{
    if (entries)
        VHgc::systemFree(entries);
}

void FrameState::copyFrom(const FrameState& other)
{
    scopeCount = other.scopeCount;
    stackCount = other.stackCount;
    firstWithScope = other.firstWithScope;
    backwardTarget = other.backwardTarget;
    handlerTarget = other.handlerTarget;
    // Length comes from this state's entryCount, so other must hold at least as many entries.
    if (entryCount > 0)
        std::memcpy(entries, other.entries, size_t(entryCount) * sizeof(FrameEntry));
}

} // namespace tvmplus
