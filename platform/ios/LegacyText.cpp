// platform/ios/LegacyText.cpp
#include "platform/ios/LegacyText.h"

#include "platform/ios/CodePage1252Table.h"
#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/MacRomanTable.h"
#include "platform/ios/TextConversions.h"
#include "runtime/gc/SystemAlloc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

char* newText(const std::string& bytes)
{
    auto* text = static_cast<char*>(VHgc::systemAlloc(bytes.size() + 1));
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = 0;
    return text;
}

char16_t* newUnits(const std::u16string& units)
{
    auto* text = static_cast<char16_t*>(VHgc::systemAlloc((units.size() + 1) * 2));
    std::memcpy(text, units.data(), units.size() * 2);
    text[units.size()] = 0;
    return text;
}

bool isWindowsLatin1(int kind, bool flag)
{
    return flag || kind == kTextCodePage1252 || kind == kTextLatin1System;
}

std::u16string decodeUtf8(const char* text)
{
    const uint32_t length = uint32_t(std::strlen(text));
    std::u16string units(utf8ToUtf16(text, length, nullptr, 0), u'\0');
    utf8ToUtf16(text, length, units.data(), uint32_t(units.size()));
    return units;
}

std::string latin1FromUtf8(const char* text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    std::string out;
    for (size_t at = 0; at < length;) {
        const uint8_t lead = bytes[at];
        if (lead < 0xC1) {
            out.push_back(char(lead));
            ++at;
            continue;
        }
        const bool follows = at + 1 < length && (bytes[at + 1] & 0xC0) == 0x80;
        if (lead <= 0xC3 && follows) {
            out.push_back(char(lead << 6 | (bytes[at + 1] & 0x3F)));
            at += 2;
            continue;
        }
        // One character: one of the code page's 0x80 to 0x9F, else '?'.
        size_t end = at + size_t(utf8SequenceLength(lead));
        if (end > length)
            end = length;
        const std::u16string unit = decodeUtf8(std::string(text + at, end - at).c_str());
        char byte = '?';
        for (int i = 0; i < 32 && unit.size() == 1; ++i)
            if (kCodePage1252Controls[i] == unit[0] && unit[0] >= 0x100)
                byte = char(0x80 + i);
        out.push_back(byte);
        at = end;
    }
    return out;
}

bool macRomanFromUtf8(const char* text, std::string& out)
{
    for (char16_t unit : decodeUtf8(text)) {
        if (unit < 0x80) {
            out.push_back(char(unit));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128 && found < 0; ++i)
            if (kMacRomanUpperHalf[i] == unit)
                found = i;
        if (found < 0)
            return false;
        out.push_back(char(0x80 + found));
    }
    return true;
}

// The iconv name of a Windows code page; most are "CP" and the number.
std::string iconvName(int codePage)
{
    struct Named {
        int codePage;
        const char* name;
    };
    static constexpr Named kNames[] = { { 10000, "MACINTOSH" }, { 20127, "ASCII" }, { 20866, "KOI8-R" },
        { 21866, "KOI8-U" }, { 28591, "ISO-8859-1" }, { 28592, "ISO-8859-2" }, { 28593, "ISO-8859-3" },
        { 28594, "ISO-8859-4" }, { 28595, "ISO-8859-5" }, { 28596, "ISO-8859-6" }, { 28597, "ISO-8859-7" },
        { 28598, "ISO-8859-8" }, { 28599, "ISO-8859-9" }, { 28603, "ISO-8859-13" }, { 28605, "ISO-8859-15" },
        { 50220, "ISO-2022-JP" }, { 50225, "ISO-2022-KR" }, { 51932, "EUC-JP" }, { 51936, "EUC-CN" },
        { 51949, "EUC-KR" }, { 52936, "HZ" }, { 54936, "GB18030" }, { 65000, "UTF-7" }, { 65001, "UTF-8" } };
    for (const Named& named : kNames)
        if (named.codePage == codePage)
            return named.name;
    return "CP" + std::to_string(codePage);
}

// An iconv converter, or the Mac Roman one for a page iconv lacks.
iconv_t openConverter(const char* to, const char* from)
{
    return iconv_open(to, from);
}

