// legacy/objects/bitmap/LegacyBitmapData.cpp: the BitmapData class (1100)
// of older content over the bitmap data cores. Failures are integer
// results: -1 (nothing to report), -2 (no first argument: bitmap,
// rectangle, point or filter), -3 (no pixels, no colour transform, another
// width, an unusable hit-test argument), -4 (no matrix or point, another
// height), -5 (no filter, or a draw the sandbox refuses), -6 (a filter not
// applied).
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"

#include "legacy/objects/LegacyBlendMode.h"
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/bitmapdata/BitmapDataCopy.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataDraw.h"
#include "render/bitmap/bitmapdata/ChannelOps.h"
#include "render/bitmap/bitmapdata/DrawAccess.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/PixelOps.h"
#include "render/software/raster/SurfacePixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace legacybitmapdata {

enum : uint64_t {
    kConstructor = 0,
    kGetPixel = 1,
    kSetPixel = 2,
    kFillRect = 3,
    kCopyPixels = 4,
    kApplyFilter = 5,
    kScroll = 6,
    kThreshold = 7,
    kDraw = 8,
    kPixelDissolve = 9,
    kGetPixel32 = 10,
    kSetPixel32 = 11,
    kFloodFill = 12,
    kGetColorBoundsRect = 13,
    kPerlinNoise = 14,
    kColorTransform = 15,
    kHitTest = 16,
    kPaletteMap = 17,
    kMerge = 18,
    kNoise = 19,
    kCopyChannel = 20,
    kClone = 21,
    kDispose = 22,
    kGenerateFilterRect = 23,
    kCompare = 24,
    kLoadBitmap = 40,
    kWidth = 100,
    kHeight = 102,
    kRectangle = 104,
    kTransparent = 106,
};

// --- Pre-conversion ------------------------------------------------------------------

struct Conversion {
    CorePlayer* player;
    LegacyNativeCall& call;
    int n() const { return call.argumentCount; }
    void N(int i) const { player->coerceObjectToNumberInPlace(call.arguments[i]); }
    void S(int i) const { player->coerceObjectToStringInPlace(call.arguments[i]); }
    void C(int i) const { nativeTargetToClipReference(call, call.arguments[i]); }
    void R(int i) const { snapshotRectArgument(player, call.arguments[i]); }
    void P(int i) const { snapshotPointArgument(player, call.arguments[i]); }
    void M(int i) const { snapshotMatrixArgument(player, call.arguments[i]); }
};

bool isLegacyBitmapData(ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    return v.isObject() && v.objectValue()->kind() == kKindBitmapData;
}

// The arguments a method converts before it runs: from each step's count
// of arguments on, the arguments from first take the kinds its letters
// name (N number, S string, C clip, R rectangle, P point, M matrix).
struct ConversionStep {
    int atLeast;
    int first;
    const char* kinds;
};
struct MethodConversion {
    uint64_t methodId;
    std::initializer_list<ConversionStep> steps;
};
const MethodConversion kConversions[] = {
    { kConstructor, { { 2, 0, "NN" }, { 4, 3, "N" } } },
    { kGetPixel, { { 2, 0, "NN" } } },
    { kScroll, { { 2, 0, "NN" } } },
    { kGetPixel32, { { 2, 0, "NN" } } },
    { kGetColorBoundsRect, { { 2, 0, "NN" } } },
    { kSetPixel, { { 3, 0, "NNN" } } },
    { kSetPixel32, { { 3, 0, "NNN" } } },
    { kFloodFill, { { 3, 0, "NNN" } } },
    { kFillRect, { { 2, 0, "RN" } } },
    { kCopyPixels, { { 3, 0, "CRP" }, { 5, 3, "CP" } } },
    { kApplyFilter, { { 4, 0, "CRP" } } },
    { kPaletteMap, { { 4, 0, "CRP" } } },
    { kThreshold, { { 5, 0, "CRPSN" }, { 6, 5, "N" }, { 7, 6, "N" } } },
    { kDraw, { { 1, 0, "C" }, { 2, 1, "M" }, { 5, 4, "R" } } },
    { kPixelDissolve, { { 5, 0, "CRPNN" }, { 6, 5, "N" } } },
    { kPerlinNoise, { { 6, 0, "NNNN" }, { 7, 6, "N" } } },
    { kColorTransform, { { 2, 0, "R" } } },
    { kMerge, { { 6, 0, "CRPNNN" }, { 7, 6, "N" } } },
    { kNoise, { { 1, 0, "N" }, { 2, 1, "N" }, { 3, 2, "N" }, { 4, 3, "N" } } },
    { kCopyChannel, { { 5, 0, "CRPNN" } } },
    { kCompare, { { 1, 0, "C" } } },
    { kLoadBitmap, { { 1, 0, "S" } } },
};

