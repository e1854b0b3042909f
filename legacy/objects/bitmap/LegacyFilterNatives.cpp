// legacy/objects/bitmap/LegacyFilterNatives.cpp: the legacy filter classes.
// Each dispatcher converts its object arguments first, checks this, builds
// the record at method 0 and otherwise reads (odd ids) or writes (even
// ids) one field of it, with the legacy conversions and limits. No method
// reports an error: a wrong this, kind or argument changes nothing.
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"

#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "render/bitmap/bitmapdata/BitmapDataMap.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterArguments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace legacyfilters {

constexpr double kPi = 3.141592653589793;
// Larger matrices are refused as the player's implementation limit.
constexpr int32_t kMostConvolutionElements = 1 << 20;

// What a property id reads and writes.
enum class Field {
    // Stands for an id outside the class's table. preconvertSetter leaves its argument alone, and
    // the field switches do nothing for it.
    kNone,
    kDistance,
    kAngle,
    kColor,
    kAlpha,
    kSecondColor,
    kSecondAlpha,
    kQuality,
    kInner,
    kKnockout,
    kBlurX,
    kBlurY,
    kStrength,
    kHideObject,
    kType,
    kColors,
    kAlphas,
    kRatios,
};

// Field of getter id 2k + 1 (and setter 2k + 2) at index k.
constexpr Field kDropShadowFields[]
    = { Field::kDistance, Field::kAngle, Field::kColor, Field::kAlpha, Field::kQuality, Field::kInner,
          Field::kKnockout, Field::kBlurX, Field::kBlurY, Field::kStrength, Field::kHideObject };
// The order is the numbering of the methods, so moving or inserting an entry shifts the ids after
// it. Here ids 1 and 2 are blurX, 3 and 4 blurY, 5 and 6 quality.
constexpr Field kBlurFields[] = { Field::kBlurX, Field::kBlurY, Field::kQuality };
constexpr Field kGlowFields[] = { Field::kColor, Field::kAlpha, Field::kQuality, Field::kInner,
    Field::kKnockout, Field::kBlurX, Field::kBlurY, Field::kStrength };
// Twelve entries cover ids 1 to 24. Id 9 reads and id 10 writes index 4, the second colour.
constexpr Field kBevelFields[] = { Field::kDistance, Field::kAngle, Field::kColor, Field::kAlpha,
    Field::kSecondColor, Field::kSecondAlpha, Field::kQuality, Field::kStrength, Field::kKnockout,
    Field::kBlurX, Field::kBlurY, Field::kType };
// Shared by gradient glow and gradient bevel. Eleven entries end at id 22, far below 1000, the
// second constructor id of gradientFilterNative.
constexpr Field kGradientFields[]
    = { Field::kDistance, Field::kAngle, Field::kColors, Field::kAlphas, Field::kRatios, Field::kBlurX,
          Field::kBlurY, Field::kQuality, Field::kStrength, Field::kKnockout, Field::kType };

// A getter and its setter land on the same index through integer division: ids 5 and 6 give 4 / 2
// and 5 / 2, both 2. The lower bound matters because id is unsigned, so id 0 would wrap around in
// the subtraction.
template <size_t N> Field fieldOf(const Field (&fields)[N], uint64_t id)
{
    return id >= 1 && id <= 2 * N ? fields[(id - 1) / 2] : Field::kNone;
}

// Method 0 is even too and would pass as a setter, so the dispatchers test for the constructor
// before they ask this.
bool isSetter(uint64_t id)
{
    return id % 2 == 0;
}

// Single precision of a double; beyond the float range the infinity of
// its sign.
float toFloat(double value)
{
    // Handled before the cast, since C++ leaves the conversion of a double outside the float range
    // undefined. NaN fails both comparisons and is cast as NaN.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

// Drops the fraction towards zero and limits the result to [lo, hi]. The bounds are compared as
// doubles, so they must be small enough to be exact there, as 0, 255 and 65280 are.
int64_t truncateWithin(double value, int64_t lo, int64_t hi)
{
    // NaN would come through the clamp unchanged, and its cast to an integer is undefined, so it
    // becomes 0 here.
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(std::trunc(value), double(lo), double(hi)));
}

