// platform/ios/services/SystemProxySettings.h
//
// SystemProxySettings: the device's HTTP proxy, answered per host for the
// HTTP client. The device's settings are read once, when the process
// globals start: on this host from the environment's http_proxy
// ("[http://][user[:password]@]host:port[/]"; the credentials are not
// kept). Only the HTTP values are read, so secure requests never get a
// proxy, and there is no exception list. A proxy without a port, or with
// one that is not a number, is no proxy. The record is process-wide under
// one lock; the object itself holds nothing.
#pragma once

#include <string>

// The values of one proxy text.
struct HttpProxyValues {
    bool enabled = false;
    std::string host;
    int port = 0;
};

// Reads a proxy text; an empty or unreadable one is disabled.
HttpProxyValues parseHttpProxy(const std::string& text);

class SystemProxySettings {
public:
    // What watchChanges answers: the device tells of no changes.
    static constexpr int kWatchNotAvailable = 1001;

    // Makes the object, reads the settings, and watches for changes (which
    // this device never offers).
    static SystemProxySettings* create();
    // The process's settings, made on the first call (the process globals'
    // start), answering the HTTP client's proxy lookup from then on.
    static void install();
    void release() { delete this; }
    virtual ~SystemProxySettings();

    // Whether a request to host goes through a proxy, and which; secure
    // requests never do.
    virtual bool getProxy(const char* host, bool secure, std::string& proxyHost, int& proxyPort);
    virtual void refresh();
    virtual int watchChanges() { return kWatchNotAvailable; }

protected:
    SystemProxySettings() = default;
};
