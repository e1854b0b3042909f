// player/core/net/UrlClassification.cpp: URL classification.
#include "player/core/net/UrlClassification.h"

#include "net/access/UrlResolution.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/URLDecoding.h"

#include <algorithm>
#include <cstring>

namespace {

bool isAsciiAlnum(char c)
{
    // The ranges are spelled out, so the answer does not depend on the locale and bytes of 0x80
    // and above never match.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool isScriptURL(const char* url)
{
    if (!url)
        return false;
    static constexpr const char* kWrappers[] = { "pcast:", "feed:", "jar:", "mhtml:", "blob:" };
    const char* p = url;
    // Wrappers can be nested in any order, so passes repeat until one strips nothing. "jar:feed:x"
    // loses "jar:" in the first pass and "feed:" in the second, and the third ends the loop.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* wrapper : kWrappers) {
            if (const char* after = VexaString::matchPrefixAfterSpace(p, wrapper)) {
                p = after;
                stripped = true;
            }
        }
    }
    const char* colon = std::strchr(p, ':');
    if (!colon)
        return false;
    std::string scheme;
    // Characters other than letters and digits are left out, so a scheme broken up by spaces or
    // control characters is still recognised: "java script:" is read as "javascript".
    for (const char* q = p; q < colon; ++q)
        if (isAsciiAlnum(*q))
            scheme += *q;
    // The size test comes first because the pointer arithmetic would otherwise start before the
    // text. Both "javascript" and "vbscript" match by their last six letters.
    if (scheme.size() >= 6 && VexaString::stringsEqualNoCase(scheme.c_str() + scheme.size() - 6, "script"))
        return true;
    return VexaString::stripPrefixNoCase(scheme.c_str(), "data")
        || VexaString::stripPrefixNoCase(scheme.c_str(), "vscommand");
}

bool isWindowTarget(const char* target)
{
    // A null target counts as the empty name, so the answer for it is true.
    const char* text = target ? target : "";
    for (const char* name : { "", "_self", "_parent", "_top" })
        if (VexaString::stringsEqualNoCase(text, name))
            return true;
    return false;
}

bool isPortAllowed(int32_t port, int32_t kind)
{
    if (kind >= 2)
        return true;
    // Keep this list in ascending order, because the binary search below relies on it.
    static constexpr int32_t kBlocked[]
        = { 1, 7, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 25, 37, 42, 43, 53, 77, 79, 87, 95, 101, 102, 103,
              104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 139, 143, 179, 389, 465, 512, 513, 514, 515,
              526, 530, 531, 532, 540, 556, 563, 587, 601, 636, 993, 995, 2049, 4045, 6000 };
    // Ports 20 and 21 are in the list but are open to kind 1; for kind 0 they stay blocked.
    if (kind == 1 && (port == 20 || port == 21))
        return true;
    return !std::binary_search(std::begin(kBlocked), std::end(kBlocked), port);
}

namespace {

std::string normalisedForComparison(const char* url)
{
    VexaString decoded;
    URLDecodeOptions options;
    options.version = 10;
    // A null URL adds nothing here and so compares as empty text.
    decodeURLText(url, decoded, options);
    std::string text = decoded.c_str() ? decoded.c_str() : "";
    // Only one slash goes: "a//" becomes "a/", which still differs from "a".
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    UrlResolution parsed(text.c_str());
    if (parsed.isValid() && parsed.hasAuthority()
        && ((parsed.scheme() == "http" && parsed.port() == 80)
            || (parsed.scheme() == "https" && parsed.port() == 443))) {
        std::string path = parsed.path();
        if (path == "/" && text.find('/', parsed.scheme().size() + 3) == std::string::npos)
            path.clear();
        text = parsed.scheme() + "://" + parsed.host() + path;
    }
    return text;
}

} // namespace

bool urlsDiffer(const char* a, const char* b)
{
    // Case is ignored over the whole text, so paths that differ only in case count as equal too.
    return !VexaString::stringsEqualNoCase(
        normalisedForComparison(a).c_str(), normalisedForComparison(b).c_str());
}
