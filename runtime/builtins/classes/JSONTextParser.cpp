// runtime/builtins/classes/JSONTextParser.cpp
#include "runtime/builtins/classes/JSONTextParser.h"

#include "gen/errors/ErrorIds.h"
#include <cstring>
#include <string_view>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/NumberParse.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidJSONInput = 1132;
// Pending values room made with the parser: a few levels of small records.
constexpr size_t kInitialPending = 64;
// Integers of at most this many digits are exact as doubles.
constexpr int32_t kExactDigits = 15;

bool isDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

// The value of a hexadecimal digit, or -1.
int32_t hexValue(uint8_t b)
{
    if (isDigit(b))
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

// The unit a one-character escape stands for, or -1.
int32_t simpleEscape(uint8_t b)
{
    switch (b) {
    case '"':
        return '"';
    case '/':
        return '/';
    case '\\':
        return '\\';
    case 'b':
        return 0x08;
    case 'f':
        return 0x0C;
    case 'n':
        return 0x0A;
    case 'r':
        return 0x0D;
    case 't':
        return 0x09;
    default:
        return -1;
    }
}

// Bytes a string's text runs over with no step of its own: not the quote,
// the backslash, a control character, or a byte of 0x80 and above (which
// moves the unit bookkeeping of a UTF-8 copy).
struct PlainStringBytes {
    bool plain[256] = {};
    constexpr PlainStringBytes()
    {
        for (int b = 0x20; b < 0x80; ++b)
            plain[b] = b != '"' && b != '\\';
    }
};
constexpr PlainStringBytes kPlainStringBytes;

} // namespace

JSONTextParser::JSONTextParser(Toplevel* toplevel, String* text)
    : m_toplevel(toplevel)
    , m_core(m_toplevel->core())
    , m_source(text)
    , m_sourceIsBytes(!text->isWide())
    , m_pending(kInitialPending)
    , m_pendingRoot(m_core->gc(), m_pending.data(), m_pending.capacity() * sizeof(Atom))
    , m_recentKeysRoot(m_core->gc(), m_recentKeys, sizeof m_recentKeys)
{
    m_pending.clear();
    if (m_sourceIsBytes) {
        // The parser holds the source, which holds its characters.
        m_bytes = static_cast<const uint8_t*>(text->chars());
        m_length = text->length();
    } else {
        m_utf8.emplace(text);
        m_bytes = reinterpret_cast<const uint8_t*>(m_utf8->c_str());
        m_length = m_utf8->length();
    }
}

void JSONTextParser::pushPendingSlow(Atom value)
{
    // The vector moves to new storage without running a collection, so no
    // scan reads the root between the move and setMemory.
    m_pending.push_back(value);
    m_pendingRoot.setMemory(m_pending.data(), m_pending.capacity() * sizeof(Atom));
}

Atom JSONTextParser::parse()
{
    nextToken();
    const Atom value = parseValue();
    if (m_token != kEnd)
        fail();
    return value;
}

void JSONTextParser::fail()
{
    m_toplevel->raiseBuiltinError(builtinlib::classes::SyntaxError, kInvalidJSONInput);
}

// White space is tab, line feed, carriage return and space only.
void JSONTextParser::nextToken()
{
    while (m_position < m_length) {
        const uint8_t b = m_bytes[m_position];
        if (b != ' ' && b != '\t' && b != '\n' && b != '\r')
            break;
        ++m_position;
    }
    if (m_position >= m_length) {
        m_token = kEnd;
        return;
    }
    const uint8_t b = m_bytes[m_position];
    switch (b) {
    case '"':
        readString();
        return;
    case ',':
    case ':':
    case '[':
    case ']':
    case '{':
    case '}':
        m_token = char(b);
        ++m_position;
        return;
    case 'n':
        readLiteral("ull", kNull);
        return;
    case 't':
        readLiteral("rue", kTrue);
        return;
    case 'f':
        readLiteral("alse", kFalse);
        return;
    default:
        if (b == '-' || b == '.' || isDigit(b)) {
            readNumber();
            return;
        }
        fail();
    }
}

void JSONTextParser::nextKeyToken()
{
    m_keyExpected = true;
    nextToken();
    m_keyExpected = false;
}

