// runtime/builtins/classes/JSONTextParser.cpp
#include "runtime/builtins/classes/JSONTextParser.h"

#include "gen/errors/ErrorIds.h"
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/NumberParse.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringWidthScan.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/Utf8Codec.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidJSONInput = 1132;
// Pending values room made with the parser: a few levels of small records.
constexpr size_t kInitialPending = 64;
// Arrays the parser grows by doubling from this length on, and the least
// spare room it cuts back at the end: a page of entries, below which the
// collector's rounding of the list's size could leave the cut list no
// smaller (see parseArray).
constexpr uint32_t kLongArray = 64;
constexpr uint32_t kSpareWorthCutting = 512;
// Integers of at most this many digits are exact as doubles.
constexpr int32_t kExactDigits = 15;
// Digits alone, at most this many, are an int32 value.
constexpr int32_t kInt32Digits = 9;
// Powers of ten exact as doubles: 10^0 to 10^22.
constexpr int32_t kExactPowers = 22;

// White space is tab, line feed, carriage return and space only. No such
// byte is above the space: one compare passes most.
bool isJSONSpace(uint8_t b)
{
    return b <= ' ' && (b == ' ' || b == '\t' || b == '\n' || b == '\r');
}

// Per byte: the unit an escape with that letter stands for, kUnicodeEscape
// for the letter u (four hexadecimal digits follow), else -1.
constexpr int32_t kUnicodeEscape = -2;
struct EscapeLetters {
    int32_t unit[256] = {};
    constexpr EscapeLetters()
    {
        for (int32_t& u : unit)
            u = -1;
        unit[uint8_t('"')] = '"';
        unit[uint8_t('/')] = '/';
        unit[uint8_t('\\')] = '\\';
        unit[uint8_t('b')] = 0x08;
        unit[uint8_t('f')] = 0x0C;
        unit[uint8_t('n')] = 0x0A;
        unit[uint8_t('r')] = 0x0D;
        unit[uint8_t('t')] = 0x09;
        unit[uint8_t('u')] = kUnicodeEscape;
    }
};
constexpr EscapeLetters kEscapeLetters;

// Per byte: its value as a hexadecimal digit, else -1 (so the or of four
// digits is negative when any is not one).
struct HexDigits {
    int8_t value[256] = {};
    constexpr HexDigits()
    {
        for (int b = 0; b < 256; ++b)
            value[b] = int8_t(b >= '0' && b <= '9' ? b - '0'
                    : b >= 'a' && b <= 'f'         ? b - 'a' + 10
                    : b >= 'A' && b <= 'F'         ? b - 'A' + 10
                                                   : -1);
    }
};
constexpr HexDigits kHexDigits;

// Bytes a string's text runs over with no step of its own: not the quote,
// the backslash or a control character; in a UTF-8 copy not a byte of 0x80
// and above either (it moves the unit bookkeeping), while in an 8-bit
// source such a byte is a unit like any other.
struct PlainStringBytes {
    bool plain[256] = {};
    constexpr explicit PlainStringBytes(bool latin1)
    {
        for (int b = 0x20; b < (latin1 ? 0x100 : 0x80); ++b)
            plain[b] = b != '"' && b != '\\';
    }
};
constexpr PlainStringBytes kPlainUTF8Bytes(false);
constexpr PlainStringBytes kPlainLatin1Bytes(true);

} // namespace

JSONTextParser::JSONTextParser(Toplevel* toplevel, String* text)
    : m_toplevel(toplevel)
    , m_core(m_toplevel->core())
    , m_source(text)
    , m_sourceIsBytes(!text->isWide())
    , m_plainBytes(m_sourceIsBytes ? kPlainLatin1Bytes.plain : kPlainUTF8Bytes.plain)
    , m_pending(kInitialPending)
    , m_pendingRoot(m_core->gc(), m_pending.data(), m_pending.size() * sizeof(Atom))
    , m_recentKeysRoot(m_core->gc(), m_recentKeys, sizeof m_recentKeys)
{
    if (m_sourceIsBytes) {
        // The parser holds the source, which holds its characters.
        m_bytes = static_cast<const uint8_t*>(text->chars());
        m_length = text->length();
    } else {
        copyAsUtf8(text);
    }
}

