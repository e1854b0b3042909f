// platform/api/webview/XmlEntities.h
//
// The five XML entities both value forms of the external interface write
// and read, and their one-pass escape and unescape over any character type
// (the script half escapes UTF-16 text, the older natives UTF-8 bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tvmplus::xmlentities {

struct Entity {
    char character;
    std::string_view text;
};

inline constexpr Entity kEntities[]
    = { { '&', "&amp;" }, { '<', "&lt;" }, { '>', "&gt;" }, { '"', "&quot;" }, { '\'', "&apos;" } };

// Each of the five characters by its entity, in one pass (so no entity
// written is escaped again).
template <class Char> std::basic_string<Char> escape(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    for (const Char c : text) {
        const Entity* found = nullptr;
        for (const Entity& entity : kEntities)
            if (c == Char(entity.character))
                found = &entity;
        if (found)
            out.append(found->text.begin(), found->text.end());
        else
            out += c;
    }
    return out;
}

// Left to right, each entity back to its character; what it turns into is
// never read again, and any other ampersand stays.
template <class Char> std::basic_string<Char> unescape(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out;
    for (size_t i = 0; i < text.size();) {
        const Entity* found = nullptr;
        for (const Entity& entity : kEntities)
            if (text.size() - i >= entity.text.size()
                && std::equal(entity.text.begin(), entity.text.end(), text.begin() + std::ptrdiff_t(i),
                    [](char a, Char b) { return Char(a) == b; }))
                found = &entity;
        if (found) {
            out += Char(found->character);
            i += found->text.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace tvmplus::xmlentities
