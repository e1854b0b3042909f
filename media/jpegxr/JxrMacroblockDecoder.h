// media/jpegxr/JxrMacroblockDecoder.h
//
// The tiles of a codestream whose headers have been read: the order in
// which tiles and bands are visited and where each one starts.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream;
class JxrCodecContext;

// Returns 0 or a negative code (see jxrDecodeImage).
int32_t jxrDecodeTiles(JxrCodecContext* context, JxrByteStream& in);

} // namespace jpegxr