namespace {

constexpr uint64_t kNonAsciiUnitBits = 0xFF80FF80FF80FF80u;

// Whether the n (a multiple of 4) units from `at` are all below 0x80.
template <int n> bool allAscii(const char16_t* at)
{
    uint64_t any = 0;
    for (int i = 0; i < n; i += 4) {
        uint64_t word;
        std::memcpy(&word, at + i, sizeof word);
        any |= word;
    }
    return (any & kNonAsciiUnitBits) == 0;
}

// The first unit at or after `at` (before end) of 0x80 and above, sixteen
// units at a time while they are all below.
const char16_t* asciiEnd(const char16_t* at, const char16_t* end)
{
    while (end - at >= 16 && allAscii<16>(at))
        at += 16;
    while (at < end && *at < 0x80)
        ++at;
    return at;
}

// The bytes of four units below 0x80 read as one word (little-endian):
// each unit's low byte, in order.
uint32_t packAscii(uint64_t units)
{
    const uint64_t pairs = (units | units >> 8) & 0x0000FFFF0000FFFFu;
    return uint32_t(pairs | pairs >> 16);
}

// Copies the units from `at` (before end) up to the first of 0x80 and
// above to out as bytes, eight at a time while they are all below; returns
// that unit.
const char16_t* copyAscii(const char16_t* at, const char16_t* end, uint8_t*& out)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - at >= 8; at += 8, out += 8) {
            uint64_t low;
            uint64_t high;
            std::memcpy(&low, at, sizeof low);
            std::memcpy(&high, at + 4, sizeof high);
            if ((low | high) & kNonAsciiUnitBits)
                break;
            const uint64_t bytes = packAscii(low) | uint64_t(packAscii(high)) << 32;
            std::memcpy(out, &bytes, sizeof bytes);
        }
    }
    for (; at < end && *at < 0x80; ++at)
        *out++ = uint8_t(*at);
    return at;
}

// The first unit at or after `at` (before end) below 0x80.
const char16_t* nonAsciiEnd(const char16_t* at, const char16_t* end)
{
    while (at < end && *at >= 0x80)
        ++at;
    return at;
}

} // namespace

// The general conversion encodes each character by itself (an unpaired
// surrogate as U+FFFD), and a surrogate pair lies inside one run of units
// of 0x80 and above: converting each such run by it gives its bytes.
void JSONTextParser::copyAsUtf8(String* text)
{
    const char16_t* const units = static_cast<const char16_t*>(text->chars());
    const char16_t* const end = units + text->length();
    int64_t bytes = 0;
    for (const char16_t* at = units; at < end;) {
        const char16_t* const plain = asciiEnd(at, end);
        const char16_t* const other = nonAsciiEnd(plain, end);
        bytes += (plain - at) + utf16ToUtf8Length(plain, int32_t(other - plain));
        at = other;
    }
    // The length limit of the general copy: one past it is the too-large
    // abort.
    if (bytes >= INT32_MAX)
        VHgc::abortTooLargeAllocation();
    m_utf8.reset(new uint8_t[size_t(bytes) + 1]);
    uint8_t* out = m_utf8.get();
    for (const char16_t* at = units; at < end;) {
        const char16_t* const plain = copyAscii(at, end, out);
        const char16_t* const other = nonAsciiEnd(plain, end);
        const int32_t room = int32_t(bytes - (out - m_utf8.get()));
        out += utf16ToUtf8(plain, int32_t(other - plain), out, room);
        at = other;
    }
    *out = 0;
    m_bytes = m_utf8.get();
    m_length = int32_t(bytes);
}

void JSONTextParser::growPending()
{
    // The vector moves to new storage without running a collection, so no
    // scan reads the root between the move and setMemory.
    m_pending.resize(m_pending.size() * 2);
    m_pendingRoot.setMemory(m_pending.data(), m_pending.size() * sizeof(Atom));
}

