// media/video/h263/H263Transform.h
//
// The integer 8 x 8 inverse and forward DCT (13 fractional bits) that the
// decoder and the encoder share, so that the encoder's reconstruction is
// exactly the decoder's. No level shift either way.
#pragma once

#include <cstdint>

// Coefficients row-major, each in -2048..2047 (as dequantisation leaves
// them); output rows of rowLength samples.
void h263InverseTransform(const int32_t* coefficients, int16_t* output, int rowLength);
// Samples (or differences) row-major, 64 values; orthonormally scaled output.
void h263ForwardTransform(const int32_t* samples, int32_t* coefficients);
