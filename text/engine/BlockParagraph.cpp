// text/engine/BlockParagraph.cpp
#include "text/engine/BlockParagraph.h"
#include "text/engine/EngineJustifier.h"

#include "text/fonts/BreakPolicy.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/TextBoundaries.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace fontengine;

namespace {

// Engine units in a pixel. The tab interval and a line's start offset are in pixels, so
// BlockTabs::next has to convert between the two.
constexpr int32_t kPixel = 2048;
constexpr double kTabInterval = 48.0;
// Where a record keeps its colour and, for a graphic, its element.
constexpr size_t kColorAt = 0;
// The colour fills bytes 0 to 3, this flag byte 4, and the element pointer starts at 8.
// applyFormat and appendGraphic write these places and the paragraph...Of functions read them, so
// a change of layout must reach both sides.
constexpr size_t kAdvancedAt = 4;
constexpr size_t kElementAt = 8;

// The engine passes back the address of m_base, which is also the address of the BlockTabs because
// m_base is its first member. The result is always 1, since next() falls back to the regular
// interval and so finds a stop for any x.
int32_t tabNext(TabService* service, int32_t x, TabStop* out)
{
    *out = reinterpret_cast<BlockTabs*>(service)->next(x);
    return 1;
}

int32_t tabBeyond(TabService* service)
{
    return reinterpret_cast<BlockTabs*>(service)->allowBeyondWidth() ? 1 : 0;
}

// Tells text from graphics by kind, since applyFormat gives graphics a font size too.
bool isText(const GlyphRecord& r)
{
    const uint32_t kind = glyphBitsGet(r.attributes, kGlyphKind);
    return kind == GlyphKindCharacter || kind == GlyphKindGlyph || kind == GlyphKindSynthesizedSpace;
}

} // namespace

// Null client data reads as opaque black. The bytes are copied out because the record's storage is
// a plain byte array with no promise of alignment.
uint32_t paragraphColorOf(const void* clientData)
{
    uint32_t color = 0xFF000000u;
    if (clientData)
        std::memcpy(&color, static_cast<const uint8_t*>(clientData) + kColorAt, sizeof color);
    return color;
}

bool paragraphAdvancedOf(const void* clientData)
{
    return clientData && static_cast<const uint8_t*>(clientData)[kAdvancedAt] != 0;
}

const void* paragraphElementOf(const void* clientData)
{
    const void* element = nullptr;
    if (clientData)
        std::memcpy(&element, static_cast<const uint8_t*>(clientData) + kElementAt, sizeof element);
    return element;
}

// --- Tabs ---------------------------------------------------------------------------

BlockTabs::BlockTabs(const std::vector<Stop>* stops, double lineStartOffset, bool allowBeyondWidth)
    : m_base { tabNext, tabBeyond }
    , m_stops(stops)
    , m_offset(lineStartOffset)
    , m_allowBeyond(allowBeyondWidth)
{
    static_assert(offsetof(BlockTabs, m_base) == 0, "the engine hands the service back");
}

// Stops are measured from the block's origin but x and the result from the line's start, hence the
// subtraction. The first stop beyond x wins, so the list must be in ascending order. A stop
// exactly at x is passed over, which keeps a tab from having no width.
TabStop BlockTabs::next(int32_t x) const
{
    if (m_stops) {
        const int32_t offset = engineSpacing(m_offset);
        for (const Stop& stop : *m_stops)
            if (int64_t(stop.position) - offset > x)
                return { stop.position - offset, stop.alignment, stop.token };
    }
    // Start tabs every 48 pixels from the block's origin.
    const double next
        = std::floor((double(x) / kPixel + m_offset) / kTabInterval) * kTabInterval + kTabInterval;
    // In pixels: a line starting 10 into the block with the pen at 0 gets the stop at 48, which is
    // 38 from the line's start. With no offset and the pen exactly at 48, the next stop is 96.
    // Tabs past the block's last own stop also end up here.
    return { engineSpacing(next - m_offset), TabStart, 0 };
}

// --- The paragraph ----------------------------------------------------------------------