// Like integer and text below, this indexes the arguments without a check. The caller must already
// know that argument i was passed.
double number(LegacyNativeCall& call, int i)
{
    return call.player->toNumber(call.arguments[i], false);
}

int32_t integer(LegacyNativeCall& call, int i)
{
    return call.player->valueToInteger(call.arguments[i]);
}

std::string text(LegacyNativeCall& call, int i)
{
    VexaString out;
    call.player->valueToVexaString(call.arguments[i], out);
    // A null character pointer becomes the empty string, because building a std::string from null
    // is undefined.
    return out.c_str() ? out.c_str() : "";
}

// Set as a string of the running content's version.
void setText(LegacyNativeCall& call, const char* value)
{
    call.result.setString(call.player, value, call.player->currentQMVVersion());
}

// Maps 0..1 to 0..255 and drops the fraction: 0.5 gives 127.5 and so 127, and 2 is held at 1 and
// gives 255. NaN passes the comparison and std::min, then truncateWithin turns it into 0.
uint32_t alphaByte(double value)
{
    if (value < 0)
        return 0;
    return uint32_t(truncateWithin(std::min(value, 1.0) * 255, 0, 255));
}

// Colour and alpha share one word with alpha in the top byte. Only the low 24 bits are replaced:
// word 0x80FF0000 with colour 0x1234 gives 0x80001234, and colour -1 gives 0x80FFFFFF.
uint32_t withColor(uint32_t word, int32_t color)
{
    return (word & 0xFF000000u) | (uint32_t(color) & 0xFFFFFFu);
}

// The counterpart of withColor: the low 24 bits stay and the top byte is replaced. Alpha 0.5 on
// 0xFF123456 gives 0x7F123456.
uint32_t withAlpha(uint32_t word, double alpha)
{
    return (word & 0xFFFFFFu) | alphaByte(alpha) << 24;
}