void convert(const Conversion& c, int i, char kind)
{
    switch (kind) {
    case 'N':
        return c.N(i);
    case 'S':
        return c.S(i);
    case 'C':
        return c.C(i);
    case 'R':
        return c.R(i);
    case 'P':
        return c.P(i);
    default:
        return c.M(i);
    }
}

void preconvert(LegacyNativeCall& call)
{
    const Conversion c { call.player, call };
    const int n = c.n();
    switch (call.methodId) {
    case kHitTest:
        // The second object may be a bitmap or a rectangle.
        if (n >= 3) {
            c.P(0);
            c.N(1);
            if (!isLegacyBitmapData(call.arguments[2]))
                c.R(2);
        }
        if (n >= 4)
            c.P(3);
        if (n >= 5)
            c.N(4);
        return;
    case kGenerateFilterRect:
        if (n >= 2)
            c.R(0);
        else if (n == 1)
            c.C(0);
        return;
    default:
        break;
    }
    for (const MethodConversion& method : kConversions) {
        if (method.methodId != call.methodId)
            continue;
        for (const ConversionStep& step : method.steps)
            if (n >= step.atLeast)
                for (int i = 0; step.kinds[i]; ++i)
                    convert(c, step.first + i, step.kinds[i]);
        return;
    }
}

// --- Helpers ------------------------------------------------------------------------

int32_t intArg(LegacyNativeCall& call, int i, int32_t fallback)
{
    return i < call.argumentCount ? call.player->valueToInteger(call.arguments[i]) : fallback;
}

bool boolArg(LegacyNativeCall& call, int i, bool fallback)
{
    return i < call.argumentCount ? call.player->valueToBoolean(call.arguments[i]) : fallback;
}

double numberArg(LegacyNativeCall& call, int i)
{
    return i < call.argumentCount ? call.player->toNumber(call.arguments[i], false) : 0;
}

SRECT wholeOf(const BitmapDataCore* core)
{
    return SRECT { 0, core->getWidth(), 0, core->getHeight() };
}

// The bitmap's own bounds as the marking sees them.
SRECT boundsOf(const BitmapDataCore* core)
{
    const int32_t w = core->getWidth(), h = core->getHeight();
    return SRECT { std::min(w, 0), std::max(w, 0), std::min(h, 0), std::max(h, 0) };
}

// The destination point with the rectangle's size.
SRECT changedArea(const SRECT& rect, SPOINT at)
{
    if (rect.isEmpty())
        return rect;
    const int64_t x1 = int64_t(at.x) + rect.xmax - rect.xmin, y1 = int64_t(at.y) + rect.ymax - rect.ymin;
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return SRECT { fit(std::min<int64_t>(at.x, x1)), fit(std::max<int64_t>(at.x, x1)),
        fit(std::min<int64_t>(at.y, y1)), fit(std::max<int64_t>(at.y, y1)) };
}

// Colours written into a transparent bitmap are premultiplied by their
// own alpha; into an opaque one they are made opaque.
uint32_t writtenColour(uint32_t colour, const BitmapDataCore* core)
{
    return core->transparent() ? scalePixelByAlpha(colour | 0xFF000000u, colour >> 24) : colour | 0xFF000000u;
}

View* viewOf(CorePlayer* player)
{
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    return list ? &list->view() : nullptr;
}

BackgroundThreadManager* threadsOf(CorePlayer* player)
{
    return player && player->globals() ? player->globals()->backgroundThreads() : nullptr;
}

SurfaceRect toSurface(const SRECT& r)
{
    return SurfaceRect { r.xmin, r.xmax, r.ymin, r.ymax };
}

// A core made for a legacy object: marked as its own, and its pixels
// told to the collector.
void claimForScript(BitmapDataCore* core)
{
    core->setScriptOwned(true);
    core->updateMemoryAccounting();
}

