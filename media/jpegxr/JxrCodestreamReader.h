// media/jpegxr/JxrCodestreamReader.h
//
// jxrDecodeImage: the decoder's one entry point. It reads the codestream's
// headers (image header, plane headers, index table, profile and level),
// checks them against what the caller's container declared, lays out the
// tiles, and hands the tiles to macroblock decoding.
//
// Returns 0 or a negative code: -1 a missing start code or index entry,
// -2 not a codestream (not stored), -5 invalid, unsupported or not what the
// container declared, -6 memory or a size beyond the allocation limits.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream;
class JxrCodecContext;

// With bit 0 of headerOnly set it stops after the image header and the
// tile layout.
int32_t jxrDecodeImage(JxrCodecContext* context, const uint8_t* data, int32_t length, int headerOnly);

// One quantiser (a QP per component, by its component mode) into qp[k *
// stride]; the mode, when asked for, into componentMode. Mode 3 keeps the
// values in place.
void jxrReadQuantiser(JxrByteStream& in, int components, uint8_t* qp, int stride, int32_t* componentMode);

} // namespace jpegxr
