// game/core/quillane/api/utils/ColorUtility.cpp: the studio's colour helpers:
// a colour's channels, channels back to a colour, hue, saturation and value
// both ways, and the lightness the order scenes pick their name colour by.
#include "gen/game/ColorUtility.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvmplus {

namespace colorutility {

// { first: a, second: b, third: c } as script's object literal makes it.
Atom triple(Toplevel* t, const char* (&keys)[3], double a, double b, double c)
{
    const Atom object = game::construct(t, "Object");
    game::set(t, object, keys[0], game::number(t, a));
    game::set(t, object, keys[1], game::number(t, b));
    game::set(t, object, keys[2], game::number(t, c));
    return object;
}

} // namespace colorutility

void ColorUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

Atom ColorUtility_uintToRGB(ClassClosure* self, uint32_t p_color, MethodEnv*)
{
    static const char* keys[3] = { "r", "g", "b" };
    return colorutility::triple(
        self->toplevel(), keys, (p_color >> 16) & 0xFF, (p_color >> 8) & 0xFF, p_color & 0xFF);
}

// The components are not masked: one past 255 spills into its neighbour.
uint32_t ColorUtility_RGBtoHex(ClassClosure*, double p_red, double p_green, double p_blue, MethodEnv*)
{
    const auto int32 = [](double v) { return uint32_t(TvmCore::doubleToInt32(v)); };
    return (int32(p_red) << 16) | (int32(p_green) << 8) | int32(p_blue);
}

Atom ColorUtility_RGBtoHSV(ClassClosure* self, double p_red, double p_green, double p_blue, MethodEnv*)
{
    const double r = p_red / 255;
    const double g = p_green / 255;
    const double b = p_blue / 255;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double delta = max - min;
    // Red wins ties, then green.
    double h = 0;
    if (max != min) {
        if (r == max)
            h = std::fmod((g - b) * 60 / delta + 360, 360);
        else if (g == max)
            h = (b - r) * 60 / delta + 120;
        else
            h = (r - g) * 60 / delta + 240;
    }
    static const char* keys[3] = { "h", "s", "v" };
    return colorutility::triple(self->toplevel(), keys, h, max == 0 ? 0 : delta / max, max);
}

// The channels in the scale of the value; a negative hue or NaN leaves all
// three NaN.
Atom ColorUtility_HSVtoRGB(ClassClosure* self, double p_hue, double p_saturation, double p_value, MethodEnv*)
{
    const double sector = std::floor(p_hue / 60);
    const double i = std::fmod(sector, 6);
    const double f = p_hue / 60 - sector;
    const double v = p_value;
    const double p = v * (1 - p_saturation);
    const double q = v * (1 - f * p_saturation);
    const double t = v * (1 - (1 - f) * p_saturation);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double rgb[3] = { nan, nan, nan };
    const double table[6][3]
        = { { v, t, p }, { q, v, p }, { p, v, t }, { p, q, v }, { t, p, v }, { v, p, q } };
    if (i >= 0 && i < 6)
        std::copy(table[int(i)], table[int(i)] + 3, rgb);
    static const char* keys[3] = { "r", "g", "b" };
    return colorutility::triple(self->toplevel(), keys, rgb[0], rgb[1], rgb[2]);
}

// The HSL lightness: the mean of the strongest and the weakest channel.
double ColorUtility_getLightness(ClassClosure*, uint32_t p_color, MethodEnv*)
{
    const double r = double((p_color >> 16) & 0xFF) / 255;
    const double g = double((p_color >> 8) & 0xFF) / 255;
    const double b = double(p_color & 0xFF) / 255;
    return (std::min({ r, g, b }) + std::max({ r, g, b })) / 2;
}

} // namespace tvmplus
