// media/jpegxr/JxrEncoder.h
//
// jxrEncodeImage: the encoder's one entry point. It turns a configured
// encoding context into a complete codestream (image header, plane
// headers, index table, profile and level, tiles) and appends it to the
// output of a container being written. Source macroblocks come through the
// context's source callback; a row pipeline converts, transforms,
// quantises and predicts them, and the entropy coder writes them.
//
// Returns 0 or the negative code also left in the context: -5 invalid
// parameter, format or state, -6 out of memory. Nothing is appended on a
// failure. The pieces below it are what the entry is built from; the
// tests reach them one by one.
#pragma once

#include <cstdint>

namespace jpegxr {

class JxrByteStream;
class JxrCodecContext;
class JxrContainer;

int32_t jxrEncodeImage(JxrCodecContext* context, JxrContainer* container);

// The entry's first steps: the image-dependent header flags, the geometry
// checks, the tile layout, the buffers, the index table and the alpha
// plane's context; 0 or the code.
int32_t jxrEncodeSetUp(JxrCodecContext* context);
// IMAGE_HEADER and the plane headers of a set-up context.
void jxrEncodeHeaders(JxrCodecContext* context, JxrByteStream& out);
// The IMAGE_PLANE_HEADER of a context (image or alpha plane).
void jxrPlaneHeaderWrite(JxrCodecContext* context, JxrByteStream& out);

// Input conversion: fetches source macroblock row `row` (of the padded
// image) into ring slot 0 of every component (the alpha context's slot 0
// taking the alpha samples), completes it past the image's last row and
// column, removes the bit depth's offset, scales, and converts the colour.
void jxrFetchSourceRow(JxrCodecContext* context, int32_t row);
// One sample of R, G, B into Y, U, V in place.
void jxrRgbToYuvSample(int32_t& r, int32_t& g, int32_t& b);

// The row pipeline: makes macroblock row `row` of the tile row ready in
// ring slot 4 of every component (and the alpha context's).
void jxrEncodeRowStep(JxrCodecContext* context, int tileColumn, int tileRow, uint32_t row, int fresh);

// The forward quantisers: to nearest (DC) and with the dead zone (LP, HP).
int32_t jxrQuantiseToNearest(int32_t value, int32_t step);
int32_t jxrQuantiseDeadZone(int32_t value, int32_t step);

// Entropy-coding pieces.
struct JxrRunLevel {
    int32_t run;
    int32_t level;
};
// The (run, level) pairs of `count` scanned values; -1 above 16 pairs.
int jxrRunLevelPairs(const int32_t* values, int count, JxrRunLevel* pairs);
void jxrDcValueWrite(JxrCodecContext* context, JxrByteStream& out, int32_t value, int modelBits, int chroma);
// An absolute level of 2 or more from the level table of band (0 DC,
// 1 LP, 2 HP) and flag.
void jxrAbsLevelWrite(JxrCodecContext* context, JxrByteStream& out, int band, int flag, int32_t level);
void jxrRunWrite(JxrCodecContext* context, JxrByteStream& out, int maximum, int run);
void jxrRefineWrite(JxrByteStream& out, int32_t value, int modelBits);
// A block's fifteen highpass values (unshifted) as flexbits.
void jxrBlockFlexbitsEncode(JxrByteStream& out, const int32_t* highpass, int modelBits, int trim);

} // namespace jpegxr
