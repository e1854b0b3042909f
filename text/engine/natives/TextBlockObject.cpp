// text/engine/natives/TextBlockObject.cpp: the block's settings and the
// rules of its line chain (invalidation, the first invalid line, the line
// at an index, releasing). Laying lines out is TextBlockLayout.cpp's.
#include "text/engine/natives/TextBlockObject.h"

#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/natives/ContentElementObject.h"
#include "text/engine/natives/FontDescriptionObject.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/GroupElementObject.h"
#include "text/engine/natives/TabStopObject.h"
#include "text/engine/natives/TextElementObject.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/engine/natives/TextJustifierObjects.h"

namespace tvmplus {

namespace {

// The six baselines a block's zero may be ("useDominantBaseline" is a
// format's alone).
constexpr EnumNameRow kBlockBaselineNames[] = { { "ideographicTop", 0 }, { "ideographicCenter", 1 },
    { "ideographicBottom", 2 }, { "roman", 3 }, { "ascent", 4 }, { "descent", 5 }, { nullptr, 0 } };

TabStopObject* tabStopAt(ObjectVectorObject* stops, uint32_t i)
{
    // Anything that is not a tab stop, null included, comes back as null, which setTabStops turns
    // into an argument error.
    const Atom a = stops->getUintProperty(i);
    return atomIsObject(a) && !atomIsNull(a) ? dynamic_cast<TabStopObject*>(atomPointer<ScriptObject>(a))
                                             : nullptr;
}

} // namespace

TextBlockObject::~TextBlockObject()
{
    // These seven fields are the ones marked as counted in the class, and gcTrace visits the same
    // seven. A new counted field has to be added in both places.
    releaseFieldOfDying(this, &m_baselineFontDescription);
    releaseFieldOfDying(this, &m_content);
    releaseFieldOfDying(this, &m_firstInvalidLineCache);
    releaseFieldOfDying(this, &m_firstLine);
    releaseFieldOfDying(this, &m_lastLine);
    releaseFieldOfDying(this, &m_textJustifier);
    releaseFieldOfDying(this, &m_tabStops);
}

bool TextBlockObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_baselineFontDescription);
    gc->traceObjectPointer(m_content);
    gc->traceObjectPointer(m_firstInvalidLineCache);
    gc->traceObjectPointer(m_firstLine);
    gc->traceObjectPointer(m_lastLine);
    gc->traceObjectPointer(m_textJustifier);
    gc->traceObjectPointer(m_tabStops);
    return false;
}

// --- Settings -----------------------------------------------------------------------------

void TextBlockObject::setBaselineFontDescription(FontDescriptionObject* value)
{
    // None of the three baseline setters invalidates the chain. Their values are read by metricsOf
    // when a line is made, so lines already made keep the metrics they have.
    storeCountedField(gc(), this, &m_baselineFontDescription, value);
}

void TextBlockObject::setBaselineFontSize(double value)
{
    if (value < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_baselineFontSize = value;
}

String* TextBlockObject::getBaselineZero()
{
    return enumNameOrNull(this, kBlockBaselineNames, m_baselineZero);
}

void TextBlockObject::setBaselineZero(String* value)
{
    m_baselineZero = playerToplevelOf(this)->enumArgumentValue(kBlockBaselineNames, "baselineZero", value);
}

void TextBlockObject::setContent(ContentElementObject* value)
{
    if (value) {
        // These are the three classes appendElement can lay out; another kind is refused here
        // before it can reach the paragraph.
        const bool laidOut = dynamic_cast<TextElementObject*>(value)
            || dynamic_cast<GroupElementObject*>(value) || dynamic_cast<GraphicElementObject*>(value);
        // Only the root of a tree can be content: an element inside a group already gets its place
        // from that group.
        if (!laidOut || value->getGroupElement())
            toplevel()->throwArgumentError(kInvalidParameter);
        // Content moved from another block leaves that one: one tree is
        // one block's.
        if (auto* other = static_cast<TextBlockObject*>(value->textBlock()); other && other != this)
            other->setContent(nullptr);
    }
    // The old content lets go of the block before the new one is tied to it. When value is the
    // current content, the other order would leave it with no block.
    if (m_content)
        m_content->setTextBlock(nullptr);
    storeCountedField(gc(), this, &m_content, value);
    if (value)
        value->setTextBlock(this);
    // Setting the same content again still drops every line's validity and the preparation.
    invalidateAll();
}

void TextBlockObject::setBidiLevel(int32_t value)
{
    if (value < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    // The level is handed to the paragraph when it is built, so a change needs a new paragraph,
    // not merely new lines.
    m_bidiLevel = value;
    invalidateAll();
}

void TextBlockObject::setTextJustifier(TextJustifierObject* value)
{
    playerToplevelOf(this)->checkNull(value, "textJustifier");
    // Null has been refused above, and only these two kinds of justifier are taken.
    if (!dynamic_cast<SpaceJustifierObject*>(value) && !dynamic_cast<EastAsianJustifierObject*>(value))
        toplevel()->throwArgumentError(kInvalidParameter);
    // Shaping and line breaking both use the justifier, so the lines made under the old one are
    // invalidated next.
    storeCountedField(gc(), this, &m_textJustifier, value);
    invalidateAll();
}

String* TextBlockObject::getTextLineCreationResult()
{
    // kNoResult is -1 and stands for no line asked for since the last full invalidation; script
    // sees null.
    return m_result == kNoResult ? nullptr : enumNameOrNull(this, kLineCreationResultNames, m_result);
}

String* TextBlockObject::getLineRotation()
{
    return enumNameOrNull(this, kLineRotationNames, m_lineRotation);
}

void TextBlockObject::setLineRotation(String* value)
{
    // The rotation decides between vertical and horizontal metrics in metricsOf, hence the
    // invalidation.
    m_lineRotation = playerToplevelOf(this)->enumArgumentValue(kLineRotationNames, "lineRotation", value);
    invalidateAll();
}

// Every stop must be there and none may stand before the one before it.
ScriptObject* TextBlockObject::getTabStops() const
{
    return m_tabStops;
}

void TextBlockObject::setTabStops(ScriptObject* stops)
{
    // Null, or an object that is not such a vector, gives null here and clears the stops.
    auto* value = dynamic_cast<ObjectVectorObject*>(stops);
    if (value) {
        double last = 0;
        for (uint32_t i = 0; i < value->getLength(); ++i) {
            TabStopObject* stop = tabStopAt(value, i);
            // Equal positions are allowed: 10, 10, 20 passes, 10, 5 does not. The first stop has
            // nothing before it, so even a negative position is accepted there.
            if (!stop || (i > 0 && stop->getPosition() < last))
                toplevel()->throwArgumentError(kInvalidParameter);
            last = stop->getPosition();
        }
    }
    // The vector itself is kept, not a copy. Script can change it afterwards without this check or
    // the invalidation below, and the next line broken reads it as it then is.
    storeCountedField(gc(), this, &m_tabStops, value);
    invalidateAll();
}

// --- The chain ----------------------------------------------------------------------------

void TextBlockObject::setFirstLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_firstLine, line);
}