// The legacy BitmapData an object becomes around core (kind 27).
void bind(LegacyScriptObject* object, BitmapDataCore* core)
{
    object->setKind(kKindBitmapData);
    object->setNativeData(core);
    object->setNativeReleaseFunction(releaseLegacyBitmapData);
}

// The member of object by name when it is an object.
LegacyScriptObject* objectMember(CorePlayer* player, LegacyScriptObject* object, const char* name)
{
    ScriptAtom value = ScriptAtom::undefined();
    if (!object || !player->getPropertyByName(object, name, &value))
        return nullptr;
    value = value.resolved();
    return value.isObject() ? value.objectValue() : nullptr;
}

// --- Methods ---------------------------------------------------------------------------

void construct(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    if (!call.constructor || !(self->isUnboundPlainObject() || self->kind() == kKindBitmapData))
        return;
    if (call.argumentCount < 2) {
        call.thisValue = ScriptAtom::undefined();
        return;
    }
    const int32_t width = intArg(call, 0, 0), height = intArg(call, 1, 0);
    const bool transparent = boolArg(call, 2, true);
    const uint32_t fill = uint32_t(intArg(call, 3, int32_t(0xFFFFFFFF)));
    auto* core = new BitmapDataCore(player, width, height, transparent, fill, true);
    if (!core->hasPixels()) {
        core->removeUser(nullptr);
        call.thisValue = ScriptAtom::undefined();
        return;
    }
    claimForScript(core);
    bind(self, core);
}

void loadBitmap(LegacyNativeCall& call, LegacyScriptObject* classObject)
{
    CorePlayer* player = call.player;
    ScriptPlayer* movie = call.clip ? call.clip->movie() : nullptr;
    if (!movie || call.argumentCount < 1)
        return;
    VexaString name;
    player->valueToVexaString(call.arguments[0], name);
    CharacterDefinition* character = movie->lookupExport(name.c_str() ? name.c_str() : "");
    if (!character || !character->bitmapCore)
        return;
    auto* core = new BitmapDataCore(player, character->bitmapCore);
    if (!core->hasPixels()) {
        core->removeUser(nullptr);
        return;
    }
    LegacyScriptObject* object = player->newLegacyObject(0);
    ScriptAtom prototype = ScriptAtom::undefined();
    if (player->getPropertyByName(classObject, "prototype", &prototype))
        object->setProto(prototype.resolved(), 0);
    bind(object, core);
    call.result = ScriptAtom::object(object);
}

int32_t copyPixels(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT to;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to))
        return code;
    BitmapDataCore* alpha = nullptr;
    SPOINT alphaAt { 0, 0 };
    if (call.argumentCount >= 5) {
        alpha = nativeBitmapOfValue(call.player, call.arguments[3]);
        // Only a transparent bitmap with valid pixels masks anything.
        if (alpha
            && !(alpha->surface() && alpha->getWidth() > 0 && alpha->getHeight() > 0 && alpha->transparent()
                && alpha->pixelsValid()))
            alpha = nullptr;
        if (alpha && !readPoint(call.player, call.arguments[4], &alphaAt))
            alpha = nullptr;
    }
    const bool merge = call.argumentCount >= 6 ? call.player->valueToBoolean(call.arguments[5]) : false;
    copyBitmapDataPixels(core, source, rect, to, alpha, alphaAt, merge);
    return 0;
}

