// text/classic/EDevice.cpp
#include "text/classic/EDevice.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/raster/GlyphRunFill.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/RichEdit.h"
#include "text/classic/SSaffronRenderer.h"

#include <algorithm>
#include <cmath>

namespace {
// Connects a text field's formats and characters to the text-run renderer it derives from.
// selectFormat sets the current format, which measuring, spacing, kerning and embedded-font lookup
// then read, so it has to come before them. drawText either draws the run itself or queues glyphs
// on a renderer. For GPU text, beginGpuTextBatch and finishGpuTextBatch bracket the drawing. The
// hooks here are shared by all devices and null until set.
EDevice::Factory g_deviceFactory = nullptr;
EDevice::EmbeddedFontLookup g_embeddedLookup = nullptr;
EDevice::GlyphFontLookup g_glyphFontLookup = nullptr;
} // namespace

void EDevice::setFactory(Factory factory)
{
    g_deviceFactory = factory;
}

EDevice::Factory EDevice::factory()
{
    return g_deviceFactory;
}

// The factory picks the concrete class; setting it later does not affect devices already made.
EDevice* EDevice::create(RichEdit* owner)
{
    return g_deviceFactory ? g_deviceFactory(owner) : new EDevice(owner);
}

// The batch holds no glyphs between draws, and no renderer that may be
// gone by now.
EDevice::~EDevice() = default;

void EDevice::beginGpuTextBatch(SSaffronRenderer& renderer)
{
    if (!m_gpuBatch)
        m_gpuBatch = std::make_unique<GlyphRunFill>();
    // Drops glyphs left over from a batch that was begun but not finished.
    m_gpuBatch->releaseGlyphs();
    GlyphNodeInfo& info = renderer.nodeInfo();
    info.gpuComposited = true;
    m_gpuBatch->setRenderer(renderer.glyphRenderer());
    m_gpuBatch->setContext(GlyphRunContext { info.player, info.contentVersion, true });
    // The renderer borrows the batch, which this device owns, so finishGpuTextBatch must run
    // before the device goes away.
    renderer.gpuRun = m_gpuBatch.get();
}

bool EDevice::finishGpuTextBatch(SSaffronRenderer& renderer)
{
    // The renderer is detached first, so it is reset on each path out, including those that return
    // false because there is no batch or no GPU drawer.
    renderer.gpuRun = nullptr;
    renderer.nodeInfo().gpuComposited = false;
    if (!m_gpuBatch)
        return false;
    IGPUCompositing* face = gpu();
    GPURenderer2D* drawer = face ? face->getState() : nullptr;
    const bool drew = drawer && m_gpuBatch->drawOnGpu(*drawer);
    // The glyph renderer's bitmaps are given back at once: the next draw
    // queues the glyphs anew.
    m_gpuBatch->releaseGlyphs();
    m_gpuBatch->setRenderer(nullptr);
    return drew;
}

void EDevice::drawGpuLine(
    IGPUCompositing* face, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    float shift[2];
    halfPixelInTwips(shift);
    auto moved = [](int32_t v, float by) {
        // The sum is made in double because a float cannot hold every int32_t above 2^24 exactly.
        // The clamp keeps the cast in range where long has 64 bits.
        return int32_t(std::clamp(std::lrint(double(v) + double(by)), long(INT32_MIN), long(INT32_MAX)));
    };
    TextRunRenderer::drawLine(face, pixelInTwips(y0 == y1), moved(x0, shift[0]), moved(y0, shift[1]),
        moved(x1, shift[0]), moved(y1, shift[1]), colour);
}

void EDevice::setEmbeddedFontLookup(EmbeddedFontLookup lookup)
{
    g_embeddedLookup = lookup;
}

EDevice::EDevice(RichEdit* owner)
    : TextRunRenderer(owner)
{
}

void EDevice::selectFormat(const ECharFormat* format, int version)
{
    // Compares addresses, not contents: a format changed in place needs forgetFormat first. The
    // version is passed on either way.
    const bool changed = format != m_format;
    m_format = format;
    setContentVersion(version);
    if (changed) {
        m_embeddedLooked = false;
        formatSelected();
    }
}

