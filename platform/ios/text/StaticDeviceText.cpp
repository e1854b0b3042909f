// platform/ios/text/StaticDeviceText.cpp: the platform's drawer of static
// text in device fonts. A font is taken when the host has it installed
// (the generic names standing for their families); each run's codes are
// that font's glyphs, their outlines filled by the display list's raster
// at the run's pixel size and positions, in the run's colour under the
// node's colour transform.
#include "platform/ios/text/StaticDeviceText.h"

#include "platform/ios/text/DeviceFontNames.h"
#include "platform/ios/text/DeviceUIFonts.h"
#include "platform/ios/text/UIFont.h"
#include "player/display/DeviceText.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/PathData.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "render/software/raster/RColor.h"
#include "text/classic/ECharFormat.h"
#include "text/engine/TextLayoutContext.h"
#include "text/fonts/FontEngine.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace fontengine;

namespace {

// Larger glyphs than this many raster units an em are not drawn (their
// outlines would overflow the edge coordinates).
constexpr int64_t kMostUnitsPerEm = 32000;

std::string faceOf(const char* name, int32_t length)
{
    return name && length > 0 ? std::string(mapGenericDeviceFont(std::string(name, size_t(length)).c_str()))
                              : std::string();
}

// The font is taken only when the host has it installed: a name the
// system font would stand in for leaves the text to its outlines.
bool acceptsFont(void*, const char* name, int32_t length, uint8_t)
{
    const std::string face = faceOf(name, length);
    return !face.empty() && CTDeviceFontProbe().fontExists(face.c_str());
}

// The engine's instance of the run's font in its style (information flags
// 0x02 bold, 0x04 italic), as the device's fields choose it.
FontInstance* runFont(const DeviceTextRun& run)
{
    const std::string face = faceOf(run.fontName, run.fontNameLength);
    const bool bold = (run.fontFlags & 0x02) != 0;
    const bool italic = (run.fontFlags & 0x04) != 0;
    UIFont* font = nullptr;
    if (face.empty()
        || !findOrCreateDeviceUIFont(&DeviceFontCache::shared(), face.c_str(),
            uiStyleOf((bold ? ECharFormat::kBold : 0) | (italic ? ECharFormat::kItalic : 0)),
            std::max(run.size, 1), &font)
        || !font)
        return nullptr;
    TextLayoutContext* context = TextLayoutContext::get();
    FontInstance* engine
        = context ? context->findDeviceFont(font->familyName().c_str(), bold, italic) : nullptr;
    return engine ? engine : font->engineFont();
}

// The glyph's outline (16.16 canvas units, y up) at origin (canvas units),
// its contours closed, as moves, lines and quadratic curves.
template <class Move, class Line, class Quad>
void walkGlyphOutline(const GlyphOutline& outline, int64_t originX, int64_t originY, Move&& moveTo,
    Line&& lineTo, Quad&& quadTo)
{
    const auto point = [&](int32_t fx, int32_t fy) {
        const double x = double(originX) + fx / 65536.0;
        const double y = double(originY) - fy / 65536.0;
        return SPOINT { int32_t(std::clamp(std::nearbyint(x), -1.0e9, 1.0e9)),
            int32_t(std::clamp(std::nearbyint(y), -1.0e9, 1.0e9)) };
    };
    SPOINT current {}, start {};
    bool open = false;
    for (uint32_t w = 0; w < outline.wordCount;) {
        const int32_t kind = int32_t(outline.words[w]);
        const int32_t* v = reinterpret_cast<const int32_t*>(outline.words + w + 1);
        const uint32_t points = kind == OutlineMove || kind == OutlineLine ? 1 : kind == OutlineQuad ? 2 : 3;
        if (w + 1 + points * 2 > outline.wordCount)
            break;
        if (kind == OutlineMove) {
            if (open && (current.x != start.x || current.y != start.y))
                lineTo(current, start);
            current = start = point(v[0], v[1]);
            moveTo(start);
            open = true;
        } else if (kind == OutlineQuad) {
            const SPOINT to = point(v[2], v[3]);
            quadTo(current, point(v[0], v[1]), to);
            current = to;
        } else {
            const SPOINT to = kind == OutlineLine ? point(v[0], v[1]) : point(v[4], v[5]);
            lineTo(current, to);
            current = to;
        }
        w += 1 + points * 2;
    }
    if (open && (current.x != start.x || current.y != start.y))
        lineTo(current, start);
}

void drawRun(void* context, const DeviceTextRun& run)
{
    auto* canvas = static_cast<DeviceTextCanvas*>(context);
    const RasterRecordHooks* hooks = rasterRecordHooks();
    SObject* node = canvas ? canvas->node : nullptr;
    FontInstance* font = runFont(run);
    const int64_t scale = canvas ? std::max(canvas->rasterScale, 1) : 1;
    const int64_t unitsPerEm = int64_t(run.size) * scale;
    const int64_t wideUnitsPerEm = unitsPerEm * run.horizontalScale / 65536;
    if (!node || (!hooks && !canvas->paths) || !font || run.count <= 0 || unitsPerEm <= 0
        || unitsPerEm > kMostUnitsPerEm || wideUnitsPerEm <= 0 || wideUnitsPerEm > kMostUnitsPerEm)
        return;
    const DeviceTextCanvas::Paths* paths = canvas->paths;
    // In software each run one fill, above the runs before it.
    EdgeBuilder builder;
    if (!paths) {
        uint32_t layer = 1;
        for (const RColor* at = node->colors; at; at = at->next)
            layer = std::max(layer, at->layerOrder + 1);
        RColor* fill = hooks->newColor(canvas->raster, node->colors);
        node->colors = fill;
        hooks->setLayerOrder(fill, layer);
        hooks->setSolid(fill, canvas->colorTransform, colorChannelsOf(run.argb | 0xFF000000));
        builder.init(nullptr, node->renderTarget(), &node->edges);
        if (!node->renderTarget())
            builder.displayList = node->displayList();
        builder.fill0 = fill;
        builder.fillMode = uint8_t(kWindingNonZero);
    }
    FontStatus status = 0;
    GlyphScaler* scaler
        = glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, 0);
    if (!scaler)
        return;
    glyphScalerSetOutlineForm(scaler, &status, OutlineFormQuadratic);
    const GlyphTransform transform { int32_t(wideUnitsPerEm * 65536), 0, 0, int32_t(unitsPerEm * 65536), 0,
        0 };
    GlyphOutline outline {};
    const int width = run.wideCodes ? 2 : 1;
    for (int32_t i = 0; i < run.count && (i + 1) * width <= run.codeBytes; ++i) {
        // Wide codes are 16-bit little-endian code points, others 8-bit.
        const uint32_t code = run.wideCodes ? uint32_t(run.codes[2 * i]) | uint32_t(run.codes[2 * i + 1]) << 8
                                            : uint32_t(run.codes[i]);
        status = 0;
        const uint32_t glyph = fontGlyphForChar(&status, font, code);
        if (status || glyph == 0)
            continue;
        glyphScalerGetOutline(scaler, &status, glyph, &transform, &outline);
        if (status || !outline.words)
            continue;
        const int64_t x = (int64_t(run.pen.x) + run.offsets[i]) * scale;
        const int64_t y = int64_t(run.pen.y) * scale;
        if (paths)
            walkGlyphOutline(
                outline, x, y, [&](SPOINT to) { paths->moveTo(paths->context, to); },
                [&](SPOINT, SPOINT to) { paths->lineTo(paths->context, to); },
                [&](SPOINT, SPOINT control, SPOINT to) { paths->quadTo(paths->context, control, to); });
        else
            walkGlyphOutline(
                outline, x, y, [](SPOINT) {},
                [&](SPOINT from, SPOINT to) { builder.addCurve(ShapeCurve::line(from, to)); },
                [&](SPOINT from, SPOINT control, SPOINT to) {
                    builder.addCurve(ShapeCurve { from, control, to, false });
                });
    }
    if (paths)
        paths->fill(paths->context, run.argb | 0xFF000000);
    if (outline.words)
        fontHeapAllocator()->free(fontHeapAllocator(), outline.words);
    glyphScalerDestroy(scaler);
}

const DeviceTextTarget kDrawer { nullptr, &acceptsFont, &drawRun };

} // namespace

void installStaticDeviceText()
{
    setDeviceTextDrawer(&kDrawer);
}
