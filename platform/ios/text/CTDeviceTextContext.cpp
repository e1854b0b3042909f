// platform/ios/text/CTDeviceTextContext.cpp
#include "platform/ios/text/CTDeviceTextContext.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/text/CGContext.h"
#include "platform/ios/text/CGSurfaceClip.h"
#include "platform/ios/text/CTEFont.h"
#include "platform/ios/text/DeviceUIFonts.h"
#include "platform/ios/text/NativeViewDrawing.h"
#include "platform/ios/text/StaticDeviceText.h"
#include "platform/ios/text/UIFont.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/text/TextLineNode.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"
#include "text/classic/natives/FontObject.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/input/NativeTextView.h"
#include "text/fonts/FallbackIterator.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/Locale.h"
#include "text/fonts/UnicodeData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace {

// Measures and draws a text field's runs with device fonts, turning to fallback fonts for
// characters the chosen one lacks. setFormat picks the UIFont and the engine font; layRun then
// walks the characters, and measureText and drawText both go through it, so widths and pens agree.
// A run takes one of three routes: a CoreGraphics context when m_context is set, the GPU's glyph
// cache, or outlines turned into raster edges or mask paths. m_context and its origin are shared
// state that renderRun and deviceDrawGlyphRun swap for one run and then put back. The language
// pair below caches the preference that fallback uses.
std::string g_preferredLanguage;
bool g_languageRead = false;

