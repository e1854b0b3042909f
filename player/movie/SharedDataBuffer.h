// player/movie/SharedDataBuffer.h
//
// SharedDataBuffer: one counted block of movie bytes, shared by the movie's
// own reader and every temporary reader over the same data (header scans,
// frame counting, sprite timelines, definitions that keep a position).
//
// Invariants:
//  1. A new holder has one reference; release() drops one and destroys the
//     holder at zero. The count is a plain counter: readers live on the main
//     thread only.
//  2. length is the number of readable bytes at data; no read goes past it.
//     kUnaccounted (0x7FFFFFFF) reports no size to the collector.
//  3. An owning holder frees its bytes (VHgc::systemAlloc memory) with
//     itself and then tells its collector, when it has one, that those
//     external bytes are gone; a borrowing holder only points at them.
//  4. What is made from the bytes and kept with them (derived()) is
//     destroyed with the holder, before its bytes are freed.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace VHgc {
class GC;
}

class SharedDataBuffer {
public:
    static constexpr int32_t kUnaccounted = 0x7FFFFFFF;

    // Data made from the bytes, owned by the holder (the display's decoded
    // glyph outlines); the bytes never change, so it never goes stale.
    class Derived {
    public:
        virtual ~Derived() = default;
    };

    // A holder with one reference over length bytes at data (length < 0
    // reads as 0). An owning holder reports its length to gc, when given, as
    // external memory.
    static SharedDataBuffer* create(const uint8_t* data, int32_t length, bool ownsData, VHgc::GC* gc);
    // Drops one reference of buffer (null is allowed); at zero the holder is
    // destroyed and, when it owns them, its bytes freed.
    static void release(SharedDataBuffer* buffer);
    void retain() { ++m_refCount; }

    const uint8_t* data() const { return m_data; }
    int32_t length() const { return m_length; }
    bool ownsData() const { return m_ownsData; }
    VHgc::GC* collector() const { return m_collector; }
    int32_t refCount() const { return m_refCount; }
    // Whether the bytes [from, to) lie in the block (from, to as 64-bit).
    bool covers(int64_t from, int64_t to) const { return from >= 0 && from <= to && to <= m_length; }
    Derived* derived() const { return m_derived.get(); }
    void setDerived(std::unique_ptr<Derived> derived) { m_derived = std::move(derived); }

private:
    SharedDataBuffer() = default;
    ~SharedDataBuffer() = default;

    const uint8_t* m_data = nullptr;
    int32_t m_length = 0;
    bool m_ownsData = false;
    VHgc::GC* m_collector = nullptr;
    int32_t m_refCount = 1;
    std::unique_ptr<Derived> m_derived;
};
