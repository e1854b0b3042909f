// text/engine/natives/TextBlockLayout.cpp: how a block lays its content
// out: the paragraph built from the content tree (one record per
// character, each with its element's format), shaped once under the
// justifier, and one line broken off it per DoCreateTextLine, linked into
// the chain where it belongs.
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/ListenerErrors.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "text/engine/EngineJustifier.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/FontDescriptionObject.h"
#include "text/engine/natives/FontResolution.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/GroupElementObject.h"
#include "text/engine/natives/TabStopObject.h"
#include "text/engine/natives/TextBlockObject.h"
#include "text/engine/natives/TextElementObject.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/engine/natives/TextJustifierObjects.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"

#include <algorithm>
#include <string>

namespace tvmplus {

namespace {

// Raised by appendElement when an element has text or a graphic to lay out but no format. An
// element with nothing to lay out is skipped before that check, so it may lack a format.
constexpr int32_t kNullFormat = 2175;
constexpr int32_t kUnpairedSurrogate = 2192;
// Raised by findBoundary when the line holding the index is no longer valid.
constexpr int32_t kInvalidLineAccess = 2160;

// The decimal service of a line: whether the block's raw text at an
// index is the token a decimal stop aligns on.
struct RawTextMatch {
    fontengine::DecimalService base; // first: the engine hands it back
    const std::u16string* text;
    const std::vector<std::u16string>* tokens;

