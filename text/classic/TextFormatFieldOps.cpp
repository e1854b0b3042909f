// text/classic/TextFormatFieldOps.cpp
#include "text/classic/TextFormatFieldOps.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "text/classic/EFont.h"
#include "text/classic/RichEdit.h"
#include "text/classic/base/TextFormatRecord.h"

namespace {

using Record = TextFormatRecord;

// Moves text properties between a TextFormatRecord, mostly in whole pixels, and a field's
// character and paragraph formats, kept in twips. Reading turns a format into a scratch record,
// then copies or merges the chosen bits into the caller's record. Writing touches only the
// properties set in the record's mask, either on the field's default formats or on the formats of
// a character range, which is then laid out again. Reading truncates, so a margin of 30 twips
// reads as 1 pixel and would be written back as 20.
constexpr int32_t kTwipsPerPixel = 20;
// 127 points, the largest size older content gets.
constexpr int64_t kMaxClassicSizeTwips = 2540;
// One point, the smallest size.
constexpr int64_t kMinSizeTwips = 20;

// Pixels to twips, held to what an int32 field keeps.
int32_t pixelsToTwips(int32_t pixels)
{
    // The product is formed in 64 bits because it can leave int32: 200000000 pixels give
    // 4000000000 twips, which the clamp holds at 2147483647.
    const int64_t twips = int64_t(pixels) * kTwipsPerPixel;
    return int32_t(std::clamp<int64_t>(twips, INT32_MIN, INT32_MAX));
}

// A record of one character format in script units, with all its bits.
Record readCharFormat(const ECharFormat& format, int version, CorePlayer* player)
{
    // The mask is not filled in here; callers pass kCharBits to say which fields of the result
    // count.
    Record r(player);
    r.font = format.font ? format.font->faceFor(version).c_str() : "";
    // The sign of the stored size selects its unit. A negative size is in twips, so -240 reads as
    // 12, while a positive one is divided by 10, so 240 reads as 24. applyToCharFormat stores only
    // the negative form.
    r.size = format.size < 0 ? format.size / -kTwipsPerPixel : format.size / 10;
    r.color = int32_t(format.color & 0xFFFFFF);
    r.bold = format.flags & ECharFormat::kBold;
    r.italic = format.flags & ECharFormat::kItalic;
    r.underline = format.flags & ECharFormat::kUnderline;
    r.kerning = format.flags & ECharFormat::kKerning;
    // Unlike the size and the margins, spacing keeps its fraction: 30 twips read as 1.5.
    r.letterSpacing = double(format.letterSpacing) / kTwipsPerPixel;
    r.url = format.url;
    r.target = format.target;
    return r;
}

// Fills only the paragraph fields and leaves the mask alone, so callers combine the result with
// kParaBits.
void readParaFormat(const EParaFormat& format, Record& r)
{
    r.align = format.align;
    r.leftMargin = format.leftMargin / kTwipsPerPixel;
    r.rightMargin = format.rightMargin / kTwipsPerPixel;
    r.indent = format.indent / kTwipsPerPixel;
    r.leading = format.leading / kTwipsPerPixel;
    r.blockIndent = format.blockIndent / kTwipsPerPixel;
    r.bullet = format.bullet;
    // Tab stops are taken over unscaled, unlike the margins above; applyToParaFormat hands them
    // back unscaled too.
    r.tabStops = format.tabStops;
}

constexpr uint32_t kCharBits = Record::kFont | Record::kSize | Record::kColor | Record::kBold
    | Record::kItalic | Record::kUnderline | Record::kUrl | Record::kTarget | Record::kKerning
    | Record::kLetterSpacing;
constexpr uint32_t kParaBits = Record::kAlign | Record::kLeftMargin | Record::kRightMargin | Record::kIndent
    | Record::kLeading | Record::kBlockIndent | Record::kTabStops | Record::kBullet;
// A property added to kAll but to neither group stops the build here. The assertion does not cover
// copyProperties and differingProperties, which need a line for the new property as well.
static_assert((kCharBits | kParaBits) == Record::kAll, "reading reports every property but display");

// Copies the properties of bits from `from` into `to`.
void copyProperties(Record& to, const Record& from, uint32_t bits)
{
    // Only values are copied; to.mask stays as it was, and each caller updates it separately.
    if (bits & Record::kFont)
        to.font = from.font;
    if (bits & Record::kSize)
        to.size = from.size;
    if (bits & Record::kColor)
        to.color = from.color;
    if (bits & Record::kBold)
        to.bold = from.bold;
    if (bits & Record::kItalic)
        to.italic = from.italic;
    if (bits & Record::kUnderline)
        to.underline = from.underline;
    if (bits & Record::kUrl)
        to.url = from.url;
    if (bits & Record::kTarget)
        to.target = from.target;
    if (bits & Record::kKerning)
        to.kerning = from.kerning;
    if (bits & Record::kLetterSpacing)
        to.letterSpacing = from.letterSpacing;
    if (bits & Record::kAlign)
        to.align = from.align;
    if (bits & Record::kLeftMargin)
        to.leftMargin = from.leftMargin;
    if (bits & Record::kRightMargin)
        to.rightMargin = from.rightMargin;
    if (bits & Record::kIndent)
        to.indent = from.indent;
    if (bits & Record::kLeading)
        to.leading = from.leading;
    if (bits & Record::kBlockIndent)
        to.blockIndent = from.blockIndent;
    if (bits & Record::kTabStops)
        to.tabStops = from.tabStops;
    if (bits & Record::kBullet)
        to.bullet = from.bullet;
}

// The bits of `bits` whose values differ between a and b.
uint32_t differingProperties(const Record& a, const Record& b, uint32_t bits)
{
    uint32_t differ = 0;
    // Values are compared in script units, after truncation. Stored sizes of -241 and -250 both
    // read as 12, so a range holding both still reports one size.
    auto check = [&](uint32_t bit, bool same) {
        if ((bits & bit) && !same)
            differ |= bit;
    };
    check(Record::kFont, a.font == b.font);
    check(Record::kSize, a.size == b.size);
    check(Record::kColor, a.color == b.color);
    check(Record::kBold, a.bold == b.bold);
    check(Record::kItalic, a.italic == b.italic);
    check(Record::kUnderline, a.underline == b.underline);
    check(Record::kUrl, a.url == b.url);
    check(Record::kTarget, a.target == b.target);
    check(Record::kKerning, a.kerning == b.kerning);
    check(Record::kLetterSpacing, a.letterSpacing == b.letterSpacing);
    check(Record::kAlign, a.align == b.align);
    check(Record::kLeftMargin, a.leftMargin == b.leftMargin);
    check(Record::kRightMargin, a.rightMargin == b.rightMargin);
    check(Record::kIndent, a.indent == b.indent);
    check(Record::kLeading, a.leading == b.leading);
    check(Record::kBlockIndent, a.blockIndent == b.blockIndent);
    check(Record::kTabStops, a.tabStops == b.tabStops);
    check(Record::kBullet, a.bullet == b.bullet);
    return differ;
}

// Merging a range: the first value of each property is taken; a property
// met with another value afterwards is dropped for good (seen keeps it from
// being taken again).
struct RangeMerge {
    // The caller's record is written in place. Since seen starts empty, the first merge overwrites
    // values the record already held for the merged bits.
    Record& record;
    uint32_t seen = 0;

