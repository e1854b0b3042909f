// text/classic/base/TextFormatRecord.cpp
#include "text/classic/base/TextFormatRecord.h"

#include <string>

namespace {

// Characters that end a font name: they would break the HTML the name is
// written into and the names the platform looks fonts up by.
bool endsFontName(char16_t unit)
{
    return unit < 32 || unit == 127 || unit == u'"' || unit == u'<' || unit == u'>' || unit == u'\\';
}

void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | code >> 6));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | code >> 12));
        out.push_back(char(0x80 | (code >> 6 & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | code >> 18));
        out.push_back(char(0x80 | (code >> 12 & 0x3F)));
        out.push_back(char(0x80 | (code >> 6 & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void TextFormatRecord::setFont(const char16_t* name, int32_t length)
{
    int32_t end = 0;
    while (end < length && end < kMaxFontUnits && !endsFontName(name[end]))
        ++end;
    // A cut between the halves of a pair would leave half a character.
    if (end == kMaxFontUnits && end < length && isHighSurrogate(name[end - 1]) && isLowSurrogate(name[end]))
        --end;
    std::string text;
    for (int32_t i = 0; i < end; ++i) {
        const char16_t unit = name[i];
        if (isHighSurrogate(unit) && i + 1 < end && isLowSurrogate(name[i + 1])) {
            appendUtf8(text, 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(name[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(text, 0xFFFD); // an unpaired half has no UTF-8 form
        } else {
            appendUtf8(text, unit);
        }
    }
    font = text.c_str();
    specify(kFont);
}

void TextFormatRecord::setTabStops(const int32_t* values, int32_t count)
{
    tabStops.assign(values, values + (count > 0 ? count : 0));
    specify(kTabStops);
}