Atom JSONTextParser::parse()
{
    m_position = skipSpace(0);
    const Atom value = parseValue();
    if (skipSpace(m_position) != m_length)
        fail();
    return value;
}

void JSONTextParser::fail()
{
    m_toplevel->raiseBuiltinError(builtinlib::classes::SyntaxError, kInvalidJSONInput);
}

int32_t JSONTextParser::skipSpaceRun(int32_t position) const
{
    while (position < m_length && isJSONSpace(m_bytes[position]))
        ++position;
    return position;
}

// Only the literal's own letters are consumed: "nulla" fails at the "a".
void JSONTextParser::readLiteral(const char* rest)
{
    int32_t position = m_position + 1;
    for (const char* c = rest; *c; ++c, ++position) {
        if (byteAt(position) != uint8_t(*c))
            fail();
    }
    m_position = position;
}

String* JSONTextParser::textOf(int32_t start, int32_t end, int32_t unitDelta)
{
    // What the source's substring gives, without its bounds and kind
    // checks: the bytes are the source's units here.
    const int32_t length = end - start;
    if (length == 1 && m_bytes[start] < 0x80)
        return m_core->charString(m_bytes[start]);
    const int32_t unitStart = start - unitDelta;
    if (unitStart == 0 && length == m_source->length())
        return m_source;
    return String::cutOf(m_source, unitStart, length);
}

namespace {

// Whether UTF-8 bytes hold U+FFFD (EF BF BD).
bool holdsReplacementCharacter(const uint8_t* bytes, int32_t length)
{
    for (int32_t i = 0; i + 2 < length; ++i) {
        if (bytes[i] == 0xEF && bytes[i + 1] == 0xBF && bytes[i + 2] == 0xBD)
            return true;
    }
    return false;
}

} // namespace

// The general conversion gives text whose characters are all below 0xFF an
// 8-bit string (0xFF makes it 16-bit: its uppercase needs 16 bits), made
// with a separate buffer for its units. The copy is valid UTF-8 of the
// source, so such text is ASCII and two-byte forms led by 0xC2 or 0xC3
// only: when short, it is decoded here straight into a string made in one
// allocation. Other text goes by the general conversion, unless it holds
// U+FFFD, which the copy has for each unpaired surrogate of the source:
// such text takes the source's own units (read only then: the scan reads
// the copy, so the source's units are rarely in the cache).
String* JSONTextParser::decodedText(int32_t start, int32_t end, int32_t unitStart, int32_t unitEnd)
{
    const uint8_t* bytes = m_bytes + start;
    const int32_t length = end - start;
    if (length <= 2 * String::kMaxCompactLength) {
        int32_t units = 0;
        bool latin1 = true;
        for (int32_t i = 0; i < length && latin1; ++i) {
            const uint8_t b = bytes[i];
            latin1 = b < 0xC4 && !(b == 0xC3 && i + 1 < length && bytes[i + 1] == 0xBF);
            units += b < 0x80 || b >= 0xC0; // continuation bytes add no unit
        }
        if (latin1 && units <= String::kMaxCompactLength) {
            if (units == 1 && bytes[0] < 0x80)
                return m_core->charString(bytes[0]);
            String* text = String::createUnitsToFill(m_core, units, String::kWidth8, false);
            auto* out = static_cast<uint8_t*>(text->unitsToFill());
            for (int32_t i = 0; i < length; ++i) {
                const uint8_t b = bytes[i];
                *out++ = b < 0x80 ? b : uint8_t(b << 6 | (bytes[++i] & 0x3F));
            }
            return text;
        }
    }
    if (holdsReplacementCharacter(bytes, length)) [[unlikely]] {
        // The width the general conversion of the same characters' UTF-8
        // gives: the text holds U+FFFD or a surrogate, so 16-bit.
        const char16_t* source = static_cast<const char16_t*>(m_source->chars());
        return String::createUTF16(m_core, source + unitStart, unitEnd - unitStart, String::kWidth16);
    }
    return m_core->newStringUTF8(bytes, length);
}

