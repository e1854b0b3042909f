// net/access/UrlText.cpp: the free URL text functions.
#include "net/access/UrlText.h"

#include "net/access/IPAddress.h"
#include "net/access/UrlResolution.h"

#include <cctype>
#include <cstring>

using urltext::hexValue;
using urltext::isLetter;
using urltext::lowerAscii;
using urltext::startsNoCase;

namespace {

// Takes URL text apart and puts it together again: joining references, normalising hosts, ports
// and dot segments, and turning URLs into paths or comparison forms. Scheme tests go through
// afterPrefix or startsNoCase, and canonicalizeAddressInURL relies on the pointers that
// afterPrefix and parseHostAndPort return into the caller's own text. No state is kept between
// calls, so the functions can be called in any order. Those that fill an out string reset it
// before they judge the input.
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The canonical text of host when it is an address in the given mode.
bool canonicalAddressText(const std::string& host, int32_t mode, std::string& out)
{
    // out is written only when the parse succeeds, so a caller may try a second mode with the same
    // string, as hostToHttpURL does.
    IPAddress address;
    if (!address.parse(host.c_str(), mode))
        return false;
    out = address.toText();
    return true;
}

} // namespace

namespace urltext {

const char* afterPrefix(const char* text, const char* prefix)
{
    if (!text)
        return nullptr;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return startsNoCase(text, prefix) ? text + std::strlen(prefix) : nullptr;
}

} // namespace urltext

using urltext::afterPrefix;
using urltext::hasPrefix;

std::string combineURL(const char* base, const char* relative, bool hierarchical)
{
    base = base ? base : "";
    relative = relative ? relative : "";
    // 1. A network-path reference takes the base's scheme.
    if (isSeparator(relative[0]) && isSeparator(relative[1]) && *base && !hasPrefix(base, "file:")) {
        size_t run = 0;
        while (isLetter(base[run]) || std::isdigit(static_cast<unsigned char>(base[run])) || base[run] == '+'
            || base[run] == '-' || base[run] == '.')
            ++run;
        if (run > 0 && base[run] == ':')
            return std::string(base, run + 1) + relative;
    }
    // 2. A UNC path or a text with its own scheme stands alone.
    if (relative[0] == '\\' && relative[1] == '\\')
        return relative;
    // Only a ':' before the first '/' or '?' marks a scheme: "mailto:x" stands alone, while
    // "a/b:c" is still joined to the base.
    const size_t head = std::strcspn(relative, "/?");
    if (std::memchr(relative, ':', head))
        return relative;
    // 3. The base's root: through the first '/' after the authority.
    std::string result = base;
    size_t rootLength = 0;
    const size_t slashes = result.find("//");
    if (slashes != std::string::npos) {
        const size_t slash = result.find('/', slashes + 2);
        if (slash == std::string::npos) {
            result += '/';
            rootLength = result.size();
        } else {
            rootLength = slash + 1;
        }
    }
    // 4. An absolute path replaces all after the root.
    if (relative[0] == '/') {
        result.erase(rootLength);
        // The root already ends in '/', so the reference's own first '/' is skipped. Without a
        // root the whole base was erased and the reference is used as written.
        result += rootLength ? relative + 1 : relative;
        return result;
    }
    // 5. The base's query goes; a '?' inside the root is the authority's
    // and stays, so the root is never cut.
    const size_t query = result.find('?', rootLength);
    if (query != std::string::npos)
        result.erase(query);
    if (hierarchical) {
        const size_t last = result.rfind('/');
        if (last != std::string::npos && last + 1 >= rootLength)
            result.erase(last + 1);
        while (startsNoCase(relative, "../")) {
            relative += 3;
            if (result.size() <= rootLength)
                continue;
            // The search starts before the closing '/', which would otherwise be found again and
            // nothing would be removed.
            const size_t previous = result.rfind('/', result.size() - 2);
            result.erase(
                previous == std::string::npos || previous + 1 < rootLength ? rootLength : previous + 1);
        }
    } else {
        // 6. Joined with one '/' between.
        const size_t relativeLength = std::strlen(relative);
        if (!result.empty() && result.back() != '/' && relativeLength && relative[relativeLength - 1] != '/')
            result += '/';
    }
    return result + relative;
}