// The characters whose pen position is snapped to a whole unit.
bool snapsPen(uint32_t code)
{
    // The range stops at 0x200A, so the zero-width space 0x200B keeps its exact advance.
    return code == 0x09 || code == 0x20 || code == 0xA0 || code == 0x1680 || code == 0x180E
        || (code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000;
}

bool equalsIgnoringAsciiCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    // The lengths match by now, which keeps b[i] inside its string. tolower is undefined for most
    // negative values, so bytes from 0x80 up go through unsigned char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The host's first preferred language as the device writes it ("en-US"):
// LANGUAGE's first entry, else LANG, without encoding or modifier.
std::string hostPreferredLanguage()
{
    std::string text;
    if (const char* list = std::getenv("LANGUAGE"); list && *list)
        text = std::string(list).substr(0, std::string(list).find(':'));
    else if (const char* lang = std::getenv("LANG"); lang && *lang)
        text = lang;
    // Cutting comes before the test for C, so C.UTF-8 also ends as en. en_US.UTF-8 becomes en_US
    // here and en-US at the end; a LANGUAGE of de_AT:en has already lost everything from the colon
    // on.
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return "en";
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

int32_t truncateToInt(double v)
{
    // NaN is the one value unequal to itself, and casting it is undefined, so it becomes 0. Other
    // values lose their fraction toward zero, 12.9 to 12 and -3.7 to -3, and are held to the int32
    // range for the same reason.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

bool gpuRenderMode()
{
    // Each step tests the one before, so a missing descriptor, root, initialWindow or renderMode
    // answers false.
    const CTAppDescriptor* descriptor = CTAppDescriptor::active();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* window = root ? root->child("initialWindow") : nullptr;
    const CTAppDescriptor::Element* mode = window ? window->child("renderMode") : nullptr;
    return mode && mode->text == "gpu";
}

} // namespace

// Reads the environment on the first call and again after setPreferredLanguage. The result refers
// to the shared string, so a later reread changes what an earlier caller still holds.
const std::string& CTDeviceTextContext::preferredLanguage()
{
    if (!g_languageRead) {
        g_languageRead = true;
        std::string language = hostPreferredLanguage();
        // Only the bare script tags are mapped, in any ASCII case: zh-hans becomes zh-CN, while
        // zh-Hans-HK stays as it is.
        if (equalsIgnoringAsciiCase(language, "zh-Hans"))
            language = "zh-CN";
        else if (equalsIgnoringAsciiCase(language, "zh-Hant"))
            language = "zh-TW";
        g_preferredLanguage = language;
    }
    return g_preferredLanguage;
}

void CTDeviceTextContext::setPreferredLanguage(const std::string& language)
{
    // The value is not stored directly. hostPreferredLanguage looks at LANGUAGE before LANG, so
    // the next preferredLanguage call reads it back with the usual trimming and mapping. The
    // variable changes for the whole process.
    g_languageRead = false;
    setenv("LANGUAGE", language.c_str(), 1);
}

CTDeviceTextContext::CTDeviceTextContext(RichEdit* owner)
    : EDevice(owner)
{
}

CTDeviceTextContext::~CTDeviceTextContext()
{
    // endDrawing works through m_context, which points at the surface context, so it has to run
    // before the members are destroyed.
    if (m_surfaceContext)
        endDrawing();
    freeDeviceGlyphCache(); // leaves its renderer's list, while its drawer is still here
    // Matches the retain in setFormat.
    if (m_font)
        m_font->release();
}

GlyphTextureCache* CTDeviceTextContext::glyphTextureCache(GPURenderer2D& renderer)
{
    return deviceGlyphCacheFor(*this, renderer);
}

void CTDeviceTextContext::glyphTextureCacheGone(GlyphTextureCache* cache)
{
    // A notice about some other cache leaves the current one in place.
    if (cache == deviceGlyphCache())
        forgetDeviceGlyphCache();
}

int32_t CTDeviceTextContext::measureRun(const uint16_t* chars, int32_t count, int32_t movieVersion)
{
    // Measures with the format as last set; unlike deviceMeasureRun it does not select the format
    // again first.
    return measureText(TextRunChars { chars, 1 }, count, movieVersion);
}

void CTDeviceTextContext::getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle)
{
    deviceFontMetrics(ascent, descent, middle);
}

const GlyphFontSettings* CTDeviceTextContext::fontSettings()
{
    // The names are borrowed from the format's font and the struct is a member, so the result
    // holds only until the next call or change of format. The size loses its fraction: 12.7 points
    // is reported as 12.
    if (!m_hasFormat || !m_format.font || !m_font)
        return nullptr;
    m_fontSettings.name8 = m_format.font->faceName.c_str();
    m_fontSettings.name = m_format.font->faceNameUtf8.c_str();
    m_fontSettings.style = m_format.flags & (ECharFormat::kBold | ECharFormat::kItalic);
    m_fontSettings.size = uint16_t(std::clamp(m_pointSize, 0.0, 65535.0));
    return &m_fontSettings;
}

void CTDeviceTextContext::renderRun(PixelSurface& surface, const uint16_t* chars, int32_t count,
    uint32_t colour, int32_t movieVersion, int32_t x, int32_t y)
{
    // The surface's pixels as a CoreGraphics context, for this run only.
    const bool locked = surface.lock(nullptr);
    // Nothing has been swapped yet, so a failed lock can simply return. From here on the code has
    // to reach the setCanvas and unlock at the end.
    if (!locked)
        return;
    // The run is coverage in the colour asked for: the field's colour
    // transform is the cache's to apply when the texture is drawn.
    const TextRunCanvas* canvas = this->canvas();
    // drawText finds the transform through the canvas, so hiding the canvas is what leaves the
    // colour as given.
    setCanvas(nullptr);
    if (surface.getPixels() && surface.format() != kSurface16Opaque) {
        CGContext cg(surface.getPixels(), surface.width(), surface.height(), surface.getRowBytes());
        CGContext* previous = m_context;
        const int32_t previousX = m_originX, previousY = m_originY;
        // drawText works on m_context and the origin, so the field's own wait in locals while this
        // surface, with its origin at (0, 0), takes their place.
        m_context = &cg;
        m_originX = m_originY = 0;
        {
            const std::unique_ptr<SurfaceClip> bracket = newSurfaceClip(CGSurface { &cg });
            drawText(TextRunChars { chars, 1 }, colour, count, movieVersion, x, y);
        }
        m_context = previous;
        m_originX = previousX;
        m_originY = previousY;
    }
    setCanvas(canvas);
    surface.unlock();
}

void CTDeviceTextContext::formatSelected()
{
    // With no selected format the previous fonts stay in use. An owner's movie version wins over
    // the context's own.
    if (const ECharFormat* format = selectedFormat())
        setFormat(*format, owner() ? owner()->movieVersion() : contentVersion());
}

void CTDeviceTextContext::setFormat(const ECharFormat& format, int version)
{
    auto* font = dynamic_cast<CTEFont*>(format.font);
    // A field drawn at another scale measures at another size: the same
    // format is chosen again then, its font included.
    const double size = font ? font->pointSize(owner()) : 0;
    if (m_hasFormat && m_format == format && m_font && size == m_pointSize)
        return;
    const bool rescaled = m_hasFormat && size != m_pointSize;
    m_format = format;
    m_hasFormat = true;
    if (!font)
        return;
    if (rescaled)
        font->refresh();
    m_pointSize = size;
    UIFont* chosen = font->uiFont(owner() ? owner()->player() : nullptr, owner(), version);
    // Retained before the old font is released: both can be the same object, and releasing first
    // could drop its last reference.
    if (chosen)
        chosen->retain();
    if (m_font)
        m_font->release();
    // Has to be tested while m_font is still the old font; the glyph cache's font is reset only
    // when the pointer changes.
    if (chosen != m_font)
        resetDeviceGlyphCacheFont();
    m_font = chosen;
    m_engineFont = nullptr;
    if (!m_font)
        return;
    // The engine font of this font, style and size: cached with it, else
    // the device-font provider's instance of its family (Helvetica when it
    // has none).
    const uint32_t style = uiStyleOf(format.flags & (ECharFormat::kBold | ECharFormat::kItalic));
    // The key drops the fraction, so 12.2 and 12.8 points share an entry. Widths still differ as
    // they should, because layRun scales by m_pointSize and not by this.
    const int32_t cacheSize = int32_t(m_pointSize);
    DeviceFontCache& cache = DeviceFontCache::shared();
    m_engineFont = cache.findCachedGlyphData(m_font, style, cacheSize);
    if (m_engineFont)
        return;
    TextLayoutContext* context = TextLayoutContext::get();
    const bool bold = format.flags & ECharFormat::kBold;
    const bool italic = format.flags & ECharFormat::kItalic;
    m_engineFont = context->findDeviceFont(m_font->familyName().c_str(), bold, italic);
    if (!m_engineFont)
        m_engineFont = context->findDeviceFont("Helvetica", bold, italic);
    // Last resort when neither family is found. A null result does not stick: the early return
    // above takes only a non-null entry, so the next change of format searches again.
    if (!m_engineFont)
        m_engineFont = m_font->engineFont();
    cache.setCachedGlyphData(m_font, style, cacheSize, m_engineFont);
}

FontInstance* CTDeviceTextContext::fallbackFor(uint32_t code, uint32_t* glyph)
{
    TextLayoutContext* context = TextLayoutContext::get();
    FallbackRegistry* registry = context ? context->fallbackRegistry() : nullptr;
    if (!registry)
        return nullptr;
    const std::string& language = preferredLanguage();
    std::string tag = language;
    // The locale lookup gets the underscore form, zh_CN for zh-CN.
    std::replace(tag.begin(), tag.end(), '-', '_');
    const LocaleRecord* locale = localeFind(tag.c_str(), int32_t(tag.size()));
    uint32_t error = 0;
    FallbackIterator* it = fallbackIteratorCreate(
        registry, uint32_t(unicodeClassOf(int32_t(code))), code, locale, nullptr, &error);
    FontInstance* found = nullptr;
    while (it && !found && fallbackIteratorHasNext(it)) {
        FontInstance* font = fallbackIteratorNext(it);
        FontStatus status = 0;
        const uint32_t g = font ? fontGlyphForChar(&status, font, code) : 0;
        // Glyph 0 means the font lacks the character, so the search goes on. The first font with a
        // real glyph and no error wins, and *glyph is written only then.
        if (g != 0 && !status) {
            found = font;
            *glyph = g;
        }
    }
    if (it)
        fallbackIteratorDestroy(it);
    return found;
}

// Returns the run's width in layout units, 0 without an engine font. A null at only measures;
// otherwise the same walk draws as well. Glyphs gather in a batch until the font changes, then
// flush sends the batch out.
double CTDeviceTextContext::layRun(TextRunChars chars, int32_t count, int version, const DrawAt* at)
{
    if (!m_engineFont || count <= 0)
        return 0;
    FontStatus status = 0;
    auto scaleOf = [&](FontInstance* font) {
        const int32_t em = fontGetUnitsPerEm(&status, font);
        // Layout units per font unit: 16 points on an em of 2048 give 0.0078125. An em of 0 gives
        // 0, which the spacing divisions test for.
        return em > 0 ? m_pointSize / em : 0.0;
    };
    // Letter spacing counts only from version 8 on, and only with an owner.
    const double spacingLayout = version >= 8 && owner() ? double(letterSpacing()) : 0.0;
    FontInstance* current = m_engineFont;
    double u = scaleOf(current);
    // Spacing is kept in font units so that it can be added to an advance before scaling. At 16
    // points on an em of 2048, a spacing of 2 becomes 256; with an advance of 1024 the step is
    // 1280 * 0.0078125, or 10.
    double spacing = u > 0 ? spacingLayout / u : 0;
    double runStart = 0;
    double p = 0;
    std::vector<uint16_t> glyphs;
    std::vector<CGSize> advances;
    std::vector<double> pens;
    FontInstance* runFont = current;
    // p counts from the start of the batch and runStart from the start of the text. Each flush
    // moves p into runStart, also when only measuring, which is how the total builds up.
    auto flush = [&]() {
        if (at && !glyphs.empty()) {
            if (m_context) {
                // The context stands at the pen's start with the point size.
                m_context->setFont(runFont);
                m_context->setTextPosition(runStart, 0);
                m_context->showGlyphsWithAdvances(glyphs.data(), advances.data(), int32_t(glyphs.size()));
            } else {
                for (size_t k = 0; k < glyphs.size(); ++k)
                    outlineGlyph(runFont, glyphs[k], at->x + runStart + pens[k], at->y, at->argb);
            }
        }
        glyphs.clear();
        advances.clear();
        pens.clear();
        runStart += p;
        p = 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        uint32_t code = chars.at(i);
        // A pair is joined and takes one glyph: D83D DE00 gives 0x10000 + 0xF400 + 0x200, or
        // 0x1F600. A high surrogate with no low one after it is looked up as it stands.
        if (textcodes::isHighSurrogate(code) && i + 1 < count && textcodes::isLowSurrogate(chars.at(i + 1))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (chars.at(i + 1) - 0xDC00);
            ++i;
        }
        // Every character starts again from the engine font, so a fallback font serves only the
        // characters that need it. When no fallback has the character either, the engine font's
        // glyph 0 is used.
        FontInstance* font = m_engineFont;
        uint32_t glyph = fontGlyphForChar(&status, font, code);
        if (glyph == 0) {
            uint32_t fallbackGlyph = 0;
            if (FontInstance* fallback = fallbackFor(code, &fallbackGlyph)) {
                font = fallback;
                glyph = fallbackGlyph;
            }
        }
        if (font != runFont) {
            // The batch belongs to the old font, so it goes out before runFont and the scale
            // change.
            flush();
            runFont = font;
            u = scaleOf(font);
            spacing = u > 0 ? spacingLayout / u : 0;
        }
        double a = u * (spacing + fontGetAdvanceWidth(&status, font, glyph));
        // With p at 10.3 and a at 2.6, a rounds to 3, the sum 13.3 goes up to 14 and the advance
        // becomes 3.7. The next character then starts on a whole unit, counted from the start of
        // the batch.
        if (snapsPen(code))
            a = std::ceil(p + std::nearbyint(a)) - p;
        glyphs.push_back(uint16_t(glyph));
        advances.push_back({ a, 0 });
        pens.push_back(p);
        p += a;
    }
    // No font change follows the last batch, so without this it would be neither drawn nor counted
    // in the width.
    flush();
    return runStart;
}

int32_t CTDeviceTextContext::measureText(TextRunChars chars, int32_t count, int version, int32_t* lineHeight)
{
    // The sum is taken before truncating: 11.6 and -3.6 give 15, while fontMetrics truncates each
    // part and reports 11 and 3.
    if (lineHeight)
        *lineHeight = m_font ? truncateToInt(m_font->ascender() + std::fabs(m_font->descender())) : 0;
    return truncateToInt(layRun(chars, count, version, nullptr));
}

void CTDeviceTextContext::fontMetrics(int32_t* ascent, int32_t* descent, int32_t* pointSize)
{
    // The process's first metrics list the families once (the bundle's
    // fonts are registered by then).
    static const bool listed = !UIFont::familyNames().empty();
    (void)listed;
    *ascent = m_font ? truncateToInt(m_font->ascender()) : 0;
    *descent = m_font ? truncateToInt(std::fabs(m_font->descender())) : 0;
    *pointSize = m_font ? truncateToInt(m_font->pointSize()) : 0;
}

double CTDeviceTextContext::deviceMeasureRun(TextRunChars chars, const uint16_t*, int32_t count, double)
{
    formatSelected(); // the field's scale may have changed since
    return measureText(chars, count, owner() ? owner()->movieVersion() : contentVersion());
}

void CTDeviceTextContext::deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle)
{
    formatSelected();
    int32_t size = 0;
    // size only fills fontMetrics' third argument. The caller's third value is half the sum
    // instead: 11 and 3 give 7.
    fontMetrics(ascent, descent, &size);
    *middle = (*ascent + *descent) / 2;
}