// Clamped by comparisons, so NaN passes as it does in the records.
double blurAmount(double value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// --- Pre-conversion ------------------------------------------------------------------

void toNumbers(LegacyNativeCall& call, int first, int last)
{
    // The range is cut at the argument count, so constructors can name their full range however
    // few arguments were passed.
    for (int i = first; i <= last && i < call.argumentCount; ++i)
        call.player->coerceObjectToNumberInPlace(call.arguments[i]);
}

void toText(LegacyNativeCall& call, int i)
{
    if (i < call.argumentCount)
        call.player->coerceObjectToStringInPlace(call.arguments[i]);
}

// A setter's argument 0 as its field takes it; booleans stay.
void preconvertSetter(LegacyNativeCall& call, Field field)
{
    // The array cases below read argument 0 directly, so an empty call has to leave first.
    if (call.argumentCount < 1)
        return;
    switch (field) {
    case Field::kInner:
    case Field::kKnockout:
    case Field::kHideObject:
    case Field::kNone:
        break;
    case Field::kType:
        toText(call, 0);
        break;
    case Field::kColors:
    case Field::kAlphas:
    case Field::kRatios:
        // The argument is replaced by a copy holding numbers, so setEntries later reads that copy
        // and not the caller's array.
        copyNumberArrayArgument(call.player, call.arguments[0], -1);
        break;
    default:
        toNumbers(call, 0, 0);
        break;
    }
}

// A point argument as a fresh object of its "x" and "y".
void copyPoint(LegacyNativeCall& call, int i)
{
    if (i < call.argumentCount)
        snapshotPointArgument(call.player, call.arguments[i]);
}

// --- The frame -------------------------------------------------------------------------

LegacyScriptObject* thisObject(LegacyNativeCall& call)
{
    // A null result covers a this that is no object as well as one that toLegacyObject does not
    // accept. The dispatchers return on it without touching the result.
    const ScriptAtom self = call.thisValue.resolved();
    return self.isObject() ? call.player->toLegacyObject(self) : nullptr;
}

// Makes an unbound plain this the filter of kind from the call's arguments.
void construct(LegacyNativeCall& call, LegacyScriptObject* self, int32_t type, uint8_t kind)
{
    // A plain call of the class function, or a this that is not an unbound plain object, leaves
    // the object as it is.
    if (!call.constructor || !self->isUnboundPlainObject())
        return;
    // The list only points at the call's arguments, which the dispatcher has already converted.
    // With no arguments at all, a null list is passed in its place.
    const FilterArguments list { call.player, call.argumentCount, call.arguments };
    std::unique_ptr<SBitmapFilter> record
        = filterFromArguments(type, call.argumentCount > 0 ? &list : nullptr);
    // When no record could be made, this stays a plain object: its kind, data and release function
    // are set only after this point.
    if (!record)
        return;
    self->setKind(kind);
    // Ownership moves from the unique_ptr to the script object, and releaseNativeFilter deletes
    // the record later. The pointer is turned into ListedFilter* before it becomes void*, because
    // recordOf and releaseNativeFilter cast it back to exactly that type.
    self->setNativeData(static_cast<ListedFilter*>(record.release()));
    self->setNativeReleaseFunction(releaseNativeFilter);
}

// The record of this when its kind is one of [lo, hi].
template <class Record> Record* recordOf(LegacyScriptObject* self, uint8_t lo, uint8_t hi)
{
    // The kind is the only check of the record's type, as the casts below are static. Record must
    // therefore fit every kind in the range, and the range must match the kinds given to
    // construct. A null self is accepted and gives null.
    if (!self || self->kind() < lo || self->kind() > hi || !self->nativeData())
        return nullptr;
    return static_cast<Record*>(static_cast<SBitmapFilter*>(static_cast<ListedFilter*>(self->nativeData())));
}

// --- Fields of the shadow family and the blur ------------------------------------------

// Getter or setter of a field both record kinds keep the same way.
template <class Record> bool blurField(LegacyNativeCall& call, Record& f, Field field, bool set)
{
    CorePlayer* player = call.player;
    switch (field) {
    case Field::kBlurX:
        set ? void(f.blurX = blurAmount(number(call, 0))) : call.result.setNumber(player, f.blurX);
        return true;
    case Field::kBlurY:
        set ? void(f.blurY = blurAmount(number(call, 0))) : call.result.setNumber(player, f.blurY);
        return true;
    // Quality is held to 0..15, so 20 is stored as 15 and -1 as 0.
    case Field::kQuality:
        set ? void(f.quality = std::clamp(integer(call, 0), 0, 15)) : call.result.setInt(f.quality, player);
        return true;
    default:
        return false;
    }
}

// The type is kept as two flags. "inner" sets inner alone, "outer" clears both, and any other
// text, the empty one included, sets full alone. The comparison is case-sensitive.
void setType(SDropShadowFilter& f, const std::string& type)
{
    f.inner = type == "inner";
    f.full = type != "inner" && type != "outer";
}

// Since setType takes every unknown text as full, a type written as "abc" reads back as "full".
const char* typeName(const SDropShadowFilter& f)
{
    return f.full ? "full" : f.inner ? "inner" : "outer";
}

// Needed after a type change, which setEntries does not pass through. For a shadow record that is
// no gradient the cast gives null and nothing happens.
void rebuildRamp(SDropShadowFilter& f)
{
    if (auto* gradient = dynamic_cast<SGradientFilter*>(&f))
        gradient->buildRamp();
}

// The gradient's array fields: one number per entry.
void getEntries(LegacyNativeCall& call, const SGradientFilter& f, Field field)
{
    // The buffer relies on gradientCount staying within kMostStops, the limit setEntries applies
    // when new colours arrive.
    float values[SGradientFilter::kMostStops];
    for (int i = 0; i < f.gradientCount; ++i) {
        const uint32_t word = f.gradientColors[i];
        // Colours come from the low 24 bits and alphas from the top byte of the same word. A
        // 24-bit colour fits a float exactly, so only the alphas need the second pass below.
        values[i] = field == Field::kColors ? float(word & 0xFFFFFF)
            : field == Field::kAlphas       ? float((word >> 24) / 255.0)
                                            : float(f.ratios[i]);
    }
    call.result = newLegacyNumberArray(call.player, values, f.gradientCount);
    if (field == Field::kAlphas) {
        // The alphas exactly as byte / 255, which a float would round.
        LegacyScriptObject* array = call.result.objectValue();
        for (int i = 0; i < f.gradientCount; ++i)
            array->setElementAt(i, call.player->newNumberAtom((f.gradientColors[i] >> 24) / 255.0));
    }
}

// Writes one of the three parallel lists from an array. The colours set the number of stops, the
// alphas keep it, and the ratios can only lower it.
void setEntries(LegacyNativeCall& call, SGradientFilter& f, Field field)
{
    // Anything but an object leaves the stops and the ramp as they were.
    const ScriptAtom v = call.arguments[0].resolved();
    if (!v.isObject())
        return;
    CorePlayer* player = call.player;
    LegacyScriptObject* list = v.objectValue();
    const int32_t length = std::max(list->getLength(), 0);
    auto element = [&](int32_t i) {
        // An entry that getElementAt does not fill in is converted from undefined.
        ScriptAtom out = ScriptAtom::undefined();
        list->getElementAt(i, &out);
        return out;
    };
    if (field == Field::kColors) {
        // An empty array leaves no stops, and entries past kMostStops are dropped. A stop that is
        // added takes over the alpha byte already stored in its slot, since withColor keeps it.
        f.gradientCount = uint8_t(std::min(length, int32_t(SGradientFilter::kMostStops)));
        for (int32_t i = 0; i < f.gradientCount; ++i)
            f.gradientColors[i] = withColor(f.gradientColors[i], player->valueToInteger(element(i)));
    } else if (field == Field::kAlphas) {
        // The count stays, so stops beyond the end of a short array become opaque: alphas [0.5] on
        // three stops give 128, 255, 255. The added 0.5 rounds to nearest, where alphaByte would
        // give 127 for the same input.
        for (int32_t i = 0; i < f.gradientCount; ++i) {
            const uint32_t alpha = i < length
                ? uint32_t(truncateWithin(player->toNumber(element(i), false) * 255 + 0.5, 0, 255))
                : 255;
            f.gradientColors[i] = (f.gradientColors[i] & 0xFFFFFF) | alpha << 24;
        }
    } else {
        // Two ratios on three stops leave two stops, while five ratios on three stops use only the
        // first three.
        f.gradientCount = uint8_t(std::min<int32_t>(length, f.gradientCount));
        for (int32_t i = 0; i < f.gradientCount; ++i)
            f.ratios[i] = uint8_t(std::clamp(player->valueToInteger(element(i)), 0, 255));
    }
    // The ramp is built from the stops, so this comes after the count and all entries are final.
    f.buildRamp();
}

// Reads or writes one field of a drop shadow, glow, bevel or gradient record. The class's table
// decides which fields can arrive here, and the parity of the method id decides the direction.
void shadowField(LegacyNativeCall& call, SDropShadowFilter& f, Field field)
{
    CorePlayer* player = call.player;
    const bool set = isSetter(call.methodId);
    // Every setter below reads argument 0, so one called without arguments must stop here.
    if (set && call.argumentCount < 1)
        return;
    if (blurField(call, f, field, set))
        return;
    switch (field) {
    case Field::kDistance:
        set ? void(f.distance = number(call, 0)) : call.result.setNumber(player, f.distance);
        break;
    // Degrees outside, radians in the record. fmod keeps the sign and drops whole turns: 450 is
    // stored as pi / 2 and reads back as about 90, and -450 reads back as about -90.
    case Field::kAngle:
        if (set)
            f.angle = std::fmod(number(call, 0), 360.0) * kPi / 180;
        else
            call.result.setNumber(player, f.angle * 180 / kPi);
        break;
    case Field::kColor:
    case Field::kSecondColor: {
        // A reference into the packed word, so the write changes the colour and leaves the alpha
        // byte beside it.
        uint32_t& word = field == Field::kColor ? f.color : f.secondColor;
        set ? void(word = withColor(word, integer(call, 0)))
            : call.result.setInt(int32_t(word & 0xFFFFFF), player);
        break;
    }
    case Field::kAlpha:
    case Field::kSecondAlpha: {
        uint32_t& word = field == Field::kAlpha ? f.color : f.secondColor;
        set ? void(word = withAlpha(word, number(call, 0)))
            : call.result.setNumber(player, (word >> 24) / 255.0);
        break;
    }
    case Field::kInner:
        set ? void(f.inner = player->valueToBoolean(call.arguments[0]))
            : call.result.setBoolean(f.inner != 0);
        break;
    case Field::kKnockout:
        set ? void(f.knockout = player->valueToBoolean(call.arguments[0]))
            : call.result.setBoolean(f.knockout != 0);
        break;
    // The record keeps the opposite sense, showObject, so both directions invert the value.
    case Field::kHideObject:
        set ? void(f.showObject = !player->valueToBoolean(call.arguments[0]))
            : call.result.setBoolean(f.showObject == 0);
        break;
    // Stored in steps of 1/256: 1.5 becomes 384 and reads back as 1.5. The limit 65280 is 255 *
    // 256, so larger strengths read back as 255; negative values and NaN become 0.
    case Field::kStrength:
        if (set)
            f.strength = int32_t(truncateWithin(number(call, 0) * 256, 0, 65280));
        else
            call.result.setNumber(player, f.strength / 256.0);
        break;
    case Field::kType:
        if (set) {
            setType(f, text(call, 0));
            rebuildRamp(f);
        } else {
            setText(call, typeName(f));
        }
        break;
    case Field::kColors:
    case Field::kAlphas:
    case Field::kRatios:
        // The record arrives as its base type, and only a gradient has these lists. For any other
        // record the cast gives null and the call does nothing.
        if (auto* gradient = dynamic_cast<SGradientFilter*>(&f))
            set ? setEntries(call, *gradient, field) : getEntries(call, *gradient, field);
        break;
    default:
        break;
    }
}

// The frame of the shadow-family classes: pre-conversion, this, then the
// constructor or one field.
template <size_t N>
void shadowFamily(LegacyNativeCall& call, const Field (&fields)[N], int32_t type, uint8_t kind,
    int lastNumber, int textArgument)
{
    // lastNumber is the last constructor argument converted to a number, counted from 0, and
    // textArgument the one converted to a string, or -1 for none. Arguments outside these go to
    // the constructor as passed.
    const Field field = fieldOf(fields, call.methodId);
    if (call.methodId == 0) {
        toNumbers(call, 0, lastNumber);
        if (textArgument >= 0)
            toText(call, textArgument);
    } else if (isSetter(call.methodId)) {
        preconvertSetter(call, field);
    }
    // this is looked up after the conversions, so they take place even for a wrong this, and the
    // kind check sees whatever state they left.
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (call.methodId == 0) {
        construct(call, self, type, kind);
        return;
    }
    if (auto* f = recordOf<SDropShadowFilter>(self, kind, kind))
        shadowField(call, *f, field);
}

// --- Convolution ----------------------------------------------------------------------

void setConvolutionMatrix(LegacyNativeCall& call, SConvolutionFilter& f)
{
    // A value that is no object gives an empty list, which resizeConvolutionMatrix then fits to
    // the current matrixX and matrixY.
    const ScriptAtom v = call.arguments[0].resolved();
    std::vector<float> matrix;
    if (v.isObject()) {
        const int32_t length = std::max(v.objectValue()->getLength(), 0);
        // Checked before the allocation. An array that is too long leaves the old matrix in place.
        if (length > kMostConvolutionElements)
            return;
        matrix.resize(size_t(length));
        readNumberList(call.player, v, matrix.data(), length);
    }
    // The list is read into a local vector and moved in only when complete, so the record's matrix
    // is not half written while elements are being read.
    f.matrix = std::move(matrix);
    f.resizeConvolutionMatrix(f.matrixX, f.matrixY);
}

// Ids are handled directly here, without a field table: odd ids read, even ids write.
void convolutionField(LegacyNativeCall& call, SConvolutionFilter& f)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    const bool set = isSetter(id);
    if (set && call.argumentCount < 1)
        return;
    switch (id) {
    case 1:
        call.result.setInt(f.matrixX, player);
        break;
    case 3:
        call.result.setInt(f.matrixY, player);
        break;
    // Each dimension is held to 0..15. The matrix has to be resized with it, because getter 5
    // reads matrixCount() entries straight from the matrix data.
    case 2:
    case 4:
        (id == 2 ? f.matrixX : f.matrixY) = std::clamp(integer(call, 0), 0, 15);
        f.resizeConvolutionMatrix(f.matrixX, f.matrixY);
        break;
    case 5:
        call.result = newLegacyNumberArray(player, f.matrix.data(), f.matrixCount());
        break;
    case 6:
        setConvolutionMatrix(call, f);
        break;
    case 7:
        call.result.setNumber(player, f.divisor);
        break;
    // A divisor beyond the float range is stored as an infinity, and NaN is stored as NaN. The
    // bias below follows the same rule.
    case 8:
        f.divisor = toFloat(number(call, 0));
        break;
    case 9:
        call.result.setNumber(player, f.bias);
        break;
    case 10:
        f.bias = toFloat(number(call, 0));
        break;
    case 11:
        call.result.setBoolean(f.preserveAlpha != 0);
        break;
    case 12:
        f.preserveAlpha = player->valueToBoolean(call.arguments[0]);
        break;
    case 13:
        call.result.setBoolean(f.clamp != 0);
        break;
    case 14:
        f.clamp = player->valueToBoolean(call.arguments[0]);
        break;
    case 15:
        call.result.setNumber(player, double(f.color & 0xFFFFFF));
        break;
    case 16:
        f.color = withColor(f.color, integer(call, 0));
        break;
    case 17:
        call.result.setNumber(player, (f.color >> 24) / 255.0);
        break;
    case 18:
        f.color = withAlpha(f.color, number(call, 0));
        break;
    default:
        break;
    }
}