void TextBlockObject::setLastLine(TextLineObject* line)
{
    storeCountedField(gc(), this, &m_lastLine, line);
}

void TextBlockObject::markFirstInvalidLineDirty()
{
    // The cache is emptied along with the flag. That keeps a line that left the chain from being
    // held by it, and lets getFirstInvalidLine answer null when its search finds nothing.
    m_firstInvalidLineDirty = true;
    storeCountedField(gc(), this, &m_firstInvalidLineCache, static_cast<TextLineObject*>(nullptr));
}

void TextBlockObject::invalidateLines(TextLineObject* first, TextLineObject* last, bool full)
{
    if (first && last) {
        // A full invalidation begins one line earlier than the range, if there is such a line.
        TextLineObject* line = full && first->getPreviousLine() ? first->getPreviousLine() : first;
        bool pastLast = false;
        for (; line; line = line->getNextLine()) {
            if (pastLast) {
                // With three valid lines and the range on the second, a partial call makes the
                // second invalid and the third possiblyInvalid; a full call makes all three
                // invalid. A later line already in some other state becomes invalid even in a
                // partial call.
                const int32_t v = line->validity();
                const bool stillMaybe = v == TextLineObject::kValid || v == TextLineObject::kPossiblyInvalid;
                line->storeValidity(
                    full || !stillMaybe ? TextLineObject::kInvalid : TextLineObject::kPossiblyInvalid, false);
            } else {
                line->storeValidity(TextLineObject::kInvalid, false);
            }
            if (line == last)
                pastLast = true;
        }
        markFirstInvalidLineDirty();
    }
    // Stands outside the test for lines, so a block that has made none still gives up its
    // preparation. State 0 is enough to make the next createLine build the paragraph anew.
    if (full) {
        m_preparationState = 0;
        m_result = kNoResult;
    }
}

void TextBlockObject::invalidateAll()
{
    invalidateLines(m_firstLine, m_lastLine, true);
}

void TextBlockObject::invalidateRange(int32_t begin, int32_t length, bool full)
{
    TextLineObject* first = lineAtCharIndex(begin, true);
    // The last character is begin + length - 1: begin 10 and length 8 look up index 17. A length
    // of 0 stands for the line at begin itself.
    TextLineObject* last = lineAtCharIndex(length == 0 ? begin : begin + length - 1, true);
    // When the end lies past the lines made, the range runs to the last line. When begin has no
    // line, no line is marked, though a full call still resets the preparation.
    invalidateLines(first, last ? last : m_lastLine, full);
}

TextLineObject* TextBlockObject::getFirstInvalidLine()
{
    // Whoever changes a line's validity must call markFirstInvalidLineDirty, or this goes on
    // answering with the earlier result.
    if (!m_firstInvalidLineDirty)
        return m_firstInvalidLineCache;
    m_firstInvalidLineDirty = false;
    for (TextLineObject* line = m_firstLine; line; line = line->getNextLine()) {
        if (line->validity() != TextLineObject::kValid) {
            storeCountedField(gc(), this, &m_firstInvalidLineCache, line);
            break;
        }
    }
    // Null when every line is valid, because marking the cache dirty had emptied it.
    return m_firstInvalidLineCache;
}

