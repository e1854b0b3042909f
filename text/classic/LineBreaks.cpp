// text/classic/LineBreaks.cpp
#include "text/classic/LineBreaks.h"

#include <algorithm>
#include <iterator>

#include "text/classic/TextCodes.h"
#include "text/classic/base/HostCodePage.h"

using textcodes::isHighSurrogate;
using textcodes::isLowSurrogate;

namespace {

// Double-byte codes (lead << 8 | trail) of the system code page.
// A: no break after; B: no break before; C: no break before a digit;
// D: no break after a digit.
constexpr char kNoBreakAfter[] = "\x24\x28\x5B\x5C\x7B\xA2"
                                 "\x01\x81\x65\x67\x69\x6B\x6D\x6F\x71\x73\x75\x77\x79\x8F\x90\x92";
constexpr char kNoBreakBefore[]
    = "\x21\x25\x29\x2C\x2E\x3F\x5D\x7D\xA1\x02\xA3\xB0\xDE\xDF"
      "\x01\x81\x02\x41\x4B\x02\x52\x55\x58\x5B\x66\x68\x6A\x6C\x6E\x70\x72\x74\x76"
      "\x78\x7A\x02\x8B\x8E\x91\x93\xF1"
      "\x01\x82\x9F\xA1\xA3\xA5\xA7\xC1\xE1\xE3\xE5\xEC"
      "\x01\x83\x40\x42\x44\x46\x48\x62\x83\x85\x87\x8E\x95\x96";
constexpr char kNoBreakBeforeDigit[] = "\x01\x81\x60\x02\x8F\x92\x97\x02\xE5\xE8";
constexpr char kNoBreakAfterDigit[] = "\x01\x81\x02\x8B\x8E\x93\x01\x87\x02\x9F\xB5\x02\xBD\xC1";

// Unicode sets as ascending inclusive ranges.
struct CodeRange {
    uint16_t first;
    uint16_t last;
};

constexpr CodeRange kU1NoBreakAfter[]
    = { { 0x0028, 0x0028 }, { 0x005B, 0x005B }, { 0x007B, 0x007B }, { 0x00A0, 0x00A0 }, { 0x0F0C, 0x0F0C },
          { 0x0F3A, 0x0F3A }, { 0x0F3C, 0x0F3C }, { 0x169B, 0x169B }, { 0x2007, 0x2007 }, { 0x2011, 0x2011 },
          { 0x201A, 0x201A }, { 0x201E, 0x201E }, { 0x202F, 0x202F }, { 0x2045, 0x2045 }, { 0x207D, 0x207D },
          { 0x208D, 0x208D }, { 0x2329, 0x2329 }, { 0x3008, 0x3008 }, { 0x300A, 0x300A }, { 0x300C, 0x300C },
          { 0x300E, 0x300E }, { 0x3010, 0x3010 }, { 0x3014, 0x3014 }, { 0x3016, 0x3016 }, { 0x3018, 0x3018 },
          { 0x301A, 0x301A }, { 0x301D, 0x301D }, { 0xFD3E, 0xFD3E }, { 0xFE35, 0xFE35 }, { 0xFE37, 0xFE37 },
          { 0xFE39, 0xFE39 }, { 0xFE3B, 0xFE3B }, { 0xFE3D, 0xFE3D }, { 0xFE3F, 0xFE3F }, { 0xFE41, 0xFE41 },
          { 0xFE43, 0xFE43 }, { 0xFE59, 0xFE59 }, { 0xFE5B, 0xFE5B }, { 0xFE5D, 0xFE5D }, { 0xFEFF, 0xFEFF },
          { 0xFF08, 0xFF08 }, { 0xFF3B, 0xFF3B }, { 0xFF5B, 0xFF5B }, { 0xFF62, 0xFF62 } };

// A code may stand in this set and in the one above: 0x00A0, 0x2007, 0x2011, 0x202F and 0xFEFF do,
// which forbids a break on both their sides.
constexpr CodeRange kU2NoBreakBefore[] = { { 0x0021, 0x0021 }, { 0x0029, 0x0029 }, { 0x002C, 0x002C },
    { 0x002E, 0x002E }, { 0x003A, 0x003B }, { 0x003F, 0x003F }, { 0x005D, 0x005D }, { 0x007D, 0x007D },
    { 0x00A0, 0x00A0 }, { 0x0589, 0x0589 }, { 0x0E5A, 0x0E5B }, { 0x0F0C, 0x0F0C }, { 0x0F3B, 0x0F3B },
    { 0x0F3D, 0x0F3D }, { 0x169C, 0x169C }, { 0x17D4, 0x17D4 }, { 0x17D6, 0x17DA }, { 0x2007, 0x2007 },
    { 0x2011, 0x2011 }, { 0x202F, 0x202F }, { 0x203C, 0x203C }, { 0x2044, 0x2044 }, { 0x2046, 0x2046 },
    { 0x207E, 0x207E }, { 0x208E, 0x208E }, { 0x232A, 0x232A }, { 0x3001, 0x3002 }, { 0x3005, 0x3005 },
    { 0x3009, 0x3009 }, { 0x300B, 0x300B }, { 0x300D, 0x300D }, { 0x300F, 0x300F }, { 0x3011, 0x3011 },
    { 0x3015, 0x3015 }, { 0x3017, 0x3017 }, { 0x3019, 0x3019 }, { 0x301B, 0x301C }, { 0x301E, 0x301F },
    { 0x3041, 0x3041 }, { 0x3043, 0x3043 }, { 0x3045, 0x3045 }, { 0x3047, 0x3047 }, { 0x3049, 0x3049 },
    { 0x3063, 0x3063 }, { 0x3083, 0x3083 }, { 0x3085, 0x3085 }, { 0x3087, 0x3087 }, { 0x308E, 0x308E },
    { 0x309B, 0x309E }, { 0x30A1, 0x30A1 }, { 0x30A3, 0x30A3 }, { 0x30A5, 0x30A5 }, { 0x30A7, 0x30A7 },
    { 0x30A9, 0x30A9 }, { 0x30C3, 0x30C3 }, { 0x30E3, 0x30E3 }, { 0x30E5, 0x30E5 }, { 0x30E7, 0x30E7 },
    { 0x30EE, 0x30EE }, { 0x30F5, 0x30F6 }, { 0x30FB, 0x30FB }, { 0x30FD, 0x30FD }, { 0xFD3F, 0xFD3F },
    { 0xFE36, 0xFE36 }, { 0xFE38, 0xFE38 }, { 0xFE3A, 0xFE3A }, { 0xFE3C, 0xFE3C }, { 0xFE3E, 0xFE3E },
    { 0xFE40, 0xFE40 }, { 0xFE42, 0xFE42 }, { 0xFE44, 0xFE44 }, { 0xFE50, 0xFE50 }, { 0xFE52, 0xFE52 },
    { 0xFE54, 0xFE57 }, { 0xFE5A, 0xFE5A }, { 0xFE5C, 0xFE5C }, { 0xFE5E, 0xFE5E }, { 0xFEFF, 0xFEFF },
    { 0xFF01, 0xFF01 }, { 0xFF09, 0xFF09 }, { 0xFF0C, 0xFF0C }, { 0xFF0E, 0xFF0E }, { 0xFF1A, 0xFF1B },
    { 0xFF1F, 0xFF1F }, { 0xFF3D, 0xFF3D }, { 0xFF5D, 0xFF5D }, { 0xFF61, 0xFF61 }, { 0xFF63, 0xFF65 },
    { 0xFF67, 0xFF70 }, { 0xFF9E, 0xFF9F } };

// Sorted, so U+0024 precedes U+002B and U+002D.
constexpr CodeRange kU3NoBreakBeforeDigit[] = { { 0x0024, 0x0024 }, { 0x002B, 0x002B }, { 0x002D, 0x002D },
    { 0x005C, 0x005C }, { 0x00A3, 0x00A5 }, { 0x00B1, 0x00B1 }, { 0x09F2, 0x09F3 }, { 0x0E3F, 0x0E3F },
    { 0x17DB, 0x17DB }, { 0x20A0, 0x20A6 }, { 0x20A8, 0x20AF }, { 0x2116, 0x2116 }, { 0x2212, 0x2213 },
    { 0xFE69, 0xFE69 }, { 0xFF04, 0xFF04 }, { 0xFFE1, 0xFFE1 }, { 0xFFE5, 0xFFE6 } };

constexpr CodeRange kU4NoBreakAfterDigit[] = { { 0x0025, 0x0025 }, { 0x00A2, 0x00A2 }, { 0x00B0, 0x00B0 },
    { 0x2030, 0x2037 }, { 0x20A7, 0x20A7 }, { 0x2103, 0x2103 }, { 0x2109, 0x2109 }, { 0x2126, 0x2126 },
    { 0xFE6A, 0xFE6A }, { 0xFF05, 0xFF05 }, { 0xFFE0, 0xFFE0 } };

// Binary search, so a set must stay ascending and without overlaps. It finds the first range whose
// last is not below code, then checks that the range has begun. In kU2NoBreakBefore, 0x3002 lands
// on 0x3001-0x3002 and matches; 0x3003 lands on 0x3005, which starts too late, and fails.
template <size_t N> bool inRanges(const CodeRange (&ranges)[N], uint32_t code)
{
    const CodeRange* found = std::lower_bound(std::begin(ranges), std::end(ranges), code,
        [](const CodeRange& range, uint32_t value) { return range.last < value; });
    return found != std::end(ranges) && found->first <= code;
}

// ASCII digits only; full-width digits get no digit rule.
bool isDigit(uint32_t code)
{
    return code >= '0' && code <= '9';
}

bool isSpaceOrHyphen(uint32_t code)
{
    return code == ' ' || code == '-';
}

} // namespace

