// text/classic/RichEditHitTest.cpp: characters by index, their boundaries,
// and the character or line under a point.
#include <algorithm>
#include <cmath>

#include "text/classic/EDevice.h"
#include "text/classic/RichEdit.h"

namespace {

// Boundaries and hit points of fields from a definition move by this much
// from version 9 (the field's 2-pixel gutter).
constexpr int32_t kGutterTwips = 40;

// Rounds down to whole twips, so 1.26 pixels (25.2 twips) give 25 and -0.01 gives -1.
int32_t hitPixelsToTwips(double pixels)
{
    const double twips = std::floor(pixels * 20);
    // Only NaN differs from itself. It has to be caught here because converting NaN to an integer
    // is undefined and clamp would let it through.
    if (!(twips == twips))
        return 0;
    return int32_t(std::clamp(twips, -2147483648.0, 2147483647.0));
}

} // namespace

// Walks the lines and adds up their counts: with lines of 5 and 4 characters, index 7 is offset 2
// of the second. On false, out is left untouched.
bool RichEdit::getCharAt(int64_t index, EChar* out) const
{
    if (index < 0)
        return false;
    int64_t start = 0;
    for (const ELine* each : lines) {
        if (index < start + each->count()) {
            *out = (*each)[int32_t(index - start)];
            return true;
        }
        start += each->count();
    }
    return false;
}

int32_t RichEdit::getLineLength(int32_t line) const
{
    return line >= 0 && line < lineCount() ? lines[size_t(line)]->count() : 0;
}

bool RichEdit::getCharBoundaries(int64_t index, SRECT* rect, bool trailing)
{
    // With trailing the caller wants the zero-width edge at index, which also exists after the
    // last character, so index may then equal textLength.
    if (index < 0 || index > textLength || (index == textLength && !trailing))
        return false;
    const bool countFromScroll = movieVersion() >= 13;
    int64_t y = textBounds.ymin;
    int64_t start = 0;
    int32_t line = 0;
    for (; line < lineCount(); ++line) {
        const int32_t count = lines[size_t(line)]->count();
        const bool holds = trailing ? index <= start + count : index < start + count;
        if (holds)
            break;
        // From version 13 only lines from scrollV on add their height, so y is measured from the
        // first visible line. Before that, the lines scrolled off above count too.
        if (!countFromScroll || line >= scrollV) {
            LineMetrics m;
            getLineMetrics(line, &m);
            y += m.height;
        }
        start += count;
    }
    // A line outside the visible range has no boundaries to report.
    if (line >= lineCount() || line < scrollV || line >= scrollV + visibleLineCount())
        return false;
    const int32_t offset = int32_t(index - start);
    const double left = std::floor(getCharX(line, offset));
    const double right = trailing ? left : std::floor(getCharX(line, offset + 1));
    // A character whose edges fall on the same unit after rounding down has no box.
    if (!trailing && left == right)
        return false;
    LineMetrics m;
    getLineMetrics(line, &m);
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    SPOINT topLeft { clamp(int64_t(left)), clamp(y) };
    // The box covers ascent and descent only, while the step from line to line above uses the
    // metrics' full height.
    SPOINT bottomRight { clamp(int64_t(right)), clamp(y + m.ascent + m.descent) };
    // A device-font field is laid out in the units of the raster it draws
    // into; its corners go back through the device matrix to the node.
    if (!embedFonts() && m_node) {
        deviceToText.transformPoint(topLeft, &topLeft);
        deviceToText.transformPoint(bottomRight, &bottomRight);
    }
    const int64_t shift = fromDefinition && movieVersion() >= 9 ? kGutterTwips : 0;
    rect->xmin = clamp(int64_t(topLeft.x) + shift);
    rect->xmax = clamp(int64_t(bottomRight.x) + shift);
    rect->ymin = clamp(int64_t(topLeft.y) + shift);
    rect->ymax = clamp(int64_t(bottomRight.y) + shift);
    return true;
}

