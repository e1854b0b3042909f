#include "player/core/platform/HostPattern.h"

#include <cstring>

namespace {

// Four dot-separated parts of digits and '*', each without '*' at most 255.
bool isDottedIPv4Pattern(const char* pattern)
{
    int parts = 0;
    const char* at = pattern;
    while (true) {
        const char* start = at;
        bool star = false;
        unsigned value = 0;
        while ((*at >= '0' && *at <= '9') || *at == '*') {
            if (*at == '*')
                star = true;
            else if (value <= 255)
                value = value * 10 + unsigned(*at - '0');
            ++at;
        }
        if (at == start || (!star && value > 255))
            return false;
        ++parts;
        if (parts == 4)
            return *at == 0;
        if (*at != '.')
            return false;
        ++at;
    }
}

} // namespace

bool hostMatchesPattern(const char* host, const char* pattern)
{
    if (!host || !pattern)
        return false;
    if (std::strchr(pattern, '*') && isDottedIPv4Pattern(pattern))
        return false;
    size_t h = std::strlen(host);
    size_t p = std::strlen(pattern);
    if (h <= 1 || p == 0)
        return false;
    char previous = 0;
    bool first = true;
    while (p > 0 && h > 0) {
        char pc = pattern[p - 1];
        if (pc == '*')
            return first || previous == '.';
        if (pc != host[h - 1])
            return false;
        previous = pc;
        first = false;
        --p;
        --h;
    }
    // The pattern ran out while host characters remain: no match. The host
    // ran out with every pair equal: a match, whatever the pattern has left.
    return h == 0;
}

bool hostMatchesPattern(const char* host, const ConfigDomainList& patterns)
{
    if (!host)
        return false;
    for (const VexaString& pattern : patterns)
        if (hostMatchesPattern(host, pattern.c_str()))
            return true;
    return false;
}