// Decides which rule a pair gets in the two line functions below. The gaps count as not western:
// 0x500-0x52F, 0x600-0x1DFF and everything from 0x2300 up, surrogates included.
bool isWesternCode(uint32_t code)
{
    return code < 0x500 || (code >= 0x530 && code <= 0x5FF) || (code >= 0x1E00 && code <= 0x22FF);
}

// Scans a zero-terminated set in which byte 1 makes the next byte the current lead, byte 2 opens
// an inclusive range of trails, and other bytes are single trails. The lead starts at 0, so
// entries ahead of the first 1 are single-byte codes. For example 1, 0x81, 2, 0x8B, 0x8E matches
// 0x818B to 0x818E. The bytes 0, 1 and 2 can't be listed as single trails.
bool byteSetContains(const char* set, uint32_t code)
{
    const uint32_t lead = code >> 8 & 0xFF;
    const uint32_t trail = code & 0xFF;
    uint32_t currentLead = 0;
    for (const auto* p = reinterpret_cast<const uint8_t*>(set); *p; ++p) {
        if (*p == 1) {
            // A set that ends inside a marker stops the scan here, before p could step over the
            // terminator.
            if (!p[1])
                break;
            currentLead = *++p;
        } else if (*p == 2) {
            if (!p[1] || !p[2])
                break;
            if (currentLead == lead && trail >= p[1] && trail <= p[2])
                return true;
            // Skips the two bounds; the loop's own step passes the marker.
            p += 2;
        } else if (currentLead == lead && *p == trail) {
            return true;
        }
    }
    return false;
}