// Finds the visible line holding y, which is relative to textBounds.ymin. It also gives the number
// of characters before that line and the line's top, which callers need to turn a line offset into
// a text index. The field must have at least one line, or the clamp below gets an upper bound
// under its lower one.
int32_t RichEdit::lineNearY(int32_t y, int64_t* chars, int64_t* top)
{
    *chars = 0;
    *top = 0;
    const int32_t first = std::clamp(scrollV, 0, lineCount() - 1);
    for (int32_t i = 0; i < first; ++i)
        *chars += lines[size_t(i)]->count();
    int32_t line = first;
    for (; line < lineCount() - 1; ++line) {
        LineMetrics m;
        getLineMetrics(line, &m);
        const int64_t bottom = *top + m.height;
        // Stops as well at the line that reaches the bottom of the bounds, as lines after it are
        // out of view. With two lines of height 240 and y 300, the first ends at 240, so the
        // second is returned with top 240.
        if ((y >= *top && y < bottom) || int64_t(textBounds.ymin) + bottom >= textBounds.ymax)
            break;
        *top = bottom;
        *chars += lines[size_t(line)]->count();
    }
    return line;
}

// Relative to the corner of the text bounds, unlike the coordinates hitTest takes, which include
// that corner.
struct RichEdit::FieldPoint {
    int32_t x; // layout units from textBounds.xmin
    int32_t y; // from textBounds.ymin
};

namespace {

// A point in the field's pixels in layout units relative to the text
// bounds; definition fields of version 9 and later sit 2 pixels further in.
RichEdit::FieldPoint fieldPoint(RichEdit& field, double x, double y)
{
    const bool shifted = field.fromDefinition && field.movieVersion() >= 9;
    // An x of 10 pixels becomes 220 twips for a shifted field and 180 for others; a y of 10
    // becomes 180 or 160.
    const double dx = shifted ? 1 : -1;
    const double dy = shifted ? -1 : -2;
    // Subtracted in 64 bits so that extreme points cannot overflow before they are clamped.
    const int64_t px = int64_t(field.toDevice(hitPixelsToTwips(x + dx), false)) - field.textBounds.xmin;
    const int64_t py = int64_t(field.toDevice(hitPixelsToTwips(y + dy), true)) - field.textBounds.ymin;
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return { clamp(px), clamp(py) };
}

} // namespace

// The point lies within the text: across the field's width (each line's
// own extent is tested after; the widest line's width would miss the text
// of centred and right-aligned lines) and down to the text's height.
bool RichEdit::withinText(const FieldPoint& p)
{
    return p.x >= 0 && int64_t(p.x) <= int64_t(textBounds.xmax) - textBounds.xmin && p.y >= 0
        && p.y <= getTextHeight();
}

int64_t RichEdit::getCharIndexAtPoint(double x, double y)
{
    const RichEdit::FieldPoint p = fieldPoint(*this, x, y);
    // The empty test comes first because lineNearY needs a line to return.
    if (lines.empty() || !withinText(p))
        return -1;
    int64_t chars = 0;
    int64_t top = 0;
    const int32_t line = lineNearY(p.y, &chars, &top);
    const double at = double(textBounds.xmin) + p.x;
    int32_t end = 0;
    // One call gives the line's start and, through end, its far edge, so a point beside a short or
    // centred line yields -1.
    const double start = getCharX(line, 0, &end);
    if (at < start || at > end)
        return -1;
    // charAtX counts characters from 1. With 12 characters before the line, a result of 3 gives
    // index 14, and 0 is held at 12.
    return std::max(chars, chars + charAtX(line, at) - 1);
}

// Unlike getCharIndexAtPoint this does not report a miss: an empty field gives 0, and a point
// beside a line still resolves to a character.
int64_t RichEdit::getCharIndexNearestPoint(double x, double y)
{
    if (lines.empty())
        return 0;
    const RichEdit::FieldPoint p = fieldPoint(*this, x, y);
    int64_t chars = 0;
    int64_t top = 0;
    const int32_t line = lineNearY(p.y, &chars, &top);
    LineMetrics m;
    getLineMetrics(line, &m);
    const int32_t count = lines[size_t(line)]->count();
    // Below the line: its last character.
    if (p.y >= top + m.height)
        return chars + std::max(count - 1, 0);
    return std::max(chars, chars + charAtX(line, double(textBounds.xmin) + p.x) - 1);
}

