// text/classic/RichEditQueries.cpp: questions by character index and by
// line: which line holds a character, where lines and paragraphs start and
// end, the text and format runs of a range, line metrics in pixels.
#include <algorithm>
#include <cmath>

#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

using namespace textcodes;

void RichEdit::findLine(int64_t index, int32_t* line, int32_t* offset) const
{
    *line = 0;
    *offset = 0;
    if (lines.empty())
        return;
    int64_t start = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        const int32_t count = lines[size_t(i)]->count();
        if (index < start + count) {
            *line = i;
            *offset = int32_t(std::max<int64_t>(0, index - start));
            return;
        }
        start += count;
    }
    // At or past the end: the last line's end, or one past the last line
    // when that ends with a break.
    const ELine* last = lines.back();
    if (last->endsWithBreak()) {
        *line = lineCount();
        *offset = 0;
    } else {
        *line = lineCount() - 1;
        *offset = last->count();
    }
}

// The reverse of findLine. A negative line gives 0, and a line equal to lineCount() gives the sum
// of all line lengths.
int64_t RichEdit::charIndexOf(int32_t line, int32_t offset) const
{
    if (line < 0)
        return 0;
    // Callers pass existing lines; a line past the end counts as the end.
    line = std::min(line, lineCount());
    int64_t index = 0;
    for (int32_t i = 0; i < line; ++i)
        index += lines[size_t(i)]->count();
    if (line < lineCount()) {
        const ELine& each = *lines[size_t(line)];
        // The closing break is left out of the room, so an offset that is too large stays on this
        // line instead of reaching the start of the next. In a line of 5 that ends with a break,
        // offset 9 is held to 4.
        const int32_t room = each.count() - (each.endsWithBreak() ? 1 : 0);
        index += std::clamp(offset, 0, room);
    }
    return index;
}

int32_t RichEdit::lineCharCount(int32_t line) const
{
    // Here -1 means the line that holds selectionEnd. With the caret after a final break there is
    // no such line, and the result is -1 again.
    if (line == -1) {
        int32_t offset = 0;
        findLine(selectionEnd, &line, &offset);
    }
    return line >= 0 && line < lineCount() ? lines[size_t(line)]->count() : -1;
}

int32_t RichEdit::getLineIndexOfChar(int64_t index) const
{
    // An index equal to textLength is a valid caret position but holds no character, so it gives
    // -1 here, unlike in the paragraph queries.
    if (index < 0 || index >= textLength)
        return -1;
    int32_t line = 0;
    int32_t offset = 0;
    findLine(index, &line, &offset);
    return line;
}

int64_t RichEdit::getLineOffset(int32_t line) const
{
    if (line < 0 || line >= lineCount())
        return -1;
    return charIndexOf(line, 0);
}

namespace {

// The line holding index for the paragraph queries, -1 when there is none.
int32_t paragraphLineOf(const RichEdit& field, int64_t index)
{
    if (index < 0 || index > field.textLength)
        return -1;
    int32_t line = 0;
    int32_t offset = 0;
    field.findLine(index, &line, &offset);
    // After a final break findLine answers one past the last line, which has no text to query.
    return line < field.lineCount() ? line : -1;
}

// Calls visit(index, character) for each character of [begin, end), held
// to the text.
template <typename Visit> void forEachInRange(const RichEdit& field, int64_t begin, int64_t end, Visit visit)
{
    // begin is clamped first and then serves as the lower bound for end, so a reversed range
    // becomes empty.
    begin = std::clamp<int64_t>(begin, 0, field.textLength);
    end = std::clamp<int64_t>(end, begin, field.textLength);
    int32_t line = 0;
    int32_t offset = 0;
    field.findLine(begin, &line, &offset);
    // The offset applies to the first line; the loop step resets it, so later lines are read from
    // their start.
    for (int64_t at = begin; line < field.lineCount() && at < end; ++line, offset = 0) {
        const ELine& each = *field.line(line);
        for (int32_t i = offset; i < each.count() && at < end; ++i, ++at)
            visit(at, each[i]);
    }
}

} // namespace

int64_t RichEdit::getFirstCharInParagraph(int64_t index) const
{
    int32_t line = paragraphLineOf(*this, index);
    if (line < 0)
        return -1;
    // Walks back over wrapped lines: a previous line without a closing break still belongs to the
    // same paragraph.
    while (line > 0) {
        const ELine& previous = *lines[size_t(line) - 1];
        if (previous.count() == 0 || previous.endsWithBreak())
            break;
        --line;
    }
    return charIndexOf(line, 0);
}

// Gives the index of the closing break itself, not the one after it, so a selection up to this
// index leaves the break out. A last paragraph without a break ends at textLength.
int64_t RichEdit::getParagraphEnd(int64_t index) const
{
    const int32_t line = paragraphLineOf(*this, index);
    if (line < 0)
        return -1;
    int64_t start = charIndexOf(line, 0);
    for (int32_t i = line; i < lineCount(); ++i) {
        const ELine& each = *lines[size_t(i)];
        if (each.count() == 0)
            return start;
        if (each.endsWithBreak())
            return start + each.count() - 1;
        start += each.count();
    }
    return textLength;
}