    void merge(const Record& part, uint32_t bits)
    {
        // Take bold as true, false, true over three parts. The first part is fresh, so its value
        // is copied and the mask bit set; the second differs and clears the bit; the third is
        // neither fresh nor still in the mask, so bold stays dropped.
        const uint32_t fresh = bits & ~seen;
        copyProperties(record, part, fresh);
        record.mask |= fresh;
        record.mask &= ~differingProperties(record, part, bits & seen & record.mask);
        seen |= bits;
    }
};

int32_t letterSpacingTwips(double pixels)
{
    // Rounds to whole twips, so 1.26 pixels give 25.2 and then 25.
    const double twips = std::nearbyint(pixels * kTwipsPerPixel);
    // NaN has to be caught before the conversion, because clamp would let it through and casting
    // it to an integer is undefined. Infinities are handled by the clamp.
    if (std::isnan(twips))
        return 0;
    return int32_t(std::clamp(twips, double(INT32_MIN), double(INT32_MAX)));
}

void applyToCharFormat(const Record& r, ECharFormat& format, int version, TextFormatApplyRules rules)
{
    if (r.has(Record::kFont))
        format.setFace(r.font.c_str(), version);
    if (r.has(Record::kSize)) {
        // With largeFonts off, a size of 200 becomes 4000 twips and is cut to 2540; with it on,
        // 4000 is kept. Zero and negative sizes end up at 20 twips in both cases.
        int64_t twips = int64_t(r.size) * kTwipsPerPixel;
        if (!rules.largeFonts)
            twips = std::min(twips, kMaxClassicSizeTwips);
        twips = std::clamp<int64_t>(twips, kMinSizeTwips, INT32_MAX);
        // Stored negative to mark it as twips, which is how readCharFormat tells the two units
        // apart. The upper clamp at INT32_MAX keeps the negation within range.
        format.size = -int32_t(twips);
        format.invalidateMetrics();
    }
    // A flag the record does not carry keeps its present state; one it carries is set or cleared.
    auto setFlag = [&](uint32_t bit, uint32_t flag, bool on) {
        if (r.has(bit))
            format.flags = on ? (format.flags | flag) : (format.flags & ~flag);
    };
    setFlag(Record::kBold, ECharFormat::kBold, r.bold);
    setFlag(Record::kItalic, ECharFormat::kItalic, r.italic);
    setFlag(Record::kUnderline, ECharFormat::kUnderline, r.underline);
    setFlag(Record::kKerning, ECharFormat::kKerning, r.kerning);
    if (r.has(Record::kLetterSpacing)) {
        format.letterSpacing = letterSpacingTwips(r.letterSpacing);
        format.invalidateMetrics();
    }
    // The top byte is forced to 0xFF, and readCharFormat masks it off again, so scripts see only
    // the lower 24 bits.
    if (r.has(Record::kColor))
        format.color = uint32_t(r.color) | 0xFF000000u;
    // An empty link clears the format's link from version 7; older content
    // keeps the one it had.
    if (r.has(Record::kUrl)) {
        if (r.url.length() > 0)
            format.setUrl(r.url.c_str(), version >= 8);
        else if (version >= 7)
            format.setUrl("", true);
    }
    // An empty target follows the same version rule as an empty link.
    if (r.has(Record::kTarget)) {
        if (r.target.length() > 0)
            format.setTarget(r.target.c_str());
        else if (version >= 7)
            format.setTarget("");
    }
}

void applyToParaFormat(const Record& r, EParaFormat& format)
{
    if (r.has(Record::kAlign))
        format.align = r.align;
    if (r.has(Record::kLeftMargin))
        format.leftMargin = pixelsToTwips(r.leftMargin);
    if (r.has(Record::kRightMargin))
        format.rightMargin = pixelsToTwips(r.rightMargin);
    if (r.has(Record::kIndent))
        format.indent = pixelsToTwips(r.indent);
    if (r.has(Record::kLeading))
        format.leading = pixelsToTwips(r.leading);
    if (r.has(Record::kBlockIndent))
        format.blockIndent = pixelsToTwips(r.blockIndent);
    if (r.has(Record::kTabStops))
        format.setTabStops(r.tabStops.data(), r.tabStopCount());
    if (r.has(Record::kBullet))
        format.bullet = r.bullet;
}

// Lays out the lines from the one before firstLine again, as the content's
// version lays out edits.
void relayoutAfterFormatChange(RichEdit& field, int32_t firstLine, int32_t lastLine)
{
    const int32_t from = std::max(firstLine - 1, 0);
    const int version = field.movieVersion();
    if (version < 8) {
        if (version == 7) {
            field.relayoutFrom(from, 0);
            return;
        }
        // lineCount is asked again on each round because reflowing may change it, while lastLine
        // stays the index from before the reflow.
        for (int32_t line = from; line <= lastLine && line < field.lineCount(); ++line)
            field.reflowLinesLegacy(line);
        return;
    }
    const int32_t before = field.lineCount();
    // The second argument is counted from the line total before the layout: with 10 lines and
    // lastLine 3 it is 7. If the pass changes the number of lines, that count no longer fits, and
    // the layout is repeated with 0.
    field.relayoutFrom(from, std::max(before - lastLine, 0));
    if (field.lineCount() != before)
        field.relayoutFrom(from, 0);
}

} // namespace

