// media/video/h263/H263BitStream.h
//
// H263BitStream: the bit reader and writer of one codec instance, reused
// for every picture. Failures are recorded, not thrown: a read past the end
// answers 0 and leaves the position, a write without room writes nothing,
// and the first error stays until h263TakeError at the end of the picture.
#pragma once

#include <cstdint>
#include <cstring>

struct H263BitStream {
    // Reading: valid bits (8 x length). Writing: the write position.
    uint32_t bitCount = 0;
    // The next bit to read, from the most significant bit of byte 0.
    uint32_t position = 0;
    uint8_t* buffer = nullptr;
    // The codec never sets it; an owned buffer is freed on re-attach.
    uintptr_t ownsBuffer = 0;
    int32_t byteLength = 0;
    // Writing only: the bits that may still be written.
    uint32_t room = 0;
    int32_t error = 0;
};

H263BitStream* h263CreateBitStream();
void h263DestroyBitStream(H263BitStream* stream);
// Room is 8 x length - bit count - 24, never below 0 (a buffer of fewer than
// three bytes takes nothing rather than letting the count wrap).
void h263AttachBitStream(
    H263BitStream* stream, uint8_t* buffer, int32_t byteLength, uint32_t bitCount, uint32_t start);

// n = 1..25 (Short: 1..9). Fewer than n bits left: error 4, answers 0 and
// the position stays.
uint32_t h263ReadBits(H263BitStream* stream, int n);
uint32_t h263ReadBitsShort(H263BitStream* stream, int n);
// The 32 bits from the position; bytes past the end read as zero bits.
uint32_t h263PeekBits32Slow(const H263BitStream* stream);
inline uint32_t h263PeekBits32(const H263BitStream* stream)
{
    const uint32_t byte = stream->position >> 3;
    // Five bytes cover 32 bits from any bit of the first; the common case
    // reads them as one big-endian word.
    if (uint64_t(byte) + 8 > uint64_t(stream->byteLength))
        return h263PeekBits32Slow(stream);
    uint64_t word;
    std::memcpy(&word, stream->buffer + byte, 8);
    word = __builtin_bswap64(word);
    return uint32_t((word << (stream->position & 7)) >> 32);
}
inline uint32_t h263BitsLeft(const H263BitStream* stream)
{
    return stream->position < stream->bitCount ? stream->bitCount - stream->position : 0;
}

// n = 0..32: the low n bits of value, most significant first. Each bit is
// set or cleared, so whatever the buffer held does not matter.
void h263WriteBits(H263BitStream* stream, uint32_t value, int n);
// Zero bits up to the next byte boundary; answers their number.
int h263AlignWriter(H263BitStream* stream);
inline uint32_t h263WrittenBytes(const H263BitStream* stream)
{
    return (stream->bitCount + 7) / 8;
}

int32_t h263TakeError(H263BitStream* stream);
inline void h263RecordError(H263BitStream* stream, int32_t error)
{
    stream->error = error;
}