// Runs iconv over the whole input; false when a byte sequence is invalid
// for the source (or the converter fails otherwise).
bool convertAll(iconv_t converter, const char* in, size_t inBytes, std::string& out, bool replaceUnknown)
{
    char buffer[1024];
    auto* input = const_cast<char*>(in);
    while (inBytes > 0) {
        char* output = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(converter, &input, &inBytes, &output, &room);
        out.append(buffer, size_t(output - buffer));
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (errno == EILSEQ && replaceUnknown && inBytes >= 2) {
            // A character the target lacks: '?' in its place.
            out.push_back('?');
            const char16_t unit = char16_t(uint8_t(input[0]) | uint8_t(input[1]) << 8);
            const size_t skip = unit >= 0xD800 && unit <= 0xDBFF && inBytes >= 4 ? 4 : 2;
            input += skip;
            inBytes -= skip;
            continue;
        }
        return false;
    }
    char* output = buffer;
    size_t room = sizeof buffer;
    iconv(converter, nullptr, nullptr, &output, &room);
    out.append(buffer, size_t(output - buffer));
    return true;
}

} // namespace

char* utf8ToLegacy(const char* text, int kind, bool flag)
{
    if (!text)
        return newText("");
    if (isWindowsLatin1(kind, flag))
        return newText(latin1FromUtf8(text));
    std::string out;
    return newText(macRomanFromUtf8(text, out) ? out : "");
}

char16_t* legacyToUtf16(const char* bytes, int kind, bool flag, uint32_t* length)
{
    std::u16string units;
    const bool latin1 = isWindowsLatin1(kind, flag);
    for (const char* at = bytes; at && *at; ++at) {
        const uint8_t byte = uint8_t(*at);
        if (byte < 0x80)
            units.push_back(byte);
        else if (!latin1)
            units.push_back(kMacRomanUpperHalf[byte - 0x80]);
        else
            units.push_back(byte < 0xA0 ? kCodePage1252Controls[byte - 0x80] : char16_t(byte));
    }
    if (length)
        *length = uint32_t(units.size());
    return newUnits(units);
}

char* legacyToUtf8(const char* bytes, int kind, bool flag)
{
    if (!bytes || !*bytes)
        return newText("");
    if (isPlainAscii(bytes))
        return newText(bytes);
    char16_t* units = legacyToUtf16(bytes, kind, flag, nullptr);
    char* text = fromUTF16(units, false);
    VHgc::systemFree(units);
    return text;
}

char* codePageToUtf8(const char* bytes, int kind, bool flag)
{
    if (!bytes || !*bytes)
        return newText("");
    if (kind == kTextCodePage1252)
        return convertToUtf8(bytes, kTextCodePage1252, false);
    if (kind >= kTextMacRoman && kind <= kTextSystemCodePage)
        return legacyToUtf8(bytes, kind, kind == kTextSystemCodePage && flag);
    return newText("");
}

char* toPlatformEncodingCopy(const char* text, bool flag)
{
    if (!text || isPlainAscii(text))
        return newText(text ? text : "");
    return utf8ToLegacy(text, kTextSystemCodePage, flag);
}

char* utf16ToCodePage(const char16_t* text, int codePage)
{
    if (!text)
        return newText("");
    if (isUtf16CodePage(codePage))
        return reinterpret_cast<char*>(copyUtf16ForCodePage(text, codePage));
    iconv_t converter = openConverter(iconvName(codePage).c_str(), "UTF-16LE");
    if (converter == iconv_t(-1))
        converter = openConverter("MACINTOSH", "UTF-16LE");
    std::string out;
    const bool converted = converter != iconv_t(-1)
        && convertAll(
            converter, reinterpret_cast<const char*>(text), size_t(wideStrLen(text)) * 2, out, true);
    if (converter != iconv_t(-1))
        iconv_close(converter);
    return converted ? newText(out) : fromUTF16(text, false);
}

char16_t* codePageToUtf16(const char* bytes, int codePage)
{
    if (!bytes)
        return newUnits(u"");
    if (isUtf16CodePage(codePage))
        return copyUtf16ForCodePage(reinterpret_cast<const char16_t*>(bytes), codePage);
    iconv_t converter = openConverter("UTF-16LE", iconvName(codePage).c_str());
    if (converter == iconv_t(-1))
        converter = openConverter("UTF-16LE", "MACINTOSH");
    std::string out;
    const bool converted
        = converter != iconv_t(-1) && convertAll(converter, bytes, std::strlen(bytes), out, false);
    if (converter != iconv_t(-1))
        iconv_close(converter);
    if (!converted)
        return utf8ToUtf16Alloc(bytes);
    std::u16string units(out.size() / 2, u'\0');
    std::memcpy(units.data(), out.data(), units.size() * 2);
    return newUnits(units);
}

int systemCodePage()
{
    return 10000;
}
