// text/engine/BlockParagraph.h
//
// BlockParagraph: a text block's content as the font engine lays it out,
// one record per character or inline graphic, each carrying the format of
// the element it came from. It is filled once, analysed (levels, atoms,
// words), then broken and shaped once under a justifier, and after that
// gives one line at a time: where a line of a given width starting at a
// position ends, and the metrics of a range. Text-block indices are kept
// in the engine's character map, so positions map back to the content's
// UTF-16 offsets however shaping merged or split records.
//
// Lengths are in 1/2048 pixel throughout.
//
// Invariants:
//  1. The buffer is never null; once its error word is set every further
//     step does nothing and the error is what the caller reports.
//  2. shape() runs at most once; breakLine needs it to have run.
#pragma once

#include "text/engine/TextLayoutContext.h"
#include "text/fonts/FontEngine.h"
#include "text/fonts/LineComposer.h"

#include <cstdint>
#include <vector>

namespace fontengine {
struct BreakPolicy;
struct FallbackRegistry;
struct FontInstance;
struct GlyphBuffer;
struct LocaleRecord;
} // namespace fontengine

// What an element's format writes on its records.
struct ParagraphFormat {
    fontengine::FontInstance* font = nullptr; // text only
    int32_t fontSize = 12 * 2048;
    uint32_t color = 0xFF000000u; // alpha in the top byte
    // Drawn with advanced anti-aliasing (a font description of rendering
    // mode "cff" naming an embedded font).
    bool advanced = false;
    const fontengine::LocaleRecord* locale = nullptr; // text only
    int32_t trackingLeft = 0;
    int32_t trackingRight = 0;
    int32_t baselineShift = 0; // already negated: positive is up
    uint8_t alignmentBaseline = 3;
    uint8_t dominantBaseline = 3;
    uint32_t ligatureMask = 3;
    uint32_t kerning = 2;
    int32_t breakOpportunity = 0; // "auto", "none", "any", "all"
    uint32_t digitCase = 0;
    uint32_t digitWidth = 0;
    uint32_t textRotation = 0; // 4: automatic
    uint32_t caseTransform = 0; // 1 upper, 2 lower, 3 small capitals
    uint32_t caseClass = 0; // 1 title, 2 caps, 3 small capitals
};

// What a record's client data holds, as the engine hands it to a line's
// walk: the colour of its format, whether its glyphs are drawn with
// advanced anti-aliasing, and a graphic's element.
uint32_t paragraphColorOf(const void* clientData);
bool paragraphAdvancedOf(const void* clientData);
const void* paragraphElementOf(const void* clientData);

// The eight values of a line's metrics: the six baselines (ideographic
// top, centre and bottom, roman, ascent, descent; up is positive) measured
// from the block's zero baseline, then the line's ascent and descent.
struct ParagraphMetrics {
    int32_t baselines[6] = {};
    int32_t ascent = 0;
    int32_t descent = 0;
    bool operator==(const ParagraphMetrics&) const = default;
};

// Where a line's tab stops are: the block's stops (or every 48 pixels
// from the block's origin), seen from a line that starts lineStartOffset
// into the block.
class BlockTabs {
public:
    struct Stop {
        int32_t position; // from the block's origin
        int32_t alignment; // fontengine::TabAlignment
        int32_t token; // index into the decimal tokens
    };
    BlockTabs(const std::vector<Stop>* stops, double lineStartOffset, bool allowBeyondWidth);
    fontengine::TabService* service() { return &m_base; }
    // The stop after pen position x (from the line's start).
    fontengine::TabStop next(int32_t x) const;
    // Whether a tab with no stop inside the width still takes a pixel.
    bool allowBeyondWidth() const { return m_allowBeyond; }

private:
    fontengine::TabService m_base; // first: the engine casts back to this
    const std::vector<Stop>* m_stops;
    double m_offset;
    bool m_allowBeyond;
};

class BlockParagraph final : public TextLayoutDependent {
public:
    // With a context, the paragraph is made through its allocator and let
    // go when the context goes (every later step then fails).
    BlockParagraph(
        fontengine::FontAllocator* allocator, int32_t baseLevel, TextLayoutContext* context = nullptr);
    ~BlockParagraph();
    void layoutContextGone() override;
    BlockParagraph(const BlockParagraph&) = delete;
    BlockParagraph& operator=(const BlockParagraph&) = delete;

    // The engine's first error (kind in the low byte), 0 while all is well.
    uint32_t error() const;
    int32_t end() const;
    // Whether the records are fewer than the UTF-16 units appended (pairs
    // became one record).
    bool hasSurrogatePairs() const { return end() < m_units; }

    // UTF-16 text whose first unit is text-block index sourceIndex. A
    // malformed sequence appends nothing and sets the bad-argument kind.
    void appendText(
        const char16_t* units, int32_t length, int32_t sourceIndex, const ParagraphFormat& format);
    // An inline graphic's one character, width wide and height tall above
    // the baseline; element is handed back by graphicAt.
    void appendGraphic(int32_t width, int32_t height, int32_t sourceIndex, const ParagraphFormat& format,
        const void* element);

    // Levels, atoms and words: what boundary queries need.
    void analyse();
    // Break classes under policy, the formats' break opportunities, then
    // shaping with the fallback fonts of registry.
    void shape(fontengine::BreakPolicy* policy, fontengine::FallbackRegistry* registry);

    // The line that starts at start, no wider than width unless forceFit
    // must place something that alone is wider; without forceFit a first
    // atom wider than width gives an empty line (lineEnd == start).
    fontengine::LineResult breakLine(int32_t start, int32_t width, bool forceFit,
        fontengine::BreakPolicy* policy, fontengine::TabService* tabs, fontengine::DecimalService* decimals);

    // The metrics of [first, end) for baselineZero (a baseline code 0-5):
    // of baselineFont at baselineSize when given, else of the largest font
    // of the range; all zero for a range without text.
    ParagraphMetrics metrics(int32_t first, int32_t end, int32_t baselineZero, bool vertical,
        fontengine::FontInstance* baselineFont, int32_t baselineSize);

    // The text-block index a position stands for (the end: one past the
    // last character).
    int32_t sourceIndex(int32_t position) const;
    // The graphic element of a record, or null.
    const void* graphicAt(int32_t position) const;
    // Text-block indices of the next or previous atom or word boundary;
    // -1 when there is none.
    int32_t nextBoundary(int32_t index, bool word);
    int32_t previousBoundary(int32_t index, bool word);

    fontengine::GlyphBuffer* buffer() const { return m_buffer; }

private:
    struct Range {
        int32_t first;
        int32_t end;
        int32_t breakOpportunity;
        uint32_t caseTransform;
    };
    void applyFormat(int32_t first, int32_t end, const ParagraphFormat& format);

    fontengine::GlyphBuffer* m_buffer = nullptr;
    TextLayoutContext* m_context = nullptr;
    uint32_t m_createError = 0;
    int32_t m_units = 0;
    std::vector<Range> m_ranges;
};
