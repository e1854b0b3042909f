// media/sound/NellyCodec.h
//
// The Nellymoser speech codec. One 64-byte frame carries 256 samples of
// 16-bit mono audio as two 128-sample MDCT halves sharing 23 band
// exponents; the codec works at any rate. A plain handle interface: every
// handle carries the magic 0xFACE and its kind, and every call answers a
// numbered code (0 success) instead of throwing, checking its arguments
// in a fixed order before touching anything.
//
// Frame layout (512 bits, least significant bit first): 6 bits of the
// first band's exponent index, 22 x 5 bits of delta indices, then per half
// each coefficient's allocated bits (0..6) and padding to 198 bits.
#pragma once

#include <cstdint>

struct NellyHandle;

// What every encode and decode call reads and moves. The bits buffer is
// circular: positions wrap to byte 0 at length.
struct NellyStream {
    int16_t* pcm = nullptr; // 256 samples in (encoding) or out (decoding)
    int32_t samplesOut = 0; // 256 after a decode
    uint8_t* bits = nullptr;
    uint16_t length = 0;
    uint16_t readPos = 0;
    uint8_t readBit = 0;
    uint16_t writePos = 0;
    uint8_t writeBit = 0;
};

namespace nellyerror {
constexpr int kOk = 0;
constexpr int kNoMemory = 6000;
constexpr int kBadHandle = 6100;
constexpr int kWrongKind = 6110;
constexpr int kNotDecoder = 6115;
constexpr int kNoPcm = 6125;
constexpr int kNoBits = 6130;
constexpr int kBadReadBit = 6135;
constexpr int kBadWriteBit = 6140;
constexpr int kBadReadPos = 6145;
constexpr int kBadWritePos = 6150;
constexpr int kNullArgument = 6170;
} // namespace nellyerror

namespace NellyEncoder {
int create(NellyHandle** out);
// Clears *handle on success.
int destroy(NellyHandle** handle);
// Writes one 64-byte frame from stream->pcm's 256 samples.
int encodeFrame(NellyHandle* handle, NellyStream* stream);
} // namespace NellyEncoder

namespace NellyDecoder {
int create(NellyHandle** out);
int destroy(NellyHandle** handle);
// Reads one frame into stream->pcm's 256 samples; samplesOut = 256.
int decodeFrame(NellyHandle* handle, NellyStream* stream);
} // namespace NellyDecoder
