// net/access/DotDotTraversal.cpp
#include "net/access/DotDotTraversal.h"

#include <cctype>
#include <cstddef>

namespace {

// Walks a URL segment by segment and keeps a folder depth, so that a step up is judged by where it
// stands. Each dot or separator, literal or escaped, is measured in characters and the scan moves
// on by that length. The helpers read the text at the given position unchecked, so it must lie
// inside the text.
bool startsWithNoCase(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// The length of a dot at at (literal or escaped), 0 when none.
size_t dotAt(std::string_view text, size_t at)
{
    if (text[at] == '.')
        return 1;
    for (std::string_view escaped : { "%2e", "%u002e", "%c0%ae" })
        if (startsWithNoCase(text, at, escaped))
            return escaped.size();
    return 0;
}

// The length of a separator at at, 0 when none.
size_t separatorAt(std::string_view text, size_t at)
{
    if (text[at] == '/' || text[at] == '\\')
        return 1;
    if (startsWithNoCase(text, at, "%2f") || startsWithNoCase(text, at, "%5c"))
        return 3;
    return 0;
}

} // namespace

bool hasDotDotTraversal(std::string_view url, bool strict)
{
    if (strict) {
        // The query names no folder. A ".." just before it still counts.
        const size_t query = url.find('?');
        if (query != std::string_view::npos)
            url = url.substr(0, query);
    }
    int depth = 0;
    size_t at = 0;
    while (true) {
        int dots = 0;
        bool other = false;
        size_t separator = 0;
        while (at < url.size() && !(separator = separatorAt(url, at))) {
            if (const size_t dot = dotAt(url, at)) {
                ++dots;
                at += dot;
            } else {
                other = true;
                ++at;
            }
        }
        // Two dots and nothing else make a step up; a lone dot or an empty segment leaves the
        // depth alone, while "..." or "a.." counts as a folder name. Without strict,
        // "a/b/c/../../../x" counts to 3, steps back to 2 and 1, and answers true at the third
        // step up.
        if (dots == 2 && !other) {
            if (strict || depth < 2)
                return true;
            --depth;
        } else if (other || dots > 1) {
            ++depth;
        }
        if (at >= url.size())
            return false;
        at += separator;
    }
}