int32_t JSONTextParser::plainEnd(int32_t start) const
{
    const uint8_t* at = m_bytes + start;
    const uint8_t* const end = m_bytes + m_length;
    while (at < end && m_plainBytes[*at])
        ++at;
    return int32_t(at - m_bytes);
}

// Most strings are plain bytes up to the closing quote: cut from the source
// at once.
Atom JSONTextParser::readString()
{
    const int32_t start = m_position + 1;
    const int32_t close = plainEnd(start);
    if (const uint8_t stop = byteAt(close); stop != '"')
        return stop == '\\' ? readEscapedString(false) : readDecodedString(false);
    m_position = close + 1;
    if (close == start)
        return m_core->emptyString()->toAtom();
    return textOf(start, close, m_unitDelta)->toAtom();
}

inline bool JSONTextParser::RecentKey::hasText(uint64_t prefix, const uint8_t* bytes, int32_t length) const
{
    if (length != textLength || prefix != textPrefix)
        return false;
    for (int32_t i = kPrefixBytes; i < length; ++i) {
        if (textBytes[i] != bytes[i])
            return false;
    }
    return true;
}

// Most names are the key that followed the last one before, which only
// their bytes and closing quote are compared with.
inline Atom JSONTextParser::readKey()
{
    const int32_t start = m_position + 1;
    if (RecentKey* expected = m_lastKey ? m_lastKey->next : nullptr) {
        const int32_t length = expected->textLength;
        if (length > 0 && m_length - start > length && m_bytes[start + length] == '"'
            && expected->hasText(keyPrefix(m_bytes + start, length), m_bytes + start, length)) {
            m_lastKey = expected;
            m_position = start + length + 1;
            return expected->key;
        }
    }
    return readKeyText(start);
}

// Most other names are plain bytes too: looked up from the bytes at once.
Atom JSONTextParser::readKeyText(int32_t start)
{
    const int32_t close = plainEnd(start);
    if (const uint8_t stop = byteAt(close); stop != '"')
        return stop == '\\' ? readEscapedString(true) : readDecodedString(true);
    m_position = close + 1;
    if (close == start)
        return keyOf(m_core->emptyString());
    return internKey(start, close);
}

inline int32_t JSONTextParser::escapeAt(int32_t& at) const
{
    if (at >= m_length)
        return -1;
    const int32_t unit = kEscapeLetters.unit[m_bytes[at++]];
    if (unit != kUnicodeEscape)
        return unit;
    // Exactly one code unit: an escaped surrogate pair forms its character
    // by sitting next to its partner.
    if (m_length - at < 4)
        return -1;
    const uint8_t* digits = m_bytes + at;
    at += 4;
    const int32_t d0 = kHexDigits.value[digits[0]];
    const int32_t d1 = kHexDigits.value[digits[1]];
    const int32_t d2 = kHexDigits.value[digits[2]];
    const int32_t d3 = kHexDigits.value[digits[3]];
    if ((d0 | d1 | d2 | d3) < 0)
        return -1;
    return d0 << 12 | d1 << 8 | d2 << 4 | d3;
}

