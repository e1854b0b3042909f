// render/3d/glsl/NativeTokenBuffer.cpp
#include "render/3d/glsl/NativeTokenBuffer.h"

#include "runtime/gc/FatalErrors.h"

#include <algorithm>

namespace {

constexpr uint64_t kCapacityLimit = 0xfffffffe;

} // namespace

NativeTokenBuffer::NativeTokenBuffer()
    : m_words(new uint32_t[kInitialCapacity])
{
}

void NativeTokenBuffer::reserveMore(uint32_t n)
{
    const uint64_t needed = uint64_t(m_count) + n;
    if (needed <= m_capacity)
        return;
    // Computed in 64 bits: the sum cannot wrap before the limit is seen.
    const uint64_t grown = (uint64_t(n) + m_capacity + 32) & ~uint64_t(31);
    if (grown >= kCapacityLimit || grown * sizeof(uint32_t) > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    std::unique_ptr<uint32_t[]> words(new uint32_t[grown]);
    std::copy(m_words.get(), m_words.get() + m_count, words.get());
    m_words = std::move(words);
    m_capacity = uint32_t(grown);
}

void NativeTokenBuffer::append(uint32_t word)
{
    reserveMore(1);
    m_words[m_count++] = word;
}

void NativeTokenBuffer::append(const uint32_t* words, uint32_t n)
{
    reserveMore(n);
    std::copy(words, words + n, m_words.get() + m_count);
    m_count += n;
}