// Every property in kAll is overwritten, whatever the record held before, and marked as present.
// Mask bits outside kAll keep their state.
void fillFromDefault(TextFormatRecord& record, RichEdit& field)
{
    const Record read = readCharFormat(field.currentCharFormat, field.movieVersion(), record.player);
    copyProperties(record, read, kCharBits);
    Record para(record.player);
    readParaFormat(field.currentParaFormat, para);
    copyProperties(record, para, kParaBits);
    record.mask |= Record::kAll;
}

void fillFromRange(TextFormatRecord& record, RichEdit& field, int64_t begin, int64_t end)
{
    // Positions outside the text are pulled in: for a text of 10, the range 8 to 50 becomes 8 to
    // 10. An end before begin gives an empty range, and the record is then left untouched.
    begin = std::clamp<int64_t>(begin, 0, field.textLength);
    end = std::clamp<int64_t>(end, begin, field.textLength);
    if (begin == end)
        return;
    const int version = field.movieVersion();
    RangeMerge merge { record };
    int32_t line = 0;
    int32_t offset = 0;
    field.findLine(begin, &line, &offset);
    // Format indexes are never negative, so -1 makes the first character read its formats. After
    // that, a format is read again only where the index changes, which spares the work inside a
    // run.
    int32_t lastChar = -1;
    int32_t lastPara = -1;
    // The offset applies to the first line only; later lines start at 0. The position at advances
    // once per character, so the walk can stop in the middle of a line.
    for (int64_t at = begin; line < field.lineCount() && at < end; ++line, offset = 0) {
        const ELine& each = *field.line(line);
        for (int32_t i = offset; i < each.count() && at < end; ++i, ++at) {
            const EChar& c = each[i];
            if (c.charFormat != lastChar) {
                lastChar = c.charFormat;
                if (const ECharFormat* format = field.charFormatAt(c.charFormat))
                    merge.merge(readCharFormat(*format, version, record.player), kCharBits);
            }
            if (c.paraFormat != lastPara) {
                lastPara = c.paraFormat;
                if (const EParaFormat* format = field.paraFormatAt(c.paraFormat)) {
                    Record para(record.player);
                    readParaFormat(*format, para);
                    merge.merge(para, kParaBits);
                }
            }
        }
    }
}

