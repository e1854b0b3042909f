// media/sound/NellyTransform.h
//
// The Nellymoser codec's transform: an orthonormal MDCT over 256 samples
// with the sine window and a hop of 128, each direction a folding step
// with the window and 64 floats of state, then a 128-point DCT-IV scaled
// by 1/8. Encoding then decoding gives the input back one block (128
// samples) later.
#pragma once

namespace nelly {

// 128 samples in, 128 coefficients out; state holds what the block
// leaves for the next.
void forwardTransform(const float* samples, float* coefficients, float* state);
// 128 coefficients in, 128 samples out.
void inverseTransform(const float* coefficients, float* samples, float* state);

} // namespace nelly
