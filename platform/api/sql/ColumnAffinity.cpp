// platform/api/sql/ColumnAffinity.cpp
#include "platform/api/sql/ColumnAffinity.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sqlengine {

namespace {

// Packs four characters, the first in the top byte, to match the rolling window in affinityOfType.
// The array length of 5 counts the terminating zero, so a literal of another length does not
// compile.
constexpr uint32_t four(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8
        | uint32_t(uint8_t(s[3]));
}

// The engine's own numeric text: a whole number, or a real.
bool parseNumber(const std::string& text, SqlValue& out, bool& integerLiteral)
{
    const char* begin = text.c_str();
    while (std::isspace(uint8_t(*begin)))
        ++begin;
    if (!*begin)
        return false;
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // No progress means that the text does not start with a number; "nan" is something strtod
    // accepts and this rejects.
    if (end == begin || std::isnan(number))
        return false;
    while (std::isspace(uint8_t(*end)))
        ++end;
    if (*end)
        return false;
    // strtod takes hexadecimal and "inf"; the engine's syntax does not.
    for (const char* p = begin; p < end; ++p)
        if (std::isalpha(uint8_t(*p)) && *p != 'e' && *p != 'E')
            return false;
    // "12" counts as an integer literal, "12.0" and "1e3" do not. The value itself is handed back
    // as a real either way; convertNumeric turns whole ones into integers.
    integerLiteral = std::strpbrk(begin, ".eE") == nullptr;
    out.kind = SqlValue::kReal;
    out.real = number;
    return true;
}

// A real equal to its 64-bit truncation becomes an integer.
bool integral(double d, int64_t& out)
{
    // The upper bound is exclusive because 2^63 fits a double but not an int64_t, and casting it
    // would be undefined. Writing the test as a negation also turns NaN away.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    const auto i = int64_t(d);
    if (double(i) != d)
        return false;
    out = i;
    return true;
}

// The messages are string literals, so copying one of these into the caller's failure leaves a
// pointer that stays valid.
const ConversionFailure kNotNumeric = { 2300, "could not convert text value to numeric value." };
const ConversionFailure kNotDate = { 2301, "could not convert string value to date" };
const ConversionFailure kLossy
    = { 2302, "could not convert floating point value to integer without loss of data." };
const ConversionFailure kTooLong
    = { 2414, "could not convert blob value to ByteArray without loss of data." };

// Numeric, integer and real affinities share this path: whole values become integers in all three,
// and only kInteger refuses the others. Text "3.0" gives integer 3; "2.5" stays real 2.5 for
// kNumeric and kReal but fails with kLossy for kInteger.
bool convertNumeric(Affinity affinity, SqlValue& value, ConversionFailure& failure)
{
    if (value.kind == SqlValue::kInteger)
        return true;
    if (value.kind == SqlValue::kBlob) {
        failure = kNotNumeric;
        return false;
    }
    if (value.kind == SqlValue::kText) {
        bool integerLiteral = false;
        SqlValue parsed;
        if (!parseNumber(value.bytes, parsed, integerLiteral)) {
            failure = kNotNumeric;
            return false;
        }
        if (parsed.real == 0 && integerLiteral) {
            value = SqlValue { SqlValue::kInteger, 0, 0, {} };
            return true;
        }
        // From here value is the parsed real, and it stays so if the check below fails; the
        // original text is gone by then.
        value = parsed;
    }
    int64_t whole = 0;
    if (integral(value.real, whole)) {
        value = SqlValue { SqlValue::kInteger, whole, 0, {} };
        return true;
    }
    if (affinity == Affinity::kInteger) {
        failure = kLossy;
        return false;
    }
    return true;
}

bool convertDate(SqlValue& value, ConversionFailure& failure)
{
    // Numbers and blobs are stored as given; only text is read as a date.
    if (value.kind != SqlValue::kText)
        return true;
    // The engine's own date syntax, through its julianday() on a database
    // of the thread's own, made once.
    struct DateParser {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        DateParser()
        {
            if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr)
                == SQLITE_OK)
                sqlite3_prepare_v2(db, "SELECT julianday(?1)", -1, &stmt, nullptr);
        }
        ~DateParser()
        {
            // The statement goes first, because sqlite3_close refuses a connection that still has
            // one. Both calls accept null, which covers a failed open or prepare.
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
    };
    // One connection and statement per thread, so no lock is needed between conversions.
    thread_local DateParser parser;
    double day = 0;
    if (parser.stmt) {
        sqlite3_bind_text(parser.stmt, 1, value.bytes.data(), int(value.bytes.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(parser.stmt) == SQLITE_ROW)
            day = sqlite3_column_double(parser.stmt, 0);
        // Needed before the next call on this thread, as a statement that has been stepped and not
        // reset refuses new bindings.
        sqlite3_reset(parser.stmt);
    }
    // Unreadable text makes julianday() return NULL, which reads as 0.0, so 0 stands for failure,
    // as it does when no statement could be prepared. "2000-01-01 12:00" gives 2451545.0.
    if (day == 0) {
        failure = kNotDate;
        return false;
    }
    value = SqlValue { SqlValue::kReal, 0, day, {} };
    return true;
}

} // namespace