void CTDeviceTextContext::beginDraw(SurfaceClip* target)
{
    // The base call comes first so that depth() already counts this begin in the test below.
    // endDraw is the mirror image and tests before its base call.
    EDevice::beginDraw(target);
    // Only the outermost begin picks where drawing goes; a field on the GPU
    // draws through its compositor.
    if (depth() != 1 || m_context || gpu() || embeddedMode() || !target || !target->surface)
        return;
    PixelSurface& surface = *target->surface;
    if (!surface.getPixels() || surface.format() == kSurface16Opaque)
        return;
    // Owned here, and its presence tells endDraw and setClip that the current surface was opened
    // by beginDraw.
    m_surfaceContext = std::make_unique<CGContext>(
        surface.getPixels(), surface.width(), surface.height(), surface.getRowBytes());
    beginDrawing(m_surfaceContext.get(), target->originX, target->originY);
    const SRECT& clip = target->clip;
    // An empty clip leaves the whole surface open. beginDrawing has already saved the state, so
    // endDrawing undoes the clip.
    if (!clip.isEmpty())
        clipTo(clip.xmin, clip.ymin, clip.xmax, clip.ymax);
}

void CTDeviceTextContext::endDraw()
{
    if (depth() == 1 && m_surfaceContext) {
        // m_context points at this object, so drawing has to end before the object goes.
        endDrawing();
        m_surfaceContext.reset();
    }
    EDevice::endDraw();
}

