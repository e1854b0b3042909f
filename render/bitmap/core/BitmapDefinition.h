// render/bitmap/core/BitmapDefinition.h
//
// BitmapDefinition: what a movie bitmap's core keeps of its definition tag
// so it can decode again after a purge, and decode its half-size levels
// straight from the record. The core owns it; the codecs, above the
// player, implement it over the movie's shared data buffer.
#pragma once

#include <cstdint>

class SBitmapCore;

class BitmapDefinition {
public:
    virtual ~BitmapDefinition() = default;
    // Decodes the definition at 1 / reduction (2, 4 or 8) into level, a
    // format-5 core of the root's size divided by reduction; false when the
    // record cannot be decoded that way (the caller decodes in full).
    virtual bool decodeReduced(SBitmapCore* level, SBitmapCore* root, uint32_t reduction) = 0;
    // The movie freed the character: nothing may ask the movie again.
    virtual void orphaned() { }
};
