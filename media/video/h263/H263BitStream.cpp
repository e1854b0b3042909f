// media/video/h263/H263BitStream.cpp
#include "media/video/h263/H263BitStream.h"

#include "media/video/h263/H263Errors.h"

#include <cstdlib>

// Reads and writes bit fields, most significant bit first, over a buffer that the caller normally
// keeps. A stream is created zeroed, then attached to a buffer for each use, which sets the
// position for reading and the bit count and room for writing. Reads check the bits left and
// writes check the room before touching anything, and failures are kept in the stream until
// h263TakeError collects them.
H263BitStream* h263CreateBitStream()
{
    auto* stream = static_cast<H263BitStream*>(std::calloc(1, sizeof(H263BitStream)));
    return stream;
}

// Accepts null. An owned buffer goes to std::free, so it must have come from malloc or calloc.
void h263DestroyBitStream(H263BitStream* stream)
{
    if (!stream)
        return;
    if (stream->ownsBuffer)
        std::free(stream->buffer);
    std::free(stream);
}

// A pending error is not cleared here; only h263TakeError does that.
void h263AttachBitStream(
    H263BitStream* stream, uint8_t* buffer, int32_t byteLength, uint32_t bitCount, uint32_t start)
{
    if (stream->ownsBuffer)
        std::free(stream->buffer);
    stream->buffer = buffer;
    stream->ownsBuffer = 0;
    stream->bitCount = bitCount;
    stream->position = start;
    stream->byteLength = byteLength < 0 ? 0 : byteLength;
    // Signed 64-bit arithmetic lets a short buffer come out negative: 2 bytes give 16 - 24 = -8,
    // which becomes a room of 0.
    const int64_t room = int64_t(8) * stream->byteLength - int64_t(bitCount) - 24;
    stream->room = room > 0 ? uint32_t(room) : 0;
}

uint32_t h263PeekBits32Slow(const H263BitStream* stream)
{
    const uint32_t byte = stream->position >> 3;
    const uint8_t* data = stream->buffer;
    const uint32_t length = uint32_t(stream->byteLength);
    uint64_t word = 0;
    // Five bytes so that a position inside a byte still yields 32 bits.
    for (uint32_t i = 0; i < 5; ++i)
        word = (word << 8) | (byte + i < length ? data[byte + i] : 0u);
    // The 40-bit word loses its low 8 - offset bits here, and the cast drops the bits already read
    // above them. At offset 3 the shift is 5.
    return uint32_t(word >> (8 - (stream->position & 7)));
}

// The two bytes holding the position give up to 9 bits at any offset.
uint32_t h263ReadBitsShort(H263BitStream* stream, int n)
{
    if (h263BitsLeft(stream) < uint32_t(n)) {
        stream->error = kH263Truncated;
        return 0;
    }
    const uint32_t byte = stream->position >> 3;
    const uint32_t length = uint32_t(stream->byteLength);
    const uint32_t pair
        = (uint32_t(stream->buffer[byte]) << 8) | (byte + 1 < length ? stream->buffer[byte + 1] : 0u);
    // The mask removes the bits before the position. With offset 3 and n = 9, bits 3 to 11 of the
    // pair remain after the final shift by 7.
    const uint32_t value = ((pair << (stream->position & 7)) & 0xFFFFu) >> (16 - n);
    stream->position += uint32_t(n);
    return value;
}

uint32_t h263ReadBits(H263BitStream* stream, int n)
{
    if (h263BitsLeft(stream) < uint32_t(n)) {
        stream->error = kH263Truncated;
        return 0;
    }
    // n must be at least 1, since a shift by 32 is undefined.
    const uint32_t value = h263PeekBits32(stream) >> (32 - n);
    stream->position += uint32_t(n);
    return value;
}

void h263WriteBits(H263BitStream* stream, uint32_t value, int n)
{
    if (stream->room < uint32_t(n)) {
        stream->error = kH263OutputFull;
        return;
    }
    // A byte at a time: the bits that fit into the current byte replace
    // exactly those bits of it.
    int left = n;
    // Six bits 101101 written at bit 5 go in two rounds: 101 fills the last three bits of the
    // byte, then 101 goes to the top of the next one with a shift of 5.
    while (left > 0) {
        const uint32_t at = stream->bitCount;
        const int free = 8 - int(at & 7);
        const int take = left < free ? left : free;
        const uint32_t chunk = (uint32_t(uint64_t(value) >> (left - take))) & ((1u << take) - 1);
        const int shift = free - take;
        const uint8_t mask = uint8_t(((1u << take) - 1) << shift);
        uint8_t& byte = stream->buffer[at >> 3];
        byte = uint8_t((byte & ~mask) | (chunk << shift));
        stream->bitCount += uint32_t(take);
        left -= take;
    }
    stream->room -= uint32_t(n);
}

int h263AlignWriter(H263BitStream* stream)
{
    // The outer mask turns 8 into 0 on a boundary: a count of 13 gives 3, a count of 16 gives 0.
    const int pad = int((8 - (stream->bitCount & 7)) & 7);
    h263WriteBits(stream, 0, pad);
    return pad;
}

int32_t h263TakeError(H263BitStream* stream)
{
    const int32_t error = stream->error;
    stream->error = 0;
    return error;
}
