// text/classic/RichEditWrap.cpp: re-wrapping lines after an edit. Lines
// move characters to their neighbours, split and merge, line by line,
// until the text is stable: a line that was neither split nor merged ends
// the wrap.
#include <algorithm>

#include "player/core/CorePlayer.h"
#include "text/classic/EDevice.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

using namespace textcodes;

namespace {

// The column estimate measures at most this many characters.
constexpr int32_t kEstimateChars = 100;

bool isSpace(uint16_t code)
{
    return code == kSpace || code == kNoBreakSpace;
}

// The first line break of a line, or its last index when it has none.
int32_t breakOrLastIndex(const ELine& line)
{
    for (int32_t i = 0; i < line.count(); ++i)
        if (isLineBreak(line[i].code))
            return i;
    return line.count() - 1;
}

// The index of a line break before the last character, -1 when none.
int32_t innerBreak(const ELine& line)
{
    for (int32_t i = 0; i + 1 < line.count(); ++i)
        if (isLineBreak(line[i].code))
            return i;
    return -1;
}

} // namespace

struct RichEdit::WrapLimits {
    int32_t left;
    int32_t right;
    int64_t fitting(int32_t columns) const;
};

RichEdit::WrapLimits RichEdit::wrapLimits(int32_t line)
{
    const LineGeometry g = geometryOf(line);
    const int64_t width = int64_t(textBounds.xmax) - textBounds.xmin;
    const int64_t left
        = std::min<int64_t>(textBounds.xmin + std::min<int64_t>(width, g.leftMargin), textBounds.xmax);
    int64_t right = int64_t(textBounds.xmax) - std::min<int64_t>(width, g.rightMargin);
    right = std::max<int64_t>(std::max<int64_t>(right, textBounds.xmin), left);
    // A margin at the 32-bit limit puts an edge past the range; both are
    // kept inside it, and their distance is only ever taken wide.
    return { int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
        int32_t(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)) };
}

// How many characters of the given width fit between the limits.
int64_t RichEdit::WrapLimits::fitting(int32_t columns) const
{
    return (int64_t(right) - left) / columns;
}

void RichEdit::splitLineAfter(int32_t line, int32_t index)
{
    ELine* each = lines[size_t(line)];
    const int32_t from = index + 1;
    if (from <= 0 || from >= each->count())
        return;
    insertLine(line + 1);
    if (!each->moveTailTo(from, *lines[size_t(line) + 1]))
        deleteLines(line + 1, line + 1);
}

bool RichEdit::mergeNextLine(int32_t line)
{
    if (line + 1 >= lineCount())
        return false;
    ELine* each = lines[size_t(line)];
    ELine* next = lines[size_t(line) + 1];
    if (next->count() && !each->insertChars(each->count(), next->chars(), next->count(), false))
        return false;
    deleteLines(line + 1, line + 1);
    return true;
}

int32_t RichEdit::columnEstimate(int32_t line)
{
    const ELine& each = *lines[size_t(line)];
    if (!wordWrap() || each.count() == 0)
        return 1;
    const int32_t count = movieVersion() < 8 ? each.count() : std::min(each.count(), kEstimateChars);
    const double width = measureLine(line, 0, count, nullptr, true, true, 0);
    const int32_t columns
        = m_device ? m_device->quotient(int32_t(std::clamp(width, -2.0e9, 2.0e9)), count) : 0;
    return columns == 0 ? 1 : columns;
}

void RichEdit::relayoutFrom(int32_t line, int32_t keep)
{
    line = std::max(line, 0);
    if (images)
        sumLinesBefore(line);
    if (line > lineCount() - keep)
        return;
    const int32_t columns = line < lineCount() ? columnEstimate(line) : 1;
    if (movieVersion() < 8) {
        if (line == 0 && images)
            flowAroundImages(0, 0, true);
        for (int32_t current = line; current < lineCount() - keep && current < lineCount(); ++current) {
            wrapLinesClassic(current, columns);
            if (images)
                flowAroundImages(lines[size_t(current)]->count(), current, false);
        }
        return;
    }
    for (int32_t current = line; current < lineCount() - keep && current < lineCount();)
        current = wrapLines(current, columns) + 1;
}