void CTDeviceTextContext::setClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    EDevice::setClip(xmin, ymin, xmax, ymax);
    // A context swapped in for a single run is left alone. The corners may come in either order,
    // while clipTo derives width and height from them and needs them sorted.
    if (m_surfaceContext && m_context == m_surfaceContext.get())
        clipTo(std::min(xmin, xmax), std::min(ymin, ymax), std::max(xmin, xmax), std::max(ymin, ymax));
}

void CTDeviceTextContext::beginDrawing(CGContext* context, int32_t originX, int32_t originY)
{
    // There is one slot for the context, not a stack. A caller that interrupts other drawing has
    // to keep the old context and origin itself, as deviceDrawGlyphRun does.
    m_context = context;
    m_originX = originX;
    m_originY = originY;
    if (m_context)
        m_context->saveGState();
}

void CTDeviceTextContext::endDrawing()
{
    if (m_context) {
        m_context->flush();
        m_context->restoreGState();
    }
    m_context = nullptr;
}

double CTDeviceTextContext::surfaceX(double x) const
{
    return x - m_originX;
}

double CTDeviceTextContext::surfaceY(double y) const
{
    // Rows count down from the top and the context counts up from the bottom: height 100, origin
    // 10 and y 30 give 80.
    return double(m_context ? m_context->height() : 0) - (y - m_originY);
}