// Text with an escape whose bytes are all units of the source (an 8-bit
// source, or ASCII in a UTF-8 copy) is measured first, then decoded once,
// straight into a String of its length and width; text with other bytes
// takes readDecodedString. The width is the one the pieces' concatenation
// gave: a cut of two or more units of a 16-bit source is 16-bit.
Atom JSONTextParser::readEscapedString(bool asKey)
{
    const int32_t start = m_position + 1;
    int32_t close = start;
    int32_t length = 0;
    // Every unit or-ed together: its highest bit is the widest unit's.
    uint32_t unitBits = 0;
    bool longCut = false;
    for (;;) {
        const int32_t run = close;
        for (; close < m_length && m_plainBytes[m_bytes[close]]; ++close)
            unitBits |= m_bytes[close];
        length += close - run;
        longCut = longCut || close - run > 1;
        const uint8_t b = byteAt(close);
        if (b == '"')
            break;
        if (b != '\\') {
            if (b < 0x80)
                fail(); // a raw control character, NUL included, or the end
            return readDecodedString(asKey);
        }
        ++close;
        const int32_t unit = escapeAt(close);
        if (unit < 0)
            fail();
        unitBits |= uint32_t(unit);
        ++length;
    }
    String* text;
    if (length == 1 && unitBits < 0x80) {
        text = m_core->charString(unitBits);
    } else if (unitBits > 0xFF || (longCut && !m_sourceIsBytes)) {
        text = String::createUnitsToFill(m_core, length, String::kWidth16, false);
        decodeEscaped(start, close, static_cast<char16_t*>(text->unitsToFill()));
    } else {
        text = String::createUnitsToFill(m_core, length, String::kWidth8, unitBits < 0x80);
        decodeEscaped(start, close, static_cast<uint8_t*>(text->unitsToFill()));
    }
    m_position = close + 1;
    return asKey ? keyOf(text) : text->toAtom();
}

template <class Unit> void JSONTextParser::decodeEscaped(int32_t at, int32_t close, Unit* out) const
{
    while (at < close) {
        const uint8_t b = m_bytes[at++];
        *out++ = b == '\\' ? Unit(escapeAt(at)) : Unit(b);
    }
}

Atom JSONTextParser::readDecodedString(bool asKey)
{
    // Text with escapes gathers its units in m_units and becomes one String
    // at the closing quote, as wide as its widest piece would have made it.
    bool escaped = false;
    bool wide = false;
    bool segmentAscii = true;
    int32_t segmentDelta = m_unitDelta;
    auto appendSegment = [&](int32_t start, int32_t end) {
        if (start == end)
            return;
        if (segmentAscii) {
            // The bytes are the source's units: its own 8-bit units, or
            // ASCII of its UTF-8 copy. A cut of a 16-bit source is 16-bit,
            // but one ASCII unit is the core's 8-bit string of it.
            wide = wide || (!m_sourceIsBytes && end - start > 1);
            m_units.insert(m_units.end(), m_bytes + start, m_bytes + end);
            return;
        }
        // Text with bytes of 0x80 and above in a 16-bit source's copy,
        // decoded from it (or from the source, see decodedText) straight
        // into the units, as wide as the general conversion makes it.
        const uint8_t* bytes = m_bytes + start;
        const int32_t length = end - start;
        if (holdsReplacementCharacter(bytes, length)) [[unlikely]] {
            const char16_t* units = static_cast<const char16_t*>(m_source->chars()) + (start - segmentDelta);
            m_units.insert(m_units.end(), units, units + ((end - m_unitDelta) - (start - segmentDelta)));
            wide = true;
            return;
        }
        const Utf8Census census = scanUtf8(bytes, length, false);
        wide = wide || census.needsWide();
        const size_t at = m_units.size();
        m_units.resize(at + size_t(census.wideUnits()));
        utf8ToUtf16(bytes, length, m_units.data() + at, int32_t(census.wideUnits()), false);
    };
    int32_t segmentStart = ++m_position;
    for (;;) {
        while (m_position < m_length && m_plainBytes[m_bytes[m_position]])
            ++m_position;
        if (m_position >= m_length)
            fail();
        const uint8_t b = m_bytes[m_position];
        if (b == '"')
            break;
        if (b < 0x20)
            fail(); // raw control characters, NUL included
        if (b >= 0x80 && !m_sourceIsBytes) {
            // A continuation byte adds a byte but no unit; a four-byte
            // sequence is two units (a surrogate pair).
            segmentAscii = false;
            if ((b & 0xC0) == 0x80)
                ++m_unitDelta;
            else if (b >= 0xF0)
                --m_unitDelta;
        }
        if (b != '\\') {
            ++m_position;
            continue;
        }
        if (!escaped) {
            escaped = true;
            m_units.clear();
        }
        appendSegment(segmentStart, m_position);
        ++m_position;
        const int32_t unit = escapeAt(m_position);
        if (unit < 0)
            fail();
        wide = wide || unit > 0xFF;
        m_units.push_back(char16_t(unit));
        segmentStart = m_position;
        segmentAscii = true;
        segmentDelta = m_unitDelta;
    }
    String* text;
    if (escaped) {
        appendSegment(segmentStart, m_position);
        text = unitsToString(wide);
    } else {
        // Plain text took the way in readString.
        text = segmentAscii
            ? textOf(segmentStart, m_position, segmentDelta)
            : decodedText(segmentStart, m_position, segmentStart - segmentDelta, m_position - m_unitDelta);
    }
    ++m_position; // the closing quote
    return asKey ? keyOf(text) : text->toAtom();
}

