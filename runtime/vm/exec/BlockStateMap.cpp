// runtime/vm/exec/BlockStateMap.cpp
#include "runtime/vm/exec/BlockStateMap.h"

#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/exec/FrameState.h"
#include "runtime/vm/exec/SortedPointerSearch.h"

namespace tvmplus {

namespace {
constexpr uint32_t kInitialCapacity = 64;
}

BlockStateMap::BlockStateMap()
    : m_positions(nullptr, kInitialCapacity)
    , m_states(nullptr, kInitialCapacity)
{
}

// The states were built by placement new in system memory, so each is destroyed and then given
// back to systemFree; delete would not match.
BlockStateMap::~BlockStateMap()
{
    for (uint32_t i = 0; i < m_states.length(); ++i) {
        FrameState* state = m_states.get(i);
        state->~FrameState();
        VHgc::systemFree(state);
    }
}

FrameState* BlockStateMap::find(const uint8_t* position) const
{
    const int32_t i = sortedPointerSearch(m_positions, position);
    return i >= 0 ? m_states.get(uint32_t(i)) : nullptr;
}

// A miss gives the complement of the insertion index. With blocks at 10, 20 and 30, asking for 25
// gives ~2, so index 1 (20); asking for 20 gives index 0 (10).
FrameState* BlockStateMap::lastBefore(const uint8_t* position) const
{
    int32_t i = sortedPointerSearch(m_positions, position);
    const int32_t before = (i >= 0 ? i : ~i) - 1;
    return before >= 0 ? m_states.get(uint32_t(before)) : nullptr;
}

void BlockStateMap::insert(FrameState* state)
{
    const int32_t i = sortedPointerSearch(m_positions, state->position);
    const uint32_t at = uint32_t(i >= 0 ? i : ~i);
    // Both lists take the same index, which keeps them parallel.
    m_positions.insert(at, state->position);
    m_states.insert(at, state);
}

} // namespace tvmplus