// The sets apply only when at least one code is 0x80 or above, so a pair of ASCII codes takes the
// space and hyphen rule even with dbcs on. Within the sets a break is allowed unless one forbids
// it: 0x8160 before '5' stays together, before 'A' it may break.
bool canBreakDoubleByte(uint32_t prev, uint32_t next, bool dbcs)
{
    if (dbcs && isDoubleByteCodePage() && (prev >= 0x80 || next >= 0x80)) {
        if (byteSetContains(kNoBreakAfter, prev) || byteSetContains(kNoBreakBefore, next))
            return false;
        if (isDigit(next) && byteSetContains(kNoBreakBeforeDigit, prev))
            return false;
        if (isDigit(prev) && byteSetContains(kNoBreakAfterDigit, next))
            return false;
        return true;
    }
    return isSpaceOrHyphen(prev);
}

// Breaks are allowed by default here. The digit sets need both halves of the pair: 0xFF04 holds on
// to a following '5' but not to a following 0x4E00, and '5' holds on to a following 0xFF05.
bool canBreakUnicode(uint32_t prev, uint32_t next)
{
    if (inRanges(kU1NoBreakAfter, prev) || inRanges(kU2NoBreakBefore, next))
        return false;
    if (isDigit(next) && inRanges(kU3NoBreakBeforeDigit, prev))
        return false;
    if (isDigit(prev) && inRanges(kU4NoBreakAfterDigit, next))
        return false;
    return true;
}

// Language 0 takes codes as system code page values, any other language as Unicode. One code
// outside the western ranges is enough to send the pair to the Unicode sets. Two western codes may
// part on either side of a space or hyphen, so "a-b" can break before the hyphen as well as after
// it.
bool canBreakLine(uint32_t prev, uint32_t next, int language, bool dbcs)
{
    if (language == 0)
        return canBreakDoubleByte(prev, next, dbcs);
    if (!isWesternCode(prev) || !isWesternCode(next))
        return canBreakUnicode(prev, next);
    return isSpaceOrHyphen(prev) || isSpaceOrHyphen(next);
}

// Differs from canBreakLine in two places, both outside language 0: a western pair doesn't break
// before a hyphen, so 'a' and '-' stay together, and surrogate pairs are kept whole.
bool canBreakLineWide(uint32_t prev, uint32_t next, int language, bool dbcs)
{
    if (language == 0)
        return canBreakDoubleByte(prev, next, dbcs);
    // Surrogates are in none of the Unicode sets, so canBreakUnicode alone would allow a break
    // between 0xD83D and 0xDE00 and split one character over two lines.
    if (!isWesternCode(prev) || !isWesternCode(next))
        return canBreakUnicode(prev, next) && !(isHighSurrogate(prev) && isLowSurrogate(next));
    return isSpaceOrHyphen(prev) || next == ' ';
}
