// tools/movie/description/Description.cpp
//
// One pass over the lines: top-level statements append their tags at once;
// a block (shape, morph, bitmap, sprite, text, scenes, symbols) gathers its
// lines and appends its tag at its "end". Every statement consumes each of
// its words or reports the first one it does not know, so a misspelt option
// is an error rather than a silent default.
#include "tools/movie/description/Description.h"

#include "tools/movie/Container.h"
#include "tools/movie/DebugInfo.h"
#include "tools/movie/MediaTags.h"
#include "tools/movie/Tags.h"
#include "tools/movie/Tone.h"
#include "tools/movie/description/GlyphOutlines.h"
#include "tools/movie/description/SoundEncoding.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <set>

namespace qmvwriter {

namespace {

// --- Words of a line ----------------------------------------------------------------------

struct Word {
    std::string key; // empty for a positional word
    std::string value;
    // Tells a quoted text from a bare word of the same spelling: flag(), splitFill() and the
    // statement-name check in compileDescription match bare words, so a label or font name written
    // as "bold" or "fill" stays plain text.
    bool quoted = false;
    // Set when a statement asks for the word through next(), flag() or option(). Args::finish()
    // reports the first word where it is still false, which is how a misspelt option comes to
    // light.
    bool used = false;
};

std::string quoteForMessage(const std::string& s)
{
    return "\"" + s + "\"";
}

// Splits a line into words: bare words, "quoted texts" (with \" \\ \n \t
// and \xHH) and key=value pairs whose value may be quoted.
std::vector<Word> splitWords(std::string_view line, int lineNumber)
{
    // A single index i walks the line from left to right. Quoted texts and key=value pairs advance
    // it themselves, so a space or an = inside quotes never splits a word. For example, label "a =
    // b" x=1 gives three words: a bare label, the quoted text a = b, and key x with value 1.
    std::vector<Word> words;
    size_t i = 0;
    const auto fail = [&](const std::string& message) { throw DescriptionError(lineNumber, message); };
    // Reads from the opening quote at i to just past the closing one, appending to w.value. It
    // serves a positional text as well as a quoted option value, in which case w.key is already
    // set. The loop can end normally just at an unescaped quote; running out of line is an error.
    const auto readQuoted = [&](Word& w) {
        ++i; // the opening quote
        for (;;) {
            if (i >= line.size())
                fail("a quoted text is not closed");
            const char c = line[i++];
            if (c == '"')
                break;
            if (c != '\\') {
                w.value += c;
                continue;
            }
            if (i >= line.size())
                fail("a quoted text ends in a backslash");
            const char e = line[i++];
            if (e == 'n') {
                w.value += '\n';
            } else if (e == 't') {
                w.value += '\t';
            } else if (e == '"' || e == '\\') {
                w.value += e;
            } else if (e == 'x' && i + 2 <= line.size()) {
                // The branch condition has made sure that two characters remain, so from_chars
                // stays within the line. Comparing p with the end of the pair rejects input such
                // as \x4g, where one digit parses and the second does not. \x41 appends the letter
                // A.
                unsigned v = 0;
                const auto [p, ec] = std::from_chars(line.data() + i, line.data() + i + 2, v, 16);
                if (ec != std::errc() || p != line.data() + i + 2)
                    fail("\\x needs two hexadecimal digits");
                w.value += char(v);
                i += 2;
            } else {
                fail(std::string("unknown escape \\") + e);
            }
        }
        w.quoted = true;
        // Without this check, text glued to a closing quote, as in "abc"def, would be split into
        // two words and shift the positional words that follow.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t')
            fail("a quoted text must be followed by a space");
    };
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Word w;
        if (line[i] == '"') {
            readQuoted(w);
            words.push_back(std::move(w));
            continue;
        }
        // Scans a bare word up to a space, tab, = or quote, and the stopping character decides its
        // kind: = makes it the name of an option, a quote is an error, and a blank or the end of
        // the line leaves it positional.
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '='
            && line[end] != '"')
            ++end;
        if (end < line.size() && line[end] == '"')
            fail("a quote inside a word");
        if (end < line.size() && line[end] == '=') {
            w.key = std::string(line.substr(i, end - i));
            // The line began this word with =, so there is no name to look up later. An empty key
            // would also make the word count as positional.
            if (w.key.empty())
                fail("an option without a name");
            i = end + 1;
            if (i < line.size() && line[i] == '"') {
                readQuoted(w);
            } else {
                size_t valueEnd = i;
                while (valueEnd < line.size() && line[valueEnd] != ' ' && line[valueEnd] != '\t')
                    ++valueEnd;
                w.value = std::string(line.substr(i, valueEnd - i));
                // An empty value is accepted when it is quoted, as in name="", because that path
                // goes through readQuoted. A bare name= is more likely cut short and is refused.
                if (w.value.empty())
                    fail("the option " + w.key + " has no value");
                // A bare value ends at a blank, so a=b=c or a=b"c" would otherwise pass as one odd
                // value. A value that needs these characters can be quoted.
                if (w.value.find_first_of("=\"") != std::string::npos)
                    fail("the value of " + w.key + " holds a stray = or quote");
                i = valueEnd;
            }
        } else {
            w.value = std::string(line.substr(i, end - i));
            i = end;
        }
        words.push_back(std::move(w));
    }
    return words;
}

// The words of one statement after its keyword.
class Args {
public:
    Args(std::vector<Word> words, int line)
        : m_words(std::move(words))
        , m_line(line)
    {
        // Duplicates are refused while the words are taken in, so option() may stop at its first
        // match. Positional words have an empty key and are left out of the check, since they may
        // repeat, as the colours in a bitmap row do.
        std::set<std::string> keys;
        for (const Word& w : m_words)
            if (!w.key.empty() && !keys.insert(w.key).second)
                fail("the option " + w.key + " is given twice");
    }

    // Throws with the line of this statement. It is marked noreturn because value-returning
    // helpers such as parseName and readWavSamples end in a call to it instead of a return.
    [[noreturn]] void fail(const std::string& message) const { throw DescriptionError(m_line, message); }
    int line() const { return m_line; }

    // The next positional word that no flag took.
    const Word* next()
    {
        // Takes the leftmost positional word still unused. A flag that has not been asked for yet
        // counts as positional too, so statements that read their positional words first expect
        // them before the flags: in "place move 3" the word move would be taken as the depth and
        // rejected as no number.
        for (Word& w : m_words)
            if (w.key.empty() && !w.used) {
                w.used = true;
                return &w;
            }
        return nullptr;
    }
    const Word& need(const char* what)
    {
        // The returned reference points into m_words and lives as long as this Args object. The
        // text in what completes the message, as in "missing a depth".
        const Word* w = next();
        if (!w)
            fail(std::string("missing ") + what);
        return *w;
    }
    // A bare word given as a flag, anywhere on the line.
    bool flag(const char* name)
    {
        // Marks one matching word as used. A flag written twice leaves its second copy unused,
        // which finish() then reports as unexpected.
        for (Word& w : m_words)
            if (w.key.empty() && !w.used && !w.quoted && w.value == name) {
                w.used = true;
                return true;
            }
        return false;
    }
    const Word* option(const char* key)
    {
        // Asking for an option is what makes it legal on a line. A statement that looks one up
        // just under some condition thereby refuses it otherwise: edges= on a shape of version 3
        // is not asked for and finish() calls it unknown.
        for (Word& w : m_words)
            if (w.key == key) {
                w.used = true;
                return &w;
            }
        return nullptr;
    }
    const Word& needOption(const char* key)
    {
        const Word* w = option(key);
        if (!w)
            fail(std::string("missing ") + key + "=");
        return *w;
    }
    // Splits off the words after a bare "fill" (a line style's fill).
    std::optional<Args> splitFill()
    {
        // Moves the words behind "fill" into an Args of their own and cuts them, with the word
        // itself, from this one. Each half is then checked by its own finish(), so an option of
        // the line style placed after "fill" is reported by the fill's parser. Call it before
        // reading other words, as resize destroys those cut off.
        for (size_t i = 0; i < m_words.size(); ++i)
            if (m_words[i].key.empty() && !m_words[i].quoted && m_words[i].value == "fill") {
                std::vector<Word> tail(m_words.begin() + long(i) + 1, m_words.end());
                m_words.resize(i);
                return Args(std::move(tail), m_line);
            }
        return std::nullopt;
    }
    void finish() const
    {
        // Call this after the last option or flag has been asked for and before the statement
        // takes effect where possible. A word that was looked up later would already have been
        // reported here as unknown.
        for (const Word& w : m_words)
            if (!w.used)
                fail(w.key.empty() ? "unexpected " + quoteForMessage(w.value)
                                   : "unknown option " + w.key + "=");
    }

private:
    std::vector<Word> m_words;
    int m_line;
};

// --- Values -------------------------------------------------------------------------------

int64_t parseInt(const Args& a, const std::string& text, int64_t low, int64_t high, const char* what)
{
    // The sign is taken off first so that it can stand before a hexadecimal prefix: -0x10 becomes
    // negative, then base 16, then 16, and gives -16. A second sign is refused, because from_chars
    // into an unsigned type accepts none.
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Needs more than two characters, so a lone 0x stays decimal; parsing then stops at the x and
    // the text is rejected as no whole number.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t v = 0;
    // Success needs three things: digits were found, they reach the end of the text, and the
    // magnitude fits int64_t. The last keeps the negation below within range. The limits low and
    // high are applied afterwards and have a message of their own.
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v > uint64_t(INT64_MAX))
        a.fail(std::string(what) + " is not a whole number: " + quoteForMessage(text));
    const int64_t value = negative ? -int64_t(v) : int64_t(v);
    if (value < low || value > high)
        a.fail(std::string(what) + " must lie in " + std::to_string(low) + ".." + std::to_string(high)
            + ", not " + text);
    return value;
}

double parseNumber(const Args& a, const std::string& text, const char* what)
{
    double v = 0;
    // from_chars does not accept a leading plus sign, so it is skipped by hand. It does accept
    // words such as inf and nan, which is why the check below also asks for a finite value.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [p, ec] = std::from_chars(begin, text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
        a.fail(std::string(what) + " is not a number: " + quoteForMessage(text));
    return v;
}

// Twips, or pixels with the suffix "px" (20 twips each), whole twips only.
int32_t parseTwips(const Args& a, const std::string& text, const char* what)
{
    // Without the suffix the text is read as whole twips, where 0x notation works. With it, a
    // fraction is allowed as long as the product is whole: 1.5px gives 30 twips, while 0.33px
    // gives 6.6 and is refused rather than rounded.
    if (!text.ends_with("px"))
        return int32_t(parseInt(a, text, INT32_MIN, INT32_MAX, what));
    const double twips = parseNumber(a, text.substr(0, text.size() - 2), what) * 20;
    if (std::abs(twips) > INT32_MAX || twips != std::round(twips))
        a.fail(std::string(what) + " is not a whole number of twips: " + text);
    return int32_t(twips);
}

// A fixed-point number with `one` standing for 1.0, rounded to the nearest.
int32_t parseFixed(
    const Args& a, const std::string& text, double one, int64_t low, int64_t high, const char* what)
{
    // Rounding comes before the range check, so the limits apply to the stored integer and not to
    // the number written. With one = 256, 1.5 becomes 384; with one = 65536, 0.5 becomes 32768.
    // The callers' limits lie within int32_t, which the final cast relies on.
    const double v = std::round(parseNumber(a, text, what) * one);
    if (v < double(low) || v > double(high))
        a.fail(std::string(what) + " is out of range: " + text);
    return int32_t(v);
}