void CTDeviceTextContext::drawText(
    TextRunChars chars, uint32_t argb, int32_t count, int version, double x, double y)
{
    if (!m_context)
        return;
    m_context->saveGState();
    m_context->setTextDrawingMode(0);
    // Moves the origin to the pen, which is why at holds zeros below and layRun places its batches
    // from 0. The surrounding save and restore keep the move from reaching later drawing.
    m_context->translateCTM(surfaceX(x), surfaceY(y));
    m_context->setTextMatrix(CGAffineTransform {});
    m_context->setFontSize(m_pointSize);
    const TextRunCanvas* canvas = this->canvas();
    // With a renderMode of gpu the colour goes out as given; otherwise the canvas's transform is
    // applied before the colour is split into channels.
    if (!gpuRenderMode() && canvas && canvas->colourTransform)
        argb = canvas->colourTransform->apply(argb);
    m_context->setRGBFillColor(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    const DrawAt at { 0, 0, argb };
    layRun(chars, count, version, &at);
    m_context->restoreGState();
}

void CTDeviceTextContext::fillRectangle(
    int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb)
{
    if (!m_context)
        return;
    // Backgrounds take the field's colour transform as its text does.
    uint32_t argb = rgb | 0xFF000000;
    const TextRunCanvas* canvas = this->canvas();
    if (canvas && canvas->colourTransform)
        argb = canvas->colourTransform->apply(argb);
    m_context->setRGBFillColor(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    // With y up the rectangle starts at its bottom edge: height 100, origin 0 and rows 10 to 30
    // give y 70 and height 20. The edges have to come sorted, as deviceFillRect passes them.
    m_context->fillRect(surfaceX(left), surfaceY(bottom), double(right) - left, double(bottom) - top);
}

void CTDeviceTextContext::drawLineSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb)
{
    if (!m_context)
        return;
    const TextRunCanvas* canvas = this->canvas();
    // The caller's alpha is dropped before the transform, which can still make the line
    // translucent.
    argb |= 0xFF000000;
    if (canvas && canvas->colourTransform)
        argb = canvas->colourTransform->apply(argb);
    m_context->setRGBStrokeColor(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    // The halves put the line through pixel centres: column 3 becomes 3.5, and row 0 of a surface
    // 10 high becomes 9.5. On whole coordinates a line one pixel wide would straddle two rows or
    // columns.
    const CGPoint points[2]
        = { { x1 + 0.5 - m_originX, surfaceY(y1) - 0.5 }, { x2 + 0.5 - m_originX, surfaceY(y2) - 0.5 } };
    m_context->strokeLineSegments(points, 2);
}

void CTDeviceTextContext::clipTo(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (m_context)
        m_context->clipToRect(surfaceX(left), surfaceY(bottom), double(right) - left, double(bottom) - top);
}

void CTDeviceTextContext::drawGlyphRun(const GlyphRun& run, const RunGlyph* glyphs, int32_t count,
    int32_t lineRotation, const MATRIX& matrix, double pixelScale)
{
    if (!m_context || !run.font || !glyphs || count <= 0)
        return;
    m_context->saveGState();
    m_context->setTextDrawingMode(0);
    m_context->setTextMatrix(CGAffineTransform {});
    m_context->setCharacterSpacing(0);
    // A pixelScale of 0 shrinks the run to nothing instead of dividing by zero.
    const double f = pixelScale != 0 ? 20.0 / pixelScale : 0;
    const double tx = pixelScale != 0 ? matrix.tx / pixelScale : 0;
    const double ty = pixelScale != 0 ? matrix.ty / pixelScale : 0;
    // b and c change sign because the matrix has y down and the context y up. The translation is
    // flipped about the height in the same way as in surfaceY.
    m_context->concatCTM({ matrix.getA() * f, -matrix.getB() * f, -matrix.getC() * f, matrix.getD() * f,
        tx - m_originX, double(m_context->height()) - (ty - m_originY) });
    m_context->setFont(run.font);
    // Size and positions both arrive in 2048ths, so a size of 24576 is 12.
    m_context->setFontSize(run.size / 2048.0);
    const TextRunCanvas* canvas = this->canvas();
    const uint32_t argb
        = canvas && canvas->colourTransform ? canvas->colourTransform->apply(run.argb) : run.argb;
    m_context->setRGBFillColor(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    // Quarter turns add up modulo 4: 3 for the line and 2 for the run make 1. The unsigned sum
    // wraps where a signed one could overflow.
    const int32_t turn = int32_t((uint32_t(lineRotation) + uint32_t(run.rotation)) & 3);
    static const CGAffineTransform kTurns[4]
        = { { 1, 0, 0, 1, 0, 0 }, { 0, 1, -1, 0, 0, 0 }, { -1, 0, 0, -1, 0, 0 }, { 0, -1, 1, 0, 0, 0 } };
    if (turn != 0)
        m_context->concatCTM(kTurns[turn]);
    std::vector<uint16_t> ids(static_cast<size_t>(count));
    std::vector<CGPoint> positions(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double x = glyphs[i].x / 2048.0, y = glyphs[i].y / 2048.0;
        ids[size_t(i)] = glyphs[i].glyph;
        // The turn set above moves positions along with the glyph shapes, so each position is
        // first turned back. For turn 1, (x, y) is stored as (y, -x), which kTurns[1] carries to
        // (x, y) again: the shapes turn and their places stay.
        positions[size_t(i)] = turnedGlyphPosition(x, y, turn);
    }
    m_context->showGlyphsAtPositions(ids.data(), positions.data(), count);
    m_context->restoreGState();
}

void CTDeviceTextContext::deviceDrawGlyphRun(PixelSurface* target, const MATRIX& matrix, const SRECT& clip,
    const LineRunKey& key, int32_t rotation, const LineGlyphRecord* records, int32_t count)
{
    if (!target || !records || count <= 0 || !key.font || clip.isEmpty() || !target->getPixels()
        || target->format() == kSurface16Opaque)
        return;
    // The context a field may be drawing in is set aside for the run's.
    CGContext* outer = m_context;
    const int32_t outerX = m_originX, outerY = m_originY;
    CGContext context(target->getPixels(), target->width(), target->height(), target->getRowBytes());
    beginDrawing(&context);
    clipTo(clip.xmin, clip.ymin, clip.xmax, clip.ymax);
    std::vector<RunGlyph> glyphs(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        glyphs[size_t(i)] = RunGlyph { records[i].x, records[i].y, records[i].glyph };
    const GlyphRun run { static_cast<fontengine::FontInstance*>(const_cast<void*>(key.font)), key.formatSize,
        key.argb, key.rotation };
    const TextRunCanvas* canvas = this->canvas();
    // The scale is held to at least 1, so drawGlyphRun does not get a zero from here.
    drawGlyphRun(run, glyphs.data(), count, rotation, matrix, canvas ? std::max(canvas->rasterScale, 1) : 1);
    endDrawing();
    // Put back after endDrawing, which leaves m_context null.
    m_context = outer;
    m_originX = outerX;
    m_originY = outerY;
}

CGPoint turnedGlyphPosition(double x, double y, int32_t turn)
{
    // The mask accepts any integer: 5 acts as 1 and -1 as 3. Each case has to stay the inverse of
    // the kTurns entry with the same index in drawGlyphRun.
    switch (turn & 3) {
    case 1:
        return { y, -x };
    case 2:
        return { -x, -y };
    case 3:
        return { -y, x };
    default:
        return { x, y };
    }
}

void CTDeviceTextContext::deviceDrawRun(
    TextRunChars chars, const uint16_t*, int32_t count, uint32_t argb, double x, double y)
{
    const int version = owner() ? owner()->movieVersion() : contentVersion();
    if (m_context) {
        drawText(chars, argb, count, version, x, y);
        return;
    }
    // Into a mask's stencil the glyphs go as outlines, as in software.
    const TextRunCanvas* canvas = this->canvas();
    if (gpu() && !(canvas && canvas->paths)) {
        drawRunOnGpu(chars, count, argb, version, x, y);
        return;
    }
    // No context has been moved to the pen on this route, so the pen itself goes along and layRun
    // adds it to each glyph.
    const DrawAt at { x, y, argb };
    layRun(chars, count, version, &at);
}

void CTDeviceTextContext::deviceFillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    if (m_context) {
        fillRectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), argb);
        return;
    }
    if (gpu()) {
        fillRectOnGpu(x0, y0, x1, y1, argb);
        return;
    }
    // On the node: a quadrilateral of edges under the field's matrix.
    const TextRunCanvas* canvas = this->canvas();
    RColor* colour = canvas && canvas->node && owner() ? colourFor(argb | 0xFF000000) : nullptr;
    if (!colour)
        return;
    const double corners[4][2] = { { double(x0), double(y0) }, { double(x1), double(y0) },
        { double(x1), double(y1) }, { double(x0), double(y1) } };
    SPOINT at[4];
    // Corners are transformed one by one because the matrices may turn or skew the rectangle. The
    // edges below run round in this order and close through (i + 1) % 4.
    for (int i = 0; i < 4; ++i)
        at[i] = rasterPoint(corners[i][0], corners[i][1]);
    EdgeBuilder builder;
    builder.init(canvas->player, canvas->node->displayList(), &canvas->node->edges);
    builder.fill0 = colour;
    builder.fillMode = 2;
    for (int i = 0; i < 4; ++i)
        builder.addCurve(ShapeCurve::line(at[i], at[(i + 1) % 4]));
}

// A context strokes the segment. Otherwise a level or upright one is filled as a thin rectangle,
// with one unit added at the far end so that both end points are covered: (3, 5) to (3, 9) fills x
// 3 to 4 and y 5 to 10.
void CTDeviceTextContext::deviceDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    if (m_context) {
        drawLineSegment(x0, y0, x1, y1, argb);
        return;
    }
    // One layout unit wide around the segment.
    if (x0 == x1)
        deviceFillRect(x0, std::min(y0, y1), x0 + 1, std::max(y0, y1) + 1, argb);
    else if (y0 == y1)
        deviceFillRect(std::min(x0, x1), y0, std::max(x0, x1) + 1, y0 + 1, argb);
}