int32_t TextBlockObject::contentLength()
{
    return m_content ? m_content->textLength() : 0;
}

TextLineObject* TextBlockObject::lineAtCharIndex(int32_t index, bool quiet)
{
    // Comes before the range check, so a block without content answers null for any index, even
    // when quiet is false.
    if (!m_content)
        return nullptr;
    if (index < 0 || index >= contentLength()) {
        if (quiet)
            return nullptr;
        toplevel()->throwRangeError(kIndexOutOfBounds);
    }
    int64_t sum = 0;
    for (TextLineObject* line = m_firstLine; line; line = line->getNextLine()) {
        // The sum is the index just past this line. With lengths 10 and 8, index 9 gives the first
        // line and index 10 the second; a line of length 0 is never the answer.
        sum += line->getRawTextLength();
        if (index < sum)
            return line;
    }
    // The index is in the text but past the lines made: a quiet caller learns that there is no
    // line, others get the last one.
    return quiet ? nullptr : m_lastLine;
}

bool TextBlockObject::chainRange(
    TextLineObject* a, TextLineObject* b, TextLineObject** start, TextLineObject** end) const
{
    *start = *end = nullptr;
    for (TextLineObject* line = m_firstLine; line; line = line->getNextLine()) {
        // Whichever of the two comes first in the chain becomes the start, so callers may pass
        // them in either order.
        if (!*start && (line == a || line == b)) {
            *start = line;
            if (a == b) {
                *end = line;
                return true;
            }
            // Without this the start line would match the test below as well and be taken for the
            // end.
            continue;
        }
        if (*start && (line == a || line == b)) {
            *end = line;
            return true;
        }
    }
    return false;
}

void TextBlockObject::detachLine(TextLineObject* line)
{
    // Both neighbours are read first because the line's own links are cleared further down.
    TextLineObject* before = line->getPreviousLine();
    TextLineObject* after = line->getNextLine();
    if (before)
        before->setNextLine(after);
    if (after)
        after->setPreviousLine(before);
    if (m_firstLine == line)
        setFirstLine(after);
    if (m_lastLine == line)
        setLastLine(before);
    line->setPreviousLine(nullptr);
    line->setNextLine(nullptr);
    line->setTextBlock(nullptr);
    markFirstInvalidLineDirty();
}

void TextBlockObject::releaseLines(TextLineObject* firstLine, TextLineObject* lastLine)
{
    PlayerToplevel* top = playerToplevelOf(this);
    top->checkNull(firstLine, "firstLine");
    top->checkNull(lastLine, "lastLine");
    TextLineObject* start = nullptr;
    TextLineObject* end = nullptr;
    // Checked here because releaseLinesQuietly simply returns when a line is not in the chain,
    // while script is to get an error.
    if (!chainRange(firstLine, lastLine, &start, &end))
        toplevel()->throwArgumentError(kInvalidParameter);
    releaseLinesQuietly(firstLine, lastLine);
}

void TextBlockObject::releaseLinesQuietly(TextLineObject* firstLine, TextLineObject* lastLine)
{
    TextLineObject* start = nullptr;
    TextLineObject* end = nullptr;
    if (!firstLine || !lastLine || !chainRange(firstLine, lastLine, &start, &end))
        return;
    // The neighbours must be taken before the walk, which clears the links of the lines in the
    // range.
    TextLineObject* before = start->getPreviousLine();
    TextLineObject* after = end->getNextLine();
    // Every line from the range on no longer shows the block as it is; the
    // range's own lines also leave the chain. The walk holds each line
    // while it unlinks it.
    bool inRange = true;
    for (TextLineObject* line = start; line;) {
        // Read before the links are cleared, or the walk would stop after its first line.
        TextLineObject* next = line->getNextLine();
        line->storeValidity(TextLineObject::kInvalid, false);
        if (inRange) {
            const bool wasEnd = line == end;
            line->setTextBlock(nullptr);
            line->setPreviousLine(nullptr);
            line->setNextLine(nullptr);
            // Turns false after the end line; the lines behind it are still marked invalid but
            // keep their block and links.
            inRange = !wasEnd;
        }
        line = next;
    }
    if (before)
        before->setNextLine(after);
    if (after)
        after->setPreviousLine(before);
    // When the whole chain is released both neighbours are null, and the first and last line
    // become null.
    if (!before)
        setFirstLine(after);
    if (!after)
        setLastLine(before);
    markFirstInvalidLineDirty();
}

String* TextBlockObject::dump()
{
    std::string text = "<?xml version='1.0' encoding='UTF-8'?>\n<block>\n";
    // Stops at the first line that is not valid, even if valid ones follow. If the very first is
    // invalid, the result is an empty block element.
    for (TextLineObject* line = m_firstLine; line && line->validity() == TextLineObject::kValid;
         line = line->getNextLine()) {
        TextDumpWriter writer(line->dumpCallbacks());
        writer.indent(1);
        line->writeDump(writer);
        text += writer.text();
    }
    text += "</block>\n";
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

} // namespace tvmplus