Atom JSONTextParser::keyOf(String* name)
{
    return ScriptObject::keyOfInternedString(m_core->internString(name));
}

String* JSONTextParser::unitsToString(bool wide)
{
    const int32_t length = int32_t(m_units.size());
    if (wide)
        return String::createUTF16(m_core, m_units.data(), length, String::kWidth16);
    if (length == 1 && m_units[0] < 0x80)
        return m_core->charString(m_units[0]);
    if (length <= String::kMaxCompactLength) {
        char narrow[String::kMaxCompactLength];
        bool sevenBit = true;
        for (int32_t i = 0; i < length; ++i) {
            narrow[i] = char(m_units[size_t(i)]);
            sevenBit = sevenBit && m_units[size_t(i)] < 0x80;
        }
        return String::createCompactLatin1(m_core, narrow, length, sevenBit);
    }
    return String::createUTF16(m_core, m_units.data(), length, String::kWidth8);
}

inline uint64_t JSONTextParser::keyPrefix(const uint8_t* bytes, int32_t length) const
{
    const int32_t n = length < kPrefixBytes ? length : kPrefixBytes;
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // One load where eight bytes are left in the text (the closing
        // quote is one of them), the bytes past the key cleared.
        if (m_length - int32_t(bytes - m_bytes) >= kPrefixBytes) {
            std::memcpy(&word, bytes, sizeof word);
            return n == kPrefixBytes ? word : word & ((uint64_t(1) << (8 * n)) - 1);
        }
    }
    for (int32_t i = 0; i < n; ++i)
        word |= uint64_t(bytes[i]) << (8 * i);
    return word;
}

Atom JSONTextParser::internKey(int32_t start, int32_t end)
{
    const uint8_t* bytes = m_bytes + start;
    const int32_t length = end - start;
    const uint64_t prefix = keyPrefix(bytes, length);
    static_assert(kRecentKeySets == 64, "the set is the product's top 6 bits");
    const uint64_t mix = (prefix ^ (uint64_t(length) << 56)) * 0x9E3779B97F4A7C15u;
    RecentKey* set = &m_recentKeys[(mix >> 58) * kRecentKeyWays];
    RecentKey* found = set;
    // Two keys of a set found in turn stay where they are; a key made now
    // goes first, the newer of the others second.
    if (!set[0].hasText(prefix, bytes, length)) {
        if (set[1].hasText(prefix, bytes, length)) {
            found = &set[1];
        } else {
            String* interned = m_core->internStringLatin1Len(reinterpret_cast<const char*>(bytes), length);
            set[1] = set[0];
            set[0]
                = { interned, ScriptObject::keyOfInternedString(interned), bytes, length, prefix, nullptr };
        }
    }
    if (m_lastKey)
        m_lastKey->next = found;
    m_lastKey = found;
    return found->key;
}

