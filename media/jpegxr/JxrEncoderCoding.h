// media/jpegxr/JxrEncoderCoding.h
//
// The encoder's macroblock coding: the prediction of a prepared macroblock
// against its neighbours in the tile, then its DC, lowpass, highpass block
// pattern, highpass and flexbits layers, each with the adaptive state that
// the decoder evolves in step.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream;
class JxrCodecContext;

struct JxrMbPosition {
    int tileColumn;
    uint32_t x, y; // within the tile
    uint32_t column, row; // in the image
};

// DC, lowpass and highpass prediction: the record's values become the
// differences to code; the unpredicted values stay for the neighbours.
void jxrMbPredict(JxrCodecContext* context, const JxrMbPosition& p);
void jxrMbDcEncode(JxrCodecContext* context, JxrByteStream& out, const JxrMbPosition& p);
void jxrMbLpEncode(JxrCodecContext* context, JxrByteStream& out, const JxrMbPosition& p);
void jxrMbCbpHpEncode(JxrCodecContext* context, JxrByteStream& out, const JxrMbPosition& p);
void jxrMbHpEncode(
    JxrCodecContext* context, JxrByteStream& out, const JxrMbPosition& p, JxrByteStream* flexbits);

} // namespace jpegxr
