// render/bitmap/codecs/JpegDeblock.h
//
// The runtime's own deblocking filter for decoded JPEG planes, and the
// strength rules that feed it. A plane holds one component of the image
// with an 8-sample border on every side (rows and columns repeat the
// image's edge samples), so the filter's reach past the image's edges
// lands in the border.
//
// The filter runs two passes: the first filters the vertical block edges
// of the plane into the scratch area, written transposed; the second
// filters the scratch area's vertical edges (the plane's horizontal ones)
// back into the plane, transposed again. Only the eight samples around
// interior edges are written.
#pragma once

#include <cstdint>

// The clip table's value for difference v under strength: differences up
// to c = min(strength / 4, 127) pass, larger ones fold back to 0 at 2c.
int32_t deblockClip(int32_t v, uint32_t strength);

// One pass: filters the vertical edges of input (blocksAcross x
// blocksDown blocks of 8 x 8, row stride inStride) into output at the
// transposed positions (output row = input column), row stride outStride.
void deblockPass(const uint8_t* input, int32_t inStride, uint32_t blocksAcross, uint32_t blocksDown,
    uint8_t* output, int32_t outStride, uint32_t strength);

// Both passes over plane (row stride stride); scratch holds
// stride x 8 x blocksDown bytes.
void deblockPlane(int32_t stride, uint32_t blocksAcross, uint32_t blocksDown, uint8_t* plane,
    uint8_t* scratch, uint32_t strength);

// The strength s of an image and whether it is deblocked at all, from the
// bitmap record's value and the stream's own deblocking segment.
struct DeblockChoice {
    bool wanted;
    uint32_t strength;
};
DeblockChoice chooseDeblocking(uint32_t recordDeblocking, bool streamHasSegment, uint32_t segmentStrength);

// Luma and chroma strengths from the sums of quantisation tables 0 and 1
// (null when absent) and s.
void deblockStrengths(
    const uint16_t* table0, const uint16_t* table1, uint32_t s, uint32_t* luma, uint32_t* chroma);

// Places image row y (width samples of components interleaved) into the
// components' planes at plane row y + 8, column 8 on: the 8 columns to its
// left repeat the first sample, the columns after it the last one.
void placeRowInPlanes(const uint8_t* row, uint32_t width, uint32_t components, uint32_t y, uint8_t* planes,
    uint32_t planeStride, uint32_t planeHeight);

// After every row is placed: plane rows 0 to 7 repeat row 8 and the rows
// after the last image row repeat it.
void padPlaneRows(uint8_t* plane, uint32_t planeStride, uint32_t planeHeight, uint32_t imageHeight);