// --- Displacement map ------------------------------------------------------------------

// Argument i, a target path, becomes its clip's handle (null for none).
void resolveTarget(LegacyNativeCall& call, int i)
{
    if (i < call.argumentCount)
        nativeTargetToClipReference(call, call.arguments[i]);
}

// The match is exact and case-sensitive, so "Clamp", an empty string or any unknown text selects
// wrap.
int32_t modeFromText(const std::string& mode)
{
    if (mode == "clamp")
        return SDisplacementMapFilter::kClamp;
    if (mode == "color")
        return SDisplacementMapFilter::kColor;
    if (mode == "ignore")
        return SDisplacementMapFilter::kIgnore;
    return SDisplacementMapFilter::kWrap;
}

// Infinities from toFloat end at the limits, so 1e40 becomes 65535. NaN fails both comparisons and
// is kept.
float mapScale(double value)
{
    const float v = toFloat(value);
    return v < -65535.0f ? -65535.0f : v > 65535.0f ? 65535.0f : v;
}

void displacementField(LegacyNativeCall& call, SDisplacementMapFilter& f)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    const bool set = isSetter(id);
    if (set && call.argumentCount < 1)
        return;
    switch (id) {
    case 1: {
        // A filter without a map, or whose bitmap has no pixels left, leaves the result as it was.
        auto* map = dynamic_cast<BitmapDataMap*>(f.mapBitmap.get());
        if (map && map->core()->hasPixels())
            wrapLegacyBitmapData(call, map->core());
        break;
    }
    case 2: {
        // A value that is no bitmap, or one without pixels, keeps the current map.
        BitmapDataCore* core = nativeBitmapOfValue(player, call.arguments[0]);
        if (core && core->hasPixels()) {
            f.mapBitmap = std::make_shared<BitmapDataMap>(core);
            // Reset with every new map, and again when a component is written below. The point,
            // scale, mode and colour setters leave it alone.
            f.extremesReady = 0;
        }
        break;
    }
    case 3:
        newLegacyPoint(call, f.mapPointX, f.mapPointY);
        break;
    case 4: {
        // A value that cannot be read as a point moves the map point to 0, 0 and does not keep the
        // old one.
        SPOINT at;
        if (!readPoint(player, call.arguments[0], &at))
            at = SPOINT { 0, 0 };
        f.mapPointX = at.x;
        f.mapPointY = at.y;
        break;
    }
    case 5:
        call.result.setInt(f.componentX, player);
        break;
    case 7:
        call.result.setInt(f.componentY, player);
        break;
    // The component is stored as the converted integer, with no limit applied.
    case 6:
    case 8:
        (id == 6 ? f.componentX : f.componentY) = integer(call, 0);
        f.extremesReady = 0;
        break;
    case 9:
        call.result.setNumber(player, f.scaleX);
        break;
    case 11:
        call.result.setNumber(player, f.scaleY);
        break;
    case 10:
        f.scaleX = mapScale(number(call, 0));
        break;
    case 12:
        f.scaleY = mapScale(number(call, 0));
        break;
    case 13:
        setText(call, displacementModeName(f.mode));
        break;
    case 14:
        f.mode = modeFromText(text(call, 0));
        break;
    case 15:
        call.result.setInt(int32_t(f.color & 0xFFFFFF), player);
        break;
    case 16:
        f.color = withColor(f.color, integer(call, 0));
        break;
    case 17:
        call.result.setNumber(player, (f.color >> 24) / 255.0);
        break;
    case 18:
        f.color = withAlpha(f.color, number(call, 0));
        break;
    default:
        break;
    }
}

} // namespace legacyfilters

