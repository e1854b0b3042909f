// media/jpegxr/JxrTransforms.h
//
// The lapped transform's primitives: the reversible 4 x 4 core transform
// and the overlap filters across block edges. All of them work in place on
// signed 32-bit values with arithmetic right shifts (rounding toward minus
// infinity); each encoder form (forward, pre-filter) is the exact inverse
// of the decoder form of the same name (inverse, post-filter), which the
// tests hold them to. The filters take references to the values where they
// lie, so that no gathering copy is needed.
#pragma once

#include <cstdint>

namespace jpegxr {

void jxrScaleStep(int32_t& p, int32_t& q);
void jxrScaleStepForward(int32_t& p, int32_t& q);

void jxrTwoPointPostFilter(int32_t& p, int32_t& q);
void jxrTwoPointPreFilter(int32_t& p, int32_t& q);

void jxr2x2PostFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s);
void jxr2x2PreFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s);

void jxrFourPointPostFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s);
void jxrFourPointPreFilter(int32_t& p, int32_t& q, int32_t& r, int32_t& s);

// The 4 x 4 window that straddles the corner of four blocks, a[0..15].
void jxr4x4PostFilter(int32_t* const a[16]);
void jxr4x4PreFilter(int32_t* const a[16]);

// c[0] the DC; the sixteen samples replace the coefficients.
void jxrInverseCoreTransform(int32_t* c);
// The same with the DC at dc and c1..c15 at ac[0..14], written to out;
// every coefficient is read before any sample is written, so out may
// overlap ac.
void jxrInverseCoreTransform(int32_t dc, const int32_t* ac, int32_t* out);
void jxrForwardCoreTransform(int32_t* x);

// Self-inverse 2 x 2 Hadamard step on four consecutive values.
void jxrHadamard2x2(int32_t* v);
void jxrLiftingPairForward(int32_t& x, int32_t& y);
void jxrLiftingPairInverse(int32_t& x, int32_t& y);

inline void swapInts(int32_t& a, int32_t& b)
{
    int32_t t = a;
    a = b;
    b = t;
}

} // namespace jpegxr
