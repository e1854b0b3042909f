// media/jpegxr/JxrDelivery.h
//
// Delivery of one reconstructed macroblock row (the ring's oldest): each
// component in raster order, the chroma doubled and the colour converted
// for the converted outputs, every value brought to the output bit depth,
// and each 16 x 16 macroblock handed to the output callback.
//
// The callback's samples: for YONLY, CMYK, NCOMPONENT, RGB and RGBE
// outputs 256 interleaved pixels (the components, then alpha when the
// image has an alpha plane); for YUV420, YUV422, YUV444 and CMYKDIRECT
// planar, component c from 256 c (subsampled chroma in its first 64 or
// 128 values, eight a row), then the alpha plane's 256. Columns and rows
// count macroblocks of the padded image: the window margins are kept.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrCodecContext;

void jxrDeliverRow(JxrCodecContext* image, JxrCodecContext* alpha, uint32_t row);

} // namespace jpegxr
