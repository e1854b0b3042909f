// render/bitmap/filters/FilterArguments.cpp: the argument lists of the
// legacy filter constructors, one reader per kind in argument order.
#include "render/bitmap/filters/FilterArguments.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptAtom.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Null until setLegacyDisplacementMapReader stores a function. readDisplacementMap loads it once
// and both tests and calls that copy, so a store from another thread cannot turn it null in
// between. While it is null the map argument is still consumed and mapBitmap keeps its default.
std::atomic<LegacyDisplacementMapReader> g_mapReader { nullptr };

// Single precision of a double; beyond the float range the infinity of
// its sign (a bare conversion is undefined there).
float toFloat(double value)
{
    // NaN fails both comparisons and stays NaN through the plain conversion.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

// The integer part toward zero within [lo, hi]; NaN gives 0.
int64_t truncateWithin(double value, int64_t lo, int64_t hi)
{
    // NaN has to go first: std::clamp would hand it through, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(std::trunc(value), double(lo), double(hi)));
}

// Null for a value that holds no object. The list readers take that as a given but unusable
// argument and keep what the filter already has.
LegacyScriptObject* objectOf(ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    return v.isObject() ? v.objectValue() : nullptr;
}

// Arguments taken in order; once one is missing, every later one is.
class ArgumentCursor {
public:
    explicit ArgumentCursor(const FilterArguments& list)
        : m_list(list)
    {
    }
    // Moves to the next argument; false when there is none.
    bool next() { return ++m_index < m_list.count && m_list.arguments; }
    CorePlayer* player() const { return m_list.player; }
    // Valid only after next() has returned true; there is no bounds check here, and before the
    // first next() the index is -1.
    ScriptAtom value() const { return m_list.arguments[m_index]; }

    // Nothing is cached: each call converts the argument again, so the helpers below keep the
    // result in a local when they need it twice.
    double number() const { return player()->toNumber(value(), false); }
    int32_t integer() const { return player()->valueToInteger(value()); }
    bool boolean() const { return player()->valueToBoolean(value()); }
    void text(VexaString& out) const { player()->valueToVexaString(value(), out); }

    // Clamped by comparisons, so NaN passes.
    double blurAmount() const
    {
        const double v = number();
        return v < 0 ? 0 : v > 255 ? 255 : v;
    }
    // Degrees to radians, reduced modulo 360 with the dividend's sign.
    double angle() const { return std::fmod(number(), 360.0) * 3.141592653589793 / 180; }
    // Truncates rather than rounds: 0.5 gives 127.5 and so 127. NaN passes both comparisons, then
    // truncateWithin makes it 0.
    uint32_t alphaByte() const
    {
        double v = number();
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        return uint32_t(truncateWithin(v * 255, 0, 255));
    }
    // Fixed point with 8 fraction bits: 1.5 becomes 384, and the cap 65280 is 255 × 256. NaN gives
    // 0.
    int32_t strength() const { return int32_t(truncateWithin(number() * 256, 0, 65280)); }
    int32_t quality() const { return std::clamp(integer(), 0, 15); }
    // The colour's low 24 bits, alpha kept.
    uint32_t colorInto(uint32_t color) const
    {
        return (color & 0xFF000000) | (uint32_t(integer()) & 0xFFFFFF);
    }
    uint32_t withAlpha(uint32_t color) const { return (color & 0xFFFFFF) | alphaByte() << 24; }

private:
    // Held by reference, so the list must outlive the cursor; build keeps the cursor inside its
    // own call.
    const FilterArguments& m_list;
    // next() increments before it tests, so -1 makes the first call land on argument 0.
    int32_t m_index = -1;
};

// "inner" is an inner effect, "outer" an outer one, any other text a full
// one; compared case-sensitively.
void readBevelType(const ArgumentCursor& a, SDropShadowFilter& f)
{
    VexaString type;
    a.text(type);
    // c_str() may be null, which strcmp must not be given; an empty name then counts as full.
    const char* name = type.c_str() ? type.c_str() : "";
    f.inner = std::strcmp(name, "inner") == 0;
    f.full = std::strcmp(name, "inner") != 0 && std::strcmp(name, "outer") != 0;
}

// Distance and angle, the offset the shadow kinds start with.
void readOffset(ArgumentCursor& a, SDropShadowFilter& f)
{
    if (a.next())
        f.distance = a.number();
    if (a.next())
        f.angle = a.angle();
}

// A colour's low 24 bits, then its alpha.
void readColor(ArgumentCursor& a, uint32_t& color)
{
    // The two arguments are independent: without an alpha the filter's default alpha survives,
    // because colorInto leaves the top byte alone.
    if (a.next())
        color = a.colorInto(color);
    if (a.next())
        color = a.withAlpha(color);
}

// Blur amounts, strength and quality, in that order.
void readBlurAndStrength(ArgumentCursor& a, SDropShadowFilter& f)
{
    if (a.next())
        f.blurX = a.blurAmount();
    if (a.next())
        f.blurY = a.blurAmount();
    if (a.next())
        f.strength = a.strength();
    if (a.next())
        f.quality = a.quality();
}

void readGlow(ArgumentCursor& a, SDropShadowFilter& f)
{
    readColor(a, f.color);
    readBlurAndStrength(a, f);
    if (a.next())
        f.inner = a.boolean();
    if (a.next())
        f.knockout = a.boolean();
}

// The glow's list after the shadow's offset, then hideObject.
void readDropShadow(ArgumentCursor& a, SDropShadowFilter& f)
{
    readOffset(a, f);
    readGlow(a, f);
    // The argument says hide while the field says show, hence the negation; a missing argument
    // leaves the default.
    if (a.next())
        f.showObject = !a.boolean();
}

void readBlur(ArgumentCursor& a, SBlurFilter& f)
{
    if (a.next())
        f.blurX = a.blurAmount();
    if (a.next())
        f.blurY = a.blurAmount();
    if (a.next())
        f.quality = a.quality();
}

// The tail the bevel and gradient lists share.
void readBevelTail(ArgumentCursor& a, SDropShadowFilter& f)
{
    readBlurAndStrength(a, f);
    if (a.next())
        readBevelType(a, f);
    if (a.next())
        f.knockout = a.boolean();
}

void readBevel(ArgumentCursor& a, SDropShadowFilter& f)
{
    readOffset(a, f);
    readColor(a, f.color);
    readColor(a, f.secondColor);
    readBevelTail(a, f);
}

// The element of object at i as the cursor's player converts it.
ScriptAtom elementAt(LegacyScriptObject* object, int32_t i)
{
    // Starts as undefined so that the later conversion has a defined value even if the call stores
    // nothing. The object must not be null.
    ScriptAtom out = ScriptAtom::undefined();
    object->getElementAt(i, &out);
    return out;
}

// The three lists depend on their order: colours set the number of stops, alphas fill in that
// many, and ratios can only lower it.
void readGradient(ArgumentCursor& a, SGradientFilter& f)
{
    readOffset(a, f);
    CorePlayer* player = a.player();
    if (a.next()) {
        if (LegacyScriptObject* colors = objectOf(a.value())) {
            // Clamped before the narrowing to 8 bits, where a length of 256 would otherwise wrap
            // to 0, and so that the loop stays within the stop arrays.
            f.gradientCount
                = uint8_t(std::clamp(colors->getLength(), 0, int32_t(SGradientFilter::kMostStops)));
            // The mask leaves each stop's alpha at 0 until the alphas list is read.
            for (int32_t i = 0; i < f.gradientCount; ++i)
                f.gradientColors[i] = uint32_t(player->valueToInteger(elementAt(colors, i))) & 0xFFFFFF;
        }
    }
    if (a.next()) {
        if (LegacyScriptObject* alphas = objectOf(a.value())) {
            const int32_t length = alphas->getLength();
            for (int32_t i = 0; i < f.gradientCount; ++i) {
                // Rounds to nearest, unlike alphaByte: 0.5 gives 128 here and 127 there. Stops
                // past the end of a short list are opaque.
                const uint32_t alpha = i < length ? uint32_t(truncateWithin(
                                           player->toNumber(elementAt(alphas, i), false) * 255 + 0.5, 0, 255))
                                                  : 255;
                f.gradientColors[i] = (f.gradientColors[i] & 0xFFFFFF) | alpha << 24;
            }
        }
    }
    if (a.next()) {
        if (LegacyScriptObject* ratios = objectOf(a.value())) {
            // Stops without a ratio are dropped: three colours with two ratios leave two stops.
            f.gradientCount = uint8_t(std::min<int32_t>(f.gradientCount, std::max(ratios->getLength(), 0)));
            for (int32_t i = 0; i < f.gradientCount; ++i)
                f.ratios[i] = uint8_t(std::clamp(player->valueToInteger(elementAt(ratios, i)), 0, 255));
        }
    }
    // The ramp is built from the stops, so it has to wait until count, colours and ratios are
    // final.
    if (f.gradientCount > 0)
        f.buildRamp();
    readBevelTail(a, f);
}

void readConvolution(ArgumentCursor& a, SConvolutionFilter& f)
{
    // The clamp keeps negative sizes out of the size_t product below and limits the kernel to 225
    // entries.
    if (a.next())
        f.matrixX = std::clamp(a.integer(), 0, 15);
    if (a.next())
        f.matrixY = std::clamp(a.integer(), 0, 15);
    // Gives the storage exactly the size readNumberList is told to fill, and leaves an all-zero
    // kernel when the list is missing or not an object.
    f.matrix.assign(size_t(f.matrixX) * size_t(f.matrixY), 0.0f);
    if (a.next())
        readNumberList(a.player(), a.value(), f.matrix.data(), int32_t(f.matrix.size()));
    if (a.next()) {
        f.divisor = toFloat(a.number());
    } else {
        // Without a divisor the kernel is normalised by its own sum: nine entries of 1 give 9, so
        // a flat area keeps its brightness. A sum of 0 is stored as it is, and applyBand then
        // scales by 1.
        float sum = 0;
        for (float entry : f.matrix)
            sum += entry;
        f.divisor = sum;
    }
    if (a.next())
        f.bias = toFloat(a.number());
    if (a.next())
        f.preserveAlpha = a.boolean();
    if (a.next())
        f.clamp = a.boolean();
    // Opaque unless the next argument supplies an alpha.
    if (a.next())
        f.color = uint32_t(a.integer()) | 0xFF000000;
    if (a.next())
        f.color = a.withAlpha(f.color);
}

void readColorMatrix(ArgumentCursor& a, SColorMatrixFilter& f)
{
    if (a.next())
        readNumberList(a.player(), a.value(), f.matrix, SColorMatrixFilter::kEntries);
    // Runs even when no matrix was given, since applyBand picks its kernel from the flags and
    // fixed-point entries worked out here.
    f.prepareColorMatrix();
}

float mapScale(const ArgumentCursor& a)
{
    // Infinities end at ±65535; NaN passes the comparisons and is treated as 0 when the filter
    // computes its axis factors.
    const float v = toFloat(a.number());
    return v < -65535.0f ? -65535.0f : v > 65535.0f ? 65535.0f : v;
}

void readDisplacementMap(ArgumentCursor& a, SDisplacementMapFilter& f)
{
    CorePlayer* player = a.player();
    if (a.next()) {
        if (LegacyDisplacementMapReader reader = g_mapReader.load())
            f.mapBitmap = reader(player, a.value());
    }
    if (a.next()) {
        // A point's members; a value without them gives (0, 0).
        LegacyScriptObject* point = objectOf(a.value());
        // Each coordinate is truncated toward zero and saturates at the 32-bit limits: -2.7 gives
        // -2 and 3e9 gives 2147483647.
        for (auto [member, field] : { std::pair { "x", &f.mapPointX }, std::pair { "y", &f.mapPointY } }) {
            ScriptAtom v = ScriptAtom::undefined();
            if (point)
                player->getPropertyByName(point, member, &v);
            *field = int32_t(truncateWithin(player->toNumber(v, false), INT32_MIN, INT32_MAX));
        }
    }
    // Stored unchecked; applyBand leaves an axis undisplaced when argbChannelShift returns a
    // negative shift for its component.
    if (a.next())
        f.componentX = a.integer();
    if (a.next())
        f.componentY = a.integer();
    if (a.next())
        f.scaleX = mapScale(a);
    if (a.next())
        f.scaleY = mapScale(a);
    if (a.next()) {
        VexaString mode;
        a.text(mode);
        f.mode = displacementModeFromName(mode.c_str());
    }
    if (a.next())
        f.color = uint32_t(a.integer()) | 0xFF000000;
    if (a.next())
        f.color = a.withAlpha(f.color);
}

// Makes the kind's default filter and reads list into it.
template <typename Filter, typename Reader, typename... Made>
std::unique_ptr<SBitmapFilter> build(const FilterArguments* list, Reader read, Made... made)
{
    // The made values go to the filter's constructor; a null list returns the filter with its
    // defaults untouched.
    auto f = std::make_unique<Filter>(made...);
    if (list) {
        ArgumentCursor a(*list);
        read(a, *f);
    }
    return f;
}

// Indexed by mode number in both directions, so the order must match the filter's mode constants.
constexpr const char* kModeNames[] = { "wrap", "clamp", "ignore", "color" };

} // namespace

