// net/access/UrlDomain.cpp: the security-domain key of a URL.
#include "net/access/UrlDomain.h"

#include "net/access/UrlResolution.h"
#include "player/core/base/VexaString.h"

namespace {

// The key of an http-family URL (its host, or the host without its first
// label).
std::string hostKey(const char* url, bool exact)
{
    UrlResolution parsed(url);
    const std::string& host = parsed.host();
    if (!UrlResolution::canonicalAddress(host).empty())
        return host;
    size_t trailing = 0;
    while (trailing < host.size() && host[host.size() - 1 - trailing] == '.')
        ++trailing;
    if (!exact) {
        size_t dots = 0;
        size_t leftmost = std::string::npos;
        size_t i = host.size();
        bool reachedStart = true;
        while (i > 0) {
            --i;
            if (host[i] == '%') {
                reachedStart = false;
                break;
            }
            if (host[i] == '.') {
                ++dots;
                leftmost = i;
            }
        }
        if (reachedStart && dots >= trailing + 2)
            return host.substr(leftmost + 1);
    }
    return host;
}

} // namespace

bool hasNetworkScheme(const char* url)
{
    for (const char* scheme : { "http://", "https://", "ftp://", "rtmp://" })
        if (VexaString::matchPrefixAfterSpace(url, scheme))
            return true;
    return false;
}

std::string xmlSocketPolicyURL(const char* url, bool exact)
{
    if (!url)
        return std::string();
    if (hasNetworkScheme(url))
        return hostKey(url, exact);
    if (const char* rest = VexaString::stripPrefix(url, "xmlsocket://"))
        return hostKey((std::string("http://") + rest + "/").c_str(), exact);
    UrlResolution parsed(url);
    if (parsed.isValid() && parsed.schemeKind() == UrlResolution::kNetworkFile)
        return hostKey(("http://" + parsed.host() + "/").c_str(), exact);
    return url;
}
