// media/sound/NellyAllocator.h
//
// NellyAllocator: how many bits (0..6) each of the 124 coded coefficients
// of a Nellymoser half-frame gets from the band levels, so that the half
// holds 198 bits. It is integer arithmetic throughout, exactly the same on
// the encoding and the decoding side: a water level is guessed from the
// mean, refined by secant steps and then by bisection.
#pragma once

#include <cstdint>

namespace NellyAllocator {

// bits[124] out; *padding = the bits left over in the half (0..198).
void allocate(const float* levels, int target, int* bits, int* padding);

} // namespace NellyAllocator