int32_t applyFilter(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT at;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &at))
        return code;
    const SBitmapFilter* filter = legacyFilterRecord(call.arguments[3]);
    if (!filter)
        return -5;
    const SurfaceRect srcRect = toSurface(rect);
    const SurfaceRect bounds { 0, source->getWidth(), 0, source->getHeight() };
    const FilterScale scale;
    SurfaceRect out;
    if (!filter->generateRect(bounds, srcRect, &out, 1, scale))
        return -6;
    // The changed area starts at the point moved by the output's growth;
    // apply is handed it moved once more (each filter adds its own growth
    // back). Sums are checked in 64 bits.
    const int64_t ox = int64_t(out.xmin) - srcRect.xmin, oy = int64_t(out.ymin) - srcRect.ymin;
    const int64_t left = int64_t(at.x) + ox, top = int64_t(at.y) + oy;
    const int64_t width = int64_t(out.xmax) - out.xmin, height = int64_t(out.ymax) - out.ymin;
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(left) || !fits(top) || !fits(left + width + ox) || !fits(top + height + oy) || !fits(left + ox)
        || !fits(top + oy))
        return -6;
    const SRECT marked { int32_t(left), int32_t(left + width), int32_t(top), int32_t(top + height) };
    const SurfaceRect handed { int32_t(left + ox), int32_t(left + width + ox), int32_t(top + oy),
        int32_t(top + height + oy) };
    CorePlayer* player = call.player;
    const int version = player->currentQMVVersion();
    if (!CorePlayer::isBitmapSizeAllowed(handed.xmax - handed.xmin, handed.ymax - handed.ymin, version))
        return -6;
    core->widenInk(std::min(marked.xmin, handed.xmin), std::max(marked.xmax, handed.xmax),
        std::min(marked.ymin, handed.ymin), std::max(marked.ymax, handed.ymax));
    FilterEnvironment environment;
    environment.movieVersion = version;
    environment.threads = threadsOf(player);
    if (!filter->apply(source->surface(), srcRect, core->surface(), handed, bounds, scale, environment))
        return -6;
    core->markChanged(marked, true);
    return 0;
}

int32_t threshold(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT to;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to))
        return code;
    static const char* const kOperations[] = { "<", ">", "==", "!=", "<=", ">=" };
    VexaString text;
    call.player->valueToVexaString(call.arguments[3], text);
    const char* given = text.c_str() ? text.c_str() : "";
    int32_t operation = 0;
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(given, kOperations[i]) == 0)
            operation = i;
    const uint32_t value = uint32_t(intArg(call, 4, 0));
    uint32_t colour = uint32_t(intArg(call, 5, 0));
    if (call.player->currentQMVVersion() >= 9 && core->transparent())
        colour = scalePixelByAlpha(colour | 0xFF000000u, colour >> 24);
    const uint32_t mask = uint32_t(intArg(call, 6, int32_t(0xFFFFFFFF)));
    const bool copySource = boolArg(call, 7, false);
    const uint32_t count
        = thresholdPixels(source->surface(), core, rect, to, value, colour, mask, operation, copySource);
    core->markChanged(changedArea(rect, to), true);
    return int32_t(count);
}

int32_t draw(LegacyNativeCall& call, BitmapDataCore* core)
{
    CorePlayer* player = call.player;
    DisplayList* list
        = call.clip && call.clip->displayList() ? call.clip->displayList() : player->mainDisplayList();
    const int32_t rasterScale = DisplayList::getRasterScale(list, player);
    BitmapDrawState state;
    state.matrix.setIdentity(player);
    if (call.argumentCount >= 2 && !readMatrix(player, call.arguments[1], &state.matrix))
        return -4;
    double values[8] = { 1, 0, 1, 0, 1, 0, 1, 0 };
    if (call.argumentCount >= 3)
        readColorTransform(player, call.arguments[2], values);
    state.colorTransform = ColorTransform::fromDoubles(values);
    int mode = 1;
    if (call.argumentCount >= 4 && LegacyBlendMode::fromValue(player, call.arguments[3], &mode) && mode != 1)
        state.blendMode = mode;
    SRECT clip = wholeOf(core);
    if (call.argumentCount >= 5)
        valueToRect(player, call.arguments[4], &clip);
    const bool smoothing = boolArg(call, 5, false);
    if (call.argumentCount < 1)
        return -2;
    if (BitmapDataCore* source = nativeBitmapOfValue(player, call.arguments[0], false)) {
        if (!source->hasPixels())
            return -3;
        drawBitmapData(core, source, state, clip, smoothing, rasterScale);
        return 0;
    }
    SObject* node = nativeDisplayNodeOfValue(call, call.arguments[0]);
    if (!node)
        return -2;
    DrawAccessError violation;
    const int32_t code = drawDisplayObject(core, player->currentSecurityContext(), node, state, clip,
        &violation, -1, player->bestQuality(), player->linearQuality());
    // A refusal tells an attached debugger whose content was refused.
    if (code == kDrawSandboxViolation)
        player->traceSecurityMessage(
            violation.url ? violation.url : "", violation.requester ? violation.requester->getUrl() : "", 0);
    return code;
}

