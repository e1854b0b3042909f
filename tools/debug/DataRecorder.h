// tools/debug/DataRecorder.h
//
// DataRecorder: the growable byte buffer in which debugger messages are built
// and received bytes are collected. It starts with 1024 bytes; an append that
// does not fit grows it to n + 2 × length + 8192 bytes (n the bytes
// appended). Clearing zero-fills the storage and keeps it.
//
// Invariants:
//  1. 0 <= length <= capacity <= kMaxCapacity.
//  2. An append that would pass kMaxCapacity appends nothing and answers
//     false; the buffer stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class DataRecorder {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr int64_t kMaxCapacity = INT32_MAX;

    DataRecorder();
    DataRecorder(const DataRecorder&) = delete;
    DataRecorder& operator=(const DataRecorder&) = delete;

    bool append(const void* bytes, size_t count);
    // Zero-fills the whole capacity; length becomes 0.
    void clear();
    // Removes the first count bytes (all of them when count >= length).
    void consume(size_t count);

    const uint8_t* data() const { return m_data.get(); }
    int32_t length() const { return m_length; }
    int32_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_capacity;
    int32_t m_length = 0;
};
