// render/gpu/shapes/RecordPool.h
//
// RecordPool<T>: small fixed records (packed rectangles, atlas items,
// queued glyph quads) handed out from blocks of 16, so that placing a glyph
// allocates nothing most of the time. The first block is embedded; the
// others are allocated when needed and freed on reset. A block hands out
// records from its start; a record given back enters the block's free
// list, unless it is the last one handed out, which lowers the used count
// instead.
//
// Invariants: a record lies in exactly one block; the records of a block at
// index used or above are neither handed out nor on its free list.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

template <class T> class RecordPool {
    static_assert(std::is_trivially_destructible_v<T>, "records are reused without destruction");

public:
    static constexpr int32_t kBlockRecords = 16;

    RecordPool() = default;
    ~RecordPool() { freeExtraBlocks(); }
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // Null when a new block cannot be had.
    T* take()
    {
        Block* last = nullptr;
        for (Block* block = &m_first; block; block = block->next) {
            if (block->freeHead >= 0) {
                const int32_t index = block->freeHead;
                block->freeHead = block->nextFree[index];
                return &block->records[index];
            }
            if (block->used < kBlockRecords)
                return &block->records[block->used++];
            last = block;
        }
        Block* fresh = new (std::nothrow) Block();
        if (!fresh)
            return nullptr;
        last->next = fresh;
        return &fresh->records[fresh->used++];
    }

    // A record of another pool is ignored.
    void give(T* record)
    {
        for (Block* block = &m_first; block; block = block->next) {
            if (record < block->records || record >= block->records + kBlockRecords)
                continue;
            const auto index = int32_t(record - block->records);
            if (index == block->used - 1) {
                --block->used;
            } else {
                block->nextFree[index] = int8_t(block->freeHead);
                block->freeHead = index;
            }
            return;
        }
    }

    // Every record back; the extra blocks freed.
    void reset()
    {
        freeExtraBlocks();
        m_first.used = 0;
        m_first.freeHead = -1;
    }

    int32_t blockCount() const
    {
        int32_t count = 0;
        for (const Block* block = &m_first; block; block = block->next)
            ++count;
        return count;
    }
    // Records handed out from the start of block index (0 the embedded one).
    int32_t usedIn(int32_t index) const
    {
        const Block* block = &m_first;
        for (int32_t i = 0; i < index && block; ++i)
            block = block->next;
        return block ? block->used : 0;
    }

private:
    struct Block {
        T records[kBlockRecords];
        int8_t nextFree[kBlockRecords];
        int32_t used = 0;
        int32_t freeHead = -1;
        Block* next = nullptr;
    };
    void freeExtraBlocks()
    {
        Block* block = m_first.next;
        while (block) {
            Block* next = block->next;
            delete block;
            block = next;
        }
        m_first.next = nullptr;
    }

    Block m_first;
};
