// net/access/DotDotSegment.cpp
#include "net/access/DotDotSegment.h"

#include <cctype>
#include <cstddef>

namespace {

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
    if (at >= text.size())
        return 0;
    if (text[at] == '.')
        return 1;
    if (startsWithNoCase(text, at, "%2e"))
        return 3;
    if (startsWithNoCase(text, at, "%u002e"))
        return 6;
    if (startsWithNoCase(text, at, "%c0%ae"))
        return 6;
    return 0;
}

// The length of a separator at at, 0 when none.
size_t separatorAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    if (text[at] == '/' || text[at] == '\\')
        return 1;
    if (startsWithNoCase(text, at, "%2f") || startsWithNoCase(text, at, "%5c"))
        return 3;
    return 0;
}

} // namespace

bool containsDotDotSegment(std::string_view url, bool strict)
{
    if (strict) {
        const size_t query = url.find('?');
        if (query != std::string_view::npos)
            url = url.substr(0, query);
    }
    // A segment starts at the text's start or after a separator and ends at
    // a separator or the end.
    size_t at = 0;
    while (at <= url.size()) {
        const size_t first = dotAt(url, at);
        const size_t second = first ? dotAt(url, at + first) : 0;
        if (first && second) {
            const size_t end = at + first + second;
            if (end == url.size() || separatorAt(url, end))
                return true;
        }
        // On to the next segment.
        size_t next = at;
        while (next < url.size() && !separatorAt(url, next))
            ++next;
        if (next >= url.size())
            break;
        at = next + separatorAt(url, next);
    }
    return false;
}