// Works on formats the caller holds, with no field involved, so nothing is laid out or invalidated
// for a field here.
void applyToFormats(const TextFormatRecord& record, ECharFormat& charFormat, EParaFormat& paraFormat,
    int version, TextFormatApplyRules rules)
{
    applyToCharFormat(record, charFormat, version, rules);
    applyToParaFormat(record, paraFormat);
}

void applyToDefault(const TextFormatRecord& record, RichEdit& field, TextFormatApplyRules rules)
{
    // The changes are made on copies and then assigned back. Characters already in the field keep
    // their formats; only the defaults change, and no layout is run here.
    ECharFormat charFormat(field.currentCharFormat);
    EParaFormat paraFormat(field.currentParaFormat);
    applyToCharFormat(record, charFormat, field.movieVersion(), rules);
    applyToParaFormat(record, paraFormat);
    field.currentCharFormat = charFormat;
    field.currentParaFormat = paraFormat;
    field.defaultFormatChanged = true;
    field.formatsFromCaret = false;
    field.autoSizeValid = false;
    field.cachedTextWidth = -1;
}

void applyToRange(
    const TextFormatRecord& record, RichEdit& field, int64_t begin, int64_t end, TextFormatApplyRules rules)
{
    begin = std::clamp<int64_t>(begin, 0, field.textLength);
    end = std::clamp<int64_t>(end, begin, field.textLength);
    if (begin == end)
        return;
    const int version = field.movieVersion();
    // Characters of one old format all get the same new one.
    std::unordered_map<uint16_t, int32_t> newChar;
    std::unordered_map<uint16_t, int32_t> newPara;
    auto internedChar = [&](uint16_t old) {
        auto found = newChar.find(old);
        if (found != newChar.end())
            return found->second;
        // The -1 is remembered as well, so a format that is missing or could not be stored is not
        // tried again for each character.
        int32_t index = -1;
        if (const ECharFormat* format = field.charFormatAt(old)) {
            // A copy is changed because characters outside the range may share the stored format
            // by its index.
            ECharFormat changed(*format);
            applyToCharFormat(record, changed, version, rules);
            index = field.internCharFormat(changed);
        }
        newChar.emplace(old, index);
        return index;
    };
    auto internedPara = [&](uint16_t old) {
        auto found = newPara.find(old);
        if (found != newPara.end())
            return found->second;
        int32_t index = -1;
        if (const EParaFormat* format = field.paraFormatAt(old)) {
            EParaFormat changed(*format);
            applyToParaFormat(record, changed);
            index = field.internParaFormat(changed);
        }
        newPara.emplace(old, index);
        return index;
    };

    int32_t line = 0;
    int32_t offset = 0;
    field.findLine(begin, &line, &offset);
    // Kept before the loop moves line on; together with lastLine it bounds the lines to lay out
    // again.
    const int32_t firstLine = line;
    int32_t lastLine = line;
    for (int64_t at = begin; line < field.lineCount() && at < end; ++line, offset = 0) {
        ELine& each = *field.line(line);
        EChar* chars = each.chars();
        for (int32_t i = offset; i < each.count() && at < end; ++i, ++at) {
            // A full format table (-1) leaves the character as it was.
            const int32_t c = internedChar(chars[i].charFormat);
            if (c >= 0)
                chars[i].charFormat = uint16_t(c);
            const int32_t p = internedPara(chars[i].paraFormat);
            if (p >= 0)
                chars[i].paraFormat = uint16_t(p);
        }
        each.invalidateLayout();
        lastLine = line;
    }
    field.autoSizeValid = false;
    field.cachedTextWidth = -1;
    // Runs only after the walk is finished, since a new layout can change the lines that the loop
    // is indexing. The invalidated lines and the reset width values come first, so the layout does
    // not start from old measurements.
    relayoutAfterFormatChange(field, firstLine, lastLine);
}