// Only the literal's own letters are consumed: "nulla" fails at the "a".
void JSONTextParser::readLiteral(const char* rest, char token)
{
    ++m_position;
    for (const char* c = rest; *c; ++c) {
        if (m_position >= m_length || m_bytes[m_position] != uint8_t(*c))
            fail();
        ++m_position;
    }
    m_token = token;
}

String* JSONTextParser::textOf(int32_t start, int32_t end, bool ascii, int32_t unitDelta)
{
    if (ascii)
        return m_source->substring(start - unitDelta, end - unitDelta);
    return m_core->newStringUTF8(m_bytes + start, end - start);
}

void JSONTextParser::readString()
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
        const String* segment = textOf(start, end, false, segmentDelta);
        wide = wide || segment->isWide();
        const TextView units = segment->view();
        for (int32_t i = 0; i < segment->length(); ++i)
            m_units.push_back(char16_t(units.at(i)));
    };
    int32_t segmentStart = ++m_position;
    for (;;) {
        while (m_position < m_length && kPlainStringBytes.plain[m_bytes[m_position]])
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
        if (++m_position >= m_length)
            fail();
        const uint8_t escape = m_bytes[m_position++];
        int32_t unit = simpleEscape(escape);
        if (escape == 'u') {
            // Exactly one code unit: an escaped surrogate pair forms its
            // character by sitting next to its partner.
            if (int64_t(m_position) + 4 > m_length)
                fail();
            unit = 0;
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t digit = hexValue(m_bytes[m_position++]);
                if (digit < 0)
                    fail();
                unit = unit * 16 + digit;
            }
        }
        if (unit < 0)
            fail();
        wide = wide || unit > 0xFF;
        m_units.push_back(char16_t(unit));
        segmentStart = m_position;
        segmentAscii = true;
        segmentDelta = m_unitDelta;
    }
    m_token = kString;
    if (!escaped) {
        if (m_position == segmentStart)
            m_tokenValue = m_core->emptyString()->toAtom();
        else if (m_keyExpected && segmentAscii)
            // A key cut whole from the source (no decoding) is looked up in
            // the intern table from its bytes, which are Latin-1 text: most
            // keys repeat, and none then needs a string of its own.
            m_tokenValue = internKey(segmentStart, m_position)->toAtom();
        else
            m_tokenValue = textOf(segmentStart, m_position, segmentAscii, segmentDelta)->toAtom();
        ++m_position; // the closing quote
        return;
    }
    appendSegment(segmentStart, m_position);
    ++m_position; // the closing quote
    m_tokenValue = unitsToString(wide)->toAtom();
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

String* JSONTextParser::internKey(int32_t start, int32_t end)
{
    const uint8_t* bytes = m_bytes + start;
    const int32_t length = end - start;
    String*& recent = m_recentKeys[(uint32_t(length) * 31 + bytes[0] * 7u + bytes[length - 1]) % kRecentKeys];
    if (recent && !recent->isWide() && recent->length() == length
        && std::memcmp(recent->view().narrowUnits(), bytes, size_t(length)) == 0)
        return recent;
    recent = m_core->internStringLatin1Len(reinterpret_cast<const char*>(bytes), length);
    return recent;
}

void JSONTextParser::readDigits()
{
    if (m_position >= m_length || !isDigit(m_bytes[m_position]))
        fail();
    while (m_position < m_length && isDigit(m_bytes[m_position]))
        ++m_position;
}

// -? digits (. digits)? ([eE] [+-]? digits)?; leading zeros are accepted.
void JSONTextParser::readNumber()
{
    const int32_t start = m_position;
    const bool negative = m_bytes[m_position] == '-';
    if (negative)
        ++m_position;
    readDigits();
    const int32_t digitCount = m_position - start - (negative ? 1 : 0);
    if (digitCount <= kExactDigits
        && (m_position >= m_length
            || (m_bytes[m_position] != '.' && m_bytes[m_position] != 'e' && m_bytes[m_position] != 'E'))) {
        // Digits alone: their value is an integer below 10^15, exact as a
        // double, which is what the general conversion gives (-0 too).
        uint64_t magnitude = 0;
        for (int32_t i = m_position - digitCount; i < m_position; ++i)
            magnitude = magnitude * 10 + (m_bytes[i] - '0');
        m_token = kNumber;
        m_tokenValue = m_core->doubleToAtom(negative ? -double(magnitude) : double(magnitude));
        return;
    }
    if (m_position < m_length && m_bytes[m_position] == '.') {
        ++m_position;
        readDigits();
    }
    if (m_position < m_length && (m_bytes[m_position] == 'e' || m_bytes[m_position] == 'E')) {
        ++m_position;
        if (m_position < m_length && (m_bytes[m_position] == '+' || m_bytes[m_position] == '-'))
            ++m_position;
        readDigits();
    }
    const std::string_view digits(reinterpret_cast<const char*>(m_bytes) + start, size_t(m_position - start));
    m_token = kNumber;
    m_tokenValue = m_core->doubleToAtom(convertStringToNumber(digits, m_core->currentCompatibilityFlags()));
}

