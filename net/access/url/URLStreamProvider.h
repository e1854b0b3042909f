// net/access/url/URLStreamProvider.h
//
// URLStreamProvider: the common base of the platform providers that fetch
// a URLStream's bytes. It holds what the stream asked for (the request)
// and the parts of the response it reports, and gives the rules every
// provider shares: which statuses succeed, how a redirect changes the
// method, how a URL text is sent, a file URL's path and whether a referer
// may go to a target.
//
// The provider reports to its stream through the stream's transport face
// (URLStreamHooks): headers received (the final response), redirected
// (whether a redirect may be followed), data, completed and failed.
#pragma once

#include "net/access/ASyncObject.h"
#include "net/access/URLStream.h"
#include "net/access/UrlResolution.h"

#include <cstdint>
#include <functional>
#include <string>

class ASyncManager;
class NetworkASync;
class URLStreamHooks;

// What the player gives its providers: the registry their messages find
// them by, the posting of a message to the player's thread, the URL
// mapping and the folders "app:/" and "app-storage:/" name.
struct URLProviderEnvironment {
    ASyncManager* manager = nullptr;
    const void* owner = nullptr;
    std::function<void(NetworkASync* message)> post;
    // A replacement path for a local URL; false when none.
    std::function<bool(const std::string& url, std::string& path)> mapUrl;
    std::string applicationDirectory;
    std::string storageDirectory;
};

struct URLStreamProviderRequest {
    UrlResolution url;
    std::string body;
    // The first line is the body's content type, then "Name: value" lines.
    std::string headerText;
    // 0x200: the body is a ZMF message.
    uint32_t flags = 0;
    static constexpr uint32_t kZmfBody = 0x200;
    int32_t contentVersion = 0;
    std::string method = "GET";
    std::string userAgent;
    URLStream::Options options;
    double idleTimeoutMs = 0;
    bool idleTimeoutGiven = false;
    bool synchronous = false;
    // The login for the request's own host and port; the password is a
    // secret: never logged.
    std::string loginUser;
    std::string loginPassword;
    bool deliverErrorBodies = false;
    bool contentTypeGiven = false;
    // The requesting content's URL, sent as the referer where the rule
    // allows it; empty when none.
    std::string requesterUrl;
    // The requester's policy sends a "Referer" of the header text in place
    // of requesterUrl.
    bool refererPassesThrough = false;
};

class URLStreamProvider : public ASyncObject, public URLStreamTransportHandle {
public:
    static constexpr const char* kDefaultUserAgent
        = "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) KorvathZarn/32.0";
    static constexpr const char* kVersionHeader = "x-vexa-version";
    static constexpr const char* kVersionText = "32,0,0,100";

    URLStreamProvider(const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks);
    ~URLStreamProvider() override;

    URLStreamProviderRequest request;

    // Begins the transfer: true when it completed or started.
    virtual bool start() = 0;
    // Goes on after the decision on a redirect.
    virtual bool resume(bool allowed) = 0;
    // Stops the transfer; nothing more is reported.
    virtual void close() = 0;
    // Closed with its player's objects: the transfer stops with it.
    void onClose() override { close(); }

    int32_t status() const { return m_status; }
    const std::string& finalUrl() const { return m_finalUrl; }
    bool closed() const { return m_closed; }

    // Status 0 or 200 to 299.
    static bool isSuccessStatus(int32_t status) { return status == 0 || (status >= 200 && status <= 299); }
    // A redirect with status: POST goes on as GET, GET and HEAD keep their
    // method; the body is dropped. False (not followed) for any other
    // method, and for POST answered 307 or 308, which ask to keep it.
    static bool applyRedirectMethodRule(int32_t status, std::string& method, std::string& body);
    // The percent-decoded path of a file URL ("file://" and any host part
    // removed).
    static std::string fileUrlToPath(const std::string& text);

protected:
    // A response's header lines become the stream's, in place of the last
    // response's.
    void storeResponseHeaders(const std::string& lines)
    {
        m_stream.responseHeaders = HttpHeaders(lines, HttpHeaders::kLines);
    }
    // Records the URL finally loaded.
    void setFinalUrl(const std::string& url) { m_finalUrl = url; }

    URLProviderEnvironment m_environment;
    URLStream& m_stream;
    URLStreamHooks& m_hooks;
    int32_t m_status = 0;
    bool m_closed = false;

private:
    std::string m_finalUrl;
};