std::vector<std::string> splitList(const std::string& text, char separator)
{
    // Returns at least one part: empty text gives one empty string, and "a,,b" gives three parts
    // with an empty one in the middle. Callers may therefore use the first part unchecked, and
    // leave it to the value parsers to reject empty parts.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // At the last part end is npos, so end - start is a huge count that substr cuts to the
        // rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::vector<std::string> needList(
    const Args& a, const std::string& text, size_t low, size_t high, const char* what)
{
    // Callers index the result directly, relying on the count being checked here. The message
    // names the two limits with "or", which suits ranges of two neighbouring counts; the wide
    // range of events= also comes through here.
    auto parts = splitList(text, ',');
    if (parts.size() < low || parts.size() > high)
        a.fail(std::string(what) + " takes "
            + (low == high ? std::to_string(low) : std::to_string(low) + " or " + std::to_string(high))
            + " comma-separated values");
    return parts;
}

Rgba parseColor(const Args& a, const std::string& text)
{
    if (text.size() != 7 && text.size() != 9)
        a.fail("a colour is #RRGGBB or #RRGGBBAA, not " + quoteForMessage(text));
    if (text[0] != '#')
        a.fail("a colour starts with #: " + quoteForMessage(text));
    // Alpha starts at 255, so a colour of six digits is opaque. The nine-character form overwrites
    // it: #FF000080 gives 255, 0, 0, 128.
    uint8_t channels[4] = { 0, 0, 0, 255 };
    // i counts digits behind the #, two at a time, so i / 2 is the channel. The length check above
    // leaves six or eight digits, which keeps the index within the four channels.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(text.data() + 1 + i, text.data() + 3 + i, v, 16);
        if (ec != std::errc() || p != text.data() + 3 + i)
            a.fail("a colour has hexadecimal digits: " + quoteForMessage(text));
        channels[i / 2] = uint8_t(v);
    }
    return Rgba { channels[0], channels[1], channels[2], channels[3] };
}

Rect parseRect(const Args& a, const std::string& text, const char* what)
{
    // The text gives left, top, right, bottom, while Rect is filled as both x values and then both
    // y values. So 0,10,200,50 becomes { 0, 200, 10, 50 }. Swapping parts[1] and parts[2] back
    // into text order would mix the axes.
    const auto parts = needList(a, text, 4, 4, what);
    return Rect { parseTwips(a, parts[0], what), parseTwips(a, parts[2], what), parseTwips(a, parts[1], what),
        parseTwips(a, parts[3], what) };
}

uint16_t parseId(const Args& a, const std::string& text)
{
    return uint16_t(parseInt(a, text, 0, 0xFFFF, "a character id"));
}

// version=N of a statement whose tag has versions 1 to high.
int parseVersion(Args& a, int fallback, int high, const char* tag)
{
    // The fallback may depend on what the statement uses, as for place, where it is worked out
    // from the options. A version= on the line wins over it. The temporary string for the message
    // lives until parseInt returns.
    const Word* w = a.option("version");
    return w ? int(parseInt(a, w->value, 1, high, (std::string("a ") + tag + " version").c_str())) : fallback;
}

uint16_t parseU16(const Args& a, const std::string& text, const char* what)
{
    return uint16_t(parseInt(a, text, 0, 0xFFFF, what));
}

// at=X,Y scale=SX[,SY] skew=B,C with the given option prefix.
std::optional<Matrix> parseMatrix(Args& a, const std::string& prefix = "")
{
    // The three options are looked up before the early return so that each one present is marked
    // as used. The result tells "no matrix given" from a matrix that happens to be the default,
    // which matters to place; other callers fall back to a default Matrix with value_or.
    const Word* at = a.option((prefix + "at").c_str());
    const Word* scale = a.option((prefix + "scale").c_str());
    const Word* skew = a.option((prefix + "skew").c_str());
    if (!at && !scale && !skew)
        return std::nullopt;
    Matrix m;
    if (at) {
        const auto p = needList(a, at->value, 2, 2, "at=");
        m.tx = parseTwips(a, p[0], "a translation");
        m.ty = parseTwips(a, p[1], "a translation");
    }
    if (scale) {
        const auto p = needList(a, scale->value, 1, 2, "scale=");
        m.a = parseFixed(a, p[0], 65536, INT32_MIN, INT32_MAX, "a scale");
        // A single scale serves both axes, so scale=2 sets a and d to 131072. The matrix entries
        // are 16.16 fixed-point numbers, whereas the translation is in twips.
        m.d = p.size() == 2 ? parseFixed(a, p[1], 65536, INT32_MIN, INT32_MAX, "a scale") : m.a;
    }
    if (skew) {
        const auto p = needList(a, skew->value, 2, 2, "skew=");
        m.b = parseFixed(a, p[0], 65536, INT32_MIN, INT32_MAX, "a skew");
        m.c = parseFixed(a, p[1], 65536, INT32_MIN, INT32_MAX, "a skew");
    }
    return m;
}

std::optional<ColorTransform> parseColorTransform(Args& a)
{
    // Either option alone yields a transform in which the other half keeps the defaults of
    // ColorTransform. With three values instead of four, the alpha field keeps its default as
    // well.
    const Word* mult = a.option("mult");
    const Word* add = a.option("add");
    if (!mult && !add)
        return std::nullopt;
    ColorTransform cx;
    if (mult) {
        const auto p = needList(a, mult->value, 3, 4, "mult=");
        int32_t* fields[] = { &cx.redMult, &cx.greenMult, &cx.blueMult, &cx.alphaMult };
        // Multipliers are 8.8 fixed-point numbers, so 0.5 is stored as 128. The limits are those
        // of a signed 15-bit value and allow from -64 to just under 64. Addends share the limits
        // but are plain integers, not scaled.
        for (size_t i = 0; i < p.size(); ++i)
            *fields[i] = parseFixed(a, p[i], 256, -16384, 16383, "a multiplier");
    }
    if (add) {
        const auto p = needList(a, add->value, 3, 4, "add=");
        int32_t* fields[] = { &cx.redAdd, &cx.greenAdd, &cx.blueAdd, &cx.alphaAdd };
        for (size_t i = 0; i < p.size(); ++i)
            *fields[i] = int32_t(parseInt(a, p[i], -16384, 16383, "an addend"));
    }
    return cx;
}

// filters=FILTER/FILTER/…, each a kind and its fields split by colons:
// blur:X:Y[:QUALITY], shadow:COLOUR:X:Y:ANGLE:DISTANCE[:STRENGTH[:QUALITY]],
// glow:COLOUR:X:Y[:STRENGTH[:QUALITY]] or matrix: and its 20 entries.
// Blur amounts and distances are pixels, angles degrees, strength 1 for
// full.
std::optional<std::vector<FilterRecord>> parseFilters(Args& a)
{
    const Word* w = a.option("filters");
    if (!w)
        return std::nullopt;
    // Blur amounts and distances become 16.16 fixed-point pixels: 4 is stored as 262144. The lower
    // limit of 0 makes the cast to unsigned keep the value.
    const auto fixed16 = [&](const std::string& text, const char* what) {
        return uint32_t(parseFixed(a, text, 65536, 0, INT32_MAX, what));
    };
    // Strength is 8.8 fixed point, so 1 is stored as 256 and the largest accepted value is 255.
    const auto strength = [&](const std::string& text) {
        return uint16_t(parseFixed(a, text, 256, 0, 255 * 256, "a strength"));
    };
    const auto quality
        = [&](const std::string& text) { return uint8_t(parseInt(a, text, 0, 31, "a quality")); };
    std::vector<FilterRecord> filters;
    // Three separators nest here: / between filters, : between fields, and neither occurs within a
    // number or a colour. An empty item, as after a trailing /, has an empty kind and ends in the
    // error at the bottom of the chain.
    for (const std::string& filter : splitList(w->value, '/')) {
        const auto f = splitList(filter, ':');
        // Checks the number of fields after the kind. Because splitList returns at least one part,
        // f.size() - 1 cannot wrap. The branches below rely on this before they index f.
        const auto fields = [&](size_t low, size_t high) {
            if (f.size() - 1 < low || f.size() - 1 > high)
                a.fail("a " + f[0] + " filter takes " + std::to_string(low)
                    + (low == high ? "" : " to " + std::to_string(high)) + " fields, not " + filter);
        };
        if (f[0] == "blur") {
            fields(2, 3);
            BlurFilterRecord r;
            r.blurX = fixed16(f[1], "a blur");
            r.blurY = fixed16(f[2], "a blur");
            if (f.size() > 3)
                r.quality = quality(f[3]);
            filters.emplace_back(r);
        } else if (f[0] == "shadow") {
            fields(5, 7);
            DropShadowFilterRecord r;
            r.color = parseColor(a, f[1]);
            r.blurX = fixed16(f[2], "a blur");
            r.blurY = fixed16(f[3], "a blur");
            // Degrees are turned into radians in 16.16 fixed point: 45 degrees is 0.7854 radians
            // and is stored as 51472. Unlike blur and distance, an angle may be negative.
            r.angle = int32_t(std::lround(parseNumber(a, f[4], "an angle") * std::numbers::pi / 180 * 65536));
            r.distance = int32_t(fixed16(f[5], "a distance"));
            if (f.size() > 6)
                r.strength = strength(f[6]);
            if (f.size() > 7)
                r.quality = quality(f[7]);
            filters.emplace_back(r);
        } else if (f[0] == "glow") {
            fields(3, 5);
            GlowFilterRecord r;
            r.color = parseColor(a, f[1]);
            r.blurX = fixed16(f[2], "a blur");
            r.blurY = fixed16(f[3], "a blur");
            if (f.size() > 4)
                r.strength = strength(f[4]);
            if (f.size() > 5)
                r.quality = quality(f[5]);
            filters.emplace_back(r);
        } else if (f[0] == "matrix") {
            fields(20, 20);
            ColorMatrixFilterRecord r;
            // f[0] holds the kind, so entry i stands at f[i + 1]. The entries are kept in the
            // order written, as plain floats without fixed-point scaling.
            for (size_t i = 0; i < 20; ++i)
                r.matrix[i] = float(parseNumber(a, f[i + 1], "a matrix entry"));
            filters.emplace_back(r);
        } else {
            a.fail("a filter is blur, shadow, glow or matrix, not " + quoteForMessage(f[0]));
        }
    }
    return filters;
}

template <typename T>
T parseName(const Args& a, const std::string& text, std::initializer_list<std::pair<const char*, T>> names,
    const char* what)
{
    // The list of names is built while searching, so that a failed lookup can print the accepted
    // words without a second table. Matching is exact and case matters.
    std::string known;
    for (const auto& [name, value] : names) {
        if (text == name)
            return value;
        known += (known.empty() ? "" : ", ") + std::string(name);
    }
    a.fail(std::string(what) + " is one of " + known + ", not " + quoteForMessage(text));
}

// events=EVENT[:KEY],...: one clip-action record an event, in order, each
// of whose actions pushes its place in the list (from 1) and pops it, so
// that a reader tells the records apart by their code.
std::vector<ClipAction> parseClipActions(const Args& a, const std::string& text)
{
    static constexpr std::pair<const char*, uint32_t> kEvents[] = { { "load", 0x1 }, { "enterframe", 0x2 },
        { "unload", 0x4 }, { "mousemove", 0x8 }, { "mousedown", 0x10 }, { "mouseup", 0x20 },
        { "keydown", 0x40 }, { "keyup", 0x80 }, { "data", 0x100 }, { "initialize", 0x200 },
        { "press", 0x400 }, { "release", 0x800 }, { "releaseoutside", 0x1000 }, { "rollover", 0x2000 },
        { "rollout", 0x4000 }, { "dragover", 0x8000 }, { "dragout", 0x10000 }, { "keypress", 0x20000 },
        { "construct", 0x40000 } };
    std::vector<ClipAction> records;
    // The list is split at commas before a key is looked at, so a comma cannot be the key of a
    // keypress. The same event may be listed twice and then gives two records with different
    // marks.
    for (const std::string& item : needList(a, text, 1, 32, "events=")) {
        const size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        ClipAction record;
        for (const auto& [known, flag] : kEvents)
            if (name == known)
                record.events = flag;
        if (!record.events)
            a.fail("an event is load, enterframe, mousedown, keydown, keypress:KEY and the like, not "
                + quoteForMessage(name));
        // Compares two conditions that must agree: a colon is present, and the event is a
        // keypress. So "keypress" without a key and "load:A" both fail here, and the code below
        // can use colon + 1 knowing that a colon was found.
        if ((colon != std::string::npos) != (name == "keypress"))
            a.fail(
                "a key press names one key (keypress:A), and no other event does: " + quoteForMessage(item));
        if (name == "keypress") {
            const std::string key = item.substr(colon + 1);
            // Limits the key to ASCII from the space to the tilde. A character of several UTF-8
            // bytes fails the size test.
            if (key.size() != 1 || uint8_t(key[0]) < 0x20 || uint8_t(key[0]) > 0x7E)
                a.fail("a key press names one printable character, not " + quoteForMessage(key));
            record.key = uint8_t(key[0]);
        }
        // The mark is the record's place counted from 1 and is written low byte first, so the
        // third event carries 03 00 00 00. It is taken before the push_back; afterwards it would
        // be one too high.
        const uint32_t mark = uint32_t(records.size() + 1);
        record.actions = { 0x96, 0x05, 0x00, 0x07, uint8_t(mark), uint8_t(mark >> 8), uint8_t(mark >> 16),
            uint8_t(mark >> 24), 0x17 };
        records.push_back(std::move(record));
    }
    return records;
}

