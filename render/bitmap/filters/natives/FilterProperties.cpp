// render/bitmap/filters/natives/FilterProperties.cpp: the conversions of
// the shared filter properties.
#include "render/bitmap/filters/natives/FilterProperties.h"

#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus::filterconv {

namespace {

// Values are translated between the numbers, strings and arrays that scripts see and the compact
// forms in the filter records, such as alpha in a colour's top byte and strength in 256ths. The
// gradient setters depend on order: the colours decide how many stops there are, the alphas follow
// that count, and the ratios can only lower it. Each of the three rebuilds the ramp last, once its
// stops are stored.
constexpr double kPi = 3.141592653589793;
constexpr int32_t kMostStrength = 255 * 256;

ArrayObject* numberArray(PlayerToplevel* toplevel, int32_t count,
    double (*value)(const SGradientFilter&, int32_t), const SGradientFilter& record)
{
    ArrayObject* out = arrayClassOf(toplevel)->newArray(uint32_t(count));
    TvmCore* core = toplevel->core();
    for (int32_t i = 0; i < count; ++i)
        out->setUintProperty(uint32_t(i), core->doubleToAtom(value(record, i)));
    return out;
}

// An alpha byte from a fraction of 255; NaN and negatives give 0.
uint32_t alphaByte(double scaled)
{
    // The test is negated because every ordered comparison with NaN is false; asking whether the
    // value is below 0 would let NaN reach the integer cast, whose result is then undefined.
    if (!(scaled >= 0))
        return 0;
    return scaled > 255 ? 255 : uint32_t(scaled);
}

} // namespace

double clampBlur(double value)
{
    if (value < 0)
        return 0;
    return value > 255 ? 255 : value;
}

int32_t clampQuality(int32_t value)
{
    return std::clamp(value, 0, 15);
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

double radians(double degrees)
{
    // fmod drops whole turns and keeps the sign, so 450 becomes 90 and -450 becomes -90 before the
    // conversion.
    return std::fmod(degrees, 360) * kPi / 180;
}

uint32_t withRgb(uint32_t color, uint32_t rgb)
{
    return (color & 0xFF000000u) | (rgb & 0xFFFFFFu);
}

double alphaOf(uint32_t color)
{
    return double(color >> 24) / 255;
}

uint32_t withAlpha(uint32_t color, double alpha)
{
    return (color & 0xFFFFFFu) | alphaByte(std::min(alpha, 1.0) * 255) << 24;
}

double strengthOf(int32_t strength)
{
    return double(strength) / 256;
}

int32_t fixedStrength(double value)
{
    // A strength of 1.5 is stored as 384. The upper limit is 65280, which strengthOf reads back as
    // 255.
    return std::clamp(truncateSaturated(value * 256), 0, kMostStrength);
}

String* typeName(PlayerToplevel* toplevel, const SDropShadowFilter& record)
{
    const char* name = record.full ? "full" : record.inner ? "inner" : "outer";
    return toplevel->core()->internStringLatin1(name);
}

void setType(PlayerToplevel* toplevel, SDropShadowFilter& record, String* value)
{
    toplevel->checkNull(value, "type");
    TvmCore* core = toplevel->core();
    String* word = core->internString(value);
    const bool inner = word == core->internStringLatin1("inner");
    const bool outer = word == core->internStringLatin1("outer");
    record.inner = inner ? 1 : 0;
    // Any word other than "inner" and "outer" selects full, so an unknown string is accepted and
    // reads back as "full".
    record.full = inner || outer ? 0 : 1;
}

ArrayObject* gradientColors(PlayerToplevel* toplevel, const SGradientFilter& record)
{
    return numberArray(
        toplevel, record.gradientCount,
        [](const SGradientFilter& r, int32_t i) { return double(r.gradientColors[i] & 0xFFFFFFu); }, record);
}

ArrayObject* gradientAlphas(PlayerToplevel* toplevel, const SGradientFilter& record)
{
    return numberArray(
        toplevel, record.gradientCount,
        [](const SGradientFilter& r, int32_t i) { return alphaOf(r.gradientColors[i]); }, record);
}

ArrayObject* gradientRatios(PlayerToplevel* toplevel, const SGradientFilter& record)
{
    return numberArray(
        toplevel, record.gradientCount,
        [](const SGradientFilter& r, int32_t i) { return double(r.ratios[i]); }, record);
}

// Element conversions may run script code that assigns the stops again;
// every store stays below the 16 stops the record holds, whatever the count
// is by then.
void setGradientColors(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value)
{
    toplevel->checkNull(value, "colors Array");
    TvmCore* core = toplevel->core();
    const int32_t count
        = int32_t(std::min<uint32_t>(value->getLengthProperty(), SGradientFilter::kMostStops));
    // The count changes before any colour is converted. Stops added by a longer array keep the
    // alpha and ratio already in their slots until those properties are assigned.
    record.gradientCount = uint8_t(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t rgb = uint32_t(core->atomToInt32(value->getUintProperty(uint32_t(i))));
        record.gradientColors[i] = withRgb(record.gradientColors[i], rgb);
    }
    record.buildRamp();
}

void setGradientAlphas(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value)
{
    toplevel->checkNull(value, "alphas Array");
    TvmCore* core = toplevel->core();
    const uint32_t length = value->getLengthProperty();
    const int32_t count = record.gradientCount;
    for (int32_t i = 0; i < count; ++i) {
        // Alphas do not change the number of stops. Missing ones become opaque, so two alphas for
        // three stops give the third 255, and surplus ones are not read.
        const uint32_t alpha = uint32_t(i) < length
            ? alphaByte(core->atomToNumber(value->getUintProperty(uint32_t(i))) * 255)
            : 255;
        record.gradientColors[i] = (record.gradientColors[i] & 0xFFFFFFu) | alpha << 24;
    }
    record.buildRamp();
}

void setGradientRatios(PlayerToplevel* toplevel, SGradientFilter& record, ArrayObject* value)
{
    toplevel->checkNull(value, "ratios");
    TvmCore* core = toplevel->core();
    // Stops without a ratio are cut off: five stops and three ratios leave three. Extra ratios are
    // ignored, so a longer array cannot bring back stops dropped earlier; only assigning colours
    // can.
    const int32_t count = int32_t(std::min<uint32_t>(value->getLengthProperty(), record.gradientCount));
    record.gradientCount = uint8_t(count);
    for (int32_t i = 0; i < count; ++i)
        record.ratios[i]
            = uint8_t(std::clamp(core->atomToInt32(value->getUintProperty(uint32_t(i))), 0, 255));
    record.buildRamp();
}

} // namespace tvmplus::filterconv
