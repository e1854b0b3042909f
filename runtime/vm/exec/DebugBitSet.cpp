// runtime/vm/exec/DebugBitSet.cpp
#include "runtime/vm/exec/DebugBitSet.h"

#include <cstring>

#include "runtime/gc/SystemAlloc.h"

namespace tvmplus {

bool DebugBitSet::grow(int32_t wordsNeeded)
{
    // Doubling keeps a walk up a long file's lines linear.
    int64_t capacity = m_capacity;
    while (capacity < wordsNeeded)
        capacity *= 2;
    // A line number from a block may ask for up to 2^24 words: a refusal
    // leaves the set as it was rather than ending the process.
    auto* grown = static_cast<uint64_t*>(VHgc::systemAlloc(
        size_t(capacity) * sizeof(uint64_t), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
    if (!grown)
        return false;
    std::memcpy(grown, words(), size_t(m_capacity) * sizeof(uint64_t));
    if (m_capacity > kInlineWords)
        VHgc::systemFree(m_words);
    m_words = grown;
    m_capacity = int32_t(capacity);
    return true;
}

bool DebugBitSet::set(int32_t bit)
{
    if (bit < 0)
        return false;
    const int32_t word = bit >> 6;
    if (word >= m_capacity && !grow(word + 1))
        return false;
    words()[word] |= uint64_t(1) << (bit & 63);
    return true;
}

void DebugBitSet::clear(int32_t bit)
{
    if (bit >= 0 && (bit >> 6) < m_capacity)
        words()[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
}

bool DebugBitSet::test(int32_t bit) const
{
    return bit >= 0 && (bit >> 6) < m_capacity && (words()[bit >> 6] >> (bit & 63)) & 1;
}

void DebugBitSet::reset()
{
    if (m_capacity > kInlineWords)
        VHgc::systemFree(m_words);
    m_capacity = kInlineWords;
    std::memset(m_inline, 0, sizeof(m_inline));
}

} // namespace tvmplus
