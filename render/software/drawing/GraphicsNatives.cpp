// render/software/drawing/GraphicsNatives.cpp: argument checks and
// conversions of the drawing natives, then the buffer's appends.
#include "render/software/drawing/GraphicsNatives.h"

#include "player/display/GraphicsReadBack.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace graphics {

namespace {

bool is(const char* text, const char* word)
{
    return text && std::strcmp(text, word) == 0;
}

// The script's ToInt32: modulo 2^32, NaN and infinities 0.
int32_t toInt32(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double wrapped = std::fmod(std::trunc(v), 4294967296.0);
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return int32_t(uint32_t(positive));
}

// Truncation toward zero, clamped to the int32 range, NaN 0.
int32_t truncated(double v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// alpha x 100 in single precision, clamped to percent (NaN 0).
float alphaPercent(double alpha)
{
    const float percent = float(alpha) * 100.0f;
    if (!(percent == percent))
        return 0;
    return std::clamp(percent, 0.0f, 100.0f);
}

VectorDrawing* drawingOf(SObject* node)
{
    return node->ensureVectorDrawing();
}

} // namespace

int32_t toTwips(double pixels)
{
    const double twips = pixels * 20;
    if (!(twips == twips))
        return 0;
    return int32_t(std::clamp(std::nearbyint(twips), -2147483648.0, 2147483647.0));
}

void clear(SObject* node)
{
    if (!node)
        return;
    drawingOf(node)->clear(node);
}

void beginFill(SObject* node, uint32_t color, double alpha)
{
    if (!node)
        return;
    const bool noColor = color == 0xFFFFFFFF;
    drawingOf(node)->beginFill(node, noColor ? 0xFFFFFF : color, noColor, alphaPercent(alpha));
}

GraphicsError gradientStyle(SObject* node, CorePlayer* player, bool isLine, const char* type,
    const std::vector<double>* colors, const std::vector<double>* alphas, const std::vector<double>* ratios,
    const ScriptMatrix* matrix, const char* spreadMethod, const char* interpolationMethod,
    double focalPointRatio)
{
    if (!node)
        return {};
    if (!type)
        return GraphicsError { kNullParameter, "type" };
    if (!colors)
        return GraphicsError { kNullParameter, "colors" };
    uint32_t flags = 0;
    if (is(spreadMethod, "reflect"))
        flags |= GradientFlags::kReflect;
    else if (is(spreadMethod, "repeat"))
        flags |= GradientFlags::kRepeat;
    if (is(interpolationMethod, "linearRGB"))
        flags |= GradientFlags::kLinearRGB;
    bool linear = false;
    if (is(type, "radial")) {
        const double focal = std::clamp(std::nearbyint(focalPointRatio * 255), -255.0, 255.0);
        const int32_t value = focal == focal ? int32_t(focal) : 0;
        flags |= uint32_t(value) & GradientFlags::kFocalMask;
    } else if (is(type, "linear")) {
        linear = true;
    } else {
        return GraphicsError { kNotAcceptedValue, "type" };
    }
    const size_t n = colors->size();
    if ((alphas && alphas->size() != n) || (ratios && ratios->size() != n))
        return {};
    const uint32_t count = uint32_t(std::min<size_t>(n, 16));
    uint32_t stopColors[16];
    float stopAlphas[16];
    int32_t stopRatios[16];
    for (uint32_t i = 0; i < count; ++i) {
        stopColors[i] = uint32_t(toInt32((*colors)[i]));
        stopAlphas[i] = alphas ? float((*alphas)[i] * 100) : 100.0f;
        stopRatios[i] = ratios ? toInt32((*ratios)[i]) : int32_t(i * 255 / std::max<uint32_t>(count - 1, 1));
    }
    MATRIX m;
    m.setIdentity(node->displayList() ? player : nullptr);
    if (matrix)
        m.set(toTwips(matrix->tx), toTwips(matrix->ty), matrix->a, matrix->b, matrix->c, matrix->d);
    else
        m.set(0, 0, 125.0 / 1024, 0, 0, 125.0 / 1024);
    drawingOf(node)->beginGradientFill(
        node, linear, count, stopColors, stopAlphas, stopRatios, m, flags, isLine);
    return {};
}

GraphicsError bitmapStyle(
    SObject* node, bool isLine, SBitmapCore* bitmap, const ScriptMatrix* matrix, bool repeat, bool smooth)
{
    if (!node)
        return {};
    if (!bitmap)
        return GraphicsError { kNullParameter, "bitmap" };
    // Bitmap data still showing a library bitmap gets pixels of its own
    // first: without them neither raster could draw it, and it is no
    // disposed one to refuse.
    const BitmapUserHooks* users = BitmapUserHooks::get();
    if (users && users->commitChanges && users->countsUsers(bitmap))
        users->commitChanges(bitmap);
    if (!bitmap->hasBits() && !bitmap->isSurfaceBacked())
        return GraphicsError { kInvalidBitmapData, nullptr };
    MATRIX m;
    if (matrix)
        m.set(truncated(matrix->tx * 20), truncated(matrix->ty * 20), matrix->a * 20, matrix->b * 20,
            matrix->c * 20, matrix->d * 20);
    else
        m.set(0, 0, 20, 0, 0, 20);
    // Registered with the core: it holds the bitmap data's pixels while the
    // drawing shows them, and tells the node when they change.
    auto reference = std::make_unique<BitmapReference>(bitmap, node, nullptr);
    drawingOf(node)->beginBitmapFill(node, std::move(reference), m, !repeat, smooth, isLine);
    return {};
}

void lineStyle(SObject* node, double thickness, uint32_t color, double alpha, bool pixelHinting,
    const char* scaleMode, const char* caps, const char* joints, double miterLimit)
{
    if (!node)
        return;
    const bool noStroke = !(thickness == thickness);
    // Whole pixels (nearest, ties to even), clamped before the conversion.
    const int32_t pixels = noStroke ? 0 : int32_t(std::clamp(std::nearbyint(thickness), 0.0, 255.0));
    uint16_t flags = pixelHinting ? LineFlags::kPixelHinting : 0;
    if (is(scaleMode, "vertical"))
        flags |= LineFlags::kScaleVertical;
    else if (is(scaleMode, "horizontal"))
        flags |= LineFlags::kScaleHorizontal;
    else if (is(scaleMode, "none"))
        flags |= LineFlags::kScaleNone;
    if (is(caps, "none"))
        flags |= LineFlags::kCapsNone;
    else if (is(caps, "square"))
        flags |= LineFlags::kCapsSquare;
    int32_t miter = 768;
    if (is(joints, "bevel")) {
        flags |= LineFlags::kBevel;
    } else if (is(joints, "miter")) {
        flags |= LineFlags::kMiter;
        miter = truncated(miterLimit * 256);
    }
    drawingOf(node)->lineStyle(node, pixels, color, noStroke, flags, miter, alphaPercent(alpha));
}

void moveTo(SObject* node, double x, double y)
{
    if (!node)
        return;
    drawingOf(node)->moveTo(node, toTwips(x), toTwips(y));
}

void lineTo(SObject* node, double x, double y)
{
    if (!node)
        return;
    drawingOf(node)->lineTo(node, toTwips(x), toTwips(y));
}

void curveTo(SObject* node, double controlX, double controlY, double anchorX, double anchorY)
{
    if (!node)
        return;
    drawingOf(node)->curveTo(node, toTwips(controlX), toTwips(controlY), toTwips(anchorX), toTwips(anchorY));
}

void cubicCurveTo(SObject* node, double controlX1, double controlY1, double controlX2, double controlY2,
    double anchorX, double anchorY)
{
    if (!node)
        return;
    drawingOf(node)->cubicCurveTo(node, toTwips(controlX1), toTwips(controlY1), toTwips(controlX2),
        toTwips(controlY2), toTwips(anchorX), toTwips(anchorY));
}

void endFill(SObject* node)
{
    if (!node)
        return;
    drawingOf(node)->endFill(node);
}

GraphicsError drawPath(
    SObject* node, const std::vector<int32_t>* commands, const std::vector<double>* data, const char* winding)
{
    if (!node)
        return {};
    VectorDrawing* drawing = drawingOf(node);
    if (!commands || !data || commands->empty() || data->empty())
        return {};
    if (data->size() % 2)
        return GraphicsError { kInvalidParameter, nullptr };
    uint32_t rule = kWindingEvenOdd;
    if (is(winding, "nonZero"))
        rule = kWindingNonZero;
    else if (winding && !is(winding, "evenOdd"))
        return GraphicsError { kNotAcceptedValue, "winding" };
    // The store's arrays hold at most 0x3FFFFFFF entries; longer input ends
    // the process there, so nothing here narrows a size silently.
    drawing->drawPath(node, commands->data(), uint32_t(std::min<size_t>(commands->size(), UINT32_MAX - 2)),
        data->data(), uint32_t(std::min<size_t>(data->size(), UINT32_MAX - 2)), rule);
    return {};
}

GraphicsError drawTriangles(SObject* node, const std::vector<double>* vertices,
    const std::vector<int32_t>* indices, const std::vector<double>* uvtData, const char* culling)
{
    if (!node)
        return {};
    VectorDrawing* drawing = drawingOf(node);
    if (!vertices || vertices->empty())
        return {};
    const size_t n = vertices->size();
    if (indices ? indices->size() % 3 != 0 : n % 6 != 0)
        return GraphicsError { kInvalidParameter, nullptr };
    if (uvtData && uvtData->size() != (n & ~size_t(1)) && uvtData->size() != n / 2 * 3)
        return GraphicsError { kInvalidParameter, nullptr };
    int32_t cull = 0;
    if (is(culling, "positive"))
        cull = 1;
    else if (is(culling, "negative"))
        cull = -1;
    else if (culling && !is(culling, "none"))
        return GraphicsError { kNotAcceptedValue, "culling" };
    auto size32 = [](size_t size) { return uint32_t(std::min<size_t>(size, UINT32_MAX)); };
    drawing->drawTriangles(node, vertices->data(), size32(n), indices ? indices->data() : nullptr,
        indices ? size32(indices->size()) : 0, uvtData ? uvtData->data() : nullptr,
        uvtData ? size32(uvtData->size()) : 0, cull);
    return {};
}

void copyFrom(SObject* node, SObject* source)
{
    if (!node)
        return;
    VectorDrawing* from = source ? source->vectorDrawing() : nullptr;
    node->installVectorDrawing(from ? from->clone(node) : nullptr);
}

} // namespace graphics
