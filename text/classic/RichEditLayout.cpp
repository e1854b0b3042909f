// text/classic/RichEditLayout.cpp: scaling to layout units, line metrics,
// the geometry of a line, measuring a line and its run cache, the line
// array.
#include <algorithm>
#include <cmath>

#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EDevice.h"
#include "text/classic/LineBreaks.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

using namespace textcodes;

namespace {

constexpr uint16_t kPasswordMask = '*';

// Rounded to nearest and held to int32 (NaN gives 0).
int32_t clampToInt32(double value)
{
    if (!(value == value))
        return 0;
    // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
    // gives 4. The range tests come before the cast because converting a double outside int32 is
    // undefined.
    const double rounded = std::nearbyint(value);
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

// Rounds down, so -0.5 gives -1. Huge values are held to a quarter of the range, which leaves
// walkLine headroom to add a tab unit.
int64_t floorToInt64(double value)
{
    if (!(value == value))
        return 0;
    const double floored = std::floor(value);
    if (floored >= 9.2e18)
        return INT64_MAX / 4;
    if (floored <= -9.2e18)
        return INT64_MIN / 4;
    return int64_t(floored);
}

} // namespace

// Scales twips to layout units by the text matrix. With embedded fonts layout stays in twips, so
// the value comes back as it is.
int32_t RichEdit::toDevice(int32_t value, bool vertical)
{
    if (value == 0 || embedFonts())
        return value;
    // A copy, so the conversions below leave the field's own matrix in its form.
    MATRIX m = textToDevice;
    // The two paths round differently: at a scale of 0.5, 27 gives 14 in floating point and 13 in
    // fixed point, which truncates. Moving a value from one path to the other can therefore shift
    // lines by a unit.
    const bool useFloat
        = value < 1 || value > 65534 || (movieVersion() >= 8 && m_player && m_player->isVersion8Context());
    if (useFloat) {
        if (!m.isFloat())
            m.toFloat();
        return clampToInt32(double(vertical ? m.fd() : m.fa()) * value);
    }
    if (m.isFloat())
        m.toFixed();
    // 64-bit, so large values keep their sign; division truncates toward 0.
    const int64_t scaled = int64_t(vertical ? m.d : m.a) * value / 65536;
    return int32_t(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

// The first character's paragraph format speaks for the whole line; an empty line uses the format
// for new text. The line must exist. The reference is to the field's own format, not to a copy.
const EParaFormat& RichEdit::paraFormatOfLine(int32_t line)
{
    const ELine* each = lines[size_t(line)];
    if (each->count() > 0)
        if (const EParaFormat* format = paraFormatAt((*each)[0].paraFormat))
            return *format;
    return currentParaFormat;
}

RichEdit::LineGeometry RichEdit::geometryOf(int32_t line)
{
    const EParaFormat& para = paraFormatOfLine(line);
    LineGeometry g {};
    g.para = &para;
    // The indent belongs to the first line of a paragraph alone; a line that follows a wrap does
    // not get it.
    const bool firstOfParagraph = line == 0 || lines[size_t(line) - 1]->endsWithBreak();
    // Each part is clamped to 32 bits on its own; their sum is taken wide
    // and clamped again, as a huge indent with a bullet passes the range.
    const int64_t offset = int64_t(firstOfParagraph ? toDevice(para.indent, false) : 0)
        + toDevice(para.blockIndent, false) + (para.bullet ? toDevice(720, false) : 0);
    g.offset = int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    int32_t left = para.leftMargin;
    int32_t right = para.rightMargin;
    // Lines beside an inline image keep its room as their margin.
    if (images && uint32_t(line) < para.lineMarginCount()) {
        // The larger margin is taken, not the sum, because an image's entry already includes the
        // paragraph margin.
        left = std::max<int32_t>(left, para.leftLineMargins[size_t(line)]);
        right = std::max<int32_t>(right, para.rightLineMargins[size_t(line)]);
    }
    g.leftMargin = toDevice(left, false);
    g.rightMargin = toDevice(right, false);
    int64_t lead = int64_t(g.offset) + g.leftMargin;
    const int version = movieVersion();
    // From version 8 a negative indent cannot pull the line left of the text bounds.
    if (version >= 8 && lead < 0)
        lead = 0;
    // From version 9 a field without bounds places its lines from 0.
    const bool unplaced = version >= 9 && textBounds.isEmpty();
    const int64_t xmin = unplaced ? 0 : textBounds.xmin;
    const int64_t xmax = unplaced ? 0 : textBounds.xmax;
    // With bounds from 40 to 2040, no offset and margins of 200 and 100, the line starts at 240
    // and has 2040 - 240 - 100 = 1700 available. The start stops at the right edge and the room at
    // 0, so margins wider than the field give an empty line area, not a negative one.
    g.startX = int32_t(std::min<int64_t>(xmin + lead, xmax));
    g.available = int32_t(std::max<int64_t>(0, xmax - g.startX - g.rightMargin));
    return g;
}

// The result is kept in the line and reused until marked invalid, so a change to formats, scale or
// leading must invalidate the line first. The line must exist.
void RichEdit::getLineMetrics(int32_t line, LineMetrics* out)
{
    ELine* each = lines[size_t(line)];
    if (!each->metrics.valid) {
        const int version = movieVersion();
        LineMetrics m;
        m.leading = toDevice(paraFormatOfLine(line).leading, true);
        // Ascent and descent are maximized apart and may come from different formats: 200 and 40
        // beside 160 and 60 make 260 before leading.
        auto take = [&](ECharFormat* format) {
            format->updateMetrics(m_device, version);
            m.ascent = std::max(m.ascent, format->ascent);
            m.descent = std::max(m.descent, format->descent);
        };
        // An empty line takes its height from the format that new text would get.
        if (each->count() == 0) {
            take(&currentCharFormat);
        } else {
            int32_t last = -1;
            for (int32_t i = 0; i < each->count(); ++i) {
                const int32_t index = (*each)[i].charFormat;
                if (index == last)
                    continue;
                last = index;
                if (ECharFormat* format = charFormatAt(index))
                    take(format);
            }
        }
        m.height = m.ascent + m.descent + m.leading;
        // A negative leading can outweigh the text; from version 8 such a line has no height,
        // while earlier versions let it move the next line up.
        if (version >= 8 && m.height < 0)
            m.height = 0;
        m.valid = true;
        each->metrics = m;
    }
    *out = each->metrics;
}

double RichEdit::measureLine(
    int32_t line, int32_t from, int32_t to, double* end, bool relative, bool noAlign, double xOffset)
{
    return walkLine(line, from, to, end, relative, noAlign, xOffset, nullptr);
}

// The one walk behind both positions and run widths. It returns the x of the character at to; end
// receives the x where the line's content stops, and runs one width per run or tab. Measuring
// begins at the line's start x even when from is past 0, so with relative and noAlign the result
// is the width from from to to.
double RichEdit::walkLine(int32_t line, int32_t from, int32_t to, double* end, bool relative, bool noAlign,
    double xOffset, RunList* runs)
{
    MeasuringScope measuring(m_device);
    // Without alignment nothing after `to` changes the result.
    const bool stopAtTo = noAlign && !end;
    // The line's metrics read every character's format, and no width
    // depends on them: a walk that stops at `to` leaves them, or a wrap
    // measuring the start of a long paragraph would read all of it each
    // time.
    if (!stopAtTo) {
        LineMetrics metrics;
        getLineMetrics(line, &metrics);
    }
    const ELine& each = *lines[size_t(line)];
    const LineGeometry g = geometryOf(line);
    const int version = movieVersion();
    // The closing break has no width. A to that lies beyond this point is not met in the walk and
    // gets the end position.
    const int32_t walkEnd = each.count() - (each.endsWithBreak() ? 1 : 0);
    const bool password = flags & kPassword;
    const int32_t align = g.para->align;

    // 2. Trailing white space, which right, centred and justified lines
    // leave out of their width from version 8.
    double trailingWidth = 0;
    int32_t trailingCount = 0;
    bool endedByLineFeed = false;
    const bool lastLine = line == lineCount() - 1;
    // The scan runs backwards and stops at the first character that is neither white space nor a
    // break. A line feed on the way is noted, since such a line is not justified.
    if (version >= 8 && !noAlign && align != EParaFormat::kLeft && m_device) {
        for (int32_t i = each.count() - 1; i >= 0; --i) {
            const uint16_t code = each[i].code;
            if (code == 13)
                continue;
            if (code == kLineFeed) {
                endedByLineFeed = true;
                continue;
            }
            if (code != kSpace && code != kNoBreakSpace)
                break;
            m_device->selectFormat(charFormatAt(each[i].charFormat), version);
            trailingWidth += m_device->measureText(&each[i], nullptr, 1, 0);
            ++trailingCount;
        }
        // The scan left some format selected, so the walk starts with none assumed on the device
        // or in selected.
        m_device->forgetFormat();
    }

    // 3 and 4. Runs of one format without tabs, and tabs.
    double x = g.startX;
    double remembered = 0;
    bool passedTo = false;
    bool endedWithTab = false;
    int32_t selected = -1;
    int32_t i = std::max(0, from);
    std::vector<EChar> masked;
    while (i < walkEnd && (!stopAtTo || i < to)) {
        // Runs are cut at to, so i lands on it exactly and x is then its position.
        if (i == to) {
            remembered = x;
            passedTo = true;
        }
        const EChar& c = each[i];
        if (c.code == kTab && !password) {
            const double tabFrom = x;
            ECharFormat* format = charFormatAt(c.charFormat);
            if (g.para->tabStops.empty()) {
                if (format)
                    format->updateMetrics(m_device, version);
                selected = -1; // updating metrics selects on the device
                // Without tab stops a tab goes to the next multiple of four tab units strictly
                // past x. With a unit of 720, x 800 goes to 1440, and so does x 720.
                const int64_t unit = format ? 4 * int64_t(format->tabUnit) : 0;
                if (unit > 0)
                    x = double((floorToInt64(x) + unit) / unit * unit);
            } else {
                // The first stop in the list that lies past x is used, measured from the left
                // margin without the indent. If none does, the tab has no width.
                for (const int32_t stop : g.para->tabStops) {
                    const int32_t twips
                        = int32_t(std::clamp<int64_t>(int64_t(stop) * 20, INT32_MIN, INT32_MAX));
                    const double position
                        = double(int64_t(textBounds.xmin) + g.leftMargin + toDevice(twips, false));
                    if (position > x) {
                        x = position;
                        break;
                    }
                }
            }
            if (runs)
                runs->push(1, clampToInt32(x - tabFrom));
            endedWithTab = true;
            ++i;
            continue;
        }
        endedWithTab = false;
        int32_t runEnd = i + 1;
        while (runEnd < walkEnd && runEnd != to && each[runEnd].charFormat == c.charFormat
            && !(each[runEnd].code == kTab && !password))
            ++runEnd;
        if (m_device) {
            if (c.charFormat != selected) {
                m_device->selectFormat(charFormatAt(c.charFormat), version);
                selected = c.charFormat;
            }
            const EChar* next = runEnd < walkEnd ? &each[runEnd] : nullptr;
            double width = 0;
            if (password) {
                // Only this copy is masked. It keeps the characters' formats, so the mask is
                // measured in the same fonts, and the line's own text stays as it is.
                masked.assign(each.chars() + i, each.chars() + runEnd);
                for (EChar& m : masked)
                    m.code = kPasswordMask;
                width = m_device->measureText(masked.data(), nullptr, runEnd - i, x + xOffset);
            } else {
                width = m_device->measureText(&c, next, runEnd - i, x + xOffset);
            }
            x += width;
            if (runs)
                runs->push(runEnd - i, clampToInt32(width));
        } else if (runs) {
            runs->push(runEnd - i, 0);
        }
        i = runEnd;
    }
    // The loop does not run at walkEnd, so a to equal to it is noticed here.
    if (!passedTo && i == to) {
        remembered = x;
        passedTo = true;
    }
    const double endX = x;

    // 5. Justification counts.
    int64_t before = 0;
    int64_t total = 0;
    if (version >= 8 && !noAlign && align == EParaFormat::kJustify && !lastLine && !endedByLineFeed
        && !endedWithTab) {
        // total ends up as the spaces that can stretch, and before as those to the left of to. A
        // space that opens the line is not counted in before.
        for (int32_t k = 0; k < each.count(); ++k) {
            if (each[k].code != kSpace)
                continue;
            ++total;
            if (k >= 1 && k < to)
                ++before;
        }
        total -= trailingCount;
    }

    // 6. Alignment.
    const double startX = g.startX;
    double content = endX - startX;
    if (version >= 8)
        content -= trailingWidth;
    // With 1000 available and content of 399.5 the room is 600: a right-aligned line shifts by 599
    // and a centred one by 300.
    const int64_t room = floorToInt64(double(g.available) - content);
    int64_t offset = 0;
    switch (align) {
    case EParaFormat::kRight:
        offset = room - 1;
        break;
    case EParaFormat::kCenter:
        offset = room >> 1;
        break;
    case EParaFormat::kJustify:
        // Each position shifts by its share of the room: with 300 to spread over 4 spaces, a
        // character after 2 of them moves by 150. A to among the trailing spaces can count more
        // than total and then gets the whole room.
        if (version >= 8 && total >= 1)
            offset = before > total ? room : before * room / total;
        break;
    default:
        break;
    }
    // A line wider than its room is not pushed left; it begins at its start x.
    if (noAlign || offset < 0)
        offset = 0;

    // 7. The position asked for, shifted by the alignment.
    double result = passedTo ? remembered : endX;
    if (relative)
        result -= startX;
    if (end) {
        const bool excludesTrailing = version >= 8
            && (align == EParaFormat::kRight || align == EParaFormat::kCenter
                || align == EParaFormat::kJustify);
        *end = (excludesTrailing ? endX - trailingWidth : endX) + double(offset);
    }
    return result + double(offset);
}

// Run widths are measured once and kept in the line, while the geometry is worked out at each
// call. out borrows the paragraph format and the cache, so it must not be used once the line or
// its layout has changed.
void RichEdit::layoutLineRuns(int32_t line, LineLayoutInfo* out)
{
    ELine* each = lines[size_t(line)];
    const LineGeometry g = geometryOf(line);
    if (!each->runCache) {
        // The walk of measureLine over the whole line, one entry per run
        // or tab.
        RunList runs;
        // Asking for no alignment and no end makes this walk skip the line metrics and the
        // trailing space scan.
        walkLine(line, 0, each->count(), nullptr, false, true, 0, &runs);
        auto* cache = new LineRunCache;
        cache->runs.reserve(size_t(runs.size()));
        for (int32_t i = 0; i < runs.size(); ++i)
            cache->runs.push_back(runs[i]);
        each->runCache = cache;
    }
    out->paraFormat = g.para;
    out->firstLineOffset = g.offset;
    out->leftMargin = g.leftMargin;
    out->rightMargin = g.rightMargin;
    out->reserved = 0;
    out->runs = each->runCache;
    out->renderer = nullptr;
}

// A line out of range gives 0 and leaves lineEnd unwritten. Passing null for lineEnd with
// kRawPosition lets the walk stop at offset instead of measuring the whole line.
double RichEdit::getCharX(int32_t line, int32_t offset, int32_t* lineEnd, uint32_t charXFlags)
{
    if (line < 0 || line >= lineCount())
        return 0;
    double end = 0;
    const double x
        = measureLine(line, 0, offset, lineEnd ? &end : nullptr, false, charXFlags & kRawPosition, 0);
    if (lineEnd)
        *lineEnd = clampToInt32(end);
    return x;
}

// A binary search that measures the line again at each step, relying on positions that do not
// decrease with the offset. For positions 0, 100, 200 and 300, x 150 gives offset 2. Past the last
// position the result is the line's count, which is not the index of a character.
int32_t RichEdit::charAtX(int32_t line, double x)
{
    if (line < 0 || line >= lineCount())
        return 0;
    int32_t lo = 0;
    int32_t hi = lines[size_t(line)]->count();
    // The smallest offset whose position is not left of x, preferring an
    // exact match.
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const double at = getCharX(line, mid);
        if (at == x)
            return mid;
        if (at < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RichEdit::insertLine(int32_t index)
{
    if (lines.size() == lines.capacity()) {
        const size_t capacity = lines.capacity();
        // Capacity doubles, but grows by at least 8 and at most 256 entries: 0 becomes 8, 100
        // becomes 200 and 1000 becomes 1256.
        lines.reserve(capacity + std::clamp<size_t>(capacity, 8, 256));
    }
    index = std::clamp(index, 0, lineCount());
    lines.insert(lines.begin() + index, new ELine(this));
}

// Both ends are included and are cut to the lines that exist; an empty range does nothing. The
// array owns its lines, so pointers to them are dead afterwards.
void RichEdit::deleteLines(int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, lineCount() - 1);
    if (last < first)
        return;
    for (int32_t i = first; i <= last; ++i)
        delete lines[size_t(i)];
    lines.erase(lines.begin() + first, lines.begin() + last + 1);
}

// Returns whether the text was laid out again. A change of size or word wrap does that in each
// version, a mere move only up to version 7.
bool RichEdit::setTextBounds(const SRECT& rect)
{
    if (rect == textBounds && wordWrap() == lastWordWrap)
        return false;
    const bool sizeChanged = rect.xmax - rect.xmin != textBounds.xmax - textBounds.xmin
        || rect.ymax - rect.ymin != textBounds.ymax - textBounds.ymin || wordWrap() != lastWordWrap;
    const bool moved = rect.xmin != textBounds.xmin || rect.ymin != textBounds.ymin;
    textBounds = rect;
    lastWordWrap = wordWrap();
    const bool relayout = sizeChanged || (moved && movieVersion() <= 7);
    if (relayout) {
        invalidateMetrics();
        // As after an image load, old margins and placements must go before the layout or they
        // would shape the new lines.
        if (images) {
            clearLineMargins();
            unplaceImages();
        }
        relayoutFrom(0, 0);
    }
    // The new layout may have fewer lines to scroll through, so the old scroll position is held to
    // the new maximum. Images are moved last because their y depends on it.
    scrollV = std::clamp(scrollV, 0, getMaxScrollV());
    setScrollH(scrollH);
    repositionImages();
    return relayout;
}

// Formats and lines are cleared together: line metrics are built from format metrics, so stale
// values in either would give wrong heights.
void RichEdit::invalidateMetrics()
{
    for (ECharFormat& format : charFormats)
        format.invalidateMetrics();
    currentCharFormat.invalidateMetrics();
    for (ELine* each : lines)
        each->invalidateLayout();
    cachesStale();
}

// After this, lines from 1 on lie outside the entries, and geometryOf uses the paragraph margins
// alone for them.
void RichEdit::clearLineMargins()
{
    for (EParaFormat& format : paraFormats)
        format.resizeLineMargins(1);
}

int RichEdit::fontLanguageCode()
{
    constexpr uint8_t kShiftJIS = 0x40;
    if (!m_node || !m_definition || !m_movie)
        return 1;
    CharacterDefinition* font = nullptr;
    // A font id is tried first; a class name counts only without one, and needs the newer script
    // machine. No font found gives 1.
    if ((flags & kHasFont) && m_fontId)
        font = m_movie->findCharacter(m_fontId);
    else if ((flags & kHasFontClass) && usesNewerScriptVM() && !m_fontClass.empty() && m_player
        && m_player->vmBinding())
        font = m_player->vmBinding()->findCharacterForClass(m_movie, m_fontClass.c_str());
    font = font ? font->resolved() : nullptr;
    if (!font || font->kind != CharacterDefinition::kFont || !font->font)
        return 1;
    const FontCharacterData& data = *font->font;
    if (font->tagCode == kDefineFont2Tag || font->tagCode == kDefineFont3Tag) {
        // The record's own bytes: its flags, then its language, just before
        // the name. The movie's table keeps language 0 as 1 (a Latin font),
        // but a field lays language 0 out as text without word spaces.
        const uint8_t* name = data.nameRecord;
        const uint8_t flagsByte = name ? name[-2] : data.flags;
        if (movieVersion() <= 5)
            return (flagsByte & kShiftJIS) ? 2 : 1;
        return name ? name[-1] : data.language;
    }
    // Fonts named by an information record: its language byte (the
    // second version of the record), else its Shift-JIS flag.
    if (data.info && data.infoLength > 0) {
        // The record begins with the length of its name, so the flags follow the name: a length of
        // 5 puts them at 6 and the language at 7. Each is read only if it lies inside the record;
        // otherwise the result is 1.
        const int32_t flagsAt = 1 + data.info[0];
        if (data.infoTag == kDefineFontInfo2Tag && flagsAt + 1 < data.infoLength)
            return data.info[flagsAt + 1];
        if (flagsAt < data.infoLength)
            return (data.info[flagsAt] & kShiftJIS) ? 2 : 1;
    }
    return 1;
}

// Three rule sets by version. Before 6 the previous character's own font decides about double-byte
// text; from 6 on the language of the field's font does, even where a character has another
// format.
bool RichEdit::canBreakBetween(const EChar& prev, const EChar& next)
{
    const int version = movieVersion();
    if (version < 6) {
        const ECharFormat* format = charFormatAt(prev.charFormat);
        return canBreakDoubleByte(
            prev.code, next.code, format && (format->flags & ECharFormat::kDoubleByteFont));
    }
    if (version < 8)
        return canBreakLine(prev.code, next.code, fontLanguageCode(), false);
    return canBreakLineWide(prev.code, next.code, fontLanguageCode(), false);
}

// Asks about the gap after index. The last character has none in its line, so it gives false, as
// does a negative index; the line itself must exist.
bool RichEdit::canBreakAt(int32_t line, int32_t index)
{
    const ELine& each = *lines[size_t(line)];
    return index >= 0 && index + 1 < each.count() && canBreakBetween(each[index], each[index + 1]);
}
