// render/software/drawing/GraphicsDataReading.cpp: readGraphicsData, the
// node's drawing read back as fills, strokes and paths. The node's render
// data is rebuilt in extraction mode, and each run of one fill becomes the
// fill (or the stroke that carries it) followed by the run's path.
#include "render/software/drawing/GraphicsNatives.h"

#include "player/display/GraphicsReadBack.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace graphics {

namespace {

GraphicsDataItem item(GraphicsDataItem::Kind kind)
{
    GraphicsDataItem out;
    out.kind = kind;
    return out;
}

void setMatrix(GraphicsFillData* fill, const MATRIX& m, double scale, int32_t tx, int32_t ty)
{
    fill->matrix[0] = m.getA() * scale;
    fill->matrix[1] = m.getB() * scale;
    fill->matrix[2] = m.getC() * scale;
    fill->matrix[3] = m.getD() * scale;
    fill->matrix[4] = tx;
    fill->matrix[5] = ty;
}

GraphicsFillData solidFill(const ColorFields& fields)
{
    // Translucent colours are stored premultiplied.
    const uint32_t alpha = fields.channels.alpha;
    auto straight
        = [&](uint32_t c) { return alpha && alpha < 255 ? std::min<uint32_t>(c * 255 / alpha, 255) : c; };
    GraphicsFillData fill;
    fill.color = straight(fields.channels.red) << 16 | straight(fields.channels.green) << 8
        | straight(fields.channels.blue);
    fill.alpha = alpha / 255.0;
    return fill;
}

GraphicsFillData gradientFill(const GradientFill& g, MATRIX run)
{
    GraphicsFillData fill;
    fill.kind = GraphicsFillData::kGradient;
    fill.type = g.type == 0x10 ? "linear" : "radial";
    fill.spreadMethod = g.spread == 1 ? "reflect" : g.spread == 2 ? "repeat" : "pad";
    fill.interpolationMethod = (g.interpolation & 1) ? "linearRGB" : "rgb";
    // The fill keeps its focal point in 1/256 of the radius; the drawing
    // recorded it in 1/255.
    fill.focalPointRatio = std::lround(g.focalPoint * 255.0 / 256.0) / 255.0;
    for (int i = 0; i < g.count; ++i) {
        fill.colors.push_back(g.colors[i]);
        fill.alphas.push_back((g.colors[i] >> 24) / 255.0);
        fill.ratios.push_back(g.ratios[i]);
    }
    // The gradient square is in twips, as the script's is in pixels times
    // 20: the linear part reads as it stands, the translation in pixels.
    MATRIX gradient = g.matrix;
    MATRIX placed;
    MATRIX::concat(gradient, run, &placed);
    setMatrix(&fill, placed, 1, placed.tx / 20, placed.ty / 20);
    return fill;
}

GraphicsFillData bitmapFill(const BitmapFill& b, MATRIX run)
{
    GraphicsFillData fill;
    fill.kind = GraphicsFillData::kBitmap;
    fill.bitmap = b.core;
    // Bitmap pixels to twips, then twips to pixels.
    MATRIX style = b.matrix;
    MATRIX placed;
    MATRIX::concat(style, run, &placed);
    setMatrix(&fill, placed, 1 / 20.0, placed.tx / 20, placed.ty / 20);
    return fill;
}

// The fill of a run, or false for a kind the reading does not describe
// (the run is skipped).
bool describeFill(
    const RasterRecordHooks& hooks, const RColor* color, const MATRIX& run, GraphicsFillData* out)
{
    ColorFields fields;
    hooks.readColor(color, &fields);
    if (fields.kind == kFillSolid) {
        *out = solidFill(fields);
        return true;
    }
    GradientFill gradient;
    if (fields.kind == kFillGradient && hooks.readGradient && hooks.readGradient(color, &gradient)) {
        *out = gradientFill(gradient, run);
        return true;
    }
    BitmapFill bitmap;
    if (fields.kind == kFillBitmap && hooks.readBitmap && hooks.readBitmap(color, &bitmap)) {
        *out = bitmapFill(bitmap, run);
        return true;
    }
    return false;
}

} // namespace

std::vector<GraphicsDataItem> readGraphicsData(SObject* node, CorePlayer* player, bool recurse)
{
    std::vector<GraphicsDataItem> out;
    if (!node)
        return out;
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return out;
    GraphicsDataCapture capture;
    TransformState identity;
    identity.matrix.setIdentity(player);
    collectGraphicsData(node, player, identity, recurse, &capture);
    size_t style = 0;
    size_t point = 0;
    size_t command = 0;
    bool stroke = false;
    bool hasFill = false;
    // The path item of the current run in out, if it has a fill.
    size_t path = SIZE_MAX;
    auto endRun = [&]() {
        if (stroke)
            out.push_back(item(GraphicsDataItem::kStroke));
        else if (hasFill)
            out.push_back(item(GraphicsDataItem::kEndFill));
    };
    while (point < capture.points.size()) {
        const SPOINT p = capture.points[point];
        if (p.x == GraphicsDataCapture::kRunMarker && point + 1 < capture.points.size()) {
            endRun();
            const SPOINT rule = capture.points[point + 1];
            point += 2;
            stroke = false;
            hasFill = false;
            path = SIZE_MAX;
            if (style >= capture.styles.size())
                break;
            const MATRIX run = style < capture.matrices.size() ? capture.matrices[style] : MATRIX::identity();
            GraphicsFillData fill;
            if (!describeFill(*hooks, capture.styles[style++], run, &fill))
                continue;
            hasFill = true;
            if (rule.y != 0) {
                GraphicsDataItem strokeItem = item(GraphicsDataItem::kStroke);
                strokeItem.thickness = rule.y / 20.0;
                strokeItem.hasFill = true;
                strokeItem.fill = std::move(fill);
                out.push_back(std::move(strokeItem));
                stroke = true;
            } else {
                GraphicsDataItem fillItem = item(GraphicsDataItem::kFill);
                fillItem.fill = std::move(fill);
                out.push_back(std::move(fillItem));
            }
            GraphicsDataItem pathItem = item(GraphicsDataItem::kPath);
            pathItem.winding = rule.x == 1 ? "evenOdd" : "nonZero";
            out.push_back(std::move(pathItem));
            path = out.size() - 1;
            continue;
        }
        if (command >= capture.commands.size())
            break;
        const uint8_t code = capture.commands[command++];
        const size_t points = code == GraphicsDataCapture::kCurveTo ? 2 : 1;
        for (size_t k = 0; k < points && point < capture.points.size(); ++k, ++point) {
            if (path == SIZE_MAX)
                continue;
            out[path].data.push_back(capture.points[point].x / 20.0);
            out[path].data.push_back(capture.points[point].y / 20.0);
        }
        if (path != SIZE_MAX)
            out[path].commands.push_back(code);
    }
    if (stroke)
        out.push_back(item(GraphicsDataItem::kStroke));
    if (hasFill)
        out.push_back(item(GraphicsDataItem::kEndFill));
    endGraphicsDataCapture(node, player, recurse);
    return out;
}

} // namespace graphics
