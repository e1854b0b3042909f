// runtime/vm/exec/BlockStateMap.h
//
// BlockStateMap: the verifier's saved entry state of each block, keyed by
// the block's start in the code: two parallel lists sorted by position,
// searched by binary search. The map owns its states (destroyed with it).
#pragma once

#include <cstdint>

#include "runtime/vm/core/UnmanagedPointerList.h"

namespace tvmplus {

class FrameState;

class BlockStateMap {
public:
    BlockStateMap();
    ~BlockStateMap();
    BlockStateMap(const BlockStateMap&) = delete;
    BlockStateMap& operator=(const BlockStateMap&) = delete;

    uint32_t count() const { return m_positions.length(); }
    // The state of the block starting at position, or null.
    FrameState* find(const uint8_t* position) const;
    // The state of the last block starting before position, or null.
    FrameState* lastBefore(const uint8_t* position) const;
    // Adds state (owned from now on) at its position, which has none yet.
    void insert(FrameState* state);
    // In position order.
    FrameState* at(uint32_t i) const { return m_states.get(i); }

private:
    UnmanagedPointerList<const uint8_t*> m_positions;
    UnmanagedPointerList<FrameState*> m_states;
};

} // namespace tvmplus
