// legacy/objects/bitmap/LegacyDrawingNatives.cpp: the drawing interface of
// legacy movie clips (901). Arguments in pixels, colour words, gradient
// descriptions and matrices become commands of the clip node's drawing.
// Missing or wrongly typed arguments end a call silently.
#include "legacy/objects/bitmap/LegacyBitmapNatives.h"

#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace legacydrawing {

enum : uint64_t {
    kCreateEmptyMovieClip = 0,
    kBeginFill = 1,
    kBeginGradientFill = 2,
    kMoveTo = 3,
    kLineTo = 4,
    kCurveTo = 5,
    kLineStyle = 6,
    kEndFill = 7,
    kClear = 8,
    kLineGradientStyle = 9,
    kBeginBitmapFill = 11,
    kGetScale9Grid = 12,
    kSetScale9Grid = 13,
};

constexpr uint32_t kReflect = 0x800;
constexpr uint32_t kRepeat = 0x1000;
constexpr uint32_t kLinearRGB = 0x200;

constexpr const char* kGradientMatrixMembers[]
    = { "a", "b", "c", "d", "e", "g", "h", "r", "w", "x", "y", "tx", "ty", nullptr };

std::string textOf(CorePlayer* player, ScriptAtom value)
{
    VexaString out;
    player->valueToVexaString(value, out);
    return out.c_str() ? out.c_str() : "";
}

// Pixels to twips: NaN 0, other values truncated and saturated.
int32_t twips(CorePlayer* player, ScriptAtom value)
{
    return truncateToInt32Saturated(player->toNumber(value, false) * 20);
}

// A gradient's matrix argument: its numeric members, and the text of its
// "matrixType" when that is a text or an object (a String object).
void snapshotGradientMatrix(CorePlayer* player, ScriptAtom& value)
{
    const ScriptAtom v = value.resolved();
    if (!v.isObject())
        return;
    ScriptAtom type = ScriptAtom::undefined();
    const bool typed = player->getPropertyByName(v.objectValue(), "matrixType", &type)
        && (type.resolved().isObject() || type.resolved().isText());
    const std::string typeText = typed ? textOf(player, type) : "";
    snapshotNumericMembers(player, value, kGradientMatrixMembers);
    if (typed && value.isObject())
        value.objectValue()->setStringByName("matrixType", typeText.c_str());
}

bool gradientArgumentsFit(int n, int version)
{
    return n == 5 || (version >= 8 && n >= 5 && n <= 8);
}

void preconvert(LegacyNativeCall& call, int version)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    ScriptAtom* a = call.arguments;
    auto number = [&](int i) {
        if (i < n)
            player->coerceObjectToNumberInPlace(a[i]);
    };
    auto text = [&](int i) {
        if (i < n)
            player->coerceObjectToStringInPlace(a[i]);
    };
    switch (call.methodId) {
    case kCreateEmptyMovieClip:
        if (n >= 2) {
            player->coerceObjectToNameInPlace(a[0]);
            number(1);
        }
        break;
    case kBeginFill:
        number(0);
        number(1);
        break;
    case kBeginGradientFill:
    case kLineGradientStyle:
        if (n < 1 || a[0].resolved().isUndefined() || !gradientArgumentsFit(n, version))
            break;
        text(0);
        snapshotGradientMatrix(player, a[4]);
        text(5);
        text(6);
        if (n == 8)
            number(7);
        break;
    case kMoveTo:
    case kLineTo:
        if (n >= 2) {
            number(0);
            number(1);
        }
        break;
    case kCurveTo:
        if (n >= 4)
            for (int i = 0; i < 4; ++i)
                number(i);
        break;
    case kLineStyle:
        for (int i = 0; i < 3; ++i)
            number(i);
        if (version >= 8 && n >= 5) {
            text(4);
            text(5);
            text(6);
            number(7);
        }
        break;
    case kBeginBitmapFill:
        if (n >= 1)
            nativeTargetToClipReference(call, a[0]);
        if (n >= 2)
            snapshotMatrixArgument(player, a[1]);
        break;
    case kSetScale9Grid:
        if (n == 1)
            snapshotRectArgument(player, a[0]);
        break;
    default:
        break;
    }
}

