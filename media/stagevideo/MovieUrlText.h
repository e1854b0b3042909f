// media/stagevideo/MovieUrlText.h: the text checks the device's movie
// players make of a URL before they take it (the stage video's view and the
// video texture's player).
#pragma once

#include <cctype>
#include <string>

namespace movieurl {

inline std::string withoutLeadingSpace(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return text.substr(at);
}

// Text a URL parser takes: not empty, no white space, control or other
// character a URL never holds unescaped.
inline bool isUrlText(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`'
            || c == '{' || c == '|' || c == '}')
            return false;
    return true;
}

} // namespace movieurl