// --- Styles -------------------------------------------------------------------------------

std::vector<GradientStop> parseStops(const Args& a, const std::string& text)
{
    std::vector<GradientStop> stops;
    // A list such as 0:#FFFFFF,255:#000000 gives two stops in the order written. The ratios are
    // not sorted or compared with each other. The count limit is checked after the loop, once the
    // list is complete.
    for (const std::string& part : splitList(text, ',')) {
        const auto pair = splitList(part, ':');
        if (pair.size() != 2)
            a.fail("a gradient stop is RATIO:#COLOUR, not " + quoteForMessage(part));
        stops.push_back(
            GradientStop { uint8_t(parseInt(a, pair[0], 0, 255, "a stop ratio")), parseColor(a, pair[1]) });
    }
    if (stops.size() > 15)
        a.fail("a gradient holds at most 15 stops");
    return stops;
}

// The fill after the word "fill"; a morph fill also reads its end values
// ("end"-prefixed options, the second colour).
MorphFillStyle parseFill(Args& a, bool morph)
{
    // Reads the kind first, as it decides which further words are legal; options of another kind
    // are never asked for and so end as unknown in finish(). For a plain fill both halves of the
    // result are the same style, and callers take the start.
    FillStyle s;
    s.kind = parseName<FillKind>(a, a.need("a fill kind").value,
        { { "solid", FillKind::Solid }, { "linear", FillKind::Linear }, { "radial", FillKind::Radial },
            { "focal", FillKind::Focal }, { "bitmap", FillKind::Bitmap } },
        "a fill");
    // The end of a morph fill shares the start's kind, spread, bitmap and
    // flags, and has its own colours, stops, matrix and focal point.
    FillStyle e;
    if (s.kind == FillKind::Solid) {
        // The colours are positional, so a morph's solid fill reads the start colour and then the
        // end colour in that order.
        s.color = parseColor(a, a.need("a colour").value);
        if (morph)
            e.color = parseColor(a, a.need("the end colour").value);
    } else if (s.kind == FillKind::Bitmap) {
        s.bitmapId = parseId(a, a.need("a bitmap id").value);
        s.clipped = a.flag("clipped");
        // Smoothing is the default and "hard" switches it off, so the flag is stored inverted.
        s.smoothed = !a.flag("hard");
    } else {
        s.stops = parseStops(a, a.needOption("stops").value);
        if (morph) {
            e.stops = parseStops(a, a.needOption("endstops").value);
            // The two lists are paired stop by stop in a morph, so different lengths would leave
            // some stops without a partner.
            if (e.stops.size() != s.stops.size())
                a.fail("stops= and endstops= need the same number of stops");
        }
        if (const Word* w = a.option("spread"))
            s.spread = parseName<uint8_t>(
                a, w->value, { { "pad", 0 }, { "reflect", 1 }, { "repeat", 2 } }, "spread");
        if (const Word* w = a.option("interpolation"))
            s.interpolation
                = parseName<uint8_t>(a, w->value, { { "rgb", 0 }, { "linear", 1 } }, "interpolation");
        // The focal point is 8.8 fixed point in a signed 16-bit range: 0.5 is stored as 128 and -1
        // as -256. Both options are required for a focal morph, so the end value is not silently
        // taken from the start.
        if (s.kind == FillKind::Focal) {
            s.focalPoint
                = parseFixed(a, a.needOption("focal").value, 256, INT16_MIN, INT16_MAX, "a focal point");
            if (morph)
                e.focalPoint = parseFixed(
                    a, a.needOption("endfocal").value, 256, INT16_MIN, INT16_MAX, "a focal point");
        }
    }
    if (s.kind != FillKind::Solid) {
        // A gradient or bitmap without at=, scale= or skew= gets the default Matrix. For a morph
        // the end matrix does not inherit the start's: leaving out endat=, endscale= and endskew=
        // gives the default there too.
        s.matrix = parseMatrix(a).value_or(Matrix {});
        if (morph)
            e.matrix = parseMatrix(a, "end").value_or(Matrix {});
    }
    a.finish();
    // Starts from a copy of the start style, taken after its kind, spread, bitmap and flags are
    // final, and replaces just the fields that may differ at the end of the morph. Fields a kind
    // does not use are overwritten with defaults, which match those in s.
    FillStyle end = s;
    end.color = e.color;
    end.stops = e.stops;
    end.matrix = e.matrix;
    end.focalPoint = e.focalPoint;
    return MorphFillStyle { s, morph ? end : s };
}

// A line style; a morph line gives its end width and colour after the start
// ones. Line style 2 options are checked against the tag when it is written.
MorphLineStyle parseLine(Args& a, bool morph)
{
    // The fill part has to be split off before the line's own words are read. Otherwise its kind
    // and colours would be taken as the colour of the line, and its options reported as unknown.
    std::optional<Args> fillArgs = a.splitFill();
    MorphLineStyle line;
    LineStyle& s = line.start;
    // Widths go through parseU16 and so take whole numbers alone; the px suffix that coordinates
    // accept is refused here.
    s.width = parseU16(a, a.need("a width").value, "a line width");
    if (morph)
        line.end.width = parseU16(a, a.need("the end width").value, "a line width");
    // A line with a fill takes its paint from that fill, so a colour word before "fill" is not
    // read and is reported as unexpected.
    if (!fillArgs) {
        s.color = parseColor(a, a.need("a colour").value);
        if (morph)
            line.end.color = parseColor(a, a.need("the end colour").value);
    }
    const std::initializer_list<std::pair<const char*, CapStyle>> caps
        = { { "round", CapStyle::Round }, { "none", CapStyle::None }, { "square", CapStyle::Square } };
    // cap= sets both ends, then endcap= may replace the end alone. The order of the two lookups
    // matters: cap=round endcap=square gives a round start and a square end, and the reverse order
    // would make both round.
    if (const Word* w = a.option("cap"))
        s.startCap = s.endCap = parseName(a, w->value, caps, "a cap");
    if (const Word* w = a.option("endcap"))
        s.endCap = parseName(a, w->value, caps, "a cap");
    if (const Word* w = a.option("join"))
        s.join = parseName<JoinStyle>(a, w->value,
            { { "round", JoinStyle::Round }, { "bevel", JoinStyle::Bevel }, { "miter", JoinStyle::Miter } },
            "a join");
    if (const Word* w = a.option("miter")) {
        // join= has to be read before this test, since it compares the style parsed so far. The
        // limit is 8.8 fixed point, so miter=3 is stored as 768.
        if (s.join != JoinStyle::Miter)
            a.fail("miter= needs join=miter");
        s.miterLimit = uint32_t(parseFixed(a, w->value, 256, 0, 0xFFFF, "a miter limit"));
    }
    if (const Word* w = a.option("noscale")) {
        // The names map to two bits, 1 for horizontal and 2 for vertical, so "both" is 3 and sets
        // both fields below.
        const int which = parseName<int>(
            a, w->value, { { "horizontal", 1 }, { "vertical", 2 }, { "both", 3 } }, "noscale");
        s.noHorizontalScale = which & 1;
        s.noVerticalScale = which & 2;
    }
    s.noClose = a.flag("noclose");
    s.pixelHinting = a.flag("hinting");
    // The caps, join and flags are stored in the start style. Of the end style, this function
    // fills in the width and either the colour or the fill.
    a.finish();
    if (fillArgs) {
        MorphFillStyle fill = parseFill(*fillArgs, morph);
        s.fill = fill.start;
        line.end.fill = fill.end;
    }
    return line;
}

// --- Blocks -------------------------------------------------------------------------------

struct RecordLine {
    // A record is kept with its line so that checkIndexes, which runs at the end of the block, can
    // still name the line where a wrong style index was written. recordsOf drops the number again
    // before the tag is written.
    ShapeRecord record;
    int line;
};

// Collects a shape until its "end". Styles go to def.shape.styles at first, and to the arrays of
// the latest newstyles line while newStyles is set. The records stay outside def until endBlock
// has checked their indexes.
struct ShapeBlock {
    ShapeDefinition def;
    std::vector<RecordLine> records;
    // Set by a newstyles line and cleared by the next ordinary record, so it is non-null just
    // while further fill and line statements may still extend those arrays.
    std::shared_ptr<StyleArrays> newStyles; // the arrays fill and line lines add to, after "newstyles"
    std::vector<std::shared_ptr<StyleArrays>> styleSets; // kept alive with their records
};

struct MorphBlock {
    MorphDefinition def;
    std::vector<RecordLine> startRecords, endRecords;
    // Turned on by the endshape line. Records before it go to startRecords, those after it to
    // endRecords.
    bool inEnd = false;
};

struct BitmapBlock {
    LosslessBitmap bitmap;
};

struct SpriteBlock {
    uint16_t id = 0;
    // The sprite has a tag stream of its own, so its frame and place lines do not land in the
    // movie's stream. endBlock wraps the finished stream into one tag.
    TagStream timeline;
};

struct ButtonBlock {
    uint16_t id = 0;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
};

struct TextBlock {
    TextDefinition def;
    // The font and height of the latest run that named them. A later run with a quoted text may
    // leave out font= and still be turned into glyphs with these values.
    std::optional<uint16_t> fontId;
    uint16_t height = 0;
};

struct ScenesBlock {
    SceneData data;
};

struct SymbolsBlock {
    std::vector<std::pair<uint16_t, std::string>> symbols;
    // An exports block: the names are export names (ExportAssets).
    bool exports = false;
};

// One open block. topLevel creates exactly one of the pointers below, and inBlock and endBlock
// find the kind by testing which is set. The symbols pointer is their last case and is used
// untested, so a new kind needs its test before it in both functions.
struct Block {
    std::string keyword;
    // The line that opened the block. Errors found when its tag is written, and a missing "end",
    // are reported there.
    int line = 0;
    std::unique_ptr<ShapeBlock> shape;
    std::unique_ptr<MorphBlock> morph;
    std::unique_ptr<BitmapBlock> bitmap;
    std::unique_ptr<SpriteBlock> sprite;
    std::unique_ptr<ButtonBlock> button;
    std::unique_ptr<TextBlock> text;
    std::unique_ptr<ScenesBlock> scenes;
    std::unique_ptr<SymbolsBlock> symbols;
};