// The clip's display node this designates.
SObject* clipNode(LegacyNativeCall& call)
{
    const ScriptAtom self = call.thisValue.resolved();
    ScriptThread* clip = nullptr;
    if (self.typeCode() == kAtomTypeClip)
        clip = self.toScriptThread();
    else if (LegacyScriptObject* object = self.isObject() ? call.player->toLegacyObject(self) : nullptr)
        clip = object->getScriptThread();
    return clip ? clip->rootObject() : nullptr;
}

// Alpha percent: the integer value below version 8, the number from 8 on.
float alphaPercent(CorePlayer* player, ScriptAtom value, int version)
{
    if (version < 8)
        return float(player->valueToInteger(value));
    const double v = player->toNumber(value, false);
    return std::isnan(v) ? NAN : float(std::clamp(v, -1e30, 1e30));
}

void lineStyle(LegacyNativeCall& call, SObject* node, VectorDrawing* drawing, int version)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    const bool noLine = n < 1 || call.arguments[0].resolved().isUndefined();
    const int32_t thickness
        = noLine ? 1 : truncateToInt32Saturated(player->toNumber(call.arguments[0], false));
    const uint32_t colour = n >= 2 ? uint32_t(player->valueToInteger(call.arguments[1])) : 0;
    const float alpha = n >= 3 ? alphaPercent(player, call.arguments[2], version) : 100.0f;
    uint16_t flags = 0;
    int32_t miterLimit = 768;
    if (version >= 8 && n >= 4) {
        flags = player->valueToBoolean(call.arguments[3]) ? 1 : 0;
        if (n >= 5) {
            const std::string scale = textOf(player, call.arguments[4]);
            flags |= scale == "vertical" ? 2 : scale == "horizontal" ? 4 : scale == "none" ? 6 : 0;
        }
        if (n >= 6) {
            const std::string caps = textOf(player, call.arguments[5]);
            flags |= caps == "none" ? 0x140 : caps == "square" ? 0x280 : 0;
        }
        if (n >= 7) {
            const std::string joints = textOf(player, call.arguments[6]);
            if (joints == "bevel") {
                flags |= 0x10;
                miterLimit = 0;
            } else if (joints == "miter") {
                flags |= 0x20;
                miterLimit = 768;
            }
        }
        if (n >= 8)
            miterLimit = truncateToInt32Saturated(player->toNumber(call.arguments[7], false) * 256);
    }
    drawing->lineStyle(node, thickness, colour, noLine, flags, miterLimit, alpha);
}

// The member of a snapshot by name as a number; false when missing.
bool numberMember(CorePlayer* player, LegacyScriptObject* object, const char* name, double* out)
{
    ScriptAtom value = ScriptAtom::undefined();
    if (!player->getPropertyByName(object, name, &value))
        return false;
    *out = player->toNumber(value, false);
    return true;
}