BlockParagraph::BlockParagraph(FontAllocator* allocator, int32_t baseLevel, TextLayoutContext* context)
    : m_context(context)
{
    m_buffer = glyphBufferCreate(allocator, &m_createError, baseLevel);
    // Without a buffer error() returns m_createError, so it must not stay 0 when creation failed
    // without giving a reason.
    if (!m_buffer && !m_createError)
        m_createError = FontErrorNoMemory;
    // Registering lets the context call layoutContextGone before its allocator goes away.
    if (m_context)
        m_context->addDependent(this);
}

BlockParagraph::~BlockParagraph()
{
    layoutContextGone();
}

// Serves both the destructor and a context that goes first. Clearing m_context keeps a later
// destruction from unregistering a second time, and the error set here makes every later step
// return early. An error from creation is kept.
void BlockParagraph::layoutContextGone()
{
    glyphBufferDestroy(m_buffer);
    m_buffer = nullptr;
    if (!m_createError)
        m_createError = FontErrorNoMemory;
    if (m_context)
        m_context->removeDependent(this);
    m_context = nullptr;
}

uint32_t BlockParagraph::error() const
{
    return m_buffer ? glyphBufferError(m_buffer) : m_createError;
}

// Counts records, not UTF-16 units, and can change when case transforms or shaping merge or split
// records.
int32_t BlockParagraph::end() const
{
    return m_buffer ? m_buffer->count : 0;
}

void BlockParagraph::appendText(
    const char16_t* units, int32_t length, int32_t sourceIndex, const ParagraphFormat& format)
{
    if (error() || length <= 0)
        return;
    // The new records run from here to the new count, not to first + length: three units holding
    // one surrogate pair add two records. m_units still grows by three, which is how
    // hasSurrogatePairs notices.
    const int32_t first = m_buffer->count;
    glyphBufferAppendText(m_buffer, units, 0, length, glyphDecodeUtf16, sourceIndex);
    if (error())
        return;
    m_units += length;
    for (int32_t k = first; k < m_buffer->count; ++k) {
        m_buffer->glyphs[k].font = format.font;
        // The payload is one slot with two uses, a locale for text and a box for a graphic; the
        // record's kind tells which.
        m_buffer->glyphs[k].payload = const_cast<LocaleRecord*>(format.locale);
        glyphBufferSetAttribute2(m_buffer, k, kGlyphDigitCase, format.digitCase);
        glyphBufferSetAttribute2(m_buffer, k, kGlyphDigitWidth, format.digitWidth);
        glyphBufferSetAttribute2(m_buffer, k, kGlyphCaseClass, format.caseClass);
    }
    applyFormat(first, m_buffer->count, format);
}

void BlockParagraph::appendGraphic(
    int32_t width, int32_t height, int32_t sourceIndex, const ParagraphFormat& format, const void* element)
{
    if (error())
        return;
    // A Unicode noncharacter stands in for the graphic, so that it takes one record and one
    // text-block index like any character.
    const char16_t unit = 0xFDEF;
    const int32_t at = m_buffer->count;
    glyphBufferAppendText(m_buffer, &unit, 0, 1, glyphDecodeUtf16, sourceIndex);
    if (error())
        return;
    m_units += 1;
    auto* box = static_cast<GlyphGraphicBox*>(
        m_buffer->allocator->alloc(m_buffer->allocator, sizeof(GlyphGraphicBox)));
    // The character is already in the buffer but is not yet a graphic. Setting the error stops the
    // later steps from treating it as text.
    if (!box) {
        glyphBufferSetError(m_buffer, FontErrorNoMemory);
        return;
    }
    *box = { 0, width, 0, height };
    GlyphRecord& r = m_buffer->glyphs[at];
    // Kind and payload must change together, since the kind decides how the payload is read.
    r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGraphic);
    r.payload = box;
    std::memcpy(r.clientData + kElementAt, &element, sizeof element);
    applyFormat(at, at + 1, format);
}