SPOINT CTDeviceTextContext::rasterPoint(double x, double y) const
{
    // Layout units to the field's twips, then under the canvas's matrix.
    const TextRunCanvas* canvas = this->canvas();
    const RichEdit* field = owner();
    if (!canvas || !field)
        return { 0, 0 };
    const MATRIX& back = field->deviceToText;
    const double tx = back.getA() * x + back.getC() * y + back.tx;
    const double ty = back.getB() * x + back.getD() * y + back.ty;
    const MATRIX& m = canvas->fieldMatrix;
    const double rx = m.getA() * tx + m.getC() * ty + m.tx;
    const double ry = m.getB() * tx + m.getD() * ty + m.ty;
    // The limit of 1e9 keeps the cast defined and lets two such coordinates be subtracted within
    // int32. NaN becomes 0.
    auto clampRound
        = [](double v) { return v == v ? int32_t(std::clamp(std::nearbyint(v), -1.0e9, 1.0e9)) : 0; };
    return { clampRound(rx), clampRound(ry) };
}

SPOINT CTDeviceTextContext::targetPixel(double x, double y) const
{
    const TextRunCanvas* canvas = this->canvas();
    const int64_t scale = canvas ? std::max(canvas->rasterScale, 1) : 1;
    const SPOINT raster = rasterPoint(x, y);
    auto nearest = [scale](int32_t v) {
        // Halves round away from zero on both sides: at scale 4, 6 goes to 2 and -6 to -2. The
        // 64-bit steps keep the added half and the negation from overflowing.
        return int32_t(v >= 0 ? (int64_t(v) + scale / 2) / scale : -((-int64_t(v) + scale / 2) / scale));
    };
    return { nearest(raster.x), nearest(raster.y) };
}