bool gradientMatrix(CorePlayer* player, ScriptAtom value, MATRIX* m)
{
    m->setIdentity(player);
    if (readLegacyMatrixArgument(player, value, m))
        return true;
    LegacyScriptObject* object = value.resolved().isObject() ? value.resolved().objectValue() : nullptr;
    if (!object)
        return false;
    ScriptAtom type = ScriptAtom::undefined();
    if (player->getPropertyByName(object, "matrixType", &type) && textOf(player, type) == "box") {
        double x, y, w, h, r;
        if (!numberMember(player, object, "x", &x) || !numberMember(player, object, "y", &y)
            || !numberMember(player, object, "w", &w) || !numberMember(player, object, "h", &h)
            || !numberMember(player, object, "r", &r))
            return false;
        const double degrees = r * 180 / 3.141592653589793;
        MATRIX scale, rotation;
        if (m->isFloat()) {
            scale.setScaleFloat(float(w * 20 / 32768), float(h * 20 / 32768));
            rotation.setRotationFloat(float(degrees));
        } else {
            scale.setScaleFixed(truncateToInt32Saturated(w * 20 / 32768 * 65536),
                truncateToInt32Saturated(h * 20 / 32768 * 65536));
            rotation.setRotationFixed(truncateToInt32Saturated(degrees * 65536));
        }
        MATRIX::concat(scale, rotation, m);
        m->tx = truncateToInt32Saturated((x + w / 2) * 20);
        m->ty = truncateToInt32Saturated((y + h / 2) * 20);
        return true;
    }
    double a, b, d, e, g, h;
    if (!numberMember(player, object, "a", &a) || !numberMember(player, object, "b", &b)
        || !numberMember(player, object, "d", &d) || !numberMember(player, object, "e", &e)
        || !numberMember(player, object, "g", &g) || !numberMember(player, object, "h", &h))
        return false;
    const double k = 20.0 / 32768;
    m->set(truncateToInt32Saturated(g * 20), truncateToInt32Saturated(h * 20), a * k, b * k, d * k, e * k);
    return true;
}

void gradient(LegacyNativeCall& call, SObject* node, VectorDrawing* drawing, int version)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    const bool line = call.methodId == kLineGradientStyle;
    MATRIX m;
    m.setIdentity(player);
    if (n < 1 || call.arguments[0].resolved().isUndefined()) {
        // An empty description: the drawing ends the fill.
        drawing->beginGradientFill(node, false, 0, nullptr, nullptr, nullptr, m, 0, line);
        return;
    }
    if (!gradientArgumentsFit(n, version))
        return;
    uint32_t flags = 0;
    const std::string type = textOf(player, call.arguments[0]);
    if (n >= 6) {
        const std::string spread = textOf(player, call.arguments[5]);
        flags |= spread == "reflect" ? kReflect : spread == "repeat" ? kRepeat : 0;
    }
    if (n >= 7 && textOf(player, call.arguments[6]) == "linearRGB")
        flags |= kLinearRGB;
    bool linear;
    if (type == "radial" && n == 8) {
        const double focal = player->toNumber(call.arguments[7], false) * 255;
        const int32_t ratio = std::clamp(truncateToInt32Saturated(focal), -255, 255);
        flags |= uint32_t(ratio) & 0x1FF;
        linear = false;
    } else if (type == "linear" || type == "radial") {
        linear = type == "linear";
    } else {
        return;
    }
    LegacyScriptObject* lists[3];
    for (int i = 0; i < 3; ++i) {
        const ScriptAtom v = call.arguments[1 + i].resolved();
        if (!v.isObject())
            return;
        lists[i] = v.objectValue();
    }
    if (!call.arguments[4].resolved().isObject())
        return;
    const int32_t length = lists[0]->getLength();
    if (length < 0 || lists[1]->getLength() != length || lists[2]->getLength() != length)
        return;
    const int32_t count = std::min(length, version < 8 ? 8 : 16);
    uint32_t colours[16];
    float alphas[16];
    int32_t ratios[16];
    auto element = [](LegacyScriptObject* list, int32_t i) {
        ScriptAtom out = ScriptAtom::undefined();
        list->getElementAt(i, &out);
        return out.resolved();
    };
    // Before version 8 only numbers count; anything else is 0.
    auto oldInteger = [&](ScriptAtom v) {
        return v.isNumeric() ? truncateToInt32Saturated(player->toNumber(v, false)) : 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        const ScriptAtom c = element(lists[0], i), a = element(lists[1], i), r = element(lists[2], i);
        if (version < 8) {
            colours[i] = uint32_t(oldInteger(c));
            alphas[i] = float(oldInteger(a));
            ratios[i] = oldInteger(r);
        } else {
            colours[i] = uint32_t(player->valueToInteger(c));
            alphas[i] = float(std::clamp(player->toNumber(a, false), -1e30, 1e30));
            ratios[i] = player->valueToInteger(r);
        }
    }
    if (!gradientMatrix(player, call.arguments[4], &m))
        return;
    drawing->beginGradientFill(node, linear, uint32_t(count), colours, alphas, ratios, m, flags, line);
}