int32_t perlinNoise(LegacyNativeCall& call, BitmapDataCore* core)
{
    CorePlayer* player = call.player;
    const double baseX = numberArg(call, 0), baseY = numberArg(call, 1);
    const uint32_t octaves = uint32_t(std::clamp(intArg(call, 2, 0), 0, 30));
    const int32_t seed = intArg(call, 3, 0);
    const bool stitch = boolArg(call, 4, false), fractal = boolArg(call, 5, false);
    const uint32_t channels = uint32_t(intArg(call, 6, 7));
    const bool grey = boolArg(call, 7, false);
    std::vector<double> offsetX(octaves, 0), offsetY(octaves, 0);
    if (call.argumentCount >= 9) {
        LegacyScriptObject* offsets = player->toLegacyObject(call.arguments[8]);
        ScriptAtom x = ScriptAtom::undefined(), y = ScriptAtom::undefined();
        if (offsets && player->getPropertyByName(offsets, "x", &x)
            && player->getPropertyByName(offsets, "y", &y)) {
            std::fill(offsetX.begin(), offsetX.end(), player->toNumber(x, false));
            std::fill(offsetY.begin(), offsetY.end(), player->toNumber(y, false));
        } else if (offsets && offsets->findMemberByName("length")) {
            const uint32_t count = std::min<uint32_t>(uint32_t(std::max(offsets->getLength(), 0)), octaves);
            for (uint32_t k = 0; k < count; ++k) {
                ScriptAtom element = ScriptAtom::undefined();
                offsets->getElementAt(int32_t(k), &element);
                LegacyScriptObject* point
                    = element.resolved().isObject() ? element.resolved().objectValue() : nullptr;
                ScriptAtom v = ScriptAtom::undefined();
                if (point && player->getPropertyByName(point, "x", &v))
                    offsetX[k] = player->toNumber(v, false);
                if (point && player->getPropertyByName(point, "y", &v))
                    offsetY[k] = player->toNumber(v, false);
            }
        }
    }
    const SRECT whole = wholeOf(core);
    if (!core->perlinNoise(whole, octaves, seed, stitch, fractal, channels, grey, baseX, baseY,
            offsetX.data(), offsetY.data()))
        return -1;
    core->markChanged(whole, true);
    return 0;
}

void hitTest(LegacyNativeCall& call, BitmapDataCore* core)
{
    CorePlayer* player = call.player;
    SPOINT at;
    if (!readPoint(player, call.arguments[0], &at)) {
        call.result.setInt(-2, player);
        return;
    }
    const uint32_t threshold = uint32_t(std::clamp(intArg(call, 1, 0), 0, 255));
    SRECT rect;
    SPOINT point;
    if (valueToRect(player, call.arguments[2], &rect)) {
        call.result.setBoolean(core->hitTestRect(at, threshold, rect));
        return;
    }
    if (readPoint(player, call.arguments[2], &point)) {
        call.result.setBoolean(core->hitTestPoint(at, threshold, point));
        return;
    }
    BitmapDataCore* second = nativeBitmapOfValue(player, call.arguments[2]);
    if (!second || !second->hasPixels()) {
        call.result.setInt(-3, player);
        return;
    }
    SPOINT secondAt { 0, 0 };
    if (call.argumentCount >= 4 && !readPoint(player, call.arguments[3], &secondAt)) {
        call.result.setInt(-4, player);
        return;
    }
    const uint32_t secondThreshold = uint32_t(std::clamp(intArg(call, 4, 1), 0, 255));
    call.result.setBoolean(core->hitTestBitmap(at, threshold, second, secondAt, secondThreshold));
}

int32_t paletteMap(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT to;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to))
        return code;
    std::vector<int32_t> storage(4 * 256, 0);
    const int32_t* tables[4] = {};
    for (int i = 0; i < 4; ++i) {
        const ScriptAtom v
            = 3 + i < call.argumentCount ? call.arguments[3 + i].resolved() : ScriptAtom::undefined();
        if (!v.isObject())
            continue;
        LegacyScriptObject* array = v.objectValue();
        int32_t* table = storage.data() + 256 * i;
        const int32_t count = std::clamp(array->getLength(), 0, 256);
        for (int32_t k = 0; k < count; ++k) {
            ScriptAtom element = ScriptAtom::undefined();
            array->getElementAt(k, &element);
            table[k] = call.player->valueToInteger(element);
        }
        tables[i] = table;
    }
    ::paletteMap(source->surface(), core, rect, to, tables);
    core->markChanged(changedArea(rect, to), true);
    return -1;
}

