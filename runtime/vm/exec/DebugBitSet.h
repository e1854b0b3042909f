// runtime/vm/exec/DebugBitSet.h
//
// DebugBitSet: a growable set of small non-negative integers (source line
// numbers), four 64-bit words inline and an array from the system allocator
// beyond that. Setting a bit past the capacity grows the set; testing one
// past it answers false.
//
// Invariant: capacity() >= kInlineWords; the words beyond the inline ones
// live in m_words, owned by the set.
#pragma once

#include <cstdint>

namespace tvmplus {

class DebugBitSet {
public:
    static constexpr int32_t kInlineWords = 4;

    DebugBitSet() = default;
    ~DebugBitSet() { reset(); }
    DebugBitSet(const DebugBitSet&) = delete;
    DebugBitSet& operator=(const DebugBitSet&) = delete;

    // Negative bits are never set; set answers false for them.
    bool set(int32_t bit);
    void clear(int32_t bit);
    bool test(int32_t bit) const;
    int32_t capacity() const { return m_capacity; }
    // Frees an out-of-line array: the set is empty with the inline capacity.
    void reset();

private:
    uint64_t* words() { return m_capacity > kInlineWords ? m_words : m_inline; }
    const uint64_t* words() const { return m_capacity > kInlineWords ? m_words : m_inline; }
    bool grow(int32_t wordsNeeded);

    int32_t m_capacity = kInlineWords; // in 64-bit words
    union {
        uint64_t m_inline[kInlineWords] = {};
        uint64_t* m_words;
    };
};

} // namespace tvmplus
