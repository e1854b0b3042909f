// render/bitmap/filters/GradientFilter.cpp: the gradient kinds' ramp, built
// by the raster's ramp builder without colour-space conversion.
#include "render/bitmap/filters/BitmapFilter.h"

#include "player/core/GradRampHashTable.h"
#include "render/software/raster/GradientFill.h"

#include <algorithm>

void SGradientFilter::buildRamp()
{
    GradientRampKey stops;
    stops.count = std::min<uint8_t>(gradientCount, kMostStops);
    std::copy(std::begin(ratios), std::end(ratios), stops.ratios);
    std::copy(std::begin(gradientColors), std::end(gradientColors), stops.colours);
    stops.interpolation = 0;
    buildGradientRamp(stops, ramp);
}