void bitmapFill(LegacyNativeCall& call, SObject* node, VectorDrawing* drawing)
{
    CorePlayer* player = call.player;
    const int n = call.argumentCount;
    if (n < 1)
        return;
    BitmapDataCore* bitmap = nativeBitmapOfValue(player, call.arguments[0]);
    if (!bitmap)
        return;
    MATRIX m;
    m.setIdentity(player);
    MATRIX read;
    if (n >= 2 && readMatrix(player, call.arguments[1], &read))
        m.set(read.tx, read.ty, read.getA() * 20, read.getB() * 20, read.getC() * 20, read.getD() * 20);
    else
        m.set(0, 0, 20, 0, 0, 20);
    const bool noRepeat = n >= 3 ? !player->valueToBoolean(call.arguments[2]) : false;
    const bool smoothing = n >= 4 ? player->valueToBoolean(call.arguments[3]) : false;
    drawing->beginBitmapFill(
        node, std::make_unique<BitmapReference>(bitmap, node, nullptr), m, noRepeat, smoothing, false);
}

} // namespace legacydrawing

using namespace legacydrawing;

void drawingNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    const int version = player->currentQMVVersion();
    {
        ThreadHandleRef hold(call.clip);
        preconvert(call, version);
        if (hold.died())
            return;
    }
    SObject* node = clipNode(call);
    if (!node)
        return;
    const int n = call.argumentCount;
    switch (call.methodId) {
    case kSetScale9Grid:
        setNodeGridRect(node, call);
        return;
    case kGetScale9Grid: {
        const SRECT& grid = node->scale9Grid();
        if (!grid.isEmpty())
            newLegacyRectangle(call, grid.xmin / 20, grid.ymin / 20, (int64_t(grid.xmax) - grid.xmin) / 20,
                (int64_t(grid.ymax) - grid.ymin) / 20);
        return;
    }
    case kCreateEmptyMovieClip:
        placeLegacyClip(call, false, node->thread());
        return;
    default:
        break;
    }
    VectorDrawing* drawing = node->ensureVectorDrawing();
    if (!drawing)
        return;
    switch (call.methodId) {
    case kBeginFill: {
        const bool noFill = n < 1 || call.arguments[0].resolved().isUndefined();
        const uint32_t colour = noFill ? 0xFFFFFF : uint32_t(player->valueToInteger(call.arguments[0]));
        const float alpha = n >= 2 ? alphaPercent(player, call.arguments[1], version) : 100.0f;
        drawing->beginFill(node, colour, noFill, alpha);
        break;
    }
    case kMoveTo:
    case kLineTo:
        if (n >= 2) {
            const int32_t x = twips(player, call.arguments[0]), y = twips(player, call.arguments[1]);
            if (call.methodId == kMoveTo)
                drawing->moveTo(node, x, y);
            else
                drawing->lineTo(node, x, y);
        }
        break;
    case kCurveTo:
        if (n >= 4)
            drawing->curveTo(node, twips(player, call.arguments[0]), twips(player, call.arguments[1]),
                twips(player, call.arguments[2]), twips(player, call.arguments[3]));
        break;
    case kLineStyle:
        lineStyle(call, node, drawing, version);
        break;
    case kEndFill:
        drawing->endFill(node);
        break;
    case kClear:
        drawing->clear(node);
        break;
    case kBeginGradientFill:
    case kLineGradientStyle:
        gradient(call, node, drawing, version);
        break;
    case kBeginBitmapFill:
        bitmapFill(call, node, drawing);
        break;
    default:
        break;
    }
}