// What the wrap found out about the line it works on, carried over to the
// rest of it when that is cut off into the next line: the end index, and
// where the search for a break opportunity after some index ended. Found
// again at every line, both would cost a walk over the rest of the
// paragraph each time.
struct RichEdit::WrapScan {
    int32_t end = -1; // the end index e, -1 while not known
    // No break opportunity lies in from..at-1 and one lies at at, or none
    // up to the end when at is past it; at is -1 while nothing is known.
    int32_t from = 0;
    int32_t at = -1;

    int32_t endOf(const ELine& line)
    {
        if (end < 0)
            end = breakOrLastIndex(line);
        return end;
    }
    // The first break opportunity in first..end, or end + 1 when none is.
    int32_t opportunityFrom(RichEdit& edit, int32_t line, int32_t first)
    {
        int32_t found = -1;
        int32_t stop = end;
        if (at >= 0 && first >= from && first <= at)
            found = at;
        else if (at >= 0 && first < from)
            stop = from - 1;
        for (int32_t j = first; found < 0 && j <= stop; ++j)
            if (edit.canBreakAt(line, j))
                found = j;
        if (found < 0)
            found = stop == end ? end + 1 : at;
        from = first;
        at = found;
        return found;
    }
    // The first n characters were cut off: what lies after them keeps.
    void cut(int32_t n)
    {
        end = end >= n ? end - n : -1;
        if (end >= 0 && at >= n) {
            from = std::max(from - n, 0);
            at -= n;
        } else {
            at = -1;
        }
    }
    void forget() { end = at = -1; }
};

int32_t RichEdit::lastFitting(int32_t line, int32_t end, int32_t right)
{
    if (end < 0 || xAfter(line, 0) > right)
        return -1;
    int64_t fits = 0;
    int64_t over = int64_t(end) + 1;
    for (int64_t step = 1; fits < end; step *= 2) {
        const int64_t probe = std::min<int64_t>(end, fits + step);
        if (xAfter(line, int32_t(probe)) > right) {
            over = probe;
            break;
        }
        fits = probe;
    }
    while (over - fits > 1) {
        const int64_t middle = fits + (over - fits) / 2;
        if (xAfter(line, int32_t(middle)) > right)
            over = middle;
        else
            fits = middle;
    }
    return int32_t(fits);
}