int32_t RichEdit::getLineIndexAtPoint(double x, double y)
{
    const RichEdit::FieldPoint p = fieldPoint(*this, x, y);
    if (lines.empty() || !withinText(p))
        return -1;
    int64_t chars = 0;
    int64_t top = 0;
    // The index counts from the first line of the text, not from the first visible one.
    return lineNearY(p.y, &chars, &top);
}

// Gives a line and an offset in it. With nearest the offset is the closer edge of the character
// hit, otherwise the character itself. With exact a point below the last line gives -1 for both;
// without it that line is used. An empty field gives 0 and 0.
void RichEdit::hitTest(int32_t x, int32_t y, int32_t* outLine, int32_t* outOffset, bool nearest, bool exact)
{
    *outLine = 0;
    *outOffset = 0;
    if (lines.empty())
        return;
    // The bounds are ordered first because std::clamp needs its lower limit not to exceed the
    // upper, and a rectangle may be inverted.
    x = std::clamp(x, std::min(textBounds.xmin, textBounds.xmax), std::max(textBounds.xmin, textBounds.xmax));
    y = std::clamp(y, std::min(textBounds.ymin, textBounds.ymax), std::max(textBounds.ymin, textBounds.ymax));
    int64_t top = textBounds.ymin;
    for (int32_t line = std::clamp(scrollV, 0, lineCount() - 1); line < lineCount(); ++line) {
        LineMetrics m;
        getLineMetrics(line, &m);
        const int64_t bottom = top + m.height;
        const bool last = line == lineCount() - 1 || bottom >= textBounds.ymax;
        if ((y >= top && y < bottom) || (last && !exact)) {
            // getCharX and charAtX work in unscrolled positions, so scrollH is added here and
            // taken off again for the middle below.
            const double at = double(x) + scrollH;
            const int32_t o = charAtX(line, at);
            int32_t offset = o;
            if (o >= 1 && o <= lines[size_t(line)]->count()) {
                if (nearest) {
                    // With o at 3, edges at 100 and 140 and no scroll, the middle is 120: an x of
                    // 110 gives offset 2, and 130 gives offset 3.
                    const double middle = (getCharX(line, o - 1) + getCharX(line, o)) / 2 - scrollH;
                    offset = double(x) < middle ? o - 1 : o;
                } else {
                    offset = o - 1;
                }
            }
            *outLine = line;
            *outOffset = offset;
            return;
        }
        if (last) {
            *outLine = -1;
            *outOffset = -1;
            return;
        }
        top = bottom;
    }
}

int64_t RichEdit::getIndexAtPoint(int32_t x, int32_t y)
{
    int32_t line = 0;
    int32_t offset = 0;
    hitTest(x, y, &line, &offset, true, false);
    return charIndexOf(line, offset);
}

// Binary search for the first offset whose edge is not left of x, then a choice between it and the
// one before. It relies on getCharX not decreasing along the line.
int32_t RichEdit::getOffsetNearX(int32_t line, double x, uint32_t charXFlags)
{
    if (line < 0 || line >= lineCount())
        return 0;
    const ELine& each = *lines[size_t(line)];
    int32_t lo = 0;
    // One past the last offset, so a point right of every edge ends the search here and returns
    // the line's count.
    int32_t hi = each.count() + 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const double at = getCharX(line, mid, nullptr, charXFlags);
        if (at == x)
            return mid;
        if (at < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int32_t i = lo;
    if (i == 0)
        return 0;
    if (i > each.count())
        return each.count();
    double width = 0;
    if (m_device) {
        MeasuringScope measuring(m_device);
        m_device->selectFormat(charFormatAt(each[i - 1].charFormat), movieVersion());
        width = m_device->measureText(&each[i - 1], i < each.count() ? &each[i] : nullptr, 1, 0);
        m_device->forgetFormat();
    }
    // With the edge at 100 and a width of 41, half is 20: an x of 70 is 30 away and gives i - 1,
    // while 85 is 15 away and gives i. Without a device the width stays 0, so i - 1 is taken.
    const int64_t half = int64_t(std::floor(width)) / 2;
    return getCharX(line, i, nullptr, charXFlags) - x > double(half) ? i - 1 : i;
}
