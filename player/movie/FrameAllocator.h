// player/movie/FrameAllocator.h
//
// FrameAllocator: the bump allocator of the rasteriser's per-frame records.
// Requests are padded to 8 bytes and cut from the current chunk while they
// fit; otherwise the allocator moves on to the next chunk of its list,
// reusing a chunk kept from an earlier frame when it is large enough, else
// making one of max(chunk size, request) bytes. Nothing is freed singly:
// reset() starts the next frame over the kept chunks, and the destructor
// frees them all.
#pragma once

#include <cstddef>
#include <cstdint>

class FrameAllocator {
public:
    explicit FrameAllocator(size_t chunkSize);
    ~FrameAllocator();
    FrameAllocator(const FrameAllocator&) = delete;
    FrameAllocator& operator=(const FrameAllocator&) = delete;

    // 8-aligned memory of at least size bytes, zero-filled when asked; a
    // request above 0xFFFFFFFE bytes is the out-of-memory abort.
    void* alloc(size_t size, bool zero = false);
    // The next frame: every chunk is kept and allocation restarts at the
    // first.
    void reset();
    size_t chunkCount() const;

private:
    struct Chunk {
        Chunk* next;
        size_t size; // usable bytes after the header
    };
    static uint8_t* bytesOf(Chunk* chunk) { return reinterpret_cast<uint8_t*>(chunk + 1); }
    void* allocSlow(size_t padded);

    size_t m_chunkSize;
    Chunk* m_first = nullptr;
    Chunk* m_current = nullptr;
    size_t m_used = 0;
};