// Slides a window of the last four lower-cased characters over the type and looks for known
// fragments anywhere in it. "VARCHAR(10)" becomes text when the window holds "char"; a type
// without a known fragment stays numeric.
Affinity affinityOfType(const char* type)
{
    Affinity affinity = Affinity::kNumeric;
    if (!type)
        return affinity;
    uint32_t h = 0;
    for (const char* p = type; *p; ++p) {
        // The shift pushes the oldest character out of the 32 bits, so h holds just the last four.
        h = (h << 8) + uint32_t(std::tolower(uint8_t(*p)));
        if (h == four("char") || h == four("clob") || h == four("text")) {
            affinity = Affinity::kText;
            continue;
        }
        if (h == four("blob")) {
            // A blob fragment replaces only numeric or real, so "TEXTBLOB" stays text; the bool,
            // real and date fragments likewise act only while the affinity is still numeric.
            if (affinity == Affinity::kNumeric || affinity == Affinity::kReal) {
                affinity = Affinity::kNone;
                continue;
            }
        } else if (h == four("bool")) {
            if (affinity == Affinity::kNumeric)
                affinity = Affinity::kBoolean;
            continue;
        } else if (h == four("real") || h == four("floa") || h == four("doub") || h == four("date")) {
            if (affinity == Affinity::kNumeric) {
                affinity = h == four("date") ? Affinity::kDate : Affinity::kReal;
                continue;
            }
        } else if ((h & 0xFFFFFF) == (four("\0xml") & 0xFFFFFF)) {
            affinity = Affinity::kXml;
        }
        // These fragments override what was found before them. "XMLLIST" is first taken for kXml
        // at "xml", then becomes kXmlList one character later at "xmll".
        if (h == four("obje"))
            affinity = Affinity::kObject;
        else if (h == four("xmll"))
            affinity = Affinity::kXmlList;
        else if (h == four("stri"))
            affinity = Affinity::kText;
        else if (h == four("byte"))
            affinity = Affinity::kByteArray;
        else if (h == four("none"))
            affinity = Affinity::kNone;
        // Three letters, so the window's top byte is masked off. "int" wins over everything before
        // it and ends the scan: "CHARINT" is an integer type.
        if ((h & 0xFFFFFF) == (four("\0int") & 0xFFFFFF))
            return Affinity::kInteger;
    }
    return affinity;
}

bool byteArrayHeader(uint64_t n, std::string& header)
{
    // The low bit is set as a flag, and the length sits above it. For n = 5, v is 11 and the
    // header is 0C 0B.
    const uint64_t v = (n << 1) | 1;
    if (n >= (uint64_t(1) << 29))
        return false;
    header.assign(1, char(0x0C));
    if (v < 0x80) {
        header += char(v);
    } else if (v < 0x4000) {
        // Seven bits go in each byte, high ones first, with 0x80 marking that more follow. For n =
        // 100, v is 201 and the bytes are 81 49 after the marker.
        header += char(0x80 | (v >> 7));
        header += char(v & 0x7F);
    } else if (v < 0x200000) {
        header += char(0x80 | (v >> 14));
        header += char(0x80 | ((v >> 7) & 0x7F));
        header += char(v & 0x7F);
    } else {
        // In the four-byte form the last byte carries a full eight bits, hence shifts of 22, 15
        // and 8 where groups of seven would give 21, 14 and 7.
        header += char(0x80 | (v >> 22));
        header += char(0x80 | ((v >> 15) & 0x7F));
        header += char(0x80 | ((v >> 8) & 0x7F));
        header += char(v & 0xFF);
    }
    return true;
}

bool convertForAffinity(Affinity affinity, SqlValue& value, ConversionFailure& failure)
{
    // NULL is accepted unchanged for every affinity.
    if (value.kind == SqlValue::kNull)
        return true;
    switch (affinity) {
    case Affinity::kText:
        // Text and blobs stay as they are. The "!" in the engine's format keeps a decimal point on
        // whole reals, so 3.0 becomes "3.0" and not "3".
        if (value.kind == SqlValue::kInteger || value.kind == SqlValue::kReal) {
            char text[64];
            if (value.kind == SqlValue::kInteger)
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value.integer));
            else
                sqlite3_snprintf(int(sizeof text), text, "%!.15g", value.real);
            value = SqlValue { SqlValue::kText, 0, 0, text };
        }
        return true;
    case Affinity::kNumeric:
    case Affinity::kInteger:
    case Affinity::kReal:
        return convertNumeric(affinity, value, failure);
    case Affinity::kDate:
        return convertDate(value, failure);
    case Affinity::kBoolean:
        // Text counts by its length alone: an empty string is 0, and a non-empty one, "0" and
        // "false" included, is 1. Numbers become 1 unless they equal zero, and blobs pass
        // unchanged.
        if (value.kind == SqlValue::kText)
            value = SqlValue { SqlValue::kInteger, value.bytes.empty() ? 0 : 1, 0, {} };
        else if (value.kind == SqlValue::kInteger)
            value.integer = value.integer != 0;
        else if (value.kind == SqlValue::kReal)
            value = SqlValue { SqlValue::kInteger, value.real != 0, 0, {} };
        return true;
    case Affinity::kByteArray:
        if (value.kind == SqlValue::kBlob) {
            std::string header;
            if (!byteArrayHeader(value.bytes.size(), header)) {
                failure = kTooLong;
                return false;
            }
            // Puts the header before the data, so a 5-byte blob is stored as 7 bytes. Values that
            // are not blobs keep their form.
            value.bytes.insert(0, header);
        }
        return true;
    // No conversion for these here: the value is stored as it came.
    case Affinity::kNone:
    case Affinity::kObject:
    case Affinity::kXml:
    case Affinity::kXmlList:
        break;
    }
    return true;
}

} // namespace sqlengine