void EDevice::forgetFormat()
{
    m_format = nullptr;
    m_embeddedLooked = false;
}

double EDevice::measureText(const EChar* chars, const EChar* next, int32_t count, double x)
{
    static_assert(offsetof(EChar, code) == 0);
    // The step is 3 units, the size of an EChar in 16-bit units, so the run reads just the codes
    // and skips both format indices.
    const TextRunChars run { &chars->code, int32_t(sizeof(EChar) / sizeof(uint16_t)) };
    return measureRun(run, next ? &next->code : nullptr, count, nullptr, x);
}

const EmbeddedFont* EDevice::findEmbeddedFont(int64_t* codeTableOffset)
{
    // Looked up once per selected format, and a failure is remembered too. A font without a usable
    // code table counts as none. The offset handed out has meaning only when the result is not
    // null.
    if (!m_embeddedLooked) {
        m_embeddedLooked = true;
        m_embedded = nullptr;
        const EmbeddedFont* font
            = m_format && g_embeddedLookup ? g_embeddedLookup(owner(), *m_format) : nullptr;
        if (font && codeTableOffsetOf(font, &m_codeTableOffset))
            m_embedded = font;
    }
    *codeTableOffset = m_codeTableOffset;
    return m_embedded;
}

uint16_t EDevice::glyphIndex(uint16_t code)
{
    int64_t offset = 0;
    const EmbeddedFont* font = findEmbeddedFont(&offset);
    return font ? glyphIndexOf(font, offset, code) : kNoGlyph;
}

bool EDevice::kerningEnabled() const
{
    return m_format && (m_format->flags & ECharFormat::kKerning);
}

int32_t EDevice::letterSpacing() const
{
    return m_format && owner() ? owner()->toDevice(m_format->letterSpacing, false) : 0;
}

int32_t EDevice::fontSizeTwips() const
{
    // Returned with its stored sign: a 12-point format gives -240.
    return m_format ? m_format->size : 0;
}

bool EDevice::ownerEmbedsFonts() const
{
    return owner() && owner()->embedFonts();
}

void EDevice::abortExecution()
{
    if (owner() && owner()->player())
        owner()->player()->abortExecution();
}

void EDevice::setGlyphFontLookup(GlyphFontLookup lookup)
{
    g_glyphFontLookup = lookup;
}

void EDevice::beginDraw(SurfaceClip* target)
{
    begin(target ? target->surface : nullptr);
}

void EDevice::endDraw()
{
    end();
}

void EDevice::drawText(const EChar* chars, const EChar* next, int32_t count, uint32_t colour,
    SSaffronRenderer* renderer, double x, double y)
{
    if (!chars || count <= 0 || !m_format)
        return;
    if (!renderer) {
        const TextRunChars run { &chars->code, int32_t(sizeof(EChar) / sizeof(uint16_t)) };
        drawRun(run, next ? &next->code : nullptr, count, colour, x, y);
        return;
    }
    // Without the lookup, or without a font from it, nothing is queued and no error is reported.
    if (!g_glyphFontLookup)
        return;
    GlyphFont* font = g_glyphFontLookup(owner(), *m_format);
    if (!font)
        return;
    // Heights are stored negative; the glyph is as tall as the format's size.
    const int32_t height = int32_t(std::min<int64_t>(std::abs(int64_t(m_format->size)), INT32_MAX));
    // Both limits lie inside the int32_t range, so the conversion is defined for huge coordinates.
    const int32_t baseline = int32_t(std::clamp(y, -2.0e9, 2.0e9));
    for (int32_t i = 0; i < count; ++i) {
        const EChar* after = i + 1 < count ? &chars[i + 1] : next;
        // Only the queued position is cut to a whole number; x itself keeps its fraction. With
        // advances of 10.4 from 0, glyphs land at 0, 10, 20 and 31, where adding up cut values
        // would give 30.
        const int32_t at = int32_t(std::clamp(x, -2.0e9, 2.0e9));
        renderer->addGlyph(font, chars[i].code, colour, height, SPOINT { at, baseline });
        // Each character is measured together with its follower, which for the last one is the
        // caller's next.
        x += measureText(&chars[i], after, 1, x);
    }
}