std::vector<uint32_t> utf8Codes(const Args& a, const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        // The lead byte tells how many continuation bytes follow. For the bytes C3 A9, extra is 1,
        // the lead contributes C3 & 1F = 3, and 3 << 6 | 29 gives E9, the code of é.
        const auto b = uint8_t(text[i]);
        const int extra = b < 0x80 ? 0
            : (b & 0xE0) == 0xC0   ? 1
            : (b & 0xF0) == 0xE0   ? 2
            : (b & 0xF8) == 0xF0   ? 3
                                   : -1;
        // Refuses a stray continuation byte as a lead, and a sequence cut off by the end of the
        // text, before the loop below reads its further bytes.
        if (extra < 0 || i + size_t(extra) >= text.size())
            a.fail("the text is not UTF-8");
        uint32_t code = extra ? b & (0x3F >> extra) : b;
        for (int k = 1; k <= extra; ++k) {
            const auto c = uint8_t(text[i + size_t(k)]);
            if ((c & 0xC0) != 0x80)
                a.fail("the text is not UTF-8");
            code = code << 6 | (c & 0x3F);
        }
        // Glyph codes are stored in 16 bits here, so characters above U+FFFF are refused instead
        // of being cut to another character.
        if (code > 0xFFFF)
            a.fail("a character beyond U+FFFF has no 16-bit glyph code");
        codes.push_back(code);
        i += size_t(extra) + 1;
    }
    return codes;
}

// The code page 932 code of a character (a byte, or lead << 8 | trail),
// through the system's converter.
uint32_t shiftJisCode(const Args& a, uint32_t code)
{
    // A converter is opened and closed for one character, so no shift or error state carries over
    // between calls. Failure to open is reported on the statement's line like any other error.
    iconv_t converter = iconv_open("CP932", "UTF-32LE");
    if (converter == iconv_t(-1))
        a.fail("the system has no converter for code page 932");
    // Lays the code out low byte first, to match the UTF-32LE named above whatever the byte order
    // of the machine.
    char in[4] = { char(code), char(code >> 8), char(code >> 16), char(code >> 24) };
    char out[4] = {};
    char* input = in;
    char* output = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    const size_t rc = iconv(converter, &input, &inLeft, &output, &outLeft);
    // Closed before the result is judged, since fail() throws and would otherwise leave the
    // converter open.
    iconv_close(converter);
    const size_t bytes = sizeof out - outLeft;
    if (rc == size_t(-1) || bytes == 0 || bytes > 2)
        a.fail("the character " + std::to_string(code) + " has no code in code page 932");
    // A character of one byte is returned as that byte; for two bytes the lead goes into the high
    // half. The hiragana U+3042 converts to 82 A0 and returns 0x82A0.
    return bytes == 1 ? uint8_t(out[0]) : uint32_t(uint8_t(out[0])) << 8 | uint8_t(out[1]);
}

// Holds the state between lines: the header, the movie's tag stream, at most one open block, and
// the ids, fonts and debug modules seen so far. compileDescription passes it one statement at a
// time in file order and calls finish() once at the end, so a reference to an earlier line can be
// checked at once.
class Compiler {
public:
    explicit Compiler(const DescriptionOptions& options)
        : m_options(options)
    {
    }

    void statement(const std::string& keyword, Args& a);
    std::vector<uint8_t> finish(int lastLine);

private:
    void movie(Args& a);
    void topLevel(const std::string& keyword, Args& a);
    bool control(const std::string& keyword, Args& a, TagStream& out);
    void inBlock(const std::string& keyword, Args& a);
    void endBlock(Args& a);
    void shapeLine(const std::string& keyword, Args& a);
    void morphLine(const std::string& keyword, Args& a);
    void textRun(Args& a);
    void font(Args& a);
    void fontFile(Args& a);
    void block(Args& a, bool named);
    void codeBlock(Args& a);
    void define(const Args& a, uint16_t id);
    // One button record: the states it shows in, then its character,
    // depth, matrix and colour transform.
    void buttonRecord(Args& a);

    // Held by reference: the options, with their stub and code file maps, must outlive the
    // compiler.
    const DescriptionOptions& m_options;
    // Empty until the movie line has been read, and statement() uses that to insist on this line
    // coming first and once. The frame count is filled in by finish().
    std::optional<MovieHeader> m_header;
    // Records that a top-level statement other than attributes has been seen, or attributes
    // itself, so that a second or late attributes line can be refused.
    bool m_tagWritten = false;
    TagStream m_tags;
    std::optional<Block> m_block;
    std::map<uint16_t, int> m_defined; // character id -> its line
    // The fonts of "font" statements, kept after their tags are written because textRun looks up
    // glyph positions and advances in them. Fonts from "fontfile" are not entered, so a quoted
    // text cannot use them.
    std::map<uint16_t, FontDefinition> m_fonts;
    // A tone stream: one block a movie frame, and the next to write.
    struct Stream {
        std::vector<std::vector<uint8_t>> blocks;
        // Index of the next block to write; streamBlock advances it by one for each top-level
        // frame line.
        size_t next = 0;
    };
    std::optional<Stream> m_stream;
    void sound(Args& a);
    void stream(Args& a);
    void streamBlock();
    // The debug-information lines: modules, their lines and breakpoints.
    bool debugInfoLine(const std::string& keyword, Args& a);
    std::map<uint32_t, int> m_debugModules; // module identifier -> its line
    // Collected beside the movie and not written to its tags. compileDescription hands it out
    // through its own output parameter.
    DebugInfoBlock m_debugInfo;

public:
    const DebugInfoBlock& debugInfo() const { return m_debugInfo; }
};

bool Compiler::debugInfoLine(const std::string& keyword, Args& a)
{
    // Returns false for a keyword it does not know, without touching the words, so that topLevel
    // can go on to its other statements.
    if (keyword == "debugmodule") {
        const auto id
            = uint32_t(parseInt(a, a.need("a module identifier").value, 0, 0xFFFF, "a module identifier"));
        const std::string name = a.need("a module name").value;
        uint32_t flags = 0;
        if (const Word* w = a.option("flags"))
            flags = uint32_t(parseInt(a, w->value, 0, 0xFFFFFFFFll, "flags="));
        std::string source;
        if (const Word* w = a.option("source"))
            source = w->value;
        a.finish();
        // emplace leaves an existing entry alone, so on a repeated identifier it->second is still
        // the line of the first description, which the message quotes.
        const auto [it, added] = m_debugModules.emplace(id, a.line());
        if (!added)
            a.fail("module " + std::to_string(id) + " is already described on line "
                + std::to_string(it->second));
        m_debugInfo.addModule(id, flags, name, source);
        return true;
    }
    if (keyword == "debugline" || keyword == "debugbreak") {
        const auto id
            = uint32_t(parseInt(a, a.need("a module identifier").value, 0, 0xFFFF, "a module identifier"));
        const auto line = uint32_t(parseInt(a, a.need("a line").value, 1, 0xFFFF, "a line"));
        uint32_t offset = 0;
        // offset= is asked for on debugline alone, so finish() rejects it on a debugbreak line.
        if (keyword == "debugline")
            if (const Word* w = a.option("offset"))
                offset = uint32_t(parseInt(a, w->value, 0, 0x7FFFFFFF, "offset="));
        a.finish();
        // A module has to be described before its lines and breakpoints, because the description
        // is read once from top to bottom.
        if (!m_debugModules.count(id))
            a.fail("module " + std::to_string(id) + " has no debugmodule line above");
        if (keyword == "debugline")
            m_debugInfo.addLine(id, line, offset);
        else
            m_debugInfo.addBreakpoint(id, line);
        return true;
    }
    return false;
}

void Compiler::define(const Args& a, uint16_t id)
{
    // Claims an id for a new character. Statements that create a character call this; those that
    // refer to one, such as place or grid, do not. On a clash the earlier entry is kept, so the
    // message can point at the first definition.
    const auto [it, added] = m_defined.emplace(id, a.line());
    if (!added)
        a.fail(
            "character " + std::to_string(id) + " is already defined on line " + std::to_string(it->second));
}

void Compiler::statement(const std::string& keyword, Args& a)
{
    // Routes a statement by state: before the movie line nothing else is accepted, inside a block
    // it goes to the block, and otherwise to topLevel. The test for a second movie line comes
    // before the block test, so it applies inside blocks as well.
    if (!m_header) {
        if (keyword != "movie")
            a.fail("the description starts with a movie line");
        movie(a);
        return;
    }
    if (keyword == "movie")
        a.fail("a description has one movie line");
    if (m_block) {
        // "end" is caught here and not in inBlock, so no kind of block has to treat it as one of
        // its own lines.
        if (keyword == "end")
            endBlock(a);
        else
            inBlock(keyword, a);
        return;
    }
    topLevel(keyword, a);
}

void Compiler::movie(Args& a)
{
    // The header is built in a local and stored at the end. If a word is wrong, m_header stays
    // empty.
    MovieHeader h;
    if (const Word* w = a.option("signature"))
        h.compression = parseName<Compression>(a, w->value,
            { { "VMQ", Compression::None }, { "CMQ", Compression::Zlib }, { "ZMQ", Compression::Lzma } },
            "signature");
    h.version = uint32_t(parseInt(a, a.needOption("version").value, 1, 255, "version"));
    // The signature must be read before the version for this test. A movie with another
    // compression may use versions below the limit.
    if (h.compression == Compression::Lzma && h.version < kFirstLzmaVersion)
        a.fail("a \"ZMQ\" movie needs version " + std::to_string(kFirstLzmaVersion) + " or more");
    const auto size = needList(a, a.needOption("size").value, 2, 2, "size=");
    // The frame starts at the origin, so size= gives the right and bottom edges. With
    // size=550px,400px the rectangle is { 0, 11000, 0, 8000 } twips.
    h.frame = Rect { 0, parseTwips(a, size[0], "a width"), 0, parseTwips(a, size[1], "a height") };
    // The rate is 8.8 fixed point: 24 is stored as 6144. Without rate= the default of MovieHeader
    // stands.
    if (const Word* w = a.option("rate"))
        h.rate = uint32_t(parseFixed(a, w->value, 256, 0, 0xFFFF, "a frame rate"));
    a.finish();
    m_header = h;
}

bool Compiler::control(const std::string& keyword, Args& a, TagStream& out)
{
    // Handles the statements that the main timeline and a sprite's have in common; out decides
    // which of the two gets the tag. Each branch calls finish() before it appends, so a line with
    // a wrong word adds no tag. Returning false leaves the words untouched for the caller.
    if (keyword == "frame") {
        a.finish();
        out.showFrame();
    } else if (keyword == "label") {
        const std::string name = a.need("a label").value;
        a.finish();
        appendFrameLabel(out, name);
    } else if (keyword == "startsound") {
        const uint16_t id = parseId(a, a.need("a sound id").value);
        SoundInfo info;
        if (const Word* w = a.option("loops"))
            info.loops = parseU16(a, w->value, "a loop count");
        if (const Word* w = a.option("in"))
            info.inPoint = uint32_t(parseInt(a, w->value, 0, UINT32_MAX, "an in point"));
        if (const Word* w = a.option("out"))
            info.outPoint = uint32_t(parseInt(a, w->value, 0, UINT32_MAX, "an out point"));
        if (const Word* w = a.option("envelope")) {
            // The envelope is created just when the option is given, so a sound without one is
            // told apart from a sound with points. Points are split at commas and their three
            // numbers at colons, as in 0:32768:32768.
            info.envelope.emplace();
            for (const std::string& point : splitList(w->value, ',')) {
                const auto parts = splitList(point, ':');
                if (parts.size() != 3)
                    a.fail("an envelope point is POSITION:LEFT:RIGHT");
                info.envelope->push_back({ uint32_t(parseInt(a, parts[0], 0, UINT32_MAX, "a position")),
                    uint32_t(parseInt(a, parts[1], 0, 65535, "a level")),
                    uint32_t(parseInt(a, parts[2], 0, 65535, "a level")) });
            }
        }
        // Packs the two flags into bits 0 and 1, so "nomultiple stop" gives 3. The flags are asked
        // for here, after the options, and before finish() would report them.
        info.sync = uint8_t((a.flag("nomultiple") ? 1 : 0) | (a.flag("stop") ? 2 : 0));
        a.finish();
        appendStartSound(out, id, info);
    } else if (keyword == "remove") {
        const uint16_t depth = parseU16(a, a.need("a depth").value, "a depth");
        a.finish();
        appendRemoveObject2(out, depth);
    } else if (keyword == "place") {
        // Optional fields are set just when their option appears, so the placement passed on tells
        // "not given" from a value of zero. The depth is positional and is read before the flags.
        Placement p;
        p.depth = parseU16(a, a.need("a depth").value, "a depth");
        if (const Word* w = a.option("id"))
            p.characterId = parseId(a, w->value);
        p.move = a.flag("move");
        if (const Word* w = a.option("name"))
            p.name = w->value;
        p.matrix = parseMatrix(a);
        p.colorTransform = parseColorTransform(a);
        if (const Word* w = a.option("ratio"))
            p.ratio = parseU16(a, w->value, "a ratio");
        if (const Word* w = a.option("clipdepth"))
            p.clipDepth = parseU16(a, w->value, "a clip depth");
        if (const Word* w = a.option("blend")) {
            // Names are mapped to numbers from 1 to 14, so a mode that was given is non-zero. The
            // list is a named variable, which keeps its backing array alive until parseName has
            // run.
            const auto known = { std::pair<const char*, int> { "normal", 1 }, { "layer", 2 },
                { "multiply", 3 }, { "screen", 4 }, { "lighten", 5 }, { "darken", 6 }, { "difference", 7 },
                { "add", 8 }, { "subtract", 9 }, { "invert", 10 }, { "alpha", 11 }, { "erase", 12 },
                { "overlay", 13 }, { "hardlight", 14 } };
            p.blendMode = uint8_t(parseName<int>(a, w->value, known, "a blend mode"));
        }
        if (const Word* w = a.option("class"))
            p.className = w->value;
        p.image = a.flag("image");
        if (const Word* w = a.option("events"))
            p.clipActions = parseClipActions(a, w->value);
        p.filters = parseFilters(a);
        p.movieVersion = m_header ? m_header->version : 6;
        // Without version= the tag version follows from what the line uses: a blend mode, class,
        // image flag or filter list makes it 3, anything else 2. This must come after those
        // options have been read. A version= on the line overrides the choice.
        p.version
            = parseVersion(a, p.blendMode || p.className || p.image || p.filters ? 3 : 2, 3, "PlaceObject");
        a.finish();
        appendPlaceObject(out, p);
    } else if (keyword == "placebitmap") {
        const uint16_t depth = parseU16(a, a.need("a depth").value, "a depth");
        const uint16_t id = parseId(a, a.needOption("id").value);
        const Rect bounds = parseRect(a, a.needOption("bounds").value, "bounds=");
        a.finish();
        appendPlaceImage(out, id, depth, bounds);
    } else {
        return false;
    }
    return true;
}

