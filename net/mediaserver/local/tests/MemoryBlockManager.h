// net/mediaserver/local/tests/MemoryBlockManager.h: a manager over a block
// in memory that the test owns and may share between managers, with a
// lock that a test can refuse and a lock time it sets. Holds nest as the
// platform's do.
#pragma once

#include "net/mediaserver/local/LocalConnectionManager.h"

#include <cstdint>
#include <vector>

namespace localtest {

struct SharedMemoryBlock {
    SharedMemoryBlock()
        : bytes(size_t(LocalConnectionBlock::kBlockSize))
    {
        LocalConnectionBlock::initialise(bytes.data());
    }
    std::vector<uint8_t> bytes;
    int32_t holds = 0;
    bool refuseLock = false;
    uint32_t now = 1000;
};

class MemoryBlockManager final : public LocalConnectionManager {
public:
    // block null: no block is available.
    MemoryBlockManager(CorePlayer* player, SharedMemoryBlock* block)
        : LocalConnectionManager(player)
        , m_shared(block)
    {
        if (block)
            setBlock(block->bytes.data());
    }
    ~MemoryBlockManager() override { removeAll(); }
    int32_t lock() override
    {
        if (!m_shared || m_shared->refuseLock)
            return 0;
        if (m_shared->holds++ == 0)
            m_lockTime = m_shared->now;
        return m_shared->holds;
    }
    void unlock() override
    {
        if (m_shared && m_shared->holds > 0)
            --m_shared->holds;
    }
    uint32_t lockTime() const override { return m_lockTime; }

private:
    SharedMemoryBlock* m_shared;
    uint32_t m_lockTime = 0;
};

} // namespace localtest