using namespace legacyfilters;

// Gives native code the record behind a script value, or null when the value is not a filter
// object. The record still belongs to the object, so the caller must not delete it.
SBitmapFilter* legacyFilterRecord(ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    if (!v.isObject())
        return nullptr;
    return recordOf<SBitmapFilter>(v.objectValue(), kKindFirstFilter, kKindLastFilter);
}

// Installed by construct and filterCloneNative as the release function. The data must be the
// ListedFilter* they stored, as the delete goes through that type.
void releaseNativeFilter(LegacyScriptObject*, void* data)
{
    delete static_cast<ListedFilter*>(data);
}

void dropShadowFilterNative(LegacyNativeCall& call)
{
    shadowFamily(call, kDropShadowFields, kDropShadowFilter, 28, 7, -1);
}

void glowFilterNative(LegacyNativeCall& call)
{
    shadowFamily(call, kGlowFields, kGlowFilter, 30, 5, -1);
}

// Arguments 0 to 9 are converted to numbers and argument 10, the type, to a string. Drop shadow
// and glow have no text argument and pass -1.
void bevelFilterNative(LegacyNativeCall& call)
{
    shadowFamily(call, kBevelFields, kBevelFilter, 31, 9, 10);
}

// Follows the steps of shadowFamily but calls blurField directly, because shadowField takes an
// SDropShadowFilter and the blur has its own record type.
void blurFilterNative(LegacyNativeCall& call)
{
    const Field field = fieldOf(kBlurFields, call.methodId);
    if (call.methodId == 0)
        toNumbers(call, 0, 2);
    else if (isSetter(call.methodId))
        preconvertSetter(call, field);
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (call.methodId == 0) {
        construct(call, self, kBlurFilter, 29);
        return;
    }
    SBlurFilter* f = recordOf<SBlurFilter>(self, 29, 29);
    const bool set = isSetter(call.methodId);
    // blurField does not check the argument count, so a setter without arguments is stopped here.
    if (f && !(set && call.argumentCount < 1))
        blurField(call, *f, field, set);
}

