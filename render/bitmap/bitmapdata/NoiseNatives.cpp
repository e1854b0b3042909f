// render/bitmap/bitmapdata/NoiseNatives.cpp: noise and perlinNoise, which
// fill the whole bitmap.
#include "gen/platform/BitmapData.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

// Bounds the script's arguments, then leaves the pixel generation to the receiver's
// BitmapDataCore. noise marks the full bitmap changed unconditionally, while perlinNoise does so
// only if the core reports success. perlinNoise also unpacks the script's offset points into two
// parallel arrays, one entry per octave, before the call.
void BitmapDataObject::noise(
    int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale)
{
    BitmapDataCore* receiver = requireCore(true);
    // high is raised to low, both kept to a byte.
    const uint32_t lowest = std::min<uint32_t>(low, 255);
    // Keeps lowest <= highest <= 255: low 100 with high 20 gives 100 and 100, and low 300 with
    // high 10 gives 255 and 255.
    const uint32_t highest = std::min<uint32_t>(std::max(high, lowest), 255);
    const SRECT whole { 0, receiver->getWidth(), 0, receiver->getHeight() };
    receiver->noise(whole, randomSeed, lowest, highest, channelOptions, grayScale);
    receiver->markChanged(whole, true);
}

void BitmapDataObject::perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed,
    bool stitch, bool fractalNoise, uint32_t channelOptions, bool grayScale, ArrayObject* offsets)
{
    BitmapDataCore* receiver = requireCore(true);
    // This cap also sizes the offset arrays, so 1000 octaves allocate 255 entries each.
    const uint32_t octaves = std::min<uint32_t>(numOctaves, 255);
    std::vector<double> offsetX(octaves, 0), offsetY(octaves, 0);
    if (offsets) {
        PlayerToplevel* toplevel = playerToplevel();
        // Surplus points are ignored and missing ones stay 0: 3 points for 5 octaves leave entries
        // 3 and 4 at zero.
        const uint32_t count = std::min(offsets->getLength(), octaves);
        for (uint32_t k = 0; k < count; ++k) {
            const Atom element = offsets->getUintProperty(k);
            ScriptObject* point = atomIsObject(element) ? atomPointer<ScriptObject>(element) : nullptr;
            // An element that is not a Point keeps offset 0 for its own octave; later points do
            // not shift down.
            if (!isPlatformInstance(toplevel, point, platformlib::classes::Point))
                continue;
            platformlib::PointSlotsAccess<> fields(point);
            offsetX[k] = fields.x();
            offsetY[k] = fields.y();
        }
    }
    const SRECT whole { 0, receiver->getWidth(), 0, receiver->getHeight() };
    if (receiver->perlinNoise(whole, octaves, randomSeed, stitch, fractalNoise, channelOptions, grayScale,
            baseX, baseY, offsetX.data(), offsetY.data()))
        receiver->markChanged(whole, true);
}

} // namespace tvmplus