int32_t merge(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT to;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to))
        return code;
    uint32_t multipliers[4];
    for (int i = 0; i < 4; ++i)
        multipliers[i] = uint32_t(std::clamp(intArg(call, 3 + i, 256), 0, 256));
    mergePixels(core, source->surface(), rect, to, multipliers);
    core->markChanged(changedArea(rect, to), true);
    return -1;
}

int32_t copyChannel(LegacyNativeCall& call, BitmapDataCore* core)
{
    BitmapDataCore* source = nullptr;
    SRECT rect;
    SPOINT to;
    if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to))
        return code;
    ::copyChannel(
        core, source->surface(), rect, to, uint32_t(intArg(call, 3, 0)), uint32_t(intArg(call, 4, 0)));
    core->markChanged(changedArea(rect, to), true);
    return -1;
}

// The method ids that need the receiver's pending changes committed.
bool commitsFor(uint64_t id)
{
    return id != kWidth && id != kHeight && id != kRectangle && id != kDispose && id != kGenerateFilterRect;
}

void method(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    const int n = call.argumentCount;
    call.result.setInt(-1, player);
    BitmapDataCore* core = nativeBitmapOfValue(player, ScriptAtom::object(self), commitsFor(id));
    if (!core || !core->hasPixels())
        return;
    auto result = [&](int32_t value) { call.result.setInt(value, player); };
    switch (id) {
    case kGetPixel:
    case kGetPixel32:
        if (n >= 2) {
            const uint32_t pixel = core->getPixel32(intArg(call, 0, 0), intArg(call, 1, 0));
            result(id == kGetPixel ? int32_t(pixel & 0xFFFFFF) : int32_t(pixel));
        }
        break;
    case kSetPixel:
    case kSetPixel32:
        if (n >= 3) {
            const uint32_t colour = uint32_t(intArg(call, 2, 0));
            if (id == kSetPixel)
                core->setPixel(intArg(call, 0, 0), intArg(call, 1, 0), colour);
            else
                core->setPixel32(intArg(call, 0, 0), intArg(call, 1, 0), colour);
            result(0);
        }
        break;
    case kFillRect: {
        SRECT r;
        if (n < 2 || !valueToRect(player, call.arguments[0], &r))
            break;
        const uint32_t word = writtenColour(uint32_t(intArg(call, 1, 0)), core);
        if (core->pixelsValid() && !r.isEmpty())
            core->surface()->fillRect(toSurface(r), word);
        core->markChanged(r, true);
        result(0);
        break;
    }
    case kCopyPixels:
        if (n >= 3)
            result(copyPixels(call, core));
        break;
    case kApplyFilter:
        if (n >= 4)
            result(applyFilter(call, core));
        break;
    case kScroll:
        if (n >= 2) {
            core->scroll(intArg(call, 0, 0), intArg(call, 1, 0));
            core->markChanged(boundsOf(core), true);
            result(0);
        }
        break;
    case kThreshold:
        if (n >= 5)
            result(threshold(call, core));
        break;
    case kDraw:
        if (n >= 1) {
            result(0);
            result(draw(call, core));
        }
        break;
    case kPixelDissolve: {
        if (n < 5)
            break;
        BitmapDataCore* source = nullptr;
        SRECT rect;
        SPOINT to;
        if (const int32_t code = readBitmapRectPointArguments(call, &source, &rect, &to)) {
            result(code);
            break;
        }
        const uint32_t seed = uint32_t(intArg(call, 3, 0));
        const uint32_t count = uint32_t(std::max(intArg(call, 4, 0), 0));
        const uint32_t fill = uint32_t(intArg(call, 5, 0));
        uint32_t next = seed;
        if (core->pixelsValid() && source->pixelsValid())
            next = ::pixelDissolve(
                source->surface(), toSurface(rect), core->surface(), to, seed, count, fill, viewOf(player));
        core->markChanged(changedArea(rect, to), true);
        result(int32_t(next));
        break;
    }
    case kFloodFill:
        if (n >= 3) {
            result(0);
            SurfaceRect changed;
            if (core->pixelsValid()
                && ::floodFill(core->surface(), toSurface(wholeOf(core)), intArg(call, 0, 0),
                    intArg(call, 1, 0), writtenColour(uint32_t(intArg(call, 2, 0)), core), &changed)
                && !changed.isEmpty()) {
                core->markChanged(SRECT { changed.xmin, changed.xmax, changed.ymin, changed.ymax }, true);
                result(1);
            }
        }
        break;
    case kGetColorBoundsRect: {
        if (n < 2)
            break;
        const uint32_t mask = uint32_t(intArg(call, 0, 0));
        uint32_t colour = uint32_t(intArg(call, 1, 0));
        if (core->transparent())
            colour = scalePixelByAlpha(colour | 0xFF000000u, colour >> 24);
        SurfaceRect found;
        if (::getColorBoundsRect(
                core->surface(), toSurface(wholeOf(core)), mask, colour, &found, boolArg(call, 2, true)))
            newLegacyRectangle(
                call, found.xmin, found.ymin, found.xmax - found.xmin, found.ymax - found.ymin);
        break;
    }
    case kPerlinNoise:
        if (n >= 6)
            result(perlinNoise(call, core));
        break;
    case kColorTransform: {
        if (n < 2)
            break;
        SRECT r;
        double values[8];
        if (!valueToRect(player, call.arguments[0], &r)) {
            result(-2);
            break;
        }
        if (!readColorTransform(player, call.arguments[1], values)) {
            result(-3);
            break;
        }
        const ColorTransform cx = ColorTransform::fromDoubles(values);
        const SurfaceRect inside { std::max(r.xmin, 0), std::min(r.xmax, core->getWidth()),
            std::max(r.ymin, 0), std::min(r.ymax, core->getHeight()) };
        if (cx.flags && !r.isEmpty() && !inside.isEmpty() && core->pixelsValid())
            applyColorTransformToSurface(core->surface(), inside, cx, nullptr);
        core->markChanged(r, true);
        break;
    }
    case kHitTest:
        if (n >= 3)
            hitTest(call, core);
        break;
    case kPaletteMap:
        if (n >= 4)
            result(paletteMap(call, core));
        break;
    case kMerge:
        if (n >= 6)
            result(merge(call, core));
        break;
    case kNoise: {
        if (n < 1)
            break;
        const uint32_t low = uint32_t(std::clamp(intArg(call, 1, 0), 0, 255));
        const uint32_t high = uint32_t(std::clamp(intArg(call, 2, 255), int32_t(low), 255));
        const SRECT whole = wholeOf(core);
        core->noise(
            whole, intArg(call, 0, 0), low, high, uint32_t(intArg(call, 3, 7)), boolArg(call, 4, false));
        core->markChanged(whole, true);
        result(0);
        break;
    }
    case kCopyChannel:
        if (n >= 5)
            result(copyChannel(call, core));
        break;
    case kClone: {
        auto* copy = new BitmapDataCore(player, core, true);
        if (!copy->hasPixels()) {
            copy->removeUser(nullptr);
            break;
        }
        claimForScript(copy);
        LegacyScriptObject* object = player->newLegacyObject(0);
        if (LegacyScriptObject* prototype = self->prototype())
            object->setProto(ScriptAtom::object(prototype), 0);
        bind(object, copy);
        call.result = ScriptAtom::object(object);
        break;
    }
    case kDispose: {
        const SRECT former = boundsOf(core);
        core->dispose();
        core->markChanged(former, true);
        break;
    }
    case kGenerateFilterRect: {
        SRECT r;
        if (n < 2 || !valueToRect(player, call.arguments[0], &r))
            break;
        const SBitmapFilter* filter = legacyFilterRecord(call.arguments[1]);
        if (!filter) {
            result(-2);
            break;
        }
        const SurfaceRect bounds { 0, core->getWidth(), 0, core->getHeight() };
        SurfaceRect clipped { std::max(r.xmin, 0), std::min(r.xmax, bounds.xmax), std::max(r.ymin, 0),
            std::min(r.ymax, bounds.ymax) };
        if (clipped.isEmpty())
            clipped = SurfaceRect {};
        SurfaceRect out;
        if (filter->generateRect(bounds, clipped, &out, 1, FilterScale {}))
            newLegacyRectangle(
                call, out.xmin, out.ymin, double(out.xmax) - out.xmin, double(out.ymax) - out.ymin);
        break;
    }
    case kCompare: {
        if (n < 1)
            break;
        BitmapDataCore* other = nativeBitmapOfValue(player, call.arguments[0]);
        if (!other || !other->surface()) {
            result(-2);
            break;
        }
        BitmapDataCore* difference = nullptr;
        const int32_t code = compareBitmapData(core, other, &difference);
        if (!difference) {
            result(code);
            break;
        }
        wrapLegacyBitmapData(call, difference);
        // The comparison's own reference goes; the object's stays.
        difference->removeUser(nullptr);
        break;
    }
    case kWidth:
        result(core->getWidth());
        break;
    case kHeight:
        result(core->getHeight());
        break;
    case kRectangle:
        newLegacyRectangle(call, 0, 0, core->getWidth(), core->getHeight());
        break;
    case kTransparent:
        call.result.setBoolean(core->transparent());
        break;
    default:
        break;
    }
}

} // namespace legacybitmapdata

