// net/access/security/SchemePrefix.cpp
#include "net/access/security/SchemePrefix.h"

namespace {

char schemeLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isSchemeSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// Text that ends early fails the comparison, because its closing zero differs from the prefix
// character still expected, so nothing past the end is read. For "  HTTP:x" and "http:" the answer
// points at "x".
const char* hasSchemePrefix(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return nullptr;
    while (isSchemeSpace(*text))
        ++text;
    for (; *prefix; ++prefix, ++text)
        if (schemeLower(*text) != schemeLower(*prefix))
            return nullptr;
    return text;
}