// --- Sounds -------------------------------------------------------------------------------

namespace {

ToneFormat parseToneFormat(Args& a)
{
    ToneFormat format;
    // The range is a coarse first filter. Whether the rate can be expressed in a sound tag is
    // decided by pcmFormatByte below.
    format.rate = int32_t(parseInt(a, a.needOption("rate").value, 0, 100000, "a rate"));
    if (const Word* w = a.option("bits")) {
        // The limits let values from 9 to 15 through, so the two sizes are named explicitly in the
        // next test.
        const int64_t bits = parseInt(a, w->value, 8, 16, "bits");
        if (bits != 8 && bits != 16)
            a.fail("bits= is 8 or 16");
        format.sixteenBit = bits == 16;
    }
    format.stereo = a.flag("stereo");
    try {
        // Called for its exception and not for its result: a layout without a format byte is
        // reported here, on the statement's own line, before samples are made.
        pcmFormatByte(format);
    } catch (const EncodeError& e) {
        a.fail(e.what());
    }
    return format;
}

std::vector<uint8_t> parseTone(Args& a, const ToneFormat& format, const std::string& text)
{
    // Takes HZ,MS or HZ,MS,LEVEL, so tone=440,1000 is one second at 440 Hz with the default level
    // of 0.5. The length is limited to 600000 ms, ten minutes, which bounds the memory for the
    // samples.
    const auto parts = needList(a, text, 2, 3, "tone=");
    const double hz = parseNumber(a, parts[0], "a frequency");
    const int32_t ms = int32_t(parseInt(a, parts[1], 1, 600000, "a length in ms"));
    const double level = parts.size() > 2 ? parseNumber(a, parts[2], "a level") : 0.5;
    // A frequency of 0 is refused, while a level of 0 is allowed and gives silence in the length
    // asked for.
    if (hz <= 0 || level < 0 || level > 1)
        a.fail("a tone needs a frequency above 0 and a level from 0 to 1");
    return toneSamples(format, hz, ms, level);
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The samples of a linear-PCM WAV file, which must have the sound's layout.
std::vector<uint8_t> readWavSamples(Args& a, const ToneFormat& format, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as empty and fails the size test first, so it ends in
    // the same message as a file of another kind. The size test also guards the two comparisons
    // behind it.
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF"
        || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        a.fail("no WAV file at " + path);
    bool formatSeen = false;
    // Walks the chunks behind the 12-byte header. Each has a 4-byte id and a 4-byte size before
    // its body, and unknown ones are skipped. The loop condition keeps those eight bytes inside
    // the file.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        const size_t size = le32(b, at + 4);
        const size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because body is at most b.size(). Adding a
        // size from the file to body first could overflow where size_t has 32 bits.
        if (size > b.size() - body)
            a.fail("a chunk of " + path + " runs past its end");
        // The fields read below reach up to byte 15 of the body, so a shorter chunk is passed over
        // and later data is then refused for want of a format.
        if (id == "fmt " && size >= 16) {
            const unsigned kind = b[body] | b[body + 1] << 8;
            const unsigned channels = b[body + 2] | b[body + 3] << 8;
            const uint32_t rate = le32(b, body + 4);
            const unsigned bits = b[body + 14] | b[body + 15] << 8;
            // The samples are taken over as they are, without conversion, so kind 1 (linear PCM),
            // channels, rate and sample size must match the sound's layout exactly.
            if (kind != 1 || channels != (format.stereo ? 2u : 1u) || rate != uint32_t(format.rate)
                || bits != (format.sixteenBit ? 16u : 8u))
                a.fail(path + " is not linear PCM of the sound's rate, size and channels");
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen)
                a.fail(path + " has its data before its format");
            return { b.begin() + long(body), b.begin() + long(body + size) };
        }
        // Chunks are padded to an even length without the padding being counted in their size. A
        // body of 5 bytes is therefore followed by the next chunk 6 bytes on.
        at = body + size + (size & 1);
    }
    a.fail(path + " has no data");
}

} // namespace

// format= of a sound or stream; every compressed coding takes 16-bit
// samples, whatever bits= says.
static SoundCoding parseCoding(Args& a, ToneFormat& format, bool required)
{
    // A sound must name its coding, while a stream without format= is PCM.
    const Word* w = required ? &a.needOption("format") : a.option("format");
    SoundCoding coding = SoundCoding::Pcm;
    try {
        coding = w ? parseSoundCoding(w->value) : SoundCoding::Pcm;
    } catch (const EncodeError& e) {
        a.fail(e.what());
    }
    // Changes the caller's format, so it has to run after parseToneFormat and before samples are
    // made or read. With a compressed coding a WAV file must therefore hold 16-bit samples, even
    // if the line says bits=8.
    if (coding != SoundCoding::Pcm)
        format.sixteenBit = true;
    return coding;
}

void Compiler::sound(Args& a)
{
    const uint16_t id = parseId(a, a.need("a character id").value);
    define(a, id);
    ToneFormat format = parseToneFormat(a);
    const SoundCoding coding = parseCoding(a, format, true);
    const Word* tone = a.option("tone");
    const Word* wav = a.option("wav");
    // Converts both pointers to bool and compares them, which refuses neither as well as both. The
    // same test is used for hex= and text= of binary data, and for the glyphs of a text run.
    if (bool(tone) == bool(wav))
        a.fail("a sound is given by tone= or by wav=");
    const std::vector<uint8_t> data
        = tone ? parseTone(a, format, tone->value) : readWavSamples(a, format, wav->value);
    a.finish();
    try {
        // The format byte and sample count come from the encoder and not from the line, since they
        // depend on the coding chosen. Encoder errors are passed on with the statement's line
        // number.
        const EncodedSound sound = encodeSound(coding, format, data);
        appendDefineSound(m_tags, id, sound.formatByte, sound.sampleCount, sound.data);
    } catch (const EncodeError& e) {
        a.fail(e.what());
    }
}

void Compiler::stream(Args& a)
{
    if (m_stream)
        a.fail("a movie has one tone stream");
    ToneFormat format = parseToneFormat(a);
    const SoundCoding coding = parseCoding(a, format, false);
    const std::vector<uint8_t> samples = parseTone(a, format, a.needOption("tone").value);
    a.finish();
    // The stored rate has 8 fraction bits, so 6144 stands for 24 frames a second. A rate of 0
    // would divide by zero below and is replaced by 12.
    const double fps = m_header && m_header->rate ? m_header->rate / 256.0 : 12.0;
    // One movie frame's share of the samples, rounded to the nearest. A 22050 Hz tone at 24 frames
    // a second needs 918.75 and gets 919.
    const auto samplesPerFrame = uint16_t(std::lround(format.rate / fps));
    try {
        const EncodedStream encoded = encodeStream(coding, format, samples, samplesPerFrame);
        StreamHead head;
        head.playbackFormat = encoded.formatByte;
        head.streamFormat = encoded.formatByte;
        head.samplesPerFrame = samplesPerFrame;
        if (coding == SoundCoding::Mp3)
            head.latencySeek = encoded.latencySeek;
        // The head is written at the place of the stream line, ahead of the blocks that
        // streamBlock adds. m_stream is set after it, so frame lines above the stream line carry
        // no block.
        appendSoundStreamHead(m_tags, head);
        m_stream = Stream { encoded.blocks, 0 };
    } catch (const EncodeError& e) {
        a.fail(e.what());
    }
}

void Compiler::streamBlock()
{
    Stream& s = *m_stream;
    // When the tone is shorter than the movie, later frames simply get no block. When it is
    // longer, the blocks beyond the last frame line are left out.
    if (s.next >= s.blocks.size())
        return;
    appendSoundStreamBlock(m_tags, s.blocks[s.next++]);
}