void stripDefaultPort(const char* text, std::string& out)
{
    out = text ? text : "";
    if (!text)
        return;
    const UrlResolution url(text, nullptr, false);
    // The text must contain the port as well as resolve to it. The comparison with port() keeps
    // ":8080", which also contains ":80", from counting as the default port.
    if (hasPrefix(text, "http:") && url.port() == 80 && std::strstr(text, ":80"))
        out = "http://" + url.host() + url.path();
    else if (hasPrefix(text, "https:") && url.port() == 443 && std::strstr(text, ":443"))
        out = "https://" + url.host() + url.path();
}

bool canonicalizeAddressInURL(std::string& url)
{
    // text, authority and rest all point into url's buffer, so url must not change until the new
    // text is complete.
    const char* text = url.c_str();
    const char* authority = nullptr;
    for (const char* prefix : { "http://", "https://", "ftp://", "xmlsocket://" })
        if ((authority = afterPrefix(text, prefix)))
            break;
    if (!authority)
        return false;
    std::string host;
    int32_t port = -1;
    const char* rest = parseHostAndPort(authority, host, port);
    std::string canonical;
    // A host that is a name, or an address not in the form this mode accepts, leaves url
    // untouched.
    if (!rest || !canonicalAddressText(host, IPAddress::kBracketsRequired, canonical))
        return false;
    // A port out of range is left for the load to refuse: dropping it
    // would send the request somewhere else.
    if (port > 65535)
        return false;
    // Everything before the authority is copied as written, with any leading space and the
    // scheme's letter case.
    std::string rebuilt(text, size_t(authority - text));
    rebuilt += canonical;
    // rest[-1] is the last character the parser consumed: a digit when the port had digits, else
    // the ':' itself. A written ":0080" comes back as ":80".
    if (port >= 0 && std::isdigit(static_cast<unsigned char>(rest[-1])))
        rebuilt += ":" + std::to_string(port);
    else if (port >= 0)
        // A ':' without digits stays as written: read as port 0 it would
        // name another port than the default the text means.
        rebuilt += ':';
    rebuilt += rest;
    url = rebuilt;
    return true;
}

bool hasUnbracketedColon(const char* text)
{
    if (!text)
        return false;
    // The first of the two characters decides: "h:80" gives true, "[::1]:80" false. Text with
    // neither stops at its terminator and gives false.
    const size_t stop = std::strcspn(text, ":[");
    return text[stop] == ':';
}

void hostToHttpURL(std::string& text)
{
    if (hasUnbracketedColon(text.c_str()))
        return;
    std::string canonical;
    // The bare form is tried before the bracketed one; whichever parses supplies the canonical
    // text, and a plain host name fails both and is kept as written.
    if (canonicalAddressText(text, IPAddress::kBareOnly, canonical)
        || canonicalAddressText(text, IPAddress::kBracketsRequired, canonical))
        text = "http://" + canonical;
    else
        text = "http://" + text;
}

// Example: "[::1]:80/x" gives the host "[::1]", brackets included, port 80 and a result pointing
// at "/x".
const char* parseHostAndPort(const char* text, std::string& outHost, int32_t& outPort)
{
    outHost.clear();
    outPort = -1;
    if (!text)
        return nullptr;
    const char* at = text;
    // Colons inside brackets belong to the address, so the scan for a port starts only after the
    // ']'.
    if (*at == '[') {
        const char* close = std::strchr(at, ']');
        if (!close)
            return nullptr;
        at = close + 1;
    }
    while (*at && *at != '/' && *at != ':')
        ++at;
    outHost.assign(text, size_t(at - text));
    if (*at != ':')
        return at;
    ++at;
    // No digit is added once the value is above 65535, so it peaks at 655359 and the cast to
    // int32_t cannot overflow; the remaining digits are still consumed.
    int64_t port = 0;
    while (*at >= '0' && *at <= '9') {
        // Held above the range once past it: the caller refuses it.
        if (port <= 65535)
            port = port * 10 + (*at - '0');
        ++at;
    }
    outPort = int32_t(port);
    return at;
}