int32_t RichEdit::wrapLines(int32_t line, int32_t columns)
{
    const int version = movieVersion();
    // The image flow follows each line as it is finished.
    auto finished = [&](int32_t done) {
        if (images)
            flowAroundImages(lines[size_t(done)]->count(), done, false);
    };
    if (line == 0 && images)
        flowAroundImages(0, 0, true);
    WrapScan scan;
    for (int32_t current = line;;) {
        ELine& each = *lines[size_t(current)];
        const int32_t count = each.count();
        if (count > 0 && wordWrap() && !textBounds.isEmpty()) {
            // 1. Limits and the end index.
            const WrapLimits limits = wrapLimits(current);
            const int32_t e = scan.endOf(each);
            // 2. The start, near where the line should end.
            int32_t t = e;
            bool noEstimate = false;
            if (columns >= 1) {
                const int64_t fit = limits.fitting(columns);
                noEstimate = fit < 1;
                if (fit >= 1) {
                    const int64_t start = fit == 1 ? 1 : fit - 1;
                    if (start < count)
                        t = std::min(int32_t(start), e);
                }
            }
            int32_t breakAt = t;
            bool found = false;
            bool decided = false;
            // A field narrower than a character has no estimate, and the
            // start is the paragraph's end. Walking back from there over
            // every opportunity, measuring each from the line's start, then
            // a character at a time, ends where the last fitting index J
            // says, found directly: at the last opportunity 1..J when an
            // opportunity follows J, else at J itself (at least 0); when
            // none follows, at the last opportunity up to J, which fits and
            // takes on the following words as below.
            const int32_t fitting = noEstimate ? lastFitting(current, e, limits.right) : e;
            if (fitting < e) {
                int32_t before = fitting;
                while (before >= 0 && !canBreakAt(current, before))
                    --before;
                if (scan.opportunityFrom(*this, current, fitting + 1) <= e) {
                    breakAt = before >= 1 ? before : std::max(fitting, 0);
                    decided = true;
                } else if (before >= 0) {
                    breakAt = before;
                    found = true;
                } else {
                    breakAt = std::max(fitting, 0);
                    decided = true;
                }
            } else {
                // 3. The break opportunity at or before the start.
                for (int32_t j = t; j >= 0; --j) {
                    if (canBreakAt(current, j)) {
                        breakAt = j;
                        found = true;
                        break;
                    }
                }
            }
            if (!decided) {
                double x = xAfter(current, breakAt);
                if (x > limits.right) {
                    // 4. Too wide: earlier opportunities, then single characters.
                    if (found) {
                        for (int32_t j = breakAt - 1; j >= 1 && x > limits.right; --j) {
                            if (canBreakAt(current, j)) {
                                breakAt = j;
                                x = xAfter(current, breakAt);
                            }
                        }
                    }
                    // One character at a time, each one's width taken off:
                    // measuring the line again for every character would make
                    // a long word in a narrow field quadratic.
                    while (x > limits.right && breakAt > 0)
                        x -= widthOfChar(current, breakAt--);
                } else {
                    // 5. Fitting: following words while they fit.
                    bool added = false;
                    bool anyOpportunity = found;
                    for (;;) {
                        const double room = limits.right - x;
                        // The next opportunity, if no further than the room left
                        // (a character is at least a unit wide).
                        const int32_t after = scan.opportunityFrom(*this, current, breakAt + 1);
                        const int32_t nextBreak = after < e && double(after - breakAt) <= room ? after : -1;
                        if (nextBreak >= 0) {
                            anyOpportunity = true;
                            const double wider = xAfter(current, nextBreak);
                            if (wider > limits.right)
                                break;
                            breakAt = nextBreak;
                            x = wider;
                            added = true;
                            continue;
                        }
                        if (breakAt < e && room > double(e - breakAt)) {
                            const double whole = xAfter(current, e);
                            if (whole <= limits.right) {
                                breakAt = e;
                                x = whole;
                                added = true;
                            }
                        }
                        break;
                    }
                    if (version >= 9 && !anyOpportunity && !added) {
                        while (breakAt < e) {
                            const double wider = x + widthOfChar(current, breakAt + 1);
                            if (wider > limits.right)
                                break;
                            ++breakAt;
                            x = wider;
                        }
                    }
                }
            }
            // 6. Spaces after the break stay, and a line break right after them.
            int32_t splitAt = breakAt;
            while (splitAt + 1 < count && isSpace(each[splitAt + 1].code))
                ++splitAt;
            if (splitAt + 1 < count && isLineBreak(each[splitAt + 1].code))
                ++splitAt;
            // 7. The rest goes to a new line, which is processed next.
            if (splitAt + 1 < count) {
                splitLineAfter(current, splitAt);
                finished(current);
                if (lineCount() > current + 1 && lines[size_t(current)]->count() <= splitAt + 1) {
                    scan.cut(splitAt + 1);
                    ++current;
                    continue;
                }
                return current; // storage could not grow: stop here
            }
        }
        // 8. Line breaks split a line; a line without one takes in the next.
        const int32_t inner = innerBreak(each);
        if (inner >= 0) {
            splitLineAfter(current, inner);
            finished(current);
            if (lines[size_t(current)]->count() != inner + 1)
                return current;
            scan.cut(inner + 1);
            ++current;
            continue;
        }
        if (each.endsWithBreak()) {
            finished(current);
            if (current == lineCount() - 1) {
                insertLine(current + 1);
                finished(current + 1);
                return current + 1;
            }
            return current;
        }
        if (current + 1 < lineCount() && mergeNextLine(current)) {
            scan.forget();
            continue;
        }
        finished(current);
        return current;
    }
}

