// tools/movie/BitWriter.h
//
// BitWriter: the growable byte buffer every part of a movie is written into:
// little-endian integers, NUL-terminated strings, the variable-length
// EncodedU32, and bit fields packed most significant bit first, as the
// player's bit reader takes them.
//
// Invariants:
//  1. Bit fields and byte writes never interleave within a byte: every byte
//     write first flushes a partial bit byte (its unused low bits are 0), so
//     a byte write always starts on a byte boundary, as the reader's
//     syncToByte expects.
//  2. A field of n bits holds exactly the values its width allows; a value
//     outside them is a caller's fault and throws EncodeError, never a
//     silent truncation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qmvwriter {

// A value that the movie format cannot hold (a field too wide, a count too
// large, a length past 32 bits). Writers throw it; the front end reports it.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fewest bits that hold v as an unsigned field (0 for 0).
uint32_t unsignedBits(uint64_t v);
// Fewest bits that hold v as a two's-complement field (0 for 0, 1 for -1).
uint32_t signedBits(int64_t v);

class BitWriter {
public:
    void u8(uint32_t v);
    void u16(uint32_t v);
    void s16(int32_t v);
    void u32(uint64_t v);
    void bytes(std::span<const uint8_t> data);
    void bytes(std::string_view data);
    // The text and its terminating NUL; a text holding a NUL cannot be read
    // back and throws.
    void string(std::string_view text);
    // Seven bits per byte, least significant group first, high bit = more.
    void encodedU32(uint32_t v);

    void bits(uint64_t value, uint32_t count);
    void signedBits(int64_t value, uint32_t count);
    void bit(bool value) { bits(value ? 1 : 0, 1); }
    // Ends a run of bit fields: the partial byte is written, padded with 0.
    void flush();

    // The bytes written so far (a pending partial byte is not among them).
    const std::vector<uint8_t>& data() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    // Flushes, then hands over the bytes.
    std::vector<uint8_t> take();

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_pending = 0; // the partial byte's bits, left-aligned in 8
    uint32_t m_pendingCount = 0;
};

} // namespace qmvwriter