void gradientFilterNative(LegacyNativeCall& call)
{
    // One dispatcher serves two classes: method 0 builds a gradient glow and method 1000 a
    // gradient bevel. As 1000 is even, this must be tested before isSetter.
    const bool constructor = call.methodId == 0 || call.methodId == 1000;
    const Field field = constructor ? Field::kNone : fieldOf(kGradientFields, call.methodId);
    if (constructor) {
        toNumbers(call, 0, 1);
        // Stays -1 when no colours were passed. The max below turns any negative count into 0
        // before it limits the alphas and ratios.
        int32_t count = -1;
        if (call.argumentCount > 2)
            count = copyNumberArrayArgument(call.player, call.arguments[2], -1);
        // The alphas and ratios as many as there were colours.
        for (int i = 3; i <= 4 && i < call.argumentCount; ++i)
            copyNumberArrayArgument(call.player, call.arguments[i], std::max(count, 0));
        toNumbers(call, 5, 8);
        toText(call, 9);
    } else if (isSetter(call.methodId)) {
        preconvertSetter(call, field);
    }
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (constructor) {
        if (call.methodId == 0)
            construct(call, self, kGradientGlowFilter, 32);
        else
            construct(call, self, kGradientBevelFilter, 33);
        return;
    }
    // Both gradient kinds share one record type, so the getters and setters accept 32 and 33
    // alike.
    if (auto* f = recordOf<SGradientFilter>(self, 32, 33))
        shadowField(call, *f, field);
}

