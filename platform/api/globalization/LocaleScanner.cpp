// platform/api/globalization/LocaleScanner.cpp
#include "platform/api/globalization/LocaleScanner.h"

namespace globalization {

namespace {

// Classifies bytes and cuts one token per call; a caller walks a name by passing the returned next
// as the following position. The terminating zero has kind 0, so it ends a token. For "en-US",
// position 2 gives Dash, offset 3, length 2 and next 5.
int kindOf(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return kTokenLetters;
    if (c >= '0' && c <= '9')
        return kTokenDigits;
    return 0;
}

} // namespace

LocaleToken scanLocaleToken(const char* name, uint32_t position)
{
    LocaleToken token;
    switch (name[position]) {
    case ',':
    case ';':
        token.separator = TokenSeparator::Semicolon;
        ++position;
        break;
    case '=':
        token.separator = TokenSeparator::Equals;
        ++position;
        break;
    case '@':
        token.separator = TokenSeparator::At;
        ++position;
        break;
    case '_':
    case '-':
        token.separator = TokenSeparator::Dash;
        ++position;
        break;
    default:
        break;
    }
    token.first = kindOf(name[position]);
    // The separator may already be set here while next is still 0, so a caller has to test found
    // before moving on.
    if (!token.first)
        return token;
    token.found = true;
    token.offset = position;
    uint32_t end = position + 1;
    while (const int kind = kindOf(name[end])) {
        token.others |= kind;
        ++end;
    }
    token.length = end - position;
    token.next = end;
    return token;
}

} // namespace globalization