using namespace legacybitmapdata;

void releaseLegacyBitmapData(LegacyScriptObject*, void* data)
{
    auto* core = static_cast<BitmapDataCore*>(data);
    if (!core)
        return;
    core->setScriptOwned(false);
    core->updateMemoryAccounting();
    core->removeUser(nullptr);
}

BitmapDataCore* nativeBitmapOfValue(CorePlayer*, ScriptAtom value, bool commit)
{
    const ScriptAtom v = value.resolved();
    BitmapDataCore* core = nullptr;
    if (v.isObject()) {
        if (v.objectValue()->kind() != kKindBitmapData)
            return nullptr;
        core = static_cast<BitmapDataCore*>(v.objectValue()->nativeData());
    } else if (v.typeCode() == kAtomTypeClip) {
        // A clip whose node shows an attached bitmap.
        ScriptThread* clip = v.toScriptThread();
        SObject* node = clip ? clip->rootObject() : nullptr;
        const BitmapReference* holder = node && node->characterType() == CharacterDefinition::kBitmapShape
            ? node->bitmapHolder()
            : nullptr;
        core = holder ? dynamic_cast<BitmapDataCore*>(holder->core) : nullptr;
    }
    if (core && commit)
        core->commitChanges();
    return core;
}

int32_t readBitmapRectPointArguments(
    LegacyNativeCall& call, BitmapDataCore** bitmap, SRECT* rect, SPOINT* point)
{
    if (call.argumentCount < 1)
        return -2;
    BitmapDataCore* core = nativeBitmapOfValue(call.player, call.arguments[0]);
    if (!core)
        return -2;
    if (!core->hasPixels())
        return -3;
    if (call.argumentCount < 2 || !valueToRect(call.player, call.arguments[1], rect))
        return -4;
    if (call.argumentCount < 3 || !readPoint(call.player, call.arguments[2], point))
        *point = SPOINT { 0, 0 };
    *bitmap = core;
    return 0;
}