// -? digits (. digits)? ([eE] [+-]? digits)?; leading zeros are accepted.
// The digits are gathered as they are read. Digits alone, up to nine, are
// an int atom; up to 15 digits in all under a power of ten of at most 22
// are one correctly rounded operation on two exact doubles, the value the
// general conversion gives; the rest take the general conversion.
Atom JSONTextParser::readNumber()
{
    const uint8_t* const begin = m_bytes + m_position;
    const uint8_t* const end = m_bytes + m_length;
    const uint8_t* at = begin;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    // The digit of a byte, or 10 and above for any other byte.
    auto digitOf = [&](const uint8_t* p) { return p < end ? uint32_t(*p - '0') : 10u; };
    uint64_t digits = 0; // meaningful while at most 15 are read
    const uint8_t* const integerStart = at;
    for (uint32_t d; (d = digitOf(at)) < 10; ++at)
        digits = digits * 10 + d;
    const int64_t integerDigits = at - integerStart;
    if (integerDigits == 0)
        fail();
    const uint8_t next = at < end ? *at : 0;
    if (next != '.' && (next | 0x20) != 'e' && integerDigits <= kInt32Digits && (digits != 0 || !negative)) {
        m_position = int32_t(at - m_bytes);
        return intToAtom(negative ? -int32_t(digits) : int32_t(digits));
    }
    int64_t fractionDigits = 0;
    if (next == '.') {
        const uint8_t* const fractionStart = ++at;
        for (uint32_t d; (d = digitOf(at)) < 10; ++at)
            digits = digits * 10 + d;
        fractionDigits = at - fractionStart;
        if (fractionDigits == 0)
            fail();
    }
    int32_t exponent = 0; // stops growing far past any exact power
    if (at < end && (*at | 0x20) == 'e') {
        ++at;
        const bool negativeExponent = at < end && *at == '-';
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        const uint8_t* const exponentStart = at;
        for (uint32_t d; (d = digitOf(at)) < 10; ++at) {
            if (exponent < 100000)
                exponent = exponent * 10 + int32_t(d);
        }
        if (at == exponentStart)
            fail();
        if (negativeExponent)
            exponent = -exponent;
    }
    m_position = int32_t(at - m_bytes);
    const int64_t power = int64_t(exponent) - fractionDigits;
    if (integerDigits + fractionDigits <= kExactDigits && power >= -kExactPowers && power <= kExactPowers) {
        const double magnitude = power >= 0 ? double(digits) * math::kPowersOfTen[power]
                                            : double(digits) / math::kPowersOfTen[-power];
        return m_core->doubleToAtom(negative ? -magnitude : magnitude);
    }
    const std::string_view text(reinterpret_cast<const char*>(begin), size_t(at - begin));
    return m_core->doubleToAtom(convertStringToNumber(text, m_core->currentCompatibilityFlags()));
}

// Each level of nesting checks the native stack: the core reports an
// overflow (error 1023) before the stack runs out. Only arrays and objects
// nest, so only they check. A value is told by its first byte.
Atom JSONTextParser::parseValue()
{
    switch (byteAt(m_position)) {
    case '"':
        return readString();
    case '[':
        m_core->stackCheck(nullptr);
        return parseArray();
    case '{':
        m_core->stackCheck(nullptr);
        return parseObject();
    case 'n':
        readLiteral("ull");
        return kNullObjectAtom;
    case 't':
        readLiteral("rue");
        return kTrueAtom;
    case 'f':
        readLiteral("alse");
        return kFalseAtom;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return readNumber();
    default:
        fail();
    }
}

// An array takes each element as it is parsed: a stored element has a
// count, so the zero-count reaps never have to keep a long run of waiting
// elements alive. A fresh array's dense part ends at its length, so each
// element is an inline append: the same store as setting index `length`.
// Its length is not known until the closing bracket. Once it is long
// (kLongArray entries), the parser grows the list itself, to twice its
// length each time it fills, where the list's own growth would add a
// quarter: the entries of a long array are copied about twice (once by the
// doublings, once by the cut below) instead of about five times over. Room
// left at the end past a quarter of the length, as the list's own growth
// would leave at most, is cut back when it is worth a new list.
Atom JSONTextParser::parseArray()
{
    m_position = skipSpace(m_position + 1);
    ArrayObject* array = newArray();
    bool grown = false;
    if (byteAt(m_position) != ']') {
        for (;;) {
            const uint32_t length = array->denseLength();
            if (length == array->denseCapacity() && length >= kLongArray && array->isDense()) [[unlikely]] {
                array->reserveDenseByDoubling(length + 1);
                grown = true;
            }
            array->push(parseValue());
            m_position = skipSpace(m_position);
            const uint8_t b = byteAt(m_position);
            if (b == ']')
                break;
            if (b != ',')
                fail();
            m_position = skipSpace(m_position + 1);
        }
    }
    ++m_position; // the closing bracket
    if (grown && array->isDense()) {
        const uint32_t length = array->denseLength();
        const uint32_t spare = array->denseCapacity() - length;
        if (spare > length / 4 && spare >= kSpareWorthCutting)
            array->setDenseCapacity(length);
    }
    return array->toAtom();
}

