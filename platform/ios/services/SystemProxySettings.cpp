// platform/ios/services/SystemProxySettings.cpp
#include "platform/ios/services/SystemProxySettings.h"

#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "player/core/base/TMutex.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The process-wide record: what the device's settings said.
struct ProxyRecord {
    bool httpEnabled = false;
    std::string httpHost;
    int httpPort = 0;
    bool httpsEnabled = false;
    std::string httpsHost;
    int httpsPort = 0;
    std::vector<std::string> exceptions;
};

// Allocated on first use and never deleted, so a lookup that runs while static objects are being
// destroyed still finds a live mutex; record() does the same for the data.
TMutex& recordLock()
{
    static TMutex* lock = new TMutex;
    return *lock;
}

ProxyRecord& record()
{
    static ProxyRecord* kept = new ProxyRecord;
    return *kept;
}

// Digits only, at most 65535; -1 for anything else.
int portNumber(const std::string& text)
{
    // The length check comes first so that value stays below 100000 and cannot overflow: "65536"
    // passes it and gets -1 at the end, while "000080" is refused for its six digits.
    if (text.empty() || text.size() > 5)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : -1;
}

} // namespace

HttpProxyValues parseHttpProxy(const std::string& text)
{
    // The early returns below hand this back untouched, so a refused text is disabled, with an
    // empty host and port 0.
    HttpProxyValues values;
    std::string rest = text;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' counts, so a password that holds one is dropped whole: "u:p@q@h:80" leaves
    // "h:80".
    if (const size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    std::string host;
    std::string port;
    // Brackets keep an IPv6 address's colons out of the port split: "[::1]:8080" gives "::1" and
    // "8080", while "[::1]8080" is refused.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return values;
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return values;
            port = after.substr(1);
        }
    } else {
        const size_t colon = rest.rfind(':');
        // Without a colon the position is npos, and substr takes the whole text as the host.
        host = rest.substr(0, colon);
        if (colon != std::string::npos)
            port = rest.substr(colon + 1);
    }
    if (host.empty())
        return values;
    // Enabled means only that a host was found: "proxy:abc" is enabled with port 0, and getProxy()
    // turns it down later.
    values.enabled = true;
    values.host = host;
    // A port that is no number is a value of the wrong type: left out.
    values.port = port.empty() ? 0 : std::max(portNumber(port), 0);
    return values;
}

SystemProxySettings* SystemProxySettings::create()
{
    auto* settings = new SystemProxySettings;
    settings->refresh();
    // A watch that could start would add its source to the run loop here.
    settings->watchChanges();
    return settings;
}

namespace {

SystemProxySettings& processSettings()
{
    static SystemProxySettings* settings = SystemProxySettings::create();
    return *settings;
}

bool lookUpProxy(const char* host, bool secure, std::string& proxyHost, int& proxyPort)
{
    return processSettings().getProxy(host, secure, proxyHost, proxyPort);
}

} // namespace

void SystemProxySettings::install()
{
    // Called for its effect: the settings are read before the adapter is given a lookup that
    // depends on them.
    processSettings();
    Zarn_PlayerURLAdapter::setProxyLookup(&lookUpProxy);
}

SystemProxySettings::~SystemProxySettings() = default;

void SystemProxySettings::refresh()
{
    const char* text = std::getenv("http_proxy");
    // An unset variable gives a null pointer, which std::string must not be built from; the empty
    // text instead clears what an earlier refresh stored.
    const HttpProxyValues http = parseHttpProxy(text ? text : "");
    TMutex::Hold hold(recordLock());
    ProxyRecord& kept = record();
    // Host and port change under one hold, so getProxy() never pairs an old host with a new port.
    kept.httpEnabled = http.enabled;
    kept.httpHost = http.host;
    kept.httpPort = http.port;
}

bool SystemProxySettings::getProxy(const char* host, bool secure, std::string& proxyHost, int& proxyPort)
{
    TMutex::Hold hold(recordLock());
    const ProxyRecord& kept = record();
    if (!(secure ? kept.httpsEnabled : kept.httpEnabled))
        return false;
    // An exception matches the whole host name, ignoring case; a null host matches none.
    for (const std::string& exception : kept.exceptions)
        if (host && strcasecmp(exception.c_str(), host) == 0)
            return false;
    const std::string& chosen = secure ? kept.httpsHost : kept.httpHost;
    const int port = secure ? kept.httpsPort : kept.httpPort;
    if (chosen.empty() || port == 0)
        return false;
    // The caller's variables are written only on success; a false answer leaves them as they were.
    proxyHost = chosen;
    proxyPort = port;
    return true;
}
