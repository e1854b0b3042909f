// net/access/UrlText.h
//
// The free URL text functions the sandbox, the URL streams and the policy
// files call instead of parsing URL text themselves: joining a relative
// reference to a base, default-port removal, the canonical text of
// address hosts, dot segments, the comparison form of local navigation
// URLs, file URLs as local paths, and the web view's scheme numbers.
//
// "Prefix matching" throughout: ASCII case-insensitive, after the tested
// text's leading white space is skipped; stored text keeps that space.
#pragma once

#include <cstdint>
#include <string>

namespace urltext {

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// The value of a hexadecimal digit, -1 for any other character.
inline int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Whether text starts with word, ASCII case ignored (no space skipped).
inline bool startsNoCase(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
        if (lowerAscii(*text) != lowerAscii(*word))
            return false;
    return true;
}

// The position just after prefix in text under prefix matching, or null.
const char* afterPrefix(const char* text, const char* prefix);
inline bool hasPrefix(const char* text, const char* prefix)
{
    return afterPrefix(text, prefix) != nullptr;
}

} // namespace urltext

// relative joined to base; hierarchical drops the base's last segment and
// lets each leading "../" climb one more (never above the root).
std::string combineURL(const char* base, const char* relative, bool hierarchical);
// text without a written :80 on http or :443 on https.
void stripDefaultPort(const char* text, std::string& out);
// Rewrites an http, https, ftp or xmlsocket URL whose host is an address
// literal to the address's canonical text; true when it did.
bool canonicalizeAddressInURL(std::string& url);
// A bare host (or address) as "http://" and the host; text with a scheme
// (a ':' before any '[') is left as it is.
void hostToHttpURL(std::string& text);
// Whether text has a ':' with no '[' before it.
bool hasUnbracketedColon(const char* text);
// Reads "host[:port]" (a host in '[' ']' runs to its ']'): the position
// after the port digits or at the separator, null for an unclosed '['.
// outPort is -1 without ':', 0 for ':' without digits.
const char* parseHostAndPort(const char* text, std::string& outHost, int32_t& outPort);
// "%2e" to '.' and "%2f" to '/' (either case); the rest as it is.
void decodeEncodedDotsAndSlashes(const char* text, std::string& out);
// text with its ".." segments (literal or "%2e") taken out; false when it
// has no "://", more than 98 separators, or climbs above the authority.
bool collapseDotDotSegments(const char* text, std::string& out);
bool hasNonAsciiBeforeQuery(const char* text);
// The form two local navigation URLs are compared in; false for null.
bool normalizeLocalNavigationURL(const char* text, std::string& out);
// A file URL or colon-separated platform path as a POSIX path; false (out
// emptied) for null or empty text. Decoding leaves "%00" as written.
bool urlToLocalPath(const char* url, std::string& out, bool lowerCase, bool decode);
// text trimmed, with its spaces as "%20", for the platform's URL object.
std::string escapeURLForPlatform(const char* text);
// The web view's number of a scheme name (no ':'): 0 http .. 9
// app-storage, 1000 for null and every other name.
int32_t webViewSchemeIndex(const char* scheme);