void decodeEncodedDotsAndSlashes(const char* text, std::string& out)
{
    // text must not point into out, which is emptied before text is read.
    out.clear();
    for (const char* at = text ? text : ""; *at;) {
        // A single pass that does not look at its own output again: "%2E%2e%2fa" gives "../a",
        // while "%252e" stays as it is.
        if (startsNoCase(at, "%2e")) {
            out += '.';
            at += 3;
        } else if (startsNoCase(at, "%2f")) {
            out += '/';
            at += 3;
        } else {
            out += *at++;
        }
    }
}

namespace {

// Whether [begin, end) is exactly two dots, each '.' or "%2e".
bool isDotDot(const char* begin, const char* end)
{
    // One is counted per dot, however it is written: ".%2E" gives 2, an empty segment 0 and "..."
    // 3, so only the first matches.
    int dots = 0;
    for (const char* at = begin; at < end; ++dots) {
        if (*at == '.')
            at += 1;
        else if (end - at >= 3 && startsNoCase(at, "%2e"))
            at += 3;
        else
            return false;
    }
    return dots == 2;
}

} // namespace

bool collapseDotDotSegments(const char* text, std::string& out)
{
    out.clear();
    const char* scheme = text ? std::strstr(text, "://") : nullptr;
    if (!scheme)
        return false;
    const char* rest = scheme + 3;
    // The query is set aside and appended unchanged, so dots and slashes in it neither climb nor
    // count as separators.
    const char* query = std::strchr(rest, '?');
    const char* end = query ? query : rest + std::strlen(rest);
    struct Segment {
        const char* begin;
        const char* end;
    };
    // At most 98 separators pass the check below, which makes 99 segments, so the array cannot
    // overflow. Raising that limit means enlarging the array.
    Segment segments[100];
    int count = 0;
    int separators = 0;
    for (const char* at = rest;;) {
        const char* stop = at;
        while (stop < end && *stop != '/')
            ++stop;
        // Only ".." is special; "." and empty segments are stored like others, which is what keeps
        // a closing '/' in the result.
        if (isDotDot(at, stop)) {
            // The authority is the first segment and cannot be climbed.
            if (count < 2)
                return false;
            --count;
        } else {
            segments[count++] = { at, stop };
        }
        if (stop == end)
            break;
        if (++separators > 98)
            return false;
        at = stop + 1;
    }
    out.assign(text, size_t(rest - text));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '/';
        out.append(segments[i].begin, size_t(segments[i].end - segments[i].begin));
    }
    if (query)
        out += query;
    return true;
}

bool hasNonAsciiBeforeQuery(const char* text)
{
    // The cast matters where char is signed: a byte of 128 or more would be negative there and
    // fail the comparison.
    for (const char* at = text ? text : ""; *at && *at != '?'; ++at)
        if (static_cast<unsigned char>(*at) >= 128)
            return true;
    return false;
}

