// net/access/url/URLStreamProvider.cpp: the rules every URL stream provider
// shares.
#include "net/access/url/URLStreamProvider.h"

#include "net/access/ASyncManager.h"
#include "net/access/url/LocalFilePath.h"

#include <cctype>

namespace {

// Holds the parts of a provider that do not depend on the platform: its registration, the redirect
// rule and the path of a file URL. A provider is listed with the environment's manager from
// construction to destruction, so a manager that is given must outlive it. The two static rules
// use no provider state, and the prefix test here ignores case.
bool schemeStartsWith(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i])))
            return false;
    return true;
}

} // namespace

URLStreamProvider::URLStreamProvider(
    const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks)
    : ASyncObject(environment.owner)
    , m_environment(environment)
    , m_stream(stream)
    , m_hooks(hooks)
{
    if (m_environment.manager)
        m_environment.manager->add(this);
}

URLStreamProvider::~URLStreamProvider()
{
    if (m_environment.manager)
        m_environment.manager->remove(this);
}

// Only POST looks at the status: POST with 303 becomes GET, while HEAD with 307 stays HEAD. On
// false, method and body are left as they were. Method names are compared in upper case only.
bool URLStreamProvider::applyRedirectMethodRule(int32_t status, std::string& method, std::string& body)
{
    if (method == "POST") {
        if (status == 307 || status == 308)
            return false;
        method = "GET";
    } else if (method != "GET" && method != "HEAD") {
        return false;
    }
    body.clear();
    return true;
}

std::string URLStreamProvider::fileUrlToPath(const std::string& text)
{
    std::string rest = text;
    if (schemeStartsWith(rest, "file://")) {
        rest = rest.substr(7);
        // A host part ("localhost", or any other) goes with it.
        const size_t slash = rest.find('/');
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    } else if (schemeStartsWith(rest, "file:")) {
        rest = rest.substr(5);
    }
    return decodePercentEscapes(rest);
}
