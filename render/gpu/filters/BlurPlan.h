// render/gpu/filters/BlurPlan.h
//
// The numbers behind the GPU blur passes, shared by the blur and the
// shadow family: the radius of an axis, how often the image is halved
// before blurring, the tap count of the remaining blur and the merged tap
// weights and offsets.
#pragma once

#include <cstdint>

struct BlurAxis {
    float radius = 0;
    // Halvings before the taps, and how many input pixels one pixel of
    // the halved image covers.
    int32_t down = 0;
    float factor = 1;
    // 0, 3, 5, 7 or 9.
    int32_t taps = 0;
};

struct BlurPlan {
    BlurAxis x;
    BlurAxis y;
    float inputWidth = 0;
    float inputHeight = 0;
    int32_t passCount = 0;
};

// max((amount - 1) x scale + 1, 1) x qualityFactor(quality) x 0.5; at most 1
// becomes 0 (and a NaN amount counts as 0).
float blurRadius(double amount, float scale, int32_t quality);
// Halvings of an extent until the working radius is at most 4, then the
// taps of radius / factor.
BlurAxis planBlurAxis(float radius, float extent);

// The merged taps of one direction: weight[0] the centre, weight[k + 1] and
// offset[k] the pair of taps 2k + 1 and 2k + 2 (offset in texels, before
// scaling by the texel size). quality 1 is a box, others a Gaussian.
// Returns the number of offsets (taps >> 1).
int32_t blurTapWeights(
    int32_t taps, float radius, float factor, int32_t quality, float weight[5], float offset[4]);

class GLSLProgram;
struct FilterPass;
struct SRECT;

// Moves the destination 16 pixels in, widens the output by 16 on every
// side and clears the frame between them to the pass's clear colour.
void frameFilterOutput(FilterPass& pass);
// Inner clear: the destination (edges rounded inward); outer: the output.
void setFrameClears(FilterPass& pass);
// A halving pass of the running rectangle; each counter above 0 drops.
void planHalvingPass(FilterPass& pass, const SRECT& running, int32_t& downLeftX, int32_t& downLeftY);
// "weight" and "offset" of one direction's taps.
void bindBlurTaps(GLSLProgram& program, const BlurAxis& axis, bool vertical, int32_t quality, float texel);
