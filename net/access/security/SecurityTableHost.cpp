// net/access/security/SecurityTableHost.cpp
#include "net/access/security/SecurityTableHost.h"

#include "net/access/UrlResolution.h"

#include <chrono>

namespace {

// The host, or for a superdomain the host without its first label when
// two labels remain; an address literal stands for itself.
std::string domainKey(const char* url, bool exact)
{
    const UrlResolution parsed(url);
    if (!parsed.isValid())
        return url ? url : "";
    std::string host = parsed.host();
    if (!exact && UrlResolution::canonicalAddress(host).empty()) {
        const size_t dot = host.find('.');
        if (dot != std::string::npos && host.find('.', dot + 1) != std::string::npos)
            host = host.substr(dot + 1);
    }
    return parsed.scheme() + "://" + host;
}

} // namespace

bool SecurityTableHost::sameDomain(const char* a, const char* b, bool exact)
{
    // The scheme is not part of a domain: http and https content of one
    // host share it, and their records differ by security.
    std::string ka = domainKey(a, exact), kb = domainKey(b, exact);
    auto hostPart = [](const std::string& key) {
        const size_t at = key.find("://");
        return at == std::string::npos ? key : key.substr(at + 3);
    };
    const std::string ha = hostPart(ka);
    return !ha.empty() && ha == hostPart(kb);
}

std::string SecurityTableHost::localPathOf(const char* url)
{
    const UrlResolution parsed(url);
    if (!parsed.isValid() || parsed.schemeKind() != UrlResolution::kFile)
        return std::string();
    return parsed.path();
}

double SecurityTableHost::currentTimeMs()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