void BlockParagraph::applyFormat(int32_t first, int32_t end, const ParagraphFormat& format)
{
    for (int32_t k = first; k < end; ++k) {
        GlyphRecord& r = m_buffer->glyphs[k];
        r.fontSize = format.fontSize;
        std::memcpy(r.clientData + kColorAt, &format.color, sizeof format.color);
        r.clientData[kAdvancedAt] = format.advanced ? 1 : 0;
        glyphBufferSetAttribute(m_buffer, k, kGlyphRotation, format.textRotation);
        glyphBufferSetTrackingLeft(m_buffer, k, format.trackingLeft);
        glyphBufferSetTrackingRight(m_buffer, k, format.trackingRight);
        glyphBufferSetExtra(m_buffer, k, &GlyphExtra::baselineShift, format.baselineShift);
        glyphBufferSetExtra(m_buffer, k, &GlyphExtra::alignmentBaseline, format.alignmentBaseline);
        glyphBufferSetExtra(m_buffer, k, &GlyphExtra::dominantBaseline, format.dominantBaseline);
        glyphBufferSetJoin(m_buffer, k, kJoinLigatures, format.ligatureMask);
        glyphBufferSetJoin(m_buffer, k, kJoinKerning, format.kerning);
    }
    // Break opportunities and case transforms wait for shape and analyse, so the range is kept
    // with them. Ranges are pushed in append order and follow one another, which analyse relies on
    // when it shifts them.
    m_ranges.push_back({ first, end, format.breakOpportunity, format.caseTransform });
}

void BlockParagraph::analyse()
{
    if (error())
        return;
    // The case transforms change characters, so they come before the
    // analysis reads them; a transform that changes the count moves the
    // later ranges with it.
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        Range& range = m_ranges[i];
        if (!range.caseTransform)
            continue;
        // If [0, 6) grows to seven records, newEnd is 7 and delta 1, and a following range [6, 9)
        // becomes [7, 10). The shift must be done before that range's own transform runs.
        const int32_t newEnd = applyTypographicCase(m_buffer, range.first, range.end, range.caseTransform);
        const int32_t delta = newEnd - range.end;
        range.end = newEnd;
        for (size_t j = i + 1; j < m_ranges.size(); ++j) {
            m_ranges[j].first += delta;
            m_ranges[j].end += delta;
        }
    }
    analyzeText(m_buffer, 0, m_buffer->count);
}

void BlockParagraph::shape(BreakPolicy* policy, FallbackRegistry* registry)
{
    if (error())
        return;
    // This comes before the loop below, which overwrites its results, and both come before
    // shapeRuns: the ranges are record indices, which no longer fit once shaping merges or splits
    // records.
    analyzeLineBreaks(m_buffer, 0, m_buffer->count, policy);
    // A format's break opportunity overrides the analysis inside its
    // element: "none" nowhere, "any" and "all" between every two atoms.
    for (const Range& range : m_ranges) {
        if (range.breakOpportunity == 0)
            continue;
        const uint32_t join = range.breakOpportunity == 1 ? JoinBreakNone : JoinBreakAllowed;
        // A record's break value concerns the gap before it. Starting at first + 1 leaves the gap
        // in front of the element to the analysis: a range [4, 7) changes only records 5 and 6.
        // Mandatory breaks stay, even under "none".
        for (int32_t k = range.first + 1; k < range.end && k < m_buffer->count; ++k)
            if (glyphBufferJoin(m_buffer, k, kJoinBreak) != JoinBreakMandatory)
                glyphBufferSetJoin(m_buffer, k, kJoinBreak, join);
    }
    resolveAutoRotation(m_buffer, 0, m_buffer->count, 0, 0);
    shapeRuns(m_buffer, 0, m_buffer->count, registry, 0);
}

LineResult BlockParagraph::breakLine(int32_t start, int32_t width, bool forceFit, BreakPolicy* policy,
    TabService* tabs, DecimalService* decimals)
{
    LineResult result {};
    // On an error or an empty line lineEnd equals start, so a caller looping over lines must check
    // for it or it will not advance.
    result.contentEnd = result.lineEnd = start;
    if (error())
        return result;
    // A negative width (forceFit alone allows one) fits nothing, as 0 does.
    const int32_t room = width < 0 ? 0 : width;
    composeLine(m_buffer, start, m_buffer->count, room, forceFit ? 1 : 0, 0, policy, tabs, decimals, nullptr,
        &result);
    // The composer places the first atom even when it alone is wider than
    // the line; unless the caller forces a fit, nothing fits then.
    if (!forceFit && result.naturalWidth > room) {
        // The whole result is cleared, not just the ends, so no width of the rejected atom
        // remains. With a width of 2048 and a first atom of 3000, the line comes back empty.
        result = {};
        result.contentEnd = result.lineEnd = start;
    }
    return result;
}

