// net/access/security/HostToAscii.cpp: ToASCII of each label, its nameprep
// and its Punycode. Every step reports its own code; the entry point turns
// any of them into 4 with the code in the caller's status word.
#include "net/access/security/HostToAscii.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace HostToAscii;

namespace {

using CodePoints = std::vector<char32_t>;

// Bases and counts of the Hangul arithmetic in Unicode. kTBase lies one below the first trailing
// jamo, so a trailing index of 0 means that the syllable has none.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount; // syllables per leading jamo
// 19 * 21 * 28 gives 11172 syllables, U+AC00 to U+D7A3.
constexpr char32_t kSCount = kLCount * kNCount;
constexpr size_t kMaxNormalised = 256;
constexpr size_t kMaxPunycode = 252;
constexpr int kMaxDecompositionDepth = 20;

// The full stop, the ideographic full stop and their fullwidth and halfwidth forms all split
// labels. Each is written to the output as a plain '.'.
bool isSeparator(char16_t unit)
{
    return unit == 0x002E || unit == 0x3002 || unit == 0xFF0E || unit == 0xFF61;
}

// U+0300 is the only mark known here. Every other code point counts as a starter with class 0.
int combiningClass(char32_t c)
{
    return c == 0x0300 ? 230 : 0;
}

// --- Nameprep -------------------------------------------------------------------

int32_t toCodePoints(const char16_t* units, size_t count, CodePoints& out)
{
    for (size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return kUnpairedSurrogate; // a trail without its lead, or reversed
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return kUnpairedSurrogate;
            // Each half carries ten bits. For D83D DE00, 0x3D << 10 is 0xF400 and the trail adds
            // 0x200, so with 0x10000 the result is U+1F600.
            out.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            // Steps over the trail just used. Otherwise the next pass would meet it alone and
            // reject a valid pair.
            ++i;
            continue;
        }
        out.push_back(unit);
    }
    return kOk;
}

// Compatibility decomposition of one code point, applied again to its own
// result (the data is shallow, but the depth stays bounded whatever it is).
int32_t decompose(char32_t c, CodePoints& out, int depth)
{
    if (depth > kMaxDecompositionDepth)
        return kNormalisedTooLong;
    // Syllables are split by arithmetic instead of a table. U+AC01 has index 1, which gives
    // U+1100, U+1161 and the trailing U+11A8, while U+AC00 gives only the first two.
    if (c >= kSBase && c < kSBase + kSCount) {
        const char32_t index = c - kSBase;
        out.push_back(kLBase + index / kNCount);
        out.push_back(kVBase + (index % kNCount) / kTCount);
        if (index % kTCount != 0)
            out.push_back(kTBase + index % kTCount);
        return kOk;
    }
    // A no-break space becomes an ordinary space here, so it passes the prohibited range in
    // nameprep and is refused later by the host character check in labelToAscii.
    if (c == 0x00A0)
        return decompose(0x0020, out, depth + 1);
    out.push_back(c);
    return kOk;
}

// Hangul composition only: the one other pair of the data joins U+0000,
// which never reaches this point.
bool composeHangul(char32_t first, char32_t second, char32_t& joined)
{
    // A leading and a vowel jamo make a syllable without a trailing part: U+1100 and U+1161 give
    // U+AC00.
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount) {
        joined = kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
        return true;
    }
    // An LV syllable takes any of U+11A7..U+11C3, both ends included: the
    // peers that hosts were registered through compose exactly this way.
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second >= kTBase
        && second <= kTBase + kTCount) {
        // At the two ends of the range, U+AC00 with U+11A7 stays U+AC00, and with U+11C3 it
        // becomes U+AC1C, the next syllable without a trailing part.
        joined = first + (second - kTBase);
        return true;
    }
    return false;
}