void convolutionFilterNative(LegacyNativeCall& call)
{
    const uint64_t id = call.methodId;
    if (id == 0) {
        // Arguments 5 and 6 are left out and reach the constructor as passed. The matrix, argument
        // 2, is copied after these numbers.
        for (int i : { 0, 1, 3, 4, 7, 8 })
            toNumbers(call, i, i);
        if (call.argumentCount > 2)
            copyNumberArrayArgument(call.player, call.arguments[2], -1);
    } else if (call.argumentCount >= 1
        && (id == 2 || id == 4 || id == 8 || id == 10 || id == 16 || id == 18)) {
        toNumbers(call, 0, 0);
    } else if (call.argumentCount >= 1 && id == 6) {
        copyNumberArrayArgument(call.player, call.arguments[0], -1);
    }
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (id == 0) {
        construct(call, self, kConvolutionFilter, 34);
        return;
    }
    if (auto* f = recordOf<SConvolutionFilter>(self, 34, 34))
        convolutionField(call, *f);
}

void colorMatrixFilterNative(LegacyNativeCall& call)
{
    const uint64_t id = call.methodId;
    // The copy is limited to the entries the matrix holds. It is made for the constructor and the
    // setter, the two methods that take a matrix.
    if ((id == 0 || id == 2) && call.argumentCount >= 1)
        copyNumberArrayArgument(call.player, call.arguments[0], SColorMatrixFilter::kEntries);
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (id == 0) {
        construct(call, self, kColorMatrixFilter, 35);
        return;
    }
    SColorMatrixFilter* f = recordOf<SColorMatrixFilter>(self, 35, 35);
    if (!f)
        return;
    if (id == 1) {
        call.result = newLegacyNumberArray(call.player, f->matrix, SColorMatrixFilter::kEntries);
    } else if (id == 2 && call.argumentCount >= 1) {
        // The elements are numbers already: their reading runs no script
        // that could write the matrix meanwhile.
        if (readNumberList(call.player, call.arguments[0], f->matrix, SColorMatrixFilter::kEntries))
            f->prepareColorMatrix();
    }
}