ParagraphMetrics BlockParagraph::metrics(int32_t first, int32_t end, int32_t baselineZero, bool vertical,
    FontInstance* baselineFont, int32_t baselineSize)
{
    FontInstance* font = baselineFont;
    int32_t size = baselineSize;
    // A given baseline font decides alone and the range is not looked at. Otherwise the largest
    // text size wins, and the first of equals, since the comparison is strict.
    if (!font) {
        size = 0;
        // this->end() is the record count; plain end is the parameter, which hides the method.
        for (int32_t k = first; k < end && k < this->end(); ++k) {
            const GlyphRecord& r = m_buffer->glyphs[k];
            if (isText(r) && r.font && r.fontSize > size) {
                font = static_cast<FontInstance*>(r.font);
                size = r.fontSize;
            }
        }
    }
    ParagraphMetrics m;
    if (!font)
        return m;
    FontStatus status = 0;
    const int32_t upem = fontGetUnitsPerEm(&status, font);
    if (status || upem <= 0)
        return m;
    // 64 bits, because a distance of 2000 font units times a size of 600 pixels (1228800) already
    // exceeds 32 bits.
    int64_t raw[6];
    for (uint32_t i = 0; i < 6; ++i)
        raw[i] = fontGetBaseline(&status, font, i, vertical ? 1 : 0);
    if (status)
        return m;
    // A code outside 0 to 5 falls back to 3, the roman baseline.
    const int64_t zero = raw[baselineZero >= 0 && baselineZero < 6 ? baselineZero : 3];
    // Scales font units to engine units, dropping the fraction: 800 units above zero at 1000 per
    // em and 12 pixels (24576) give 19660. The zero baseline itself becomes 0.
    for (int i = 0; i < 6; ++i)
        m.baselines[i] = int32_t((raw[i] - zero) * size / upem);
    // Codes 0 to 2 are the ideographic baselines, where the line reaches from ideographic top to
    // bottom; the others use the font's ascent and descent.
    const bool ideographic = baselineZero >= 0 && baselineZero <= 2;
    m.ascent = ideographic ? m.baselines[0] : m.baselines[4];
    m.descent = ideographic ? m.baselines[2] : m.baselines[5];
    return m;
}

int32_t BlockParagraph::sourceIndex(int32_t position) const
{
    if (!m_buffer || position < 0)
        return 0;
    // Clamps to count, not count - 1: the map has an entry for the end position too, whose offset
    // is one past the last character.
    if (position > m_buffer->count)
        position = m_buffer->count;
    return int32_t(m_buffer->charMap[position].low & kMapTextOffset);
}

const void* BlockParagraph::graphicAt(int32_t position) const
{
    // Unlike sourceIndex, the end position is refused here, as it has no record.
    if (!m_buffer || position < 0 || position >= m_buffer->count)
        return nullptr;
    const GlyphRecord& r = m_buffer->glyphs[position];
    return glyphBitsGet(r.attributes, kGlyphKind) == GlyphKindGraphic ? paragraphElementOf(r.clientData)
                                                                      : nullptr;
}

// Takes and returns text-block indices, not record positions, and needs analyse() to have run.
// Without a buffer the answer is -1, the same as for no boundary.
int32_t BlockParagraph::nextBoundary(int32_t index, bool word)
{
    return m_buffer ? glyphBufferNextBoundary(m_buffer, index, word ? 1 : 0) : -1;
}

int32_t BlockParagraph::previousBoundary(int32_t index, bool word)
{
    return m_buffer ? glyphBufferPreviousBoundary(m_buffer, index, word ? 1 : 0) : -1;
}
