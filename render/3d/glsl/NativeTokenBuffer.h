// render/3d/glsl/NativeTokenBuffer.h
//
// NativeTokenBuffer: the growable array of 32-bit words a 3D program's
// translator writes its native token stream into. Word 0 is the stream's
// header; then each token is a head word (bits 0-15 opcode, bits 24-27
// the number n of operand words) followed by its n operand words.
//
// Growth for n more words, when count + n exceeds the capacity: the new
// capacity is n + capacity + 32 rounded down to a multiple of 32. A
// capacity of 0xFFFFFFFE words or more, or a byte size beyond 32 bits,
// ends the process as a too-large allocation.
#pragma once

#include <cstdint>
#include <memory>

class NativeTokenBuffer {
public:
    static constexpr uint32_t kInitialCapacity = 16;

    NativeTokenBuffer();

    void append(uint32_t word);
    void append(const uint32_t* words, uint32_t n);
    // Makes room for n more words.
    void reserveMore(uint32_t n);

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    const uint32_t* words() const { return m_words.get(); }

    // The head word of a token.
    static uint32_t head(uint32_t opcode, uint32_t operandCount)
    {
        return (opcode & 0xffff) | ((operandCount & 0xf) << 24);
    }

private:
    uint32_t m_count = 0;
    uint32_t m_capacity = kInitialCapacity;
    std::unique_ptr<uint32_t[]> m_words;
};
