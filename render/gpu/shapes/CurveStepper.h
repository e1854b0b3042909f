// render/gpu/shapes/CurveStepper.h
//
// CurveStepper: walks a quadratic edge in 8 equal parameter steps by
// forward differences, coordinates scaled by 256 (all 64-bit). Segment k
// (counter k, 0..7) runs from B(k/8) to B((k+1)/8); the eighth step lands
// exactly on the end point, so rounding never leaves a gap at the end.
#pragma once

#include <cstdint>

struct GPUEdge;

struct CurveStepper {
    static constexpr int kShift = 8;

    int64_t currentX, currentY;
    int64_t nextX, nextY;
    int64_t endX, endY;
    int64_t diffX, diffY; // first difference, times 8
    int64_t step1X, step1Y; // second-difference term of each step
    int64_t step2X, step2Y; // growth of the first difference per step
    int32_t counter; // -1 before the first step

    void start(const GPUEdge& edge);
    void step();
    // The eighth step is done: current is the end point.
    bool finished() const { return counter >= 8; }
};

// Crossing of segments P0-P1 and Q0-Q1 (64-bit integers); tP and tQ are
// 16.16 parameters along each.
bool segmentCrossing(int64_t p0x, int64_t p0y, int64_t p1x, int64_t p1y, int64_t q0x, int64_t q0y,
    int64_t q1x, int64_t q1y, int32_t& tP, int32_t& tQ);
