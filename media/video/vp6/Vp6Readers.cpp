// media/video/vp6/Vp6Readers.cpp: the raw bit reader and the boolean
// arithmetic decoder. Neither reads a byte at or past the end of its range;
// missing bytes read as zeros.
#include "media/video/vp6/Vp6State.h"

namespace vp6 {

namespace {

uint32_t loadBigEndian(const uint8_t* start, size_t length, size_t index)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word = (word << 8) | (index + i < length ? start[index + i] : 0u);
    return word;
}

} // namespace

void vp6BitReaderInit(VP6BitReader* reader, const uint8_t* frame, size_t length)
{
    reader->start = frame;
    reader->length = length;
    reader->window = loadBigEndian(frame, length, 0);
    reader->bitsLeft = 32;
    reader->next = 4;
}

uint32_t vp6ReadBits(VP6BitReader* reader, int32_t n)
{
    uint64_t result;
    if (n <= reader->bitsLeft) {
        result = uint64_t(reader->window) >> (32 - n);
        reader->window = uint32_t(uint64_t(reader->window) << n);
        reader->bitsLeft -= n;
        return uint32_t(result);
    }
    // The rest of the window is the high part; the refilled window the low.
    const int32_t have = reader->bitsLeft;
    const int32_t need = n - have;
    result = have ? uint64_t(reader->window) >> (32 - have) : 0;
    reader->window = loadBigEndian(reader->start, reader->length, reader->next);
    reader->next += 4;
    result = (result << need) | (uint64_t(reader->window) >> (32 - need));
    reader->window = uint32_t(uint64_t(reader->window) << need);
    reader->bitsLeft = 32 - need;
    return uint32_t(result);
}

void vp6BoolInit(VP6BoolDecoder* decoder, const uint8_t* start, const uint8_t* end)
{
    decoder->start = start;
    decoder->length = end > start ? size_t(end - start) : 0;
    decoder->range = 255;
    decoder->countdown = 8;
    decoder->next = 4;
    decoder->value = loadBigEndian(start, decoder->length, 0);
}

namespace {

// One doubling of the window: a new byte enters every eighth step.
inline void shiftValue(VP6BoolDecoder* d)
{
    d->value <<= 1;
    if (--d->countdown == 0) {
        d->countdown = 8;
        if (d->next < d->length)
            d->value |= d->start[d->next++];
    }
}

} // namespace

// Always exactly one shift: at range 255 a 0 leaves range 256, which the
// next read's split works from.
int32_t vp6ReadBool128(VP6BoolDecoder* d)
{
    const uint32_t split = (d->range + 1) >> 1;
    const uint32_t bigSplit = split << 24;
    int32_t bit;
    if (d->value < bigSplit) {
        d->range = (d->range + 1) & ~1u;
        bit = 0;
    } else {
        d->value -= bigSplit;
        d->range = (d->range - split) * 2;
        bit = 1;
    }
    shiftValue(d);
    return bit;
}

uint32_t vp6ReadBoolBits(VP6BoolDecoder* decoder, int32_t n)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i)
        value = (value << 1) | uint32_t(vp6ReadBool128(decoder));
    return value;
}

} // namespace vp6
