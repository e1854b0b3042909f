// runtime/vm/core/GlobalFunctions.cpp: the native halves of the builtin
// library's global functions.
#include <cmath>
#include <string>

#include "runtime/vm/core/NumberParse.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/UriCodec.h"

namespace tvmplus {

namespace {

// Compatibility bit of content that encodes and decodes full Unicode in URIs.
constexpr uint32_t kCompatibilityFullUnicodeUri = 0x8000;

// The units of a text argument; a missing one reads as "null".
std::u16string unitsOf(TvmCore* core, String* s)
{
    if (!s)
        s = core->constant(ConstantString::null);
    // The String is read through charCodeAt one unit at a time into a buffer sized beforehand, so
    // the codecs and parsers below work on their own copy of UTF-16 units, with surrogate pairs
    // left as two separate units.
    std::u16string units(size_t(s->length()), u'\0');
    for (int32_t i = 0; i < s->length(); ++i)
        units[size_t(i)] = char16_t(s->charCodeAt(i));
    return units;
}

// Takes the byte output of the encoders, encodeUri and escapeText. The overload below takes the
// 16-bit output of the decoders, so the type of a caller's out variable decides which kind of
// string is made.
String* stringOf(TvmCore* core, const std::string& latin1)
{
    return core->newStringLatin1Len(latin1.data(), int32_t(latin1.size()));
}

String* stringOf(TvmCore* core, const std::u16string& units)
{
    return core->newStringUTF16(units.data(), int32_t(units.size()));
}

} // namespace

namespace {

// The compatibility flags are read afresh on each call, so the answer follows whatever flags are
// current when the script function runs.
UriOptions uriOptions(TvmCore* core, bool component)
{
    return { component, (core->currentCompatibilityFlags() & kCompatibilityFullUnicodeUri) != 0 };
}

} // namespace

String* Toplevel::decodeURI(String* text)
{
    return decodeWith(text, false, "decodeURI");
}
String* Toplevel::decodeURIComponent(String* text)
{
    return decodeWith(text, true, "decodeURIComponent");
}
String* Toplevel::encodeURI(String* text)
{
    return encodeWith(text, false, "encodeURI");
}
String* Toplevel::encodeURIComponent(String* text)
{
    return encodeWith(text, true, "encodeURIComponent");
}

// Shared body of the two decoders, which differ only in the component option and in functionName,
// used solely as the argument of error 1052. A false result from decodeUri means the text is
// malformed, and out is turned into a string only on success.
String* Toplevel::decodeWith(String* text, bool component, const char* functionName)
{
    std::u16string out;
    if (!decodeUri(unitsOf(m_core, text), uriOptions(m_core, component), out))
        throwURIError(1052, m_core->newStringLatin1(functionName));
    return stringOf(m_core, out);
}

String* Toplevel::encodeWith(String* text, bool component, const char* functionName)
{
    std::string out;
    if (!encodeUri(unitsOf(m_core, text), uriOptions(m_core, component), out))
        throwURIError(1052, m_core->newStringLatin1(functionName));
    return stringOf(m_core, out);
}

String* Toplevel::escape(String* text)
{
    std::string out;
    // Unlike the URI functions, this pair has no failure path: neither helper's outcome is tested
    // and no error is raised here.
    escapeText(unitsOf(m_core, text), out);
    return stringOf(m_core, out);
}

String* Toplevel::unescape(String* text)
{
    std::u16string out;
    unescapeText(unitsOf(m_core, text), out);
    return stringOf(m_core, out);
}

bool Toplevel::isNaN(double x)
{
    return std::isnan(x);
}

bool Toplevel::isFinite(double x)
{
    return std::isfinite(x);
}

double Toplevel::parseInt(String* text, int32_t radix)
{
    return parseRadixString(unitsOf(m_core, text), radix, false);
}

double Toplevel::parseFloat(String* text)
{
    // Left unset on purpose of the check below: it is read only after parseDecimal has returned
    // true, and a failed parse gives NaN instead.
    double value;
    if (!parseDecimal(unitsOf(m_core, text), value, false, m_core->currentCompatibilityFlags()))
        return std::nan("");
    return value;
}

bool Toplevel::isXMLName(Atom atom)
{
    return m_core->isXMLName(atom);
}

// Answers whether the behaviour change numbered n is on for the running content. Each known number
// selects one bit of the current flags: with flags 0x1008, 504525 and 574600 give true and 661330
// gives false.
bool Toplevel::bugzilla(int32_t n)
{
    uint32_t flag;
    switch (n) {
    case 504525:
        flag = 0x8;
        break;
    case 574600:
        flag = 0x1000;
        break;
    case 661330:
        flag = 0x20000;
        break;
    default:
        // Returning here for an unknown number also ensures that flag has a value whenever the
        // test below is reached.
        return false;
    }
    return (m_core->currentCompatibilityFlags() & flag) != 0;
}

} // namespace tvmplus