void CTDeviceTextContext::drawRunOnGpu(
    TextRunChars chars, int32_t count, uint32_t argb, int version, double x, double y)
{
    const TextRunCanvas* canvas = this->canvas();
    IGPUCompositing* face = gpu();
    GPURenderer2D* renderer = face ? face->getState() : nullptr;
    if (!canvas || !renderer || count <= 0 || !m_engineFont)
        return;
    // The text clip in target pixels, and the run surface at least as
    // large as it (the cache clips runs larger than its surface).
    constexpr int32_t kUnbounded = 1 << 28;
    // SRECT's braces take both x values first, then both y values.
    SRECT clip { -kUnbounded, kUnbounded, -kUnbounded, kUnbounded };
    if (const SRECT* text = gpuClip()) {
        // A turned or mirrored field can swap the two corners, so they are sorted again below.
        const SPOINT a = targetPixel(text->xmin, text->ymin);
        const SPOINT b = targetPixel(text->xmax, text->ymax);
        clip = SRECT { std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y) };
    }
    constexpr int32_t kMostSide = 2048;
    // A clip of 300 by 20 asks for 364 by 64, and with no clip both sides stop at 2048.
    const int32_t wantWidth = std::clamp<int64_t>(int64_t(clip.xmax) - clip.xmin + 64, 256, kMostSide);
    const int32_t wantHeight = std::clamp<int64_t>(int64_t(clip.ymax) - clip.ymin + 32, 64, kMostSide);
    if (!m_runSurface || m_runSurface->width() < wantWidth || m_runSurface->height() < wantHeight) {
        // Each side only grows, so a wide clip followed by a tall one ends with a surface that
        // fits both.
        const int32_t width = std::max(wantWidth, m_runSurface ? m_runSurface->width() : 0);
        const int32_t height = std::max(wantHeight, m_runSurface ? m_runSurface->height() : 0);
        auto made
            = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, width, height, kSurface32Premultiplied);
        // A failed allocation skips the run but keeps the old surface.
        if (!made->hasPixels())
            return;
        m_runSurface = std::move(made);
    }
    GlyphTextureCache* cache = glyphTextureCache(*renderer);
    std::vector<uint16_t> codes(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        codes[size_t(i)] = chars.at(i);
    // The cache applies the field's colour transform as it draws, and
    // scales its pixels to the raster's units.
    m_colourTransform = canvas->colourTransform ? *canvas->colourTransform : ColorTransform {};
    m_contentScale = std::max(canvas->rasterScale, 1);
    const SPOINT pen = targetPixel(x, y);
    const SRECT everywhere { -kUnbounded, kUnbounded, -kUnbounded, kUnbounded };
    cache->drawRun(*m_runSurface, pen.x, pen.y, codes.data(), count, argb, version, clip, everywhere);
    // The scale applies to this one run, whereas m_colourTransform keeps its copy until the next.
    m_contentScale = 1;
}

void CTDeviceTextContext::fillRectOnGpu(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    const TextRunCanvas* canvas = this->canvas();
    IGPUCompositing* face = gpu();
    const RichEdit* field = owner();
    if (!canvas || !face || !field)
        return;
    // Layout units to the field's twips, then under the canvas's matrix:
    // the same corners the software edges take.
    MATRIX back = field->deviceToText;
    MATRIX placed = canvas->fieldMatrix;
    MATRIX layoutToRaster;
    // The layout-to-text matrix comes first and the field's placement second. The rectangle goes
    // over in layout units, with the combined matrix beside it.
    MATRIX::concat(back, placed, &layoutToRaster);
    const uint32_t colour
        = canvas->colourTransform ? canvas->colourTransform->apply(argb | 0xFF000000) : argb | 0xFF000000;
    face->fillRect(SurfaceRect { std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1) },
        &layoutToRaster, colour);
}

namespace {
// Each segment of a glyph outline in order: its kind and its points' fixed
// coordinates (one point for a move or a line, two for a quadratic, three
// for a cubic); a segment cut short by the outline's end is not visited.
template <typename Visit> void forEachOutlineSegment(const GlyphOutline& outline, Visit visit)
{
    for (uint32_t w = 0; w < outline.wordCount;) {
        const int32_t kind = int32_t(outline.words[w]);
        const uint32_t points = kind == OutlineMove || kind == OutlineLine ? 1 : kind == OutlineQuad ? 2 : 3;
        // Tested before the points are read. A move takes 3 words and a quadratic 5, so a
        // wordCount of 8 holds both, since 3 + 1 + 4 is not above 8; with 7 the quadratic is left
        // out.
        if (w + 1 + points * 2 > outline.wordCount)
            return;
        visit(kind, reinterpret_cast<const int32_t*>(outline.words + w + 1));
        w += 1 + points * 2;
    }
}
} // namespace