// Each member's key is the one a store of its name would use (readKey), so
// a plain Object's members go straight into its table: one table look-up
// per object.
Atom JSONTextParser::parseObject()
{
    const size_t first = m_pendingSize;
    m_position = skipSpace(m_position + 1);
    uint8_t b = byteAt(m_position);
    if (b != '}') {
        for (;;) {
            if (b != '"')
                fail();
            pushPending(readKey());
            // Only white space may stand between the name and its colon.
            m_position = skipSpace(m_position);
            if (byteAt(m_position) != ':')
                fail();
            m_position = skipSpace(m_position + 1);
            pushPending(parseValue());
            m_position = skipSpace(m_position);
            b = byteAt(m_position);
            if (b == '}')
                break;
            if (b != ',')
                fail();
            m_position = skipSpace(m_position + 1);
            b = byteAt(m_position);
        }
    }
    ++m_position; // the closing brace
    ScriptObject* object = newObject();
    // Repeated keys count too: the hint is bounded by the text all the same.
    const uint32_t members = uint32_t((m_pendingSize - first) / 2);
    // Members are stored in text order, so a repeated key overwrites the
    // earlier value. Storing allocates (the table) but never touches
    // m_pending, which keeps the rest alive meanwhile.
    if (m_objectTableOffset) {
        AtomHashtable* table = object->inlineTableAt(m_objectTableOffset, members);
        table->addPairs(&m_pending[first], members, m_toplevel);
        m_pendingSize = first;
        return object->toAtom();
    }
    object->reserveDynamicMembers(members);
    for (size_t i = first; i < m_pendingSize; i += 2) {
        const Atom key = m_pending[i];
        const Atom value = m_pending[i + 1];
        uint32_t index = 0;
        if (atomIsInt(key))
            object->setUintProperty(uint32_t(atomIntValue(key)), value);
        else if (String::fromAtom(key)->toArrayIndex(index))
            object->setUintProperty(index, value);
        else
            object->setAtomProperty(key, value);
    }
    m_pendingSize = first;
    return object->toAtom();
}

// What newPlainInstance does, with the class's instance VTable and the
// place of its table found once per parse instead of once per object.
ScriptObject* JSONTextParser::newObject()
{
    if (!m_objectVTable) [[unlikely]] {
        m_objectClass = builtinlib::Object_class<ClassClosure>(m_toplevel);
        m_objectVTable = m_objectClass ? m_objectClass->ivtable() : nullptr;
        if (!m_objectVTable)
            m_toplevel->throwError(errors::kError1001, m_core->newStringLatin1("ObjectClass::newObject"));
        const Traits* traits = m_objectVTable->traits();
        m_objectTableOffset = traits == m_core->objectTraits() ? ScriptObject::inlineTableOffset(traits) : 0;
    }
    return ScriptObject::create(m_objectVTable, m_objectClass->prototypePtr());
}

ArrayObject* JSONTextParser::newArray()
{
    if (!m_arrayClass) [[unlikely]] {
        m_arrayClass = arrayClassOf(m_toplevel);
        if (!m_arrayClass)
            m_toplevel->throwError(errors::kError1001, m_core->newStringLatin1("ArrayClass::newArray"));
    }
    return m_arrayClass->newArray();
}

} // namespace tvmplus