std::unique_ptr<SBitmapFilter> filterFromArguments(int32_t type, const FilterArguments* list)
{
    switch (type) {
    case kDropShadowFilter:
        return build<SDropShadowFilter>(list, readDropShadow);
    case kBlurFilter:
        return build<SBlurFilter>(list, readBlur);
    case kGlowFilter:
        return build<SGlowFilter>(list, readGlow);
    case kBevelFilter:
        return build<SBevelFilter>(list, readBevel);
    case kGradientGlowFilter:
        // Both gradient kinds share a class and a reader; only the constructor flag differs, false
        // here and true for the bevel.
        return build<SGradientFilter>(list, readGradient, false);
    case kConvolutionFilter:
        return build<SConvolutionFilter>(list, readConvolution);
    case kColorMatrixFilter:
        return build<SColorMatrixFilter>(list, readColorMatrix);
    case kGradientBevelFilter:
        return build<SGradientFilter>(list, readGradient, true);
    case kDisplacementMapFilter:
        return build<SDisplacementMapFilter>(list, readDisplacementMap);
    default:
        // Callers must be ready for null when the type is not one of the kinds above.
        return nullptr;
    }
}

// The caller provides room for n floats. A value that is no object returns false and leaves them
// untouched, while a short list overwrites all n, with zeros past its end: two numbers for n = 4
// give a, b, 0, 0.
bool readNumberList(CorePlayer* player, ScriptAtom value, float* floats, int32_t n)
{
    LegacyScriptObject* list = objectOf(value);
    if (!list)
        return false;
    const int32_t length = list->getLength();
    for (int32_t k = 0; k < n; ++k)
        floats[k] = k < length ? toFloat(player->toNumber(elementAt(list, k), false)) : 0.0f;
    return true;
}

const char* displacementModeName(int32_t mode)
{
    return mode >= 0 && mode < 4 ? kModeNames[mode] : "unknown";
}

int32_t displacementModeFromName(const char* name)
{
    VexaString lower(name ? name : "");
    // Modes match in any letter case, unlike the bevel type.
    lower.toLowerCaseInPlace();
    const char* text = lower.c_str() ? lower.c_str() : "";
    // "wrap" needs no comparison, because it and any unrecognised name both end at the fallback
    // below.
    for (int32_t mode = 1; mode < 4; ++mode) {
        if (std::strcmp(text, kModeNames[mode]) == 0)
            return mode;
    }
    return SDisplacementMapFilter::kWrap;
}

void setLegacyDisplacementMapReader(LegacyDisplacementMapReader reader)
{
    // Affects only filters read afterwards; storing null makes later map arguments be skipped
    // again.
    g_mapReader.store(reader);
}