void CTDeviceTextContext::outlineGlyph(FontInstance* font, uint32_t glyph, double x, double y, uint32_t argb)
{
    const TextRunCanvas* canvas = this->canvas();
    // The bound of 2000 also keeps the fixed-point size below well inside int32: 2000 * 65536 is
    // 131072000.
    if (!canvas || !canvas->node || !font || m_pointSize <= 0 || m_pointSize > 2000)
        return;
    const DeviceTextCanvas::Paths* paths = canvas->paths;
    // Paths are given their colour when filled, so only the edge route needs an RColor.
    RColor* colour = paths ? nullptr : colourFor(argb);
    if (!colour && !paths)
        return;
    FontStatus status = 0;
    GlyphScaler* scaler
        = glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, 0);
    if (!scaler)
        return;
    glyphScalerSetOutlineForm(scaler, &status, OutlineFormQuadratic);
    // 16.16 fixed point: 12.5 points becomes 819200. The offsets stay 0 because the pen is added
    // later, in point.
    const GlyphTransform transform { int32_t(m_pointSize * 65536), 0, 0, int32_t(m_pointSize * 65536), 0, 0 };
    GlyphOutline outline {};
    glyphScalerGetOutline(scaler, &status, glyph, &transform, &outline);
    // Fixed em-space points (y up) at the pen on the baseline.
    auto point = [&](int32_t fx, int32_t fy) { return rasterPoint(x + fx / 65536.0, y - fy / 65536.0); };
    if (!status && outline.words && paths) {
        // The same contours as paths: the GPU closes and fills each glyph.
        forEachOutlineSegment(outline, [&](int32_t kind, const int32_t* v) {
            if (kind == OutlineMove)
                paths->moveTo(paths->context, point(v[0], v[1]));
            else if (kind == OutlineLine)
                paths->lineTo(paths->context, point(v[0], v[1]));
            else if (kind == OutlineQuad)
                paths->quadTo(paths->context, point(v[0], v[1]), point(v[2], v[3]));
            else
                paths->lineTo(paths->context, point(v[4], v[5]));
        });
        paths->fill(paths->context, argb | 0xFF000000);
    } else if (!status && outline.words) {
        EdgeBuilder builder;
        builder.init(canvas->player, canvas->node->displayList(), &canvas->node->edges);
        builder.fill0 = colour; // the raster's one fill of a single-fill rule
        builder.fillMode = 2;
        SPOINT current {}, start {};
        bool open = false;
        forEachOutlineSegment(outline, [&](int32_t kind, const int32_t* v) {
            if (kind == OutlineMove) {
                // A contour that stops short of its start gets a closing line when the next move
                // arrives.
                if (open && (current.x != start.x || current.y != start.y))
                    builder.addCurve(ShapeCurve::line(current, start));
                current = start = point(v[0], v[1]);
                open = true;
            } else if (kind == OutlineLine) {
                const SPOINT to = point(v[0], v[1]);
                builder.addCurve(ShapeCurve::line(current, to));
                current = to;
            } else if (kind == OutlineQuad) {
                ShapeCurve curve { current, point(v[0], v[1]), point(v[2], v[3]), false };
                builder.addCurve(curve);
                // The rounded end point is carried over as the next segment's start, so
                // neighbouring edges meet exactly.
                current = curve.anchor2;
            } else {
                const SPOINT to = point(v[4], v[5]);
                builder.addCurve(ShapeCurve::line(current, to));
                current = to;
            }
        });
        // The last contour has no move after it, so it is closed here.
        if (open && (current.x != start.x || current.y != start.y))
            builder.addCurve(ShapeCurve::line(current, start));
    }
    // Kept outside the status tests, so words returned along with an error are freed too. The
    // allocator is the one the scaler was created with.
    if (outline.words)
        fontHeapAllocator()->free(fontHeapAllocator(), outline.words);
    glyphScalerDestroy(scaler);
}

void releaseDeviceFonts()
{
    // setFormat fills this cache with fonts found through the TextLayoutContext, so the entries go
    // before that context does.
    DeviceFontCache::shared().clear();
    TextLayoutContext::destroy();
}

void installPlatformTextRenderer()
{
    CTGlobals::setDeviceFontTeardown(&releaseDeviceFonts);
    tvmplus::FontClass::setDeviceFamilyLister(&enumerateDeviceFontFamilies);
    NativeTextView::setRenderer(&renderNativeTextView);
    NativeTextView::setLineHeightSource(&nativeTextViewLineHeight);
    // This factory and the next belong together: setFormat casts a format's font to CTEFont and
    // chooses no UIFont for another kind.
    EFont::setFactory([](ECharFormat* owner) -> EFont* { return new CTEFont(owner); });
    EDevice::setFactory([](RichEdit* owner) -> EDevice* { return new CTDeviceTextContext(owner); });
    installStaticDeviceText();
}