int64_t RichEdit::getParagraphLength(int64_t index) const
{
    const int64_t first = getFirstCharInParagraph(index);
    if (first < 0)
        return -1;
    // The paragraph runs to its end's break, or to the end of the text.
    const int64_t end = getParagraphEnd(index);
    // The break counts towards the length. With "ab", a break and "cd", index 0 gives end 2, after
    // 3 and length 3; index 4 gives first 3, end 5 and length 2.
    const int64_t after = end < textLength ? end + 1 : textLength;
    return std::max<int64_t>(0, after - first);
}

std::optional<std::u16string> RichEdit::getLineText(int32_t line)
{
    if (line < 0 || line >= lineCount())
        return std::nullopt;
    const ELine& each = *lines[size_t(line)];
    std::u16string text;
    text.reserve(size_t(each.count()));
    for (int32_t i = 0; i < each.count(); ++i)
        text.push_back(char16_t(each[i].code));
    // A closing run of breaks reads as one carriage return.
    if (text.size() > 1 && isLineBreak(text.back())) {
        while (!text.empty() && isLineBreak(text.back()))
            text.pop_back();
        text.push_back(char16_t(kCarriageReturn));
    }
    return text;
}

// Carriage returns are dropped, and line feeds become lineFeedAs unless that is 0. The result can
// thus be shorter than the range, and its positions need not match text indices; getTextBuffer
// keeps every code.
std::u16string RichEdit::getText(int64_t begin, int64_t end, char16_t lineFeedAs)
{
    std::u16string text;
    forEachInRange(*this, begin, end, [&](int64_t, const EChar& c) {
        if (c.code != kCarriageReturn)
            text.push_back(c.code == kLineFeed && lineFeedAs ? lineFeedAs : char16_t(c.code));
    });
    return text;
}

std::u16string RichEdit::getTextBuffer(int64_t begin, int64_t end) const
{
    std::u16string text;
    forEachInRange(*this, begin, end, [&](int64_t, const EChar& c) { text.push_back(char16_t(c.code)); });
    return text;
}

// Splits the range wherever the character or paragraph format changes. Each run is opened with the
// end of the range and cut short when the next one starts: for four characters in formats A, A, B,
// B, the first run goes from {0, 4} to {0, 2}, followed by {2, 4}.
int32_t RichEdit::getTextRuns(int64_t begin, int64_t end, std::vector<TextRun>* runs) const
{
    runs->clear();
    // Repeats the clamping of forEachInRange, so the last run ends where the visit does.
    const int64_t last = std::clamp<int64_t>(end, std::clamp<int64_t>(begin, 0, textLength), textLength);
    const EChar* previous = nullptr;
    forEachInRange(*this, begin, end, [&](int64_t at, const EChar& c) {
        if (!previous || c.charFormat != previous->charFormat || c.paraFormat != previous->paraFormat) {
            if (!runs->empty())
                runs->back().end = at;
            runs->push_back({ at, last });
        }
        previous = &c;
    });
    return int32_t(runs->size());
}

double RichEdit::toPixels(int32_t value)
{
    if (!embedFonts() && useDeviceMatrix) {
        const double a = value * deviceToText.getA();
        const double b = value * deviceToText.getB();
        // The length of the transformed horizontal vector, so a rotation does not change the
        // result: 200 units with a = 0.6 and b = 0.8 give 120 and 160, hence 200 / 20 = 10 pixels.
        return std::hypot(a, b) / 20;
    }
    return double(value) / 20;
}

bool RichEdit::getLineMetricsPixels(int32_t line, LineMetricsPixels* out)
{
    if (line < 0 || line >= lineCount())
        return false;
    LineMetrics m;
    getLineMetrics(line, &m);
    int32_t end = 0;
    // One call yields both edges: the start of the line as the result and its end through the
    // pointer.
    const double start = getCharX(line, 0, &end);
    out->ascent = toPixels(m.ascent);
    out->descent = toPixels(m.descent);
    out->height = toPixels(m.height);
    // A negative leading keeps its sign from version 10.
    const double magnitude = toPixels(m.leading == INT32_MIN ? INT32_MAX : std::abs(m.leading));
    out->leading = m.leading < 0 && movieVersion() >= 10 ? -magnitude : magnitude;
    out->x = toPixels(int32_t(std::floor(start)));
    out->width = toPixels(int32_t(std::floor(end - start)));
    return true;
}

// A result of 0 means that there is no single format to go by; otherwise the first line is
// measured for the whole field.
int32_t RichEdit::singleFormatLineHeight()
{
    if (charFormatCount() != 1 || paraFormatCount() != 1)
        return 0;
    LineMetrics m;
    getLineMetrics(0, &m);
    return m.height;
}