    static int32_t isDecimal(fontengine::DecimalService* service, int32_t offset, int32_t token)
    {
        auto* self = reinterpret_cast<RawTextMatch*>(service);
        // The token number comes from BlockTabs::Stop, where breakAt stored an index into the same
        // tokens vector; a number outside it matches nothing.
        if (offset < 0 || token < 0 || size_t(token) >= self->tokens->size())
            return 0;
        const std::u16string& wanted = (*self->tokens)[size_t(token)];
        // With the token "." and the raw text "12.5", offset 2 answers 1 and offset 1 answers 0.
        // An empty token never matches, or it would match at every offset.
        return !wanted.empty() && self->text->compare(size_t(offset), wanted.size(), wanted) == 0 ? 1 : 0;
    }
};

} // namespace

// --- The paragraph ------------------------------------------------------------------------

ParagraphFormat TextBlockObject::formatOf(ElementFormatObject* format, bool text)
{
    ParagraphFormat out;
    // A size of 0 falls back to 12, which also keeps the tracking divisions below from dividing by
    // zero.
    const double size = format->getFontSize() == 0 ? 12.0 : format->getFontSize();
    out.fontSize = engineSpacing(size);
    // Alpha is held to 0..1; the comparison is written so that NaN as well as negative values end
    // up as 0.
    const double alpha = format->getAlpha() >= 0 ? std::min(format->getAlpha(), 1.0) : 0.0;
    // Alpha goes in the top byte and is truncated: 0.5 gives 127.5, so 0x7F. The mask keeps stray
    // high bits of the colour out of it.
    out.color = uint32_t(alpha * 255) << 24 | (format->getColor() & 0xFFFFFFu);
    // Tracking is passed as a fraction of the font size: 3 at size 12 becomes 0.25.
    out.trackingLeft = engineSpacing(format->getTrackingLeft() / size);
    out.trackingRight = engineSpacing(format->getTrackingRight() / size);
    // The sign is turned round: a shift of 2 in the format reaches the paragraph as -2.
    out.baselineShift = -engineSpacing(format->getBaselineShift());
    out.dominantBaseline = uint8_t(format->dominantBaselineCode());
    // Code 6 is no baseline of its own here; it means the dominant baseline's code is taken
    // instead.
    out.alignmentBaseline = uint8_t(format->alignmentBaselineCode() == 6 ? format->dominantBaselineCode()
                                                                         : format->alignmentBaselineCode());
    out.ligatureMask = uint32_t(format->ligatureMask());
    out.kerning = uint32_t(format->kerningCode());
    out.breakOpportunity = format->breakOpportunityCode();
    const int32_t typographicCase = format->typographicCaseCode();
    // One code feeds two fields: 0 to 3 go to caseClass as they are, 4 and above become a
    // caseTransform counted from 1, so 5 gives 2. The other field keeps its default.
    if (typographicCase >= 4)
        out.caseTransform = uint32_t(typographicCase - 3);
    else
        out.caseClass = uint32_t(typographicCase);
    // The font and the fields that go with it are filled for text only; a graphic's format leaves
    // them at their defaults.
    if (text) {
        FontDescriptionObject* description = format->getFontDescription();
        out.font = resolveFontDescription(playerToplevelOf(this), description);
        // This is why making a format changes the block: m_fontOwners gathers an entry source for
        // the fonts of the current paragraph and is emptied with it in releaseLineCreationData.
        collectFontOwner(m_fontOwners, out.font);
        // Device fonts are drawn by their outlines whatever the mode says.
        out.advanced = description && description->renderingModeCode() == 0 && out.font
            && !fontengine::fontIsPlatformFont(out.font);
        out.locale = format->engineLocale();
        out.digitCase = uint32_t(format->digitCaseCode());
        out.digitWidth = uint32_t(format->digitWidthCode());
        out.textRotation = uint32_t(format->textRotationCode());
    }
    return out;
}

void TextBlockObject::appendElement(ContentElementObject* element)
{
    // The tree is walked depth first with children in order, so characters reach the paragraph in
    // text order. An error thrown anywhere in the walk leaves prepareParagraph before it sets
    // state 1, so the next request builds again from nothing.
    if (auto* group = dynamic_cast<GroupElementObject*>(element)) {
        for (int32_t i = 0; i < group->getElementCount(); ++i)
            if (ContentElementObject* child = group->getElementAt(i))
                appendElement(child);
    } else if (auto* text = dynamic_cast<TextElementObject*>(element)) {
        String* value = text->text();
        // An empty element returns here, before the mirror check at the end, so its event mirror
        // does not count towards m_hasEventMirrors.
        if (!value || value->length() == 0)
            return;
        if (!text->getElementFormat())
            toplevel()->throwIllegalOperationError(kNullFormat);
        const ParagraphFormat format = formatOf(text->getElementFormat(), true);
        const StringUtf16Copy units(value);
        // The begin index ties the appended characters to their place in the block's text; breakAt
        // later turns paragraph positions back into such indices with sourceIndex.
        m_paragraph->appendText(units.units(), units.length(), text->getTextBlockBeginIndex(), format);
        // This has to be asked before the general report at the end of the method, so that a bad
        // argument from appendText surfaces as the surrogate error. Other errors fall through to
        // that report.
        if (fontengine::fontErrorKind(m_paragraph->error()) == fontengine::FontErrorBadArgument)
            toplevel()->throwError(kUnpairedSurrogate);
    } else if (auto* graphic = dynamic_cast<GraphicElementObject*>(element)) {
        if (!graphic->getGraphic())
            return;
        if (!graphic->getElementFormat())
            toplevel()->throwIllegalOperationError(kNullFormat);
        ParagraphFormat format = formatOf(graphic->getElementFormat(), false);
        // formatOf sets the rotation for text only, so a graphic supplies its own.
        format.textRotation = uint32_t(graphic->textRotationCode());
        m_paragraph->appendGraphic(engineSpacing(graphic->getElementWidth()),
            engineSpacing(graphic->getElementHeight()), graphic->getTextBlockBeginIndex(), format, graphic);
    } else {
        toplevel()->throwArgumentError(2005);
    }
    // Groups get here as well, after their children, so a mirror on a group counts even if all its
    // children are empty.
    if (element->getEventMirror())
        m_hasEventMirrors = true;
    reportLayoutError(toplevel(), m_paragraph->error());
}

void TextBlockObject::prepareParagraph()
{
    // Drops any earlier paragraph and its font owners and puts the state at 0. It stays 0 until
    // the last line of this method, so a failure in between is never taken for a finished
    // paragraph.
    releaseLineCreationData();
    TextLayoutContext* context = TextLayoutContext::get(toplevel());
    m_paragraph = std::make_unique<BlockParagraph>(context->allocator(), m_bidiLevel, context);
    reportLayoutError(toplevel(), m_paragraph->error());
    m_rawText.clear();
    m_hasEventMirrors = false;
    // Without content an empty paragraph is still built and analysed, so later calls such as
    // metricsOf have one to ask.
    if (m_content) {
        appendElement(m_content);
        if (String* raw = m_content->rawText()) {
            // The raw text is copied because the decimal tab lookup compares against it whenever a
            // line is broken, long after this call.
            const StringUtf16Copy units(raw);
            m_rawText.assign(units.units(), size_t(units.length()));
        }
    }
    m_paragraph->analyse();
    reportLayoutError(toplevel(), m_paragraph->error());
    m_preparationState = 1;
}

void TextBlockObject::shapeParagraph()
{
    // Expects a paragraph in state 1. A missing justifier and one that yields no engine policy end
    // in the same error, and the state stays at 1.
    fontengine::BreakPolicy* policy = m_textJustifier ? m_textJustifier->engineJustifier() : nullptr;
    if (!policy)
        toplevel()->throwError(2161);
    m_paragraph->shape(policy, TextLayoutContext::get(toplevel())->fallbackRegistry());
    reportLayoutError(toplevel(), m_paragraph->error());
    m_preparationState = 2;
}

void TextBlockObject::releaseLineCreationData()
{
    // Full invalidation only sets the state back to 0 and leaves the paragraph object in place; it
    // is really freed here. The line chain is not touched.
    m_paragraph.reset();
    m_fontOwners.clear();
    m_preparationState = 0;
}

ParagraphMetrics TextBlockObject::metricsOf(int32_t first, int32_t end)
{
    fontengine::FontInstance* font = nullptr;
    // Without a baseline font description the paragraph gets a null font along with the baseline
    // size.
    if (m_baselineFontDescription)
        font = resolveFontDescription(playerToplevelOf(this), m_baselineFontDescription);
    // Rotation codes 1 and 3 ask for vertical metrics, the others for horizontal ones.
    const bool vertical = m_lineRotation == 1 || m_lineRotation == 3;
    return m_paragraph->metrics(
        first, end, m_baselineZero, vertical, font, engineSpacing(m_baselineFontSize));
}

// --- Lines --------------------------------------------------------------------------------

TextLineObject::Layout TextBlockObject::breakAt(
    int32_t start, double width, double lineStartOffset, bool forceFit)
{
    // The stops as they are now: script may have changed the vector it set.
    std::vector<BlockTabs::Stop> stops;
    // Both vectors, and the two service objects built on them below, are read through pointers
    // during breakLine, so they must outlive that call.
    std::vector<std::u16string> tokens;
    if (m_tabStops) {
        for (uint32_t i = 0; i < m_tabStops->getLength(); ++i) {
            const Atom a = m_tabStops->getUintProperty(i);
            auto* stop = atomIsObject(a) && !atomIsNull(a)
                ? dynamic_cast<TabStopObject*>(atomPointer<ScriptObject>(a))
                : nullptr;
            // setTabStops refuses such an entry, but the vector can have been altered since, so it
            // is passed over here instead of raising an error.
            if (!stop)
                continue;
            // Codes 0-3 (start, center, end, decimal) as the engine numbers them.
            constexpr int32_t kEngineAlignment[4]
                = { fontengine::TabStart, fontengine::TabCentre, fontengine::TabEnd, fontengine::TabDecimal };
            const StringUtf16Copy token(stop->getDecimalAlignmentToken());
            // A token is added for every stop, even an empty one, so the last index is always this
            // stop's own.
            tokens.emplace_back(token.units(), size_t(token.length()));
            // The mask keeps the table index within 0 to 3 whatever the code is.
            stops.push_back({ engineSpacing(stop->getPosition()), kEngineAlignment[stop->alignmentCode() & 3],
                int32_t(tokens.size() - 1) });
        }
    }
    // No vector set is passed as a null list, which is distinct from a vector that holds no stops.
    BlockTabs tabs(m_tabStops ? &stops : nullptr, lineStartOffset, false);
    RawTextMatch decimals { { RawTextMatch::isDecimal }, &m_rawText, &tokens };
    // The justifier is used unchecked: createLine has refused a null one before it calls this.
    fontengine::BreakPolicy* policy = m_textJustifier->engineJustifier();

    TextLineObject::Layout layout;
    layout.result = m_paragraph->breakLine(
        start, engineSpacing(width), forceFit, policy, tabs.service(), &decimals.base);
    reportLayoutError(toplevel(), m_paragraph->error());
    // Positions count records in the paragraph, indices count characters of the block's text. The
    // next line starts from endPosition, while the chain is searched by index, so the layout
    // carries both.
    layout.startPosition = start;
    layout.endPosition = layout.result.lineEnd;
    layout.contentEndPosition = layout.result.contentEnd;
    layout.beginIndex = m_paragraph->sourceIndex(start);
    layout.endIndex = m_paragraph->sourceIndex(layout.result.lineEnd);
    layout.contentEndIndex = m_paragraph->sourceIndex(layout.result.contentEnd);
    layout.specifiedWidth = width;
    layout.forceFit = forceFit;
    const fontengine::GlyphBuffer* b = m_paragraph->buffer();
    // Only the content part of the line is searched for tabs, and never past the end of the glyph
    // buffer.
    for (int32_t k = start; k < layout.result.contentEnd && k < b->count; ++k)
        if (fontengine::glyphBufferAttribute(b, k, fontengine::kGlyphBreakClass) == fontengine::BreakClassTab)
            layout.hasTabs = true;
    return layout;
}

TextLineObject* TextBlockObject::DoCreateTextLine(TextLineObject* previousLine, double width,
    double lineStartOffset, bool forceFit, TextLineObject* lineToReuse)
{
    // The reused line leaves the block it is in, this one or another, before anything is laid out.
    // That block's later lines become invalid, and createLine then never meets the line in its own
    // chain walk.
    if (lineToReuse && lineToReuse->getTextBlock())
        lineToReuse->getTextBlock()->releaseLinesQuietly(lineToReuse, lineToReuse);
    // Stays null when createLine makes no line, and then no graphics are placed.
    TextLineObject* made = nullptr;
    {
        TextEngineLock lock;
        reportingListenerErrors(playerToplevelOf(this)->playerCore(), this,
            [&] { made = createLine(previousLine, width, lineStartOffset, forceFit, lineToReuse); });
    }
    // Removing a reused line's old children and moving the graphics raise
    // display-list events, whose listeners may lay text out: after the lock
    // is let go, the old children first (a graphic's holder among them is
    // placed again).
    if (lineToReuse)
        reportingListenerErrors(
            playerToplevelOf(this)->playerCore(), this, [&] { lineToReuse->dropReusedChildren(); });
    if (made)
        reportingListenerErrors(playerToplevelOf(this)->playerCore(), this, [&] { made->placeGraphics(); });
    return made;
}

TextLineObject* TextBlockObject::createLine(TextLineObject* previousLine, double width,
    double lineStartOffset, bool forceFit, TextLineObject* lineToReuse)
{
    // Checked before any stage runs. The two state tests below then run only what is missing:
    // after a full invalidation both, for a second line of the same paragraph neither.
    if (!m_textJustifier)
        toplevel()->throwError(2161);
    if (m_preparationState == 0)
        prepareParagraph();
    if (m_preparationState == 1)
        shapeParagraph();
    const int32_t textEnd = m_paragraph->end();

    // With no width to fill or no content, a reused line is emptied: it gets no block and is
    // marked invalid. This comes after the preparation because metricsOf needs a paragraph.
    if (lineToReuse && ((width == 0 && !forceFit) || !m_content)) {
        TextLineObject::Layout empty;
        empty.metrics = metricsOf(0, 0);
        empty.forceFit = forceFit;
        empty.reuse = true;
        lineToReuse->fillFromLayout(nullptr, empty);
        lineToReuse->storeValidity(TextLineObject::kInvalid, false);
        if (width == 0)
            m_result = kInsufficientWidth;
        return nullptr;
    }

    // Without a previous line, breaking starts at the head of the paragraph, so the new line
    // becomes the first of the chain.
    const int32_t start = previousLine ? previousLine->endPosition() : 0;
    if (start >= textEnd) {
        m_result = kComplete;
        return nullptr;
    }
    // The engine's composer keeps no running state from one line to the
    // next, so a line made out of order needs no earlier line broken again.
    TextLineObject::Layout layout = breakAt(start, width, lineStartOffset, forceFit);
    // Nothing was taken into the line. Linking it would give an empty line, and a caller asking
    // for the next one would start at the same place for ever.
    if (layout.endPosition == start) {
        m_result = kInsufficientWidth;
        return nullptr;
    }
    layout.metrics = metricsOf(start, layout.endPosition);

    // Finds the old line holding the first character after the new one. It is null when the new
    // line reaches the end of the text or the old lines do not go that far.
    TextLineObject* oldNext = lineAtCharIndex(layout.endIndex, true);
    if (oldNext == lineToReuse)
        oldNext = nullptr;
    // Must be taken while the old chain is still linked; it is compared with the same sum once the
    // new line is in.
    const int64_t sumBefore = lengthBefore(oldNext);
    // Also walks the old links, so it comes before the relinking. It is not a full invalidation,
    // so the shaped paragraph stays usable for the lines that follow.
    invalidateRange(layout.beginIndex, layout.endIndex - layout.beginIndex, false);

    layout.reuse = lineToReuse != nullptr;
    TextLineObject* line = lineToReuse ? lineToReuse : TextLineObject::create(toplevel());
    // Old lines between previousLine and oldNext are cut off at both ends, so neither end still
    // points into the chain; links among themselves stay.
    if (TextLineObject* cut = previousLine ? previousLine->getNextLine() : nullptr)
        cut->setPreviousLine(nullptr);
    if (TextLineObject* cut = oldNext ? oldNext->getPreviousLine() : nullptr)
        cut->setNextLine(nullptr);
    line->fillFromLayout(this, layout, m_paragraph.get());
    line->setPreviousLine(previousLine);
    if (previousLine)
        previousLine->setNextLine(line);
    line->setNextLine(oldNext);
    if (oldNext)
        oldNext->setPreviousLine(line);
    if (m_hasEventMirrors && m_content)
        line->buildMirrorRegions(layout.beginIndex, layout.contentEndIndex);

    // Has to come before the sums below, since lengthBefore and allValidBefore walk from
    // m_firstLine.
    if (!previousLine)
        setFirstLine(line);
    if (!oldNext) {
        setLastLine(line);
    } else if (const int64_t sumAfter = lengthBefore(oldNext); sumAfter != sumBefore) {
        // The next line keeps ending where it ended before.
        oldNext->setRawTextLength(int32_t(oldNext->getRawTextLength() + (sumBefore - sumAfter)));
    } else if (allValidBefore(oldNext)) {
        // The new line covers just the text its predecessors covered, so lines that were only in
        // doubt are valid again. The walk stops at the first line in another state, since
        // everything after that depends on it.
        for (TextLineObject* l = oldNext; l && l->validity() == TextLineObject::kPossiblyInvalid;
             l = l->getNextLine())
            l->storeValidity(TextLineObject::kValid, false);
    }
    // Validity has changed along the chain, so the cached first invalid line can no longer be
    // relied on.
    markFirstInvalidLineDirty();
    // A line that ended without a break kind is still linked and returned, but the result tells
    // script that the break was forced.
    m_result = layout.result.breakKind == fontengine::JoinBreakNone ? kEmergency : kSuccess;
    return line;
}

int64_t TextBlockObject::lengthBefore(TextLineObject* stop) const
{
    // A null stop, or one not in the chain, gives the length of the whole chain.
    int64_t sum = 0;
    for (TextLineObject* l = m_firstLine; l && l != stop; l = l->getNextLine())
        sum += l->getRawTextLength();
    return sum;
}

bool TextBlockObject::allValidBefore(TextLineObject* stop) const
{
    // With stop as the first line there is nothing to check and the answer is true.
    for (TextLineObject* l = m_firstLine; l && l != stop; l = l->getNextLine())
        if (l->validity() != TextLineObject::kValid)
            return false;
    return true;
}

// --- Boundaries ---------------------------------------------------------------------------

int32_t TextBlockObject::findBoundary(int32_t index, bool next, bool word)
{
    // An index equal to the content length is refused too, so a block without text refuses every
    // index.
    if (index < 0 || index >= contentLength())
        toplevel()->throwRangeError(kIndexOutOfBounds);
    // Text beyond the lines made so far is answered by the last line, so its validity decides for
    // that text. With no lines at all there is nothing to refuse.
    if (TextLineObject* line = lineAtCharIndex(index, false);
        line && line->validity() != TextLineObject::kValid)
        toplevel()->throwIllegalOperationError(kInvalidLineAccess);
    // Boundaries need only the analysed paragraph of state 1, so nothing is shaped and no
    // justifier is asked for.
    if (m_preparationState == 0) {
        TextEngineLock lock;
        reportingListenerErrors(playerToplevelOf(this)->playerCore(), this, [&] { prepareParagraph(); });
    }
    // Without a paragraph (its building failed) there is no boundary.
    const int32_t found = !m_paragraph || m_preparationState == 0 ? -1
        : next                                                    ? m_paragraph->nextBoundary(index, word)
               : m_paragraph->previousBoundary(index, word);
    // Covers both a paragraph that could not be built and a search that found no boundary.
    if (found < 0)
        toplevel()->throwRangeError(kIndexOutOfBounds);
    return found;
}

} // namespace tvmplus
