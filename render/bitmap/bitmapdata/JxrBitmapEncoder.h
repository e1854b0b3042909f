// render/bitmap/bitmapdata/JxrBitmapEncoder.h
//
// The JPEG XR side of BitmapData.encode: a rectangle of bitmap pixels
// encoded into a one-image JPEG XR file by the codec, its macroblocks read
// through readJpegXrBlock. Registered with the bitmap encoders at start-up
// (installJxrBitmapEncoder).
#pragma once

#include "render/bitmap/bitmapdata/BitmapEncoders.h"

#include <cstdint>
#include <vector>

namespace jpegxr {
class JxrCodecContext;
}

// The source callbacks for bitmaps with and without alpha; the context's
// user data is the JpegXrEncodeRequest.
void jxrSourceMacroblockAlpha(
    jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples);
void jxrSourceMacroblockOpaque(
    jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples);

// Encodes request into out (replacing its contents); false on a codec
// failure, out then empty.
bool encodeBitmapJpegXr(const JpegXrEncodeRequest& request, std::vector<uint8_t>* out);

void installJxrBitmapEncoder();