void Compiler::topLevel(const std::string& keyword, Args& a)
{
    if (keyword == "attributes") {
        // Compares against every earlier top-level statement, including a previous attributes
        // line, so it can stand just directly after the movie line.
        if (m_tagWritten)
            a.fail("attributes come before every other tag");
        uint32_t flags = 0;
        if (a.flag("tx3"))
            flags |= kAttributeTx3;
        if (a.flag("network"))
            flags |= kAttributeNetwork;
        a.finish();
        appendFileAttributes(m_tags, flags);
        m_tagWritten = true;
        return;
    }
    m_tagWritten = true;
    // Each frame of the movie carries its stretch of a tone stream.
    if (keyword == "frame" && m_stream)
        streamBlock();
    // The stream block above has to come before this call, because control writes the tag that
    // closes the frame; a block appended after it would belong to the next one. Frame lines inside
    // a sprite do not pass here and add no sound.
    if (control(keyword, a, m_tags))
        return;
    if (keyword == "sound") {
        sound(a);
        return;
    }
    if (keyword == "stream") {
        stream(a);
        return;
    }
    if (debugInfoLine(keyword, a))
        return;
    if (keyword == "debugger") {
        const std::string password = a.need("a password hash").value;
        a.finish();
        appendEnableDebugger2(m_tags, password);
    } else if (keyword == "telemetry") {
        // The player compares the SHA-256 of its configured password with
        // the tag's; the movie carries only the digest.
        std::optional<std::array<uint8_t, 32>> digest;
        if (const Word* w = a.option("password")) {
            digest.emplace();
            // Hashes the bytes of the word after its escapes have been resolved. Without password=
            // the optional stays empty and the tag is written with no digest.
            SHA256(reinterpret_cast<const unsigned char*>(w->value.data()), w->value.size(), digest->data());
        }
        a.finish();
        appendEnableTelemetry(m_tags, digest);
    } else if (keyword == "background") {
        const Rgba color = parseColor(a, a.need("a colour").value);
        a.finish();
        // An eight-digit colour is accepted if its alpha is FF, as that says the same as six
        // digits.
        if (color.a != 255)
            a.fail("the background colour has no alpha");
        appendSetBackgroundColor(m_tags, color);
    } else if (keyword == "grid") {
        // The id names the character that the grid applies to, so it is not claimed through
        // define().
        const uint16_t id = parseId(a, a.need("a character id").value);
        const Rect grid = parseRect(a, a.need("a rectangle").value, "a rectangle");
        a.finish();
        appendDefineScalingGrid(m_tags, id, grid);
    } else if (keyword == "textsettings") {
        // Advanced anti-aliasing for a text or field: the flags byte (bits
        // 6-7 the renderer, 3-5 the grid fitting), thickness and sharpness
        // 0, a reserved byte.
        const uint16_t id = parseId(a, a.need("a character id").value);
        // Pixel fitting is the default. The flags byte then is 0x40 | 1 << 3 = 0x48; with
        // grid=subpixel it is 0x50.
        uint8_t grid = 1;
        if (const Word* w = a.option("grid"))
            grid = parseName<uint8_t>(
                a, w->value, { { "none", 0 }, { "pixel", 1 }, { "subpixel", 2 } }, "grid");
        a.finish();
        const uint8_t settings[10] = { uint8_t(0x40 | grid << 3), 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        appendCSMTextSettings(m_tags, id, settings);
    } else if (keyword == "binary") {
        const uint16_t id = parseId(a, a.need("a character id").value);
        define(a, id);
        std::vector<uint8_t> data;
        const Word* hex = a.option("hex");
        const Word* text = a.option("text");
        if (bool(hex) == bool(text))
            a.fail("binary data is given by hex= or by text=");
        if (text) {
            data.assign(text->value.begin(), text->value.end());
        } else {
            // An odd number of digits would leave half a byte at the end. Each pair is given the
            // prefix 0x so that parseInt reads it as base 16: hex=0aff yields the bytes 0A and FF.
            if (hex->value.size() % 2)
                a.fail("hex= needs pairs of digits");
            for (size_t i = 0; i < hex->value.size(); i += 2)
                data.push_back(
                    uint8_t(parseInt(a, "0x" + hex->value.substr(i, 2), 0, 255, "a hexadecimal byte")));
        }
        a.finish();
        appendDefineBinaryData(m_tags, id, data);
    } else if (keyword == "edittext") {
        EditTextDefinition d;
        d.id = parseId(a, a.need("a character id").value);
        define(a, d.id);
        d.bounds = parseRect(a, a.needOption("bounds").value, "bounds=");
        if (const Word* w = a.option("font"))
            d.fontId = parseId(a, w->value);
        if (const Word* w = a.option("fontclass"))
            d.fontClass = w->value;
        if (const Word* w = a.option("height")) {
            // The height and the font depend on each other: a height without a font is an error,
            // and so is a font without a height. font= and fontclass= must be read before this
            // test.
            if (!d.fontId && !d.fontClass)
                a.fail("height= goes with font= or fontclass=");
            d.height = parseU16(a, w->value, "a height");
        } else if (d.fontId || d.fontClass) {
            a.fail("font= and fontclass= need height=");
        }
        if (const Word* w = a.option("color"))
            d.color = parseColor(a, w->value);
        if (const Word* w = a.option("maxchars"))
            d.maxChars = parseU16(a, w->value, "maxchars");
        EditTextLayout layout;
        // Set by any of the alignment, margin, indent and leading options. The layout is stored in
        // the definition just if one was given, so that a field without them has none rather than
        // one full of defaults.
        bool hasLayout = false;
        if (const Word* w = a.option("align")) {
            layout.align = parseName<uint8_t>(
                a, w->value, { { "left", 0 }, { "right", 1 }, { "center", 2 }, { "justify", 3 } }, "align");
            hasLayout = true;
        }
        for (auto [key, field] :
            { std::pair { "leftmargin", &layout.leftMargin }, { "rightmargin", &layout.rightMargin } })
            if (const Word* w = a.option(key)) {
                // The margins are unsigned 16-bit values in twips, so the range is tested on the
                // wider signed value before the cast. px is accepted here, so leftmargin=2px gives
                // 40.
                const int32_t twips = parseTwips(a, w->value, key);
                if (twips < 0 || twips > 0xFFFF)
                    a.fail(std::string(key) + " must lie in 0..65535 twips");
                *field = uint16_t(twips);
                hasLayout = true;
            }
        for (auto [key, field] : { std::pair { "indent", &layout.indent }, { "leading", &layout.leading } })
            if (const Word* w = a.option(key)) {
                *field = parseTwips(a, w->value, key);
                // Indent and leading may be negative. They are stored in a wider field first and
                // then checked against the 16 bits they have to fit.
                if (*field < INT16_MIN || *field > INT16_MAX)
                    a.fail(std::string(key) + " must fit a signed 16-bit field");
                hasLayout = true;
            }
        if (hasLayout)
            d.layout = layout;
        if (const Word* w = a.option("variable"))
            d.variable = w->value;
        if (const Word* w = a.option("text"))
            d.initialText = w->value;
        d.wordWrap = a.flag("wordwrap");
        d.multiline = a.flag("multiline");
        d.password = a.flag("password");
        d.readOnly = a.flag("readonly");
        d.autoSize = a.flag("autosize");
        d.noSelect = a.flag("noselect");
        d.border = a.flag("border");
        d.wasStatic = a.flag("wasstatic");
        d.html = a.flag("html");
        d.useOutlines = a.flag("outlines");
        a.finish();
        appendDefineEditText(m_tags, d);
    } else if (keyword == "font") {
        font(a);
    } else if (keyword == "fontfile") {
        fontFile(a);
    } else if (keyword == "block" || keyword == "rawblock") {
        block(a, keyword == "block");
    } else if (keyword == "codeblock") {
        codeBlock(a);
    } else if (keyword == "shape" || keyword == "morph" || keyword == "bitmap" || keyword == "sprite"
        || keyword == "button" || keyword == "text") {
        // Prepares a local block and hands it to m_block as the last step, once the opening line
        // has been fully read. From then on statement() sends lines to inBlock until "end".
        Block b;
        b.keyword = keyword;
        b.line = a.line();
        const uint16_t id = parseId(a, a.need("a character id").value);
        // The id is claimed at the opening line, so a second use is reported there and not at the
        // block's end.
        define(a, id);
        if (keyword == "shape") {
            b.shape = std::make_unique<ShapeBlock>();
            ShapeDefinition& d = b.shape->def;
            d.id = id;
            d.version = parseVersion(a, d.version, 4, "DefineShape");
            d.bounds = parseRect(a, a.needOption("bounds").value, "bounds=");
            // The edge bounds and winding rule exist in version 4 alone and are asked for in that
            // case only. Without edges= they are the same as the shape's bounds, though these may
            // include the width of lines.
            if (d.version == 4) {
                const Word* w = a.option("edges");
                d.edgeBounds = w ? parseRect(a, w->value, "edges=") : d.bounds;
                d.nonZeroWinding = a.flag("nonzero");
            }
        } else if (keyword == "morph") {
            b.morph = std::make_unique<MorphBlock>();
            MorphDefinition& d = b.morph->def;
            d.id = id;
            d.version = parseVersion(a, d.version, 2, "DefineMorphShape");
            d.startBounds = parseRect(a, a.needOption("bounds").value, "bounds=");
            d.endBounds = parseRect(a, a.needOption("endbounds").value, "endbounds=");
            // As with shapes, version 2 adds edge bounds for start and end, each falling back to
            // its own bounds and not to the other's.
            if (d.version == 2) {
                const Word* w = a.option("edges");
                d.startEdgeBounds = w ? parseRect(a, w->value, "edges=") : d.startBounds;
                w = a.option("endedges");
                d.endEdgeBounds = w ? parseRect(a, w->value, "endedges=") : d.endBounds;
            }
        } else if (keyword == "bitmap") {
            b.bitmap = std::make_unique<BitmapBlock>();
            LosslessBitmap& bm = b.bitmap->bitmap;
            bm.id = id;
            bm.withAlpha = a.flag("alpha");
            const auto size = needList(a, a.needOption("size").value, 2, 2, "size=");
            // The lower limit of 1 matters beyond the tag: endBlock divides by the width to count
            // the rows found.
            bm.width = uint32_t(parseInt(a, size[0], 1, 0xFFFF, "a bitmap width"));
            bm.height = uint32_t(parseInt(a, size[1], 1, 0xFFFF, "a bitmap height"));
        } else if (keyword == "sprite") {
            b.sprite = std::make_unique<SpriteBlock>();
            b.sprite->id = id;
        } else if (keyword == "button") {
            b.button = std::make_unique<ButtonBlock>();
            b.button->id = id;
            b.button->trackAsMenu = a.flag("trackasmenu");
        } else {
            b.text = std::make_unique<TextBlock>();
            TextDefinition& d = b.text->def;
            d.id = id;
            d.version = parseVersion(a, d.version, 2, "DefineText");
            d.bounds = parseRect(a, a.needOption("bounds").value, "bounds=");
            d.matrix = parseMatrix(a).value_or(Matrix {});
        }
        a.finish();
        m_block = std::move(b);
    } else if (keyword == "scenes" || keyword == "symbols" || keyword == "exports") {
        // These blocks define no character, so their opening line holds the keyword alone.
        a.finish();
        Block b;
        b.keyword = keyword;
        b.line = a.line();
        if (keyword == "scenes")
            b.scenes = std::make_unique<ScenesBlock>();
        else
            b.symbols = std::make_unique<SymbolsBlock>();
        // symbols and exports gather the same pairs of id and name. The flag decides which line
        // keyword inBlock accepts and which tag endBlock writes.
        if (b.symbols)
            b.symbols->exports = keyword == "exports";
        m_block = std::move(b);
    } else if (keyword == "end") {
        a.fail("end closes no block");
    } else {
        a.fail("unknown statement " + quoteForMessage(keyword));
    }
}

void Compiler::font(Args& a)
{
    FontDefinition f;
    f.id = parseId(a, a.need("a character id").value);
    define(a, f.id);
    f.name = a.need("a font name").value;
    const std::string face = a.needOption("face").value;
    // Letters, digits and hyphens leave no room for a dot or a path separator, so the name cannot
    // lead out of the font directory. The extension is added below, and a face written with .ttf
    // is refused.
    if (face.empty()
        || face.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-")
            != std::string::npos)
        a.fail("face= names a font file of " + std::string(kFontDirectory) + " without its .ttf");
    std::vector<uint32_t> codes = utf8Codes(a, a.needOption("chars").value);
    // The characters are sorted and repeated ones dropped, so chars="hello" asks for e, h, l, o.
    // textRun searches the glyph table by binary search on the code, which needs it in ascending
    // order.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    f.bold = a.flag("bold");
    f.italic = a.flag("italic");
    f.smallText = a.flag("small");
    f.shiftJis = a.flag("shiftjis");
    const bool deviceInfo = a.flag("deviceinfo");
    a.finish();
    const std::filesystem::path file = std::filesystem::path(kFontDirectory) / (face + ".ttf");
    try {
        outlineGlyphs(file, codes, f, f.shiftJis);
    } catch (const std::runtime_error& e) {
        a.fail(e.what());
    }
    // A Japanese font's code table holds code page 932 codes, ascending.
    if (f.shiftJis) {
        // Replacing Unicode values by code page 932 codes can change their order, hence the second
        // sort. U+4E00 precedes U+4E9C, but their codes 0x88EA and 0x889F stand the other way
        // round. Text refers to glyphs by position, so this must be done before the tag is written
        // and the font stored.
        for (Glyph& g : f.glyphs)
            g.code = shiftJisCode(a, g.code);
        std::sort(
            f.glyphs.begin(), f.glyphs.end(), [](const Glyph& x, const Glyph& y) { return x.code < y.code; });
    }
    appendDefineFont3(m_tags, f);
    // The information record a text drawn with the device's fonts names
    // its font by: 16-bit codes, the device-font flag (0x10) and the style.
    if (deviceInfo) {
        FontInfo info;
        info.fontId = f.id;
        info.name = f.name;
        // Starts from 0x11 and adds the style bits: bold gives 0x13, bold and italic together
        // 0x17.
        info.flags = uint8_t(0x10 | 0x01 | (f.bold ? 0x02 : 0) | (f.italic ? 0x04 : 0));
        // The codes are taken from the glyph table after its last sort, so both tags list the
        // glyphs in the same order.
        for (const Glyph& g : f.glyphs)
            info.codes.push_back(uint16_t(g.code));
        appendDefineFontInfo(m_tags, info);
    }
    // Stored last because f is moved from. std::move itself is just a cast, so f.id is still
    // intact when the key is read.
    m_fonts[f.id] = std::move(f);
}

// A whole font file of the font directory, for the text-block engine.
void Compiler::fontFile(Args& a)
{
    FontFileDefinition f;
    f.id = parseId(a, a.need("a character id").value);
    define(a, f.id);
    f.name = a.need("a font name").value;
    const std::string face = a.needOption("face").value;
    if (face.empty()
        || face.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-")
            != std::string::npos)
        a.fail("face= names a font file of " + std::string(kFontDirectory) + " without its .ttf");
    f.bold = a.flag("bold");
    f.italic = a.flag("italic");
    a.finish();
    const std::filesystem::path file = std::filesystem::path(kFontDirectory) / (face + ".ttf");
    std::ifstream in(file, std::ios::binary);
    if (in)
        f.fontFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Both tests are needed: in is false when the file did not open, while a file that opened but
    // held nothing leaves the stream good and the vector empty.
    if (!in || f.fontFile.empty())
        a.fail("could not read the font file " + file.string() + " (or it is empty)");
    appendDefineFont4(m_tags, f);
}

void Compiler::block(Args& a, bool named)
{
    const std::string library = a.need("a library name").value;
    bool lazy = false;
    std::string name;
    // Serves both "block" and "rawblock". The flag lazy and the option name= are looked up for the
    // named form alone, so finish() refuses them on a rawblock line.
    if (named) {
        lazy = a.flag("lazy");
        if (const Word* w = a.option("name"))
            name = w->value;
    }
    a.finish();
    // The description gives a library name and the caller's options map it to a file, so no path
    // is written in the description itself.
    const auto it = m_options.stubs.find(library);
    if (it == m_options.stubs.end())
        a.fail("no stub was given for the library " + quoteForMessage(library) + " (--stub " + library
            + "=FILE)");
    std::ifstream in(it->second, std::ios::binary);
    std::vector<uint8_t> stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that did not open is neither good nor at its end, and is caught here. Reading
    // through the buffer iterators leaves an opened stream's state good.
    if (!in.good() && !in.eof())
        a.fail("cannot read the stub file " + it->second.string());
    // The size is tested first, so the four bytes can be indexed. The | binds tighter than ||,
    // which makes the second part one test that the four bytes are zero together.
    if (stub.size() != kStubSize || stub[0] | stub[1] | stub[2] | stub[3])
        a.fail("the stub file " + it->second.string() + " is not a 24-byte stub (a 32-bit 0 and a digest)");
    if (named)
        appendNamedBytecodeBlock(m_tags, lazy, name, stub);
    else
        appendBytecodeBlock(m_tags, stub);
}

void Compiler::codeBlock(Args& a)
{
    const std::string code = a.need("a code block name").value;
    const bool lazy = a.flag("lazy");
    std::string name;
    if (const Word* w = a.option("name"))
        name = w->value;
    a.finish();
    // Code blocks have a map of their own, apart from the stubs, so a library and a code block may
    // share a name.
    const auto it = m_options.codes.find(code);
    if (it == m_options.codes.end())
        a.fail(
            "no file was given for the code block " + quoteForMessage(code) + " (--code " + code + "=FILE)");
    std::ifstream in(it->second, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        a.fail("cannot read the code block file " + it->second.string());
    // Four zero bytes open a stub: a player would take the bytecode for the
    // name of a compiled block.
    if (bytes.size() < 4 || (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0)
        a.fail("the code block file " + it->second.string() + " is not a bytecode block");
    appendNamedBytecodeBlock(m_tags, lazy, name, bytes);
}

void Compiler::buttonRecord(Args& a)
{
    ButtonRecord r;
    // Cleared before the states are added bit by bit, so "up,over" gives 0x03. The list has at
    // least one part and unknown names are refused, so a finished record shows in at least one
    // state.
    r.states = 0;
    for (const std::string& state : splitList(a.need("the states a record shows in").value, ','))
        r.states |= uint8_t(parseName<int>(
            a, state, { { "up", 0x01 }, { "over", 0x02 }, { "down", 0x04 }, { "hit", 0x08 } }, "a state"));
    r.characterId = parseId(a, a.needOption("id").value);
    r.depth = parseU16(a, a.needOption("depth").value, "a depth");
    // Matrix and colour transform are filled with defaults when absent, unlike for place, where
    // their absence is kept.
    r.matrix = parseMatrix(a).value_or(Matrix {});
    r.colorTransform = parseColorTransform(a).value_or(ColorTransform {});
    a.finish();
    // Relies on inBlock having checked that the open block is a button.
    m_block->button->records.push_back(r);
}

void Compiler::inBlock(const std::string& keyword, Args& a)
{
    // Picks the handler by the kind of the open block. Each kind accepts its own keywords and
    // names them in its error, so a statement that is fine at top level, such as background, is
    // still refused inside a block.
    Block& b = *m_block;
    if (b.shape) {
        shapeLine(keyword, a);
    } else if (b.morph) {
        morphLine(keyword, a);
    } else if (b.bitmap) {
        if (keyword != "row")
            a.fail("a bitmap holds row lines");
        LosslessBitmap& bm = b.bitmap->bitmap;
        // Compares the pixels gathered so far with width times height and refuses a row too many
        // at its own line. A row too few can be noticed just at "end", in endBlock.
        if (bm.pixels.size() >= uint64_t(bm.width) * bm.height)
            a.fail("the bitmap has " + std::to_string(bm.height) + " rows");
        // Takes exactly one colour a column: a short row fails in need(), a long one in finish().
        // The pixel count therefore stays a multiple of the width.
        for (uint32_t x = 0; x < bm.width; ++x)
            bm.pixels.push_back(parseColor(a, a.need("a pixel for each column").value));
        a.finish();
    } else if (b.sprite) {
        // Passes the sprite's own stream, which keeps its frames apart from the movie's.
        // Statements that control does not know, definitions among them, are refused.
        if (!control(keyword, a, b.sprite->timeline))
            a.fail("a sprite holds place, placebitmap, remove, label and frame lines");
    } else if (b.button) {
        if (keyword != "record")
            a.fail("a button holds record lines");
        buttonRecord(a);
    } else if (b.text) {
        if (keyword != "run")
            a.fail("a text holds run lines");
        textRun(a);
    } else if (b.scenes) {
        if (keyword != "scene" && keyword != "label")
            a.fail("scenes hold scene and label lines");
        // Scene and label lines have the same form, a frame and a name, and differ just in the
        // list they are added to.
        const auto frame = uint32_t(parseInt(a, a.need("a frame").value, 0, UINT32_MAX, "a frame"));
        const std::string name = a.need("a name").value;
        a.finish();
        (keyword == "scene" ? b.scenes->data.scenes : b.scenes->data.labels).emplace_back(frame, name);
    } else if (b.symbols->exports) {
        if (keyword != "export")
            a.fail("exports hold export lines");
        const uint16_t id = parseId(a, a.need("a character id").value);
        const std::string name = a.need("an export name").value;
        a.finish();
        b.symbols->symbols.emplace_back(id, name);
    } else {
        if (keyword != "symbol")
            a.fail("symbols hold symbol lines");
        const uint16_t id = parseId(a, a.need("a character id").value);
        const std::string name = a.need("a class name").value;
        a.finish();
        b.symbols->symbols.emplace_back(id, name);
    }
}

// Records shared by shapes and morphs; false when the keyword is no record.
bool parseRecord(const std::string& keyword, Args& a, std::vector<RecordLine>& records)
{
    // Reads one movement in twips and holds it to the longest edge a record can express. Longer
    // lines have to be written as several edge statements.
    const auto delta = [&](const Word& w) {
        const int32_t v = parseTwips(a, w.value, "an edge delta");
        if (v < -kMaxEdgeDelta || v > kMaxEdgeDelta)
            a.fail("an edge delta lies in -" + std::to_string(kMaxEdgeDelta) + ".."
                + std::to_string(kMaxEdgeDelta) + " twips");
        return v;
    };
    // Sets the three optional style indexes. An absent option stays empty and means no change,
    // which differs from index 0, the value for no style.
    const auto indexes = [&](ShapeRecord& r) {
        const auto index = [&](const char* key) -> std::optional<uint32_t> {
            if (const Word* w = a.option(key))
                return uint32_t(parseInt(a, w->value, 0, 0xFFFF, "a style index"));
            return std::nullopt;
        };
        r.fill0 = index("fill0");
        r.fill1 = index("fill1");
        r.line = index("line");
    };
    ShapeRecord r;
    if (keyword == "edge") {
        // dx is read in a statement of its own because C++ does not fix the order in which
        // function arguments are evaluated. With both need() calls in one argument list, dx and dy
        // could be swapped. The move branch does the same for x and y.
        const int32_t dx = delta(a.need("dx"));
        r = ShapeRecord::lineBy(dx, delta(a.need("dy")));
    } else if (keyword == "curve") {
        int32_t v[4];
        // The loop takes the four words strictly from left to right, for the same reason.
        for (int32_t& x : v)
            x = delta(a.need("four deltas"));
        r = ShapeRecord::curveBy(v[0], v[1], v[2], v[3]);
    } else if (keyword == "move") {
        const int32_t x = parseTwips(a, a.need("x").value, "a coordinate");
        r = ShapeRecord::moveTo(x, parseTwips(a, a.need("y").value, "a coordinate"));
        indexes(r);
    } else if (keyword == "style") {
        indexes(r);
        // A style line that changes nothing would be a record without content.
        if (!r.fill0 && !r.fill1 && !r.line)
            a.fail("style changes fill0=, fill1= or line=");
    } else {
        return false;
    }
    a.finish();
    // Added after finish(), and in file order, which is the order the records are drawn in.
    records.push_back(RecordLine { r, a.line() });
    return true;
}

void Compiler::shapeLine(const std::string& keyword, Args& a)
{
    ShapeBlock& s = *m_block->shape;
    // A reference to the arrays in force: the shape's own ones at first, or those of a newstyles
    // line just above. It is bound before the keyword is looked at and is not used after newStyles
    // is replaced.
    StyleArrays& styles = s.newStyles ? *s.newStyles : s.def.shape.styles;
    if (keyword == "fill" || keyword == "line") {
        // Styles may be added before the first record or directly below newstyles. Once an edge,
        // curve, move or style line has followed, newStyles is empty again and a further fill is
        // an error.
        if (!s.records.empty() && !s.newStyles)
            a.fail("styles come before the records, or after newstyles");
        if (keyword == "fill")
            styles.fills.push_back(parseFill(a, false).start);
        else
            styles.lines.push_back(parseLine(a, false).start);
        return;
    }
    if (keyword == "newstyles") {
        ShapeRecord r;
        s.newStyles = std::make_shared<StyleArrays>();
        s.styleSets.push_back(s.newStyles);
        // The record and the block share one StyleArrays object. The fill and line statements that
        // follow still change it through s.newStyles, so the record sees them although it is
        // already in the list.
        r.newStyles = s.newStyles;
        if (const Word* w = a.option("move")) {
            const auto p = needList(a, w->value, 2, 2, "move=");
            r.moveX = parseTwips(a, p[0], "a coordinate");
            r.moveY = parseTwips(a, p[1], "a coordinate");
        }
        // The indexes given here select from the new arrays, whose styles come on later lines.
        // They cannot be checked yet and are left to checkIndexes at the end of the block.
        for (auto [key, field] :
            { std::pair { "fill0", &r.fill0 }, { "fill1", &r.fill1 }, { "line", &r.line } })
            if (const Word* w = a.option(key))
                *field = uint32_t(parseInt(a, w->value, 0, 0xFFFF, "a style index"));
        a.finish();
        s.records.push_back(RecordLine { r, a.line() });
        return;
    }
    if (!parseRecord(keyword, a, s.records))
        a.fail("a shape holds fill, line, move, style, newstyles, edge and curve lines");
    // An ordinary record closes the list of new styles. The arrays themselves live on, held by the
    // record and by styleSets.
    s.newStyles.reset();
}

void Compiler::morphLine(const std::string& keyword, Args& a)
{
    MorphBlock& m = *m_block->morph;
    if (keyword == "fill" || keyword == "line") {
        // A morph has one set of styles for both of its shapes and no newstyles line, so the
        // styles must be complete before the first record and before endshape.
        if (!m.startRecords.empty() || m.inEnd)
            a.fail("styles come before the records");
        if (keyword == "fill")
            m.def.shape.fills.push_back(parseFill(a, true));
        else
            m.def.shape.lines.push_back(parseLine(a, true));
        return;
    }
    if (keyword == "endshape") {
        a.finish();
        if (m.inEnd)
            a.fail("a morph has one endshape line");
        m.inEnd = true;
        return;
    }
    if (!parseRecord(keyword, a, m.inEnd ? m.endRecords : m.startRecords))
        a.fail("a morph holds fill, line, move, style, edge, curve and endshape lines");
}

void Compiler::textRun(Args& a)
{
    TextBlock& t = *m_block->text;
    TextRun run;
    // font= needs height= beside it. Both are noted in the block as well as in the run, so that
    // later runs with a quoted text can go on using them.
    if (const Word* w = a.option("font")) {
        run.fontId = parseId(a, w->value);
        run.height = parseU16(a, a.needOption("height").value, "a height");
        t.fontId = run.fontId;
        t.height = run.height;
    }
    if (const Word* w = a.option("color"))
        run.color = parseColor(a, w->value);
    if (const Word* w = a.option("x"))
        run.x = parseTwips(a, w->value, "x=");
    if (const Word* w = a.option("y"))
        run.y = parseTwips(a, w->value, "y=");
    // Offsets pass through parseTwips, which allows 32 bits, so they are narrowed here. An offset
    // that was not given is skipped.
    for (auto* field : { &run.x, &run.y })
        if (*field && (**field < INT16_MIN || **field > INT16_MAX))
            a.fail("a text offset must fit a signed 16-bit field");
    const Word* glyphs = a.option("glyphs");
    // Takes the first positional word left over as the text. The options have been read by key and
    // do not count, so the text may stand anywhere on the line.
    const Word* text = a.next();
    if (bool(glyphs) == bool(text))
        a.fail("a run gives its glyphs by glyphs= or as a quoted text");
    if (glyphs) {
        for (const std::string& part : splitList(glyphs->value, ',')) {
            const auto pair = splitList(part, ':');
            if (pair.size() != 2)
                a.fail("a glyph is INDEX:ADVANCE, not " + quoteForMessage(part));
            run.glyphs.push_back(TextGlyph { uint32_t(parseInt(a, pair[0], 0, UINT32_MAX, "a glyph index")),
                int32_t(parseTwips(a, pair[1], "an advance")) });
        }
    } else {
        // Glyphs of a font defined above, advanced by its advance table
        // scaled to the run's height.
        if (!t.fontId)
            a.fail("a quoted text needs a font= in this run or one before it");
        const auto font = m_fonts.find(*t.fontId);
        if (font == m_fonts.end())
            a.fail("font " + std::to_string(*t.fontId) + " is not a font line above");
        for (uint32_t code : utf8Codes(a, text->value)) {
            // The glyph table of such a font holds code page 932 codes, so the character is
            // converted in the same way before the search.
            if (font->second.shiftJis)
                code = shiftJisCode(a, code);
            const auto& gl = font->second.glyphs;
            // lower_bound finds the first glyph whose code is not below the one sought, which may
            // be a neighbour; the test below therefore compares the code itself. The position
            // found is the glyph index written into the run.
            const auto it = std::lower_bound(
                gl.begin(), gl.end(), code, [](const Glyph& g, uint32_t c) { return g.code < c; });
            if (it == gl.end() || it->code != code)
                a.fail("font " + std::to_string(*t.fontId) + " has no glyph for the character "
                    + std::to_string(code));
            // Scales the advance from font units to the run's height, rounding to the nearest by
            // adding half an em. An advance of half an em at height 240 gives 120. The product is
            // formed in 64 bits so that it cannot overflow.
            const uint64_t advance = (uint64_t(it->advance) * t.height + kFont3EmUnits / 2) / kFont3EmUnits;
            run.glyphs.push_back(TextGlyph { uint32_t(it - gl.begin()), int32_t(advance) });
        }
    }
    if (run.glyphs.size() > 255)
        a.fail("a run holds at most 255 glyphs");
    a.finish();
    t.def.runs.push_back(std::move(run));
}

// Style indexes name styles of the arrays in force; checked here so that
// the error names the record's own line.
void checkIndexes(
    const std::vector<RecordLine>& records, const StyleArrays& first, size_t fills, size_t lines)
{
    // Walks the records with the style counts in force. The initial counts are passed separately
    // because a morph keeps its styles in lists of its own and hands in empty arrays.
    const StyleArrays* styles = &first;
    size_t fillCount = fills, lineCount = lines;
    for (const RecordLine& rl : records) {
        const ShapeRecord& r = rl.record;
        // New arrays replace the earlier ones rather than extending them, so numbering starts
        // again. The switch comes before the test, as the indexes in this same record already
        // refer to the new styles.
        if (r.newStyles) {
            styles = r.newStyles.get();
            fillCount = styles->fills.size();
            lineCount = styles->lines.size();
        }
        // Indexes count from 1 and 0 stands for no style, hence the comparison with > and not >=.
        // With two fills, 0, 1 and 2 pass and 3 is refused.
        for (auto [index, count, what] : { std::tuple { r.fill0, fillCount, "fill" },
                 { r.fill1, fillCount, "fill" }, { r.line, lineCount, "line" } })
            if (index && *index > count)
                throw DescriptionError(rl.line,
                    std::string(what) + " style " + std::to_string(*index) + " is not among the "
                        + std::to_string(count) + " defined");
    }
}

std::vector<ShapeRecord> recordsOf(const std::vector<RecordLine>& lines)
{
    std::vector<ShapeRecord> records;
    for (const RecordLine& rl : lines)
        records.push_back(rl.record);
    return records;
}

void Compiler::endBlock(Args& a)
{
    a.finish();
    // The block is moved out and m_block cleared first, so the statement after "end" is a
    // top-level one again. Blocks do not nest, so there is no outer block to return to.
    Block b = std::move(*m_block);
    m_block.reset();
    // A fault found while the tag is written belongs to the block's line.
    try {
        if (b.shape) {
            ShapeBlock& s = *b.shape;
            // Checked here and not line by line, because the styles below a newstyles line are
            // known just when the block is complete.
            checkIndexes(s.records, s.def.shape.styles, s.def.shape.styles.fills.size(),
                s.def.shape.styles.lines.size());
            s.def.shape.records = recordsOf(s.records);
            appendDefineShape(m_tags, s.def);
        } else if (b.morph) {
            MorphBlock& m = *b.morph;
            const StyleArrays none;
            checkIndexes(m.startRecords, none, m.def.shape.fills.size(), m.def.shape.lines.size());
            checkIndexes(m.endRecords, none, m.def.shape.fills.size(), m.def.shape.lines.size());
            m.def.shape.startRecords = recordsOf(m.startRecords);
            m.def.shape.endRecords = recordsOf(m.endRecords);
            appendDefineMorphShape(m_tags, m.def);
        } else if (b.bitmap) {
            const LosslessBitmap& bm = b.bitmap->bitmap;
            // The excess case was refused in inBlock, so a difference here means missing rows.
            // Since rows are whole, the division gives their number exactly.
            if (bm.pixels.size() != uint64_t(bm.width) * bm.height)
                a.fail("the bitmap has " + std::to_string(bm.height) + " rows, not "
                    + std::to_string(bm.pixels.size() / bm.width));
            appendDefineBitsLossless(m_tags, bm);
        } else if (b.sprite) {
            appendDefineSprite(m_tags, b.sprite->id, b.sprite->timeline);
        } else if (b.button) {
            if (b.button->records.empty())
                a.fail("a button needs a record line");
            appendDefineButton2(m_tags, b.button->id, b.button->trackAsMenu, b.button->records, {});
        } else if (b.text) {
            appendDefineText(m_tags, b.text->def);
        } else if (b.scenes) {
            appendSceneAndFrameLabelData(m_tags, b.scenes->data);
        } else if (b.symbols->exports) {
            appendExportAssets(m_tags, b.symbols->symbols);
        } else {
            appendSymbolClass(m_tags, b.symbols->symbols);
        }
    } catch (const EncodeError& e) {
        throw DescriptionError(b.line, e.what());
    }
}

std::vector<uint8_t> Compiler::finish(int lastLine)
{
    // Reached for a description of blank lines and comments alone; any other first statement would
    // already have failed in statement().
    if (!m_header)
        throw DescriptionError(lastLine, "the description has no movie line");
    if (m_block)
        throw DescriptionError(m_block->line, "this " + m_block->keyword + " has no end line");
    // The header's frame count is known just now, after the last frame line. It is taken from the
    // movie's own stream; frame lines in a sprite went to the sprite's stream.
    m_header->frameCount = m_tags.frameCount();
    if (m_header->frameCount > 0xFFFF)
        throw DescriptionError(lastLine, "a movie holds at most 65535 frames");
    // The closing tag has to be in the stream before its bytes are handed to writeMovie.
    m_tags.end();
    return writeMovie(*m_header, m_tags.bytes());
}

} // namespace

std::vector<uint8_t> compileDescription(
    std::string_view text, const DescriptionOptions& options, std::vector<uint8_t>* debugInfo)
{
    // Cuts the text into lines, counts them from 1, and passes each statement to the compiler.
    // Blank and comment lines are counted too, so that the numbers in messages match the file.
    Compiler compiler(options);
    int line = 0;
    size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline; it then ends at the end of the text, and start moves
        // past the size, which stops the loop.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        ++line;
        // Drops the carriage return of a file with CRLF line ends, which would otherwise stick to
        // the last word.
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        const size_t first = content.find_first_not_of(" \t");
        // A # starts a comment just as the first character after the blanks. Further along the
        // line it belongs to a colour, as in background #FFFFFF.
        if (first == std::string_view::npos || content[first] == '#')
            continue;
        std::vector<Word> words = splitWords(content, line);
        // words[0] exists, because the line was found to hold something other than blanks. The
        // keyword is then removed, so that Args sees just what follows it.
        if (!words[0].key.empty() || words[0].quoted)
            throw DescriptionError(line, "a line starts with a statement name");
        const std::string keyword = words[0].value;
        words.erase(words.begin());
        Args args(std::move(words), line);
        try {
            // Encoding errors that a statement did not turn into a description error itself get
            // the number of the current line here.
            compiler.statement(keyword, args);
        } catch (const EncodeError& e) {
            throw DescriptionError(line, e.what());
        }
    }
    try {
        std::vector<uint8_t> movie = compiler.finish(std::max(line, 1));
        // The caller may pass a null pointer if it does not want the debug information. Otherwise
        // the vector is replaced in either case, and left empty when the description had no debug
        // lines, so old contents do not survive.
        if (debugInfo)
            *debugInfo
                = compiler.debugInfo().hasRecords() ? compiler.debugInfo().bytes() : std::vector<uint8_t>();
        return movie;
    } catch (const EncodeError& e) {
        throw DescriptionError(std::max(line, 1), e.what());
    }
}

} // namespace qmvwriter
