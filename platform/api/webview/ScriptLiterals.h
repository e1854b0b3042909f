// platform/api/webview/ScriptLiterals.h
//
// Texts written as page-script string literals, over any character type
// (the script half quotes UTF-16 text, the older natives UTF-8 bytes): the
// older escaping takes only line ends and quotation marks; the full one is
// a JSON string literal's, the slash escaped too, and any other unit below
// 32 as \u followed by four upper-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace tvmplus::scriptliterals {

struct Escape {
    char unit;
    std::string_view text;
};

inline constexpr Escape kPlainEscapes[] = { { '\n', "\\n" }, { '\r', "\\r" }, { '"', "\\\"" } };
inline constexpr Escape kFullEscapes[] = { { '\b', "\\b" }, { '\t', "\\t" }, { '\n', "\\n" }, { '\f', "\\f" },
    { '\r', "\\r" }, { '"', "\\\"" }, { '/', "\\/" }, { '\\', "\\\\" } };

// text with its units escaped, without surrounding quotation marks.
template <class Char> std::basic_string<Char> escape(std::basic_string_view<Char> text, bool full)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::basic_string<Char> out;
    for (const Char unit : text) {
        const Escape* found = nullptr;
        for (const Escape& escape : kFullEscapes)
            if (full && unit == Char(escape.unit))
                found = &escape;
        for (const Escape& escape : kPlainEscapes)
            if (!full && unit == Char(escape.unit))
                found = &escape;
        if (found)
            out.append(found->text.begin(), found->text.end());
        else if (full && unit < Char(0x20) && unit >= Char(0))
            out += { Char('\\'), Char('u'), Char('0'), Char('0'), Char(kHex[unit >> 4]),
                Char(kHex[unit & 15]) };
        else
            out += unit;
    }
    return out;
}

} // namespace tvmplus::scriptliterals
