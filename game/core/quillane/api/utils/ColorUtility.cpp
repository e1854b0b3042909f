// game/core/quillane/api/utils/ColorUtility.cpp: the studio's colour helpers
// (so far the lightness the order scenes pick their name colour by).
#include "gen/game/ColorUtility.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <algorithm>

namespace tvmplus {

// The HSL lightness: the mean of the strongest and the weakest channel.
double ColorUtility_getLightness(ClassClosure*, uint32_t p_color, MethodEnv*)
{
    const double r = double((p_color >> 16) & 0xFF) / 255;
    const double g = double((p_color >> 8) & 0xFF) / 255;
    const double b = double(p_color & 0xFF) / 255;
    return (std::min({ r, g, b }) + std::max({ r, g, b })) / 2;
}

} // namespace tvmplus
