// text/classic/RichEditDraw.cpp: drawing a field: its device matrix, then
// border and background, and per visible line its runs, underlines and
// bullet, through the field's EDevice.
#include "text/classic/RichEdit.h"

#include "player/core/CorePlayer.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/ScrollWindow.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "text/classic/EDevice.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/TextCodes.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextRenderSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace drawfield {

using textcodes::kSpace;
using textcodes::kTab;
constexpr uint16_t kBullet = 0x2022;
constexpr uint16_t kBulletBefore6 = 0x0095;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
// The bullet hangs this far left of the paragraph's first character.
constexpr int32_t kBulletIndentTwips = 360;
// Layout rectangles are the bounds inset by 2 pixels on every side.
constexpr int32_t kTextInsetTwips = 40;

int32_t truncated(double v)
{
    return int32_t(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

// Four scale and rotation terms differ (compared in the precision the
// player draws with).
bool linearTermsDiffer(const MATRIX& a, const MATRIX& b, bool asFloats)
{
    if (asFloats)
        return float(a.getA()) != float(b.getA()) || float(a.getB()) != float(b.getB())
            || float(a.getC()) != float(b.getC()) || float(a.getD()) != float(b.getD());
    auto fixed = [](double v) { return std::lrint(std::clamp(v * 65536, -2.0e9, 2.0e9)); };
    return fixed(a.getA()) != fixed(b.getA()) || fixed(a.getB()) != fixed(b.getB())
        || fixed(a.getC()) != fixed(b.getC()) || fixed(a.getD()) != fixed(b.getD());
}

} // namespace drawfield

using namespace drawfield;

bool RichEdit::updateDeviceMatrix()
{
    // 1. The node's matrices up to the top of its tree, each with the move
    // of a scroll window in force, or up to the first node drawn from a
    // surface of its own: the field is drawn into that surface, in its
    // raster units.
    if (!m_node)
        return false;
    MATRIX m {};
    bool inSurface = false;
    bool under3D = false;
    const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
    for (SObject* at = m_node; at; at = at->parent()) {
        MATRIX surface;
        if (cached && cached->surfaceMatrix && cached->surfaceMatrix(at, &surface)) {
            MATRIX::concat(m, surface, &m);
            inSurface = true;
            break;
        }
        // A three-dimensional node draws its content into a surface of its
        // own, in its local units at the raster's scale, and projects that:
        // nothing above it places the text, so the walk ends there.
        if (at->is3DActive()) {
            under3D = true;
            break;
        }
        MATRIX own = contentToParentMatrix(at, m_player);
        MATRIX::concat(m, own, &m);
    }
    // 2. The stage's mapping, or a pure scale without a display list or
    // under a three-dimensional node; in a surface nothing more for
    // embedded fonts and pixels for device fonts.
    MATRIX stage {};
    const TextFieldHooks& hooks = textFieldHooks();
    if (inSurface) {
        const int shift = hooks.rasterSupersampleShift ? hooks.rasterSupersampleShift(this) : 0;
        stage.toFloat();
        if (!embedFonts()) {
            stage.setA(1.0 / double(1 << std::clamp(shift, 0, 4)));
            stage.setD(1.0 / double(1 << std::clamp(shift, 0, 4)));
        }
    } else if (DisplayList* list = under3D ? nullptr : m_node->displayList()) {
        if (embedFonts())
            stage = list->getStageMatrix();
        else
            list->getViewMatrix(&stage);
    } else {
        const int shift = hooks.rasterSupersampleShift ? hooks.rasterSupersampleShift(this) : 0;
        const double scale = embedFonts() ? double(1 << std::clamp(shift, 0, 4)) / 20 : 0.05;
        stage.toFloat();
        stage.setA(scale);
        stage.setD(scale);
    }
    const int version = movieVersion();
    if (version >= 10 && m.isFloat() && stage.isFloat())
        MATRIX::concatFloat(m, stage, &m, false);
    else
        MATRIX::concat(m, stage, &m);
    // 3. What changed.
    const bool moved = m.tx != textToDevice.tx || m.ty != textToDevice.ty;
    const bool asFloats = version >= 8 && m_player && m_player->isVersion8Context();
    const bool rescaled = linearTermsDiffer(m, textToDevice, asFloats) || boundsChanged;
    if (!moved && !rescaled)
        return false;
    // 4. Take the new matrix; a rescale drops the cached metrics.
    boundsChanged = false;
    if (rescaled)
        invalidateMetrics();
    textToDevice = m;
    textToDevice.invert(&deviceToText, m_player);
    // 5. The layout rectangle.
    SRECT layout = bounds;
    if (!layout.isEmpty()) {
        layout.xmin = int32_t(std::min<int64_t>(int64_t(bounds.xmin) + kTextInsetTwips, INT32_MAX));
        layout.ymin = int32_t(std::min<int64_t>(int64_t(bounds.ymin) + kTextInsetTwips, INT32_MAX));
        layout.xmax = int32_t(std::max<int64_t>(int64_t(bounds.xmax) - kTextInsetTwips, INT32_MIN + 1));
        layout.ymax = int32_t(std::max<int64_t>(int64_t(bounds.ymax) - kTextInsetTwips, INT32_MIN + 1));
        if (layout.xmin > layout.xmax || layout.ymin > layout.ymax)
            layout.setEmpty();
    }
    if (!embedFonts() && !layout.isEmpty())
        textToDevice.transformRect(SRECT(layout), &layout);
    // 6. Bring the advanced renderer up to date and lay out in the new rectangle.
    updateSaffron();
    const bool relaidOut = setTextBounds(layout);
    if (!relaidOut && rescaled && saffronActive && saffron
        && saffron->gridFitType() == TextRenderSettings::kGridPixel)
        relayoutFrom(0, 0);
    return true;
}

void RichEdit::drawField(
    SurfaceClip* target, const bool* forceRebuild, const SRECT* clip, const SRECT* visibleBounds)
{
    if (!m_device)
        return;
    EDevice& device = *m_device;
    // 1. Start the draw under the device matrix.
    device.beginDraw(target);
    updateDeviceMatrix();
    const int version = movieVersion();
    const bool embedded = embedFonts();
    // 2. On the GPU the glyph renderer draws the field's text for this draw
    // whatever the node's settings ask: the GPU draws no generated edges.
    // The field's GPU drawer sends only fields the renderer takes this way,
    // already forced onto it when their settings do not ask for it.
    // Device-font fields draw their runs through the device's own text
    // textures and need no glyph renderer.
    IGPUCompositing* gpu = m_node ? device.gpu() : nullptr;
    // A mask's coverage on the GPU is the field's outlines, as in software:
    // no glyph renderer then.
    GPURenderer2D* drawer = gpu ? gpu->getState() : nullptr;
    const bool masking = drawer && drawer->isDrawingMask();
    bool forced = false;
    if (gpu && embedded && !masking) {
        const TextRenderSettings* kept = m_node->textRenderSettings();
        if (kept && kept->forceAdvanced) {
            forced = true;
        } else if (!usesAdvancedAntiAliasing(m_node, false)) {
            if (TextRenderSettings* record = getTextRenderSettings(m_node)) {
                record->forceAdvanced = true;
                forced = true;
                updateSaffron();
            }
        }
    }
    // 3. Runs cached by an earlier draw are stale.
    device.resetRunCache();
    // 4. The advanced renderer; centred and right autosize place glyphs
    // with subpixel fitting for this draw.
    SSaffronRenderer* renderer = saffronActive && saffron && m_node && !masking ? saffron : nullptr;
    int32_t savedGridFit = -1;
    bool batched = false;
    const ColorTransform* savedTransform = nullptr;
    if (renderer) {
        // On the GPU the glyphs take the colour transform the field's other
        // colours do.
        savedTransform = renderer->colourTransform;
        if (gpu && device.canvas())
            renderer->colourTransform = device.canvas()->colourTransform;
        // On the GPU the glyphs go to the field's text batch, and render
        // data left from a software draw goes.
        if (gpu) {
            if (m_node->edges)
                m_node->freeEdges();
            device.beginGpuTextBatch(*renderer);
            batched = true;
        }
        // The glyph render node is the renderer's until the display list
        // keeps it with the node's fills; every draw queues the field's
        // glyphs anew, so a kept node would show them twice.
        if (!m_node->edges)
            renderer->beginNode(false, false);
        if (renderer->gridFitType() == TextRenderSettings::kGridPixel && (autoSize == 2 || autoSize == 3)) {
            savedGridFit = renderer->settings.gridFitType;
            renderer->setGridFitType(TextRenderSettings::kGridSubpixel);
        }
    }
    bool textClipPushed = false;
    auto finish = [&] {
        device.endDraw();
        // 12. The batch is drawn inside the text clip.
        if (batched)
            device.finishGpuTextBatch(*renderer);
        if (textClipPushed)
            device.popClip(gpu);
        if (renderer) {
            if (savedGridFit != -1)
                renderer->setGridFitType(savedGridFit);
            renderer->colourTransform = savedTransform;
        }
        // The flag never outlives the draw, nor does the renderer choice it
        // made.
        if (forced) {
            if (TextRenderSettings* record = m_node->textRenderSettings())
                record->forceAdvanced = false;
            if (saffron)
                saffron->forceAdvanced = false;
            updateSaffron();
        }
    };
    // 5. The vertical window: a line wholly above it draws no glyphs, and
    // the first line below it ends the text. A caller that gives the
    // visible rectangle of a device-font field keeps the lines above.
    const TextFieldHooks& hooks = textFieldHooks();
    double windowTop = 0;
    double windowBottom = 0;
    const bool windowed = m_node && textToDevice.getB() == 0 && textToDevice.getC() == 0
        && hooks.verticalWindow && hooks.verticalWindow(this, &windowTop, &windowBottom);
    const bool skipAbove = windowed && (embedded || !visibleBounds);
    // Layout units are device units for device fonts; an embedded field's
    // twips are mapped first.
    auto deviceY = [&](int64_t layoutY) {
        if (!embedded)
            return double(layoutY);
        SPOINT mapped;
        textToDevice.transformPoint(
            SPOINT { 0, int32_t(std::clamp<int64_t>(layoutY, INT32_MIN, INT32_MAX)) }, &mapped);
        return double(mapped.y);
    };
    // 6. Device fonts are drawn only under a positive scale.
    if (!embedded) {
        if (!textToDevice.isPositiveScaleOnly()) {
            finish();
            return;
        }
        if (clip)
            device.setClip(clip->xmin, clip->ymin, clip->xmax, clip->ymax);
    }
    // 7. Border and background.
    const bool hasBorder = flags & kBorder;
    const bool hasBackground = flags & kBackground;
    if (hasBorder || hasBackground) {
        SRECT rect = bounds;
        if (!embedded) {
            if (visibleBounds)
                rect = *visibleBounds;
            else if (!bounds.isEmpty())
                textToDevice.transformRect(bounds, &rect);
        }
        device.drawBorderAndBackground(rect, borderColor, backgroundColor, hasBorder, hasBackground);
    }
    // 8. Native editing draws the text itself; an empty device field draws none.
    const bool nothingToDraw = (flags & kNativeEditing) || (!embedded && textBounds.isEmpty());
    // 9. The text clip. Software clips every glyph outline of a field to
    // its layout rectangle (the canvas's clip), so the GPU cuts the text to
    // it too, not only where the field scrolls sideways.
    if (!gpu && m_node && (!embedded || getMaxScrollH() > 0))
        device.setClip(textBounds.xmin, textBounds.ymin, textBounds.xmax, textBounds.ymax);
    if (nothingToDraw || textBounds.isEmpty()) {
        finish();
        return;
    }
    if (gpu) {
        device.pushClip(gpu, textBounds);
        textClipPushed = true;
    }
    // 10. Keep scrollV within the text.
    if (scrollV > getMaxScrollV())
        scrollV = getMaxScrollV();
    // 11. The lines from scrollV down.
    const bool password = flags & kPassword;
    const int32_t firstVisible = std::max(scrollV, 0);
    int64_t y = textBounds.ymin;
    std::vector<EChar> masked;
    for (int32_t li = firstVisible; li < lineCount(); ++li) {
        const ELine& line = *lines[size_t(li)];
        LineMetrics metrics;
        getLineMetrics(li, &metrics);
        const int32_t drawable = line.count() - (line.endsWithBreak() ? 1 : 0);
        // 11.2 A line that does not fit ends the text, unless it is the
        // first one shown.
        if (y + metrics.ascent + metrics.descent > textBounds.ymax && li != firstVisible)
            break;
        // 11.3 Underlines and bullets of a line above the window still are.
        const bool skipped = skipAbove && deviceY(y + metrics.ascent + metrics.descent) < windowTop;
        const EParaFormat& para = paraFormatOfLine(li);
        const bool justified = version >= 8 && para.align == EParaFormat::kJustify;
        const int64_t baseline = y + metrics.ascent;
        int32_t previousFormat = -1;
        for (int32_t s = 0; s < drawable;) {
            // 11.4 The run: one format and one kind, and in justified
            // paragraphs one word.
            const uint16_t formatIndex = line[s].charFormat;
            const bool tab = !password && line[s].code == kTab;
            int32_t e = s + 1;
            if (!(justified && line[s].code == kSpace)) {
                while (e < drawable && line[e].charFormat == formatIndex
                    && (!password && line[e].code == kTab) == tab) {
                    if (justified && line[e].code == kSpace) {
                        ++e;
                        break;
                    }
                    ++e;
                }
            }
            const int32_t n = e - s;
            const ECharFormat* format = charFormatAt(formatIndex);
            if (!format)
                format = &currentCharFormat;
            const double x = getCharX(li, s);
            const double xEnd = (format->flags & ECharFormat::kUnderline) ? getCharX(li, e) : x;
            device.selectFormat(format, version);
            if (formatIndex != previousFormat)
                device.resetRunCache();
            previousFormat = formatIndex;
            // Characters to show: a password field shows one "*" each.
            const EChar* chars = &line[s];
            const EChar* next = e < line.count() ? &line[e] : nullptr;
            EChar star {};
            if (password) {
                masked.assign(chars, chars + n);
                for (EChar& c : masked)
                    c.code = '*';
                star = masked.front();
                chars = masked.data();
                next = &star;
            }
            if (!tab && !skipped) {
                int32_t runGridFit = -1;
                if (renderer && renderer->gridFitType() == TextRenderSettings::kGridPixel
                    && para.align != EParaFormat::kLeft) {
                    runGridFit = renderer->settings.gridFitType;
                    renderer->setGridFitType(TextRenderSettings::kGridSubpixel);
                }
                device.drawText(chars, next, n, format->color, renderer, x - scrollH, double(baseline));
                if (runGridFit != -1)
                    renderer->setGridFitType(runGridFit);
            }
            // Underlines, tabs included, end at the layout's right edge.
            if (format->flags & ECharFormat::kUnderline) {
                const int32_t underlineY
                    = int32_t(std::clamp<int64_t>(baseline + metrics.descent / 2, INT32_MIN, INT32_MAX));
                const int32_t x0 = truncated(x) - scrollH;
                const int32_t x1 = std::min(truncated(xEnd) - scrollH, textBounds.xmax);
                device.drawLine(x0, underlineY, x1, underlineY, format->color);
            }
            // The paragraph's bullet, beside its first run.
            if (s == 0 && para.bullet && (li == 0 || lines[size_t(li) - 1]->endsWithBreak())) {
                uint32_t colour = kOpaqueBlack;
                if (version >= 8) {
                    const bool endedAtFormatChange = e < drawable && line[e].charFormat != formatIndex;
                    const ECharFormat* following
                        = endedAtFormatChange ? charFormatAt(line[e].charFormat) : nullptr;
                    colour = following ? following->color : format->color;
                }
                EChar bullet = line[0];
                bullet.code = version >= 6 ? kBullet : kBulletBefore6;
                device.selectFormat(
                    charFormatAt(line[0].charFormat) ? charFormatAt(line[0].charFormat) : format, version);
                device.drawText(&bullet, nullptr, 1, colour, renderer,
                    x - scrollH - toDevice(kBulletIndentTwips, false), double(baseline));
                device.selectFormat(format, version);
            }
            s = e;
        }
        // The bullet of an empty paragraph takes the field's current format.
        if (drawable == 0 && para.bullet && (li == 0 || lines[size_t(li) - 1]->endsWithBreak())) {
            EChar bullet {};
            bullet.code = version >= 6 ? kBullet : kBulletBefore6;
            device.selectFormat(&currentCharFormat, version);
            device.drawText(&bullet, nullptr, 1, version >= 8 ? currentCharFormat.color : kOpaqueBlack,
                renderer, getCharX(li, 0) - scrollH - toDevice(kBulletIndentTwips, false), double(baseline));
        }
        // 11.5 Move down a line; stop below the field.
        y += metrics.height;
        if (y > textBounds.ymax || (windowed && deviceY(y) > windowBottom))
            break;
    }
    // 12. End the draw.
    finish();
}