bool normalizeLocalNavigationURL(const char* text, std::string& out)
{
    out.clear();
    if (!text)
        return false;
    std::string copy(text);
    // find gives npos when the character is absent, and erase would throw for that position; the
    // minimum turns it into an erase of nothing.
    copy.erase(std::min(copy.find('?'), copy.size()));
    copy.erase(std::min(copy.find('#'), copy.size()));
    size_t schemeLength = 0;
    // Drive paths ("C:" or "C|") and UNC paths keep their backslashes; only the last branch turns
    // them into '/'.
    if (copy.size() >= 2 && isLetter(copy[0]) && (copy[1] == ':' || copy[1] == '|')) {
        schemeLength = 0;
    } else if (copy.compare(0, 2, "\\\\") == 0) {
        // The two leading backslashes are copied as a prefix, since the loop below would shrink
        // them to one.
        schemeLength = 2;
    } else {
        for (char& c : copy)
            if (c == '\\')
                c = '/';
        for (const char* prefix : { "file:////", "file:///", "file://" })
            if (startsNoCase(copy.c_str(), prefix)) {
                schemeLength = std::strlen(prefix);
                break;
            }
        if (schemeLength == 0) {
            const size_t mark = copy.find("://");
            schemeLength = mark == std::string::npos ? 0 : mark + 3;
        }
    }
    for (size_t i = 0; i < schemeLength; ++i)
        out += lowerAscii(copy[i]);
    // Of a run of separators the first is kept, whichever kinds follow and whether or not they
    // were encoded: "a/%5C/b" gives "a/b".
    bool lastWasSeparator = false;
    for (const char* at = copy.c_str() + schemeLength; *at;) {
        char c = *at;
        size_t length = 1;
        if (startsNoCase(at, "%2f")) {
            c = '/';
            length = 3;
        } else if (startsNoCase(at, "%5c")) {
            c = '\\';
            length = 3;
        }
        at += length;
        const bool separator = isSeparator(c);
        if (separator && lastWasSeparator)
            continue;
        lastWasSeparator = separator;
        out += c;
    }
    return true;
}

bool urlToLocalPath(const char* url, std::string& out, bool lowerCase, bool decode)
{
    out.clear();
    if (!url || !*url)
        return false;
    std::string text(url);
    if (lowerCase)
        for (char& c : text)
            c = lowerAscii(c);
    if (startsNoCase(text.c_str(), "file://")) {
        const size_t slash = text.find('/', 7);
        const char* at = slash == std::string::npos ? "" : text.c_str() + slash;
        while (*at) {
            // Each character is read only after the one before it matched, so a '%' at the end of
            // the text is not read past.
            const int high = at[0] == '%' ? hexValue(at[1]) : -1;
            const int low = high >= 0 ? hexValue(at[2]) : -1;
            // "%00" stays as written: a NUL would end the path early for
            // whoever reads it as text, naming another file than the URL.
            if (decode && low >= 0 && high * 16 + low != 0) {
                out += char(high * 16 + low);
                at += 3;
            } else {
                out += *at++;
            }
        }
    } else if (text.find(':') != std::string::npos) {
        // A colon-separated platform path: every ':' a '/', rooted.
        out = "/";
        for (char c : text)
            out += c == ':' ? '/' : c;
    } else {
        out = text;
    }
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return true;
}

std::string escapeURLForPlatform(const char* text)
{
    const char* begin = text ? text : "";
    const char* trim = " \t\r\n";
    // The test of *begin is needed because strchr also finds the terminator of trim; without it
    // the loop would run past the end of text.
    while (*begin && std::strchr(trim, *begin))
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && std::strchr(trim, end[-1]))
        --end;
    std::string out;
    // A '%' already there is not escaped again: "a b%20c" becomes "a%20b%20c".
    for (const char* at = begin; at < end; ++at)
        if (*at == ' ')
            out += "%20";
        else
            out += *at;
    return out;
}

int32_t webViewSchemeIndex(const char* scheme)
{
    // A name's position is the number returned, so reordering or inserting names changes the
    // results for callers.
    static constexpr const char* kNames[] = {
        "http",
        "https",
        "file",
        "data",
        "javascript",
        "about",
        "tel",
        "sms",
        "app",
        "app-storage",
    };
    if (!scheme)
        return 1000;
    const size_t length = std::strlen(scheme);
    // The lengths must agree because startsNoCase tests only a beginning: "https" would otherwise
    // match "http", and "app-storage" would match "app".
    for (int32_t i = 0; i < int32_t(std::size(kNames)); ++i)
        if (std::strlen(kNames[i]) == length && startsNoCase(scheme, kNames[i]))
            return i;
    return 1000;
}