// Decomposes, orders the marks, then composes. It appends to out and joins with its last element,
// so out must be empty on entry.
int32_t normaliseKC(const CodePoints& in, CodePoints& out)
{
    CodePoints decomposed;
    for (char32_t c : in) {
        if (c == 0)
            return kZeroCodePoint;
        if (const int32_t code = decompose(c, decomposed, 0))
            return code;
        // Checked after each input code point, so the list can pass 256 only by the few code
        // points of one decomposition.
        if (decomposed.size() > kMaxNormalised)
            return kNormalisedTooLong;
    }
    if (decomposed.empty())
        return kNothingToNormalise;
    // Canonical order: a stable sort of each run of marks by class.
    for (size_t i = 0; i < decomposed.size();) {
        if (combiningClass(decomposed[i]) == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < decomposed.size() && combiningClass(decomposed[end]) != 0)
            ++end;
        // The sort must be stable, because marks of the same class have to keep their order.
        std::stable_sort(decomposed.begin() + i, decomposed.begin() + end,
            [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
        i = end;
    }
    // Composition: a starter joins the next code point when nothing blocks
    // it; Hangul jamo are all starters, so only adjacent pairs ever join.
    for (char32_t c : decomposed) {
        char32_t joined;
        // Joining with the last output element lets a syllable grow in two steps: U+1100 and
        // U+1161 become U+AC00, which then takes U+11A8 to become U+AC01.
        if (!out.empty() && combiningClass(out.back()) == 0 && composeHangul(out.back(), c, joined)) {
            out.back() = joined;
            continue;
        }
        out.push_back(c);
    }
    if (out.size() > kMaxNormalised)
        return kNormalisedTooLong;
    return kOk;
}

// Runs only for labels that hold a non-ASCII unit. The order matters: the prohibited and
// right-to-left checks look at the normalised text, not at what the caller passed.
int32_t nameprep(const char16_t* units, size_t count, CodePoints& out)
{
    CodePoints points;
    if (const int32_t code = toCodePoints(units, count, points))
        return code;
    // Mapping: only 'A' folds; nothing is removed.
    for (char32_t& c : points)
        if (c == 0x0041)
            c = 0x0061;
    if (points.empty())
        return kMappedEmpty;
    if (const int32_t code = normaliseKC(points, out))
        return code;
    for (char32_t c : out) {
        if (c > 0x10FFFF)
            return kAboveUnicode;
        if (c >= 0x0080 && c <= 0x00A0)
            return kProhibited;
    }
    const auto isRightToLeft = [](char32_t c) { return c == 0x05BE; };
    // One right-to-left code point puts the whole label under the rule: it must both begin and end
    // with one, and may hold no capital letter A to Z.
    if (std::any_of(out.begin(), out.end(), isRightToLeft)) {
        if (!isRightToLeft(out.front()) || !isRightToLeft(out.back()))
            return kRightToLeftNotAtEnds;
        if (std::any_of(out.begin(), out.end(), [](char32_t c) { return c >= 0x0041 && c <= 0x005A; }))
            return kRightToLeftWithLeftToRight;
    }
    return kOk;
}

// --- Punycode ---------------------------------------------------------------------

constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                   kInitialN = 128;

// Values 0 to 25 give a to z and 26 to 35 give 0 to 9, so 27 gives '1'. The caller keeps the value
// below 36.
char digitFor(uint32_t value)
{
    return value < 26 ? char('a' + value) : char('0' + value - 26);
}

// Retunes the bias from the delta just written, so that deltas of similar size take few digits.
// The first delta is damped by 700 because it is often far larger than the rest. The points count
// divides, so it must not be 0.
uint32_t adapt(uint32_t delta, uint32_t points, bool first)
{
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Writes the ASCII characters first, then one variable-length number per other code point in
// rising order of value. For "bücher" the only delta is 124 * 6 + 1 = 745, written as "kva", and
// the result is "bcher-kva".
int32_t punycode(const CodePoints& input, std::string& out)
{
    out.clear();
    for (char32_t c : input)
        if (c < 0x80)
            out.push_back(char(c));
    const uint32_t basic = uint32_t(out.size());
    uint32_t handled = basic;
    // The hyphen parts the ASCII characters from the digits, and is left out when there are none
    // to part.
    if (basic > 0)
        out.push_back('-');
    uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
    while (handled < input.size()) {
        // Finds the smallest code point not yet written. The start value is above any code point,
        // and since some are still unhandled, one is found.
        char32_t next = 0xFFFFFFFF;
        for (char32_t c : input)
            if (c >= n && c < next)
                next = c;
        // The product is taken in 64 bits and compared with the room left in delta, so the 32-bit
        // addition below cannot wrap.
        if (uint64_t(next - n) * (handled + 1) > UINT32_MAX - delta)
            return kTooLong;
        delta += (next - n) * (handled + 1);
        n = next;
        for (char32_t c : input) {
            // Each smaller code point is already in place and counts as one position to skip. A
            // delta that wraps to 0 ends the encoding.
            if (c < n && ++delta == 0)
                return kTooLong;
            if (c != n)
                continue;
            uint32_t q = delta;
            for (uint32_t k = kBase;; k += kBase) {
                // The threshold is k - bias held between 1 and 26. A digit below it ends the
                // number, which is how a reader knows where the next one begins.
                const uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t)
                    break;
                out.push_back(digitFor(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            out.push_back(digitFor(q));
            if (out.size() > kMaxPunycode)
                return kTooLong;
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        // Moves the state past the end of the string, to the first position for the next code
        // point value.
        ++delta;
        ++n;
    }
    return kOk;
}

// --- ToASCII of one label ----------------------------------------------------------

int32_t labelToAscii(const char16_t* units, size_t count, std::string& out)
{
    if (count > kMaxLabelUnits)
        return kTooLong;
    CodePoints points;
    // An all-ASCII label skips nameprep, so its capitals are kept as they are.
    if (std::all_of(units, units + count, [](char16_t u) { return u < 0x80; })) {
        points.assign(units, units + count);
    } else if (const int32_t code = nameprep(units, count, points)) {
        return code;
    }
    // Of the ASCII range only letters, digits and the hyphen remain, so an underscore or a space
    // is refused. Code points from 0x80 up pass and are encoded below.
    for (char32_t c : points) {
        if (c == '.' || c == '/' || c < 0x2D || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
            || (c >= 0x7B && c <= 0x7F))
            return kNotStd3;
    }
    if (!points.empty() && (points.front() == '-' || points.back() == '-'))
        return kHyphenAtEnd;
    std::string label;
    if (std::any_of(points.begin(), points.end(), [](char32_t c) { return c >= 0x80; })) {
        // A label that still needs encoding must not already carry the prefix. An all-ASCII label
        // with "xn--" does not come here and goes through unchanged.
        if (points.size() >= 4 && points[0] == 'x' && points[1] == 'n' && points[2] == '-'
            && points[3] == '-')
            return kAlreadyEncoded;
        std::string encoded;
        if (const int32_t code = punycode(points, encoded))
            return code;
        label = "xn--" + encoded;
    } else {
        for (char32_t c : points)
            label.push_back(char(c));
    }
    // A DNS label holds at most 63 bytes, and the "xn--" prefix counts toward them.
    if (label.empty() || label.size() > 63)
        return kBadLabelLength;
    out += label;
    return kOk;
}

// Converts label by label and stops at the first error, with earlier labels already in out. Empty
// labels are skipped but their dots are kept, so "a." and "a..b" keep their shape.
int32_t domainToAscii(const char16_t* units, size_t count, std::string& out)
{
    if (count > kMaxInputUnits)
        return kTooLong;
    size_t start = 0;
    while (start <= count) {
        size_t end = start;
        while (end < count && !isSeparator(units[end]))
            ++end;
        if (end > start) {
            if (const int32_t code = labelToAscii(units + start, end - start, out))
                return code;
        }
        if (end == count)
            break;
        out.push_back('.');
        // Checked at each separator so that a long input stops early. The check after the loop
        // covers the last label, which has no separator behind it.
        if (out.size() > kMaxOutput)
            return kTooLong;
        start = end + 1;
    }
    if (out.size() > kMaxOutput)
        return kTooLong;
    return kOk;
}

} // namespace

// On entry outLength is the size of the buffer, and on success it becomes the length without the
// terminator. Bad arguments are returned as such, while a failed conversion returns kFailed and
// leaves its reason in status, which may be null.
int32_t hostToAscii(const char16_t* units, size_t count, char* out, size_t* outLength, int32_t* status)
{
    // These checks come before the buffer is cleared, because clearing writes *outLength bytes
    // through out.
    if (!out || !outLength || *outLength < kMinOutputBuffer) {
        if (status)
            *status = kBadArguments;
        return kBadArguments;
    }
    // Clearing the whole buffer supplies the terminator for the copy below, and leaves an empty
    // string in out when the conversion fails.
    std::memset(out, 0, *outLength);
    if (!units || count == 0) {
        if (status)
            *status = kBadArguments;
        return kBadArguments;
    }
    // The text is built aside and copied only on success, so a failure in a later label leaves no
    // half-converted host with the caller.
    std::string ascii;
    int32_t code = domainToAscii(units, count, ascii);
    // The result and its terminator must fit the caller's buffer.
    if (code == kOk && ascii.size() >= *outLength)
        code = kTooLong;
    if (status)
        *status = code;
    if (code != kOk)
        return kFailed;
    std::memcpy(out, ascii.data(), ascii.size());
    *outLength = ascii.size();
    return kOk;
}
