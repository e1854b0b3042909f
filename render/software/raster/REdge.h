// render/software/raster/REdge.h
//
// REdge: one straight or quadratic segment that a display node submits to
// the raster, in sub-pixel units, always stored top to bottom (y0 <= y1).
// Lists of them hang off the nodes, which own them; the raster links them
// into its row buckets for one paint.
//
// rule 0: two fills, each toggled at every crossing; rule 1: one fill,
// toggled (even-odd); rule 2: one fill with a signed winding count
// (non-zero), direction +1 or -1. Rule and direction are written together
// as one 16-bit value (0x0102 rule 2 upward, 0xFF02 rule 2 downward).
#pragma once

#include <cstdint>

class RColor;

struct REdge {
    REdge* next = nullptr;
    REdge* bucketNext = nullptr;
    RColor* fill1 = nullptr;
    RColor* fill2 = nullptr;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    uint8_t isLine = 0;
    uint8_t rule = 0;
    int8_t direction = 0;
    uint8_t pad = 0;
    int16_t extra = 0;

    void setRuleAndDirection(uint16_t value)
    {
        rule = uint8_t(value & 0xff);
        direction = int8_t(value >> 8);
    }
};

static_assert(sizeof(REdge) == 64, "an edge record is 64 bytes");