// The conversions follow the argument order: target, point, four numbers, mode text, then two
// numbers. Getters convert nothing.
void displacementMapFilterNative(LegacyNativeCall& call)
{
    const uint64_t id = call.methodId;
    if (id == 0) {
        resolveTarget(call, 0);
        copyPoint(call, 1);
        toNumbers(call, 2, 5);
        toText(call, 6);
        toNumbers(call, 7, 8);
    } else if (id == 2) {
        resolveTarget(call, 0);
    } else if (id == 4) {
        copyPoint(call, 0);
    } else if (id == 14) {
        toText(call, 0);
    } else if (id == 6 || id == 8 || id == 10 || id == 12 || id == 16 || id == 18) {
        toNumbers(call, 0, 0);
    }
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (id == 0) {
        construct(call, self, kDisplacementMapFilter, 36);
        return;
    }
    if (auto* f = recordOf<SDisplacementMapFilter>(self, 36, 36))
        displacementField(call, *f);
}

// Copies the record into a new script object of the same kind. It works for every filter class,
// since it asks only for a kind in the whole filter range.
void filterCloneNative(LegacyNativeCall& call)
{
    if (call.methodId != 1)
        return;
    LegacyScriptObject* self = thisObject(call);
    SBitmapFilter* record = recordOf<SBitmapFilter>(self, kKindFirstFilter, kKindLastFilter);
    if (!record)
        return;
    LegacyScriptObject* copy = call.player->newLegacyObject(0);
    // The result is set before the record is cloned, so when clone gives null the script still
    // receives a plain object.
    call.result = ScriptAtom::object(copy);
    SBitmapFilter* cloned = record->clone();
    if (!cloned)
        return;
    // The copy takes the original's prototype, so it inherits the same methods. No constructor
    // runs for it.
    if (LegacyScriptObject* prototype = self->prototype())
        copy->setProto(ScriptAtom::object(prototype), 3);
    copy->setKind(self->kind());
    copy->setNativeReleaseFunction(releaseNativeFilter);
    // The new object owns the cloned record, apart from the original's. The cast to ListedFilter*
    // is needed for the same reason as in construct.
    copy->setNativeData(static_cast<ListedFilter*>(cloned));
}
