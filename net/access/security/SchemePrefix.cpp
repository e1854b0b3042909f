// net/access/security/SchemePrefix.cpp
#include "net/access/security/SchemePrefix.h"

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

const char* hasSchemePrefix(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return nullptr;
    while (isSpace(*text))
        ++text;
    for (; *prefix; ++prefix, ++text)
        if (lowerAscii(*text) != lowerAscii(*prefix))
            return nullptr;
    return text;
}