void wrapLegacyBitmapData(LegacyNativeCall& call, BitmapDataCore* bitmap)
{
    CorePlayer* player = call.player;
    call.result = ScriptAtom::undefined();
    LegacyScriptObject* vexa = objectMember(player, player->getGlobalObject(true), "vexa");
    LegacyScriptObject* classObject
        = objectMember(player, objectMember(player, vexa, "display"), "BitmapData");
    ScriptAtom prototype = ScriptAtom::undefined();
    if (!classObject || !player->getPropertyByName(classObject, "prototype", &prototype))
        return;
    LegacyScriptObject* object = player->newLegacyObject(0);
    bitmap->addUser(nullptr);
    bind(object, bitmap);
    object->setMemberByName("constructor", ScriptAtom::object(classObject), 3);
    object->setProto(prototype.resolved(), 3);
    call.result = ScriptAtom::object(object);
}

void bitmapDataNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    ThreadHandleRef hold(call.clip);
    preconvert(call);
    if (hold.died())
        return;
    const ScriptAtom self = call.thisValue.resolved();
    LegacyScriptObject* object = self.isObject() ? player->toLegacyObject(self) : nullptr;
    if (!object)
        return;
    if (call.methodId == kConstructor) {
        construct(call, object);
        return;
    }
    if (call.methodId == kLoadBitmap) {
        loadBitmap(call, object);
        return;
    }
    method(call, object);
}