void RichEdit::wrapLinesClassic(int32_t line, int32_t columns)
{
    for (;;) {
        ELine& each = *lines[size_t(line)];
        const int32_t count = each.count();
        if (count > 0 && wordWrap() && !textBounds.isEmpty()) {
            const WrapLimits limits = wrapLimits(line);
            int32_t start = count - 1;
            if (columns >= 1) {
                const int64_t fit = limits.fitting(columns);
                if (fit >= 1 && fit - 1 < count)
                    start = int32_t(fit - 1);
            }
            const int running = m_player ? m_player->currentQMVVersion() : kNewestVersion;
            if (running > 27 && start + 1 < count && !isSpace(each[start].code)
                && each[start + 1].code == kSpace)
                ++start;
            // The candidate: the start itself after a line break, else the
            // opportunity found walking back from it.
            bool breakBefore = false;
            for (int32_t j = 0; j <= start; ++j)
                breakBefore = breakBefore || isLineBreak(each[j].code);
            int32_t breakAt = start;
            if (!breakBefore) {
                for (int32_t j = start; j >= 0; --j) {
                    if (canBreakAt(line, j)) {
                        breakAt = j;
                        break;
                    }
                }
            }
            double x = xAfter(line, breakAt);
            if (x > limits.right) {
                for (int32_t j = breakAt - 1; j >= 0 && x > limits.right; --j) {
                    if (canBreakAt(line, j)) {
                        breakAt = j;
                        x = xAfter(line, j);
                    }
                }
                while (x > limits.right && breakAt > 0)
                    x -= widthOfChar(line, breakAt--);
            } else {
                for (int32_t j = breakAt + 1; j + 1 < count; ++j) {
                    if (isLineBreak(each[j].code))
                        break;
                    if (!canBreakAt(line, j))
                        continue;
                    const double wider = xAfter(line, j);
                    if (wider > limits.right)
                        break;
                    breakAt = j;
                }
            }
            // The split position.
            int32_t split = count;
            if (breakAt < count - 1) {
                const uint16_t after = each[breakAt + 1].code;
                if (after == kSpace || after == kLineFeed)
                    split = breakAt + 2;
                else if (canBreakAt(line, breakAt))
                    split = breakAt + 1;
                else {
                    split = 0;
                    for (int32_t j = breakAt - 1; j >= 0; --j) {
                        if (canBreakAt(line, j)) {
                            split = j + 1;
                            break;
                        }
                    }
                }
            }
            if (split >= 1 && split < count) {
                splitLineAfter(line, split - 1);
                return;
            }
        }
        const int32_t inner = innerBreak(each);
        if (inner >= 0) {
            splitLineAfter(line, inner);
            return;
        }
        if (each.endsWithBreak()) {
            if (line == lineCount() - 1)
                insertLine(line + 1);
            return;
        }
        if (!mergeNextLine(line))
            return;
    }
}

void RichEdit::reflowLinesLegacy(int32_t line)
{
    for (int32_t current = std::max(line, 0); current < lineCount();) {
        ELine& each = *lines[size_t(current)];
        const int32_t count = each.count();
        bool split = false;
        if (wordWrap() && count > 0 && !textBounds.isEmpty()) {
            const int32_t right = std::max(
                textBounds.xmax - toDevice(paraFormatOfLine(current).rightMargin, false), textBounds.xmin);
            if (getCharX(current, count) >= right) {
                int32_t g = std::min(charAtX(current, right), count - 1);
                while (g > 0 && getCharX(current, g) >= right)
                    --g;
                const int32_t inner = [&] {
                    for (int32_t i = 0; i <= g && i < count - 1; ++i)
                        if (isLineBreak(each[i].code))
                            return i;
                    return -1;
                }();
                if (inner >= 0) {
                    splitLineAfter(current, inner);
                    split = true;
                } else if (g > 1) {
                    int32_t at = g - 1;
                    for (int32_t j = g - 1; j >= 0; --j) {
                        if (canBreakAt(current, j)) {
                            at = j;
                            break;
                        }
                    }
                    splitLineAfter(current, at);
                    split = true;
                }
            }
        }
        // Without wrapping (or on a line that fits) a line break inside the
        // line splits it.
        if (!split) {
            const int32_t inner = innerBreak(each);
            if (inner >= 0) {
                splitLineAfter(current, inner);
                split = true;
            }
        }
        if (split) {
            ++current;
            continue;
        }
        if (each.endsWithBreak()) {
            if (current == lineCount() - 1)
                insertLine(current + 1);
            return;
        }
        if (!mergeNextLine(current))
            return;
    }
}
