// text/classic/CssText.h
//
// The CSS text of style sheets: rules of up to 16 selectors, each a plain
// list of declarations (property name rewritten from "font-size" to
// "fontSize", value kept as written up to its end); font-family lists; and
// "#RRGGBB" colours. There is no descendant selector, no shorthand colour
// and no escape; every read stays inside the given length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace csstext {

struct Style {
    std::string selector; // lower-cased
    std::vector<std::pair<std::string, std::string>> properties; // in order; a name set again is replaced
};

// Parses text into styles, one per selector in order of first appearance
// (a later rule with a selector already seen replaces that style's
// properties with its own). False on a syntax error; out is then empty.
bool parseCss(const char* text, size_t length, std::vector<Style>* out);

// The font list with generic names replaced ("sans-serif" "_sans", "serif"
// "_serif", "mono" "_typewriter"), items joined by ','; false when no name
// results.
bool parseFontFamily(const char* text, size_t length, std::string* out);

// "#" and up to six hexadecimal digits, then only spaces; anything else 0.
uint32_t parseColor(const char* text, size_t length);

// The first position at or after p that is neither CSS space (tab, line
// feed, carriage return, space) nor inside a comment.
const char* skipCssSpace(const char* p, const char* end);

} // namespace csstext
