// render/3d/ktf/TextureBlockDecoders.h
//
// Block decoders for textures whose GPU family the device lacks and for
// texture files shown as bitmaps: DXT1, DXT5, ETC1, ETC2 (RGB, and RGBA
// with EAC alpha) and PVRTC 4 bpp. Output is width x height 32-bit pixels,
// row by row, bytes blue, green, red, alpha. Pixels of a block outside the
// level (levels of 1 or 2 pixels) are not written. In alpha-image mode
// (ETC1, PVRTC) only byte 3 is written, with the decoded green value, so
// that a second, greyscale-coded image lands in the first one's alpha.
//
// The decoders keep no state apart from the EAC product table, which is
// built once, before any reader sees it; they may run on several threads.
#pragma once

#include <cstddef>
#include <cstdint>

// DXT and ETC blocks in row-major block order, max(1, width / 4) blocks a
// row (ceil(width / 4) for ETC; the same for powers of two).
void decodeDxt1(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height);
void decodeDxt5(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height);
void decodeEtc1(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height, bool alphaImage);
void decodeEtc2(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height, bool rgba);
// PVRTC blocks at their twiddle index in a max(2, width / 4) x
// max(2, height / 4) grid; decoding stops, without error, at the first
// pixel that needs a block beyond byteCount.
void decodePvrtc(
    const uint8_t* blocks, size_t byteCount, uint8_t* out, uint32_t width, uint32_t height, bool alphaImage);

// The PVRTC block order: x's and y's bits interleaved from the lowest up
// (y's into the even positions) while 2^k < min(gridWidth, gridHeight),
// the longer side's remaining high bits above.
uint32_t pvrtcTwiddleIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight);