// Each level of nesting checks the native stack: the core reports an
// overflow (error 1023) before the stack runs out.
Atom JSONTextParser::parseValue()
{
    m_core->stackCheck(nullptr);
    switch (m_token) {
    case kString:
    case kNumber: {
        const Atom value = m_tokenValue;
        nextToken();
        return value;
    }
    case kNull:
        nextToken();
        return kNullObjectAtom;
    case kTrue:
        nextToken();
        return kTrueAtom;
    case kFalse:
        nextToken();
        return kFalseAtom;
    case '[':
        return parseArray();
    case '{':
        return parseObject();
    default:
        fail();
    }
}

// An array takes each element as it is parsed: its dense storage doubles,
// and a stored element has a count, so the zero-count reaps never have to
// keep a long run of waiting elements alive.
Atom JSONTextParser::parseArray()
{
    nextToken();
    ScriptObject* array = ObjectCreators::current()->newArray(m_toplevel, nullptr, 0);
    if (!array)
        m_toplevel->throwError(errors::kError1001, m_core->newStringLatin1("ArrayClass::newArray"));
    // A fresh array's dense part ends at its length, so each element is an
    // inline append: the same store as setting index `length`, without a
    // virtual call and the general store's checks per element.
    ArrayObject* dense = array->asArray();
    if (m_token != ']') {
        for (uint32_t length = 0;; ++length) {
            const Atom value = parseValue();
            if (dense)
                dense->push(value);
            else
                array->setUintProperty(length, value);
            if (m_token != ',')
                break;
            nextToken();
        }
        if (m_token != ']')
            fail();
    }
    nextToken();
    return array->toAtom();
}

Atom JSONTextParser::parseObject()
{
    nextKeyToken();
    const size_t first = m_pending.size();
    if (m_token != '}') {
        for (;;) {
            if (m_token != kString)
                fail();
            pushPending(m_tokenValue);
            nextToken();
            if (m_token != ':')
                fail();
            nextToken();
            const Atom value = parseValue();
            pushPending(value);
            if (m_token != ',')
                break;
            nextKeyToken();
        }
        if (m_token != '}')
            fail();
    }
    nextToken();
    ScriptObject* object = ObjectCreators::current()->newObject(m_toplevel);
    // Repeated keys count too: the hint is bounded by the text all the same.
    object->reserveDynamicMembers(uint32_t((m_pending.size() - first) / 2));
    // Members are stored in text order, so a repeated key overwrites the
    // earlier value. Storing allocates (interning, the table) but never
    // touches m_pending, which keeps the rest alive meanwhile. A plain
    // Object's members go straight into its table under the key the general
    // store would make of the name (`canonicalKey`): one table look-up per
    // object, and the key worked out once.
    AtomHashtable* table
        = object->traits() == m_core->objectTraits() && !object->traits()->hasFlag(Traits::kSeparateTable)
        ? object->getTable()
        : nullptr;
    for (size_t i = first; i < m_pending.size(); i += 2) {
        String* key = String::fromAtom(m_pending[i]);
        const Atom value = m_pending[i + 1];
        if (!table) {
            uint32_t index = 0;
            if (key->toArrayIndex(index))
                object->setUintProperty(index, value);
            else
                object->setAtomProperty(m_core->internString(key)->toAtom(), value);
            continue;
        }
        table->add(object->canonicalKey(key->toAtom(), true), value, m_toplevel);
    }
    m_pending.resize(first);
    return object->toAtom();
}

} // namespace tvmplus
