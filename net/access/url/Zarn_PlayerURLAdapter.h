// net/access/url/Zarn_PlayerURLAdapter.h
//
// Zarn_PlayerURLAdapter: one HTTP transfer of a CocoaURLStreamProvider,
// run over libcurl on a network thread of its own. It turns what the
// transfer hears into messages for the provider (response, data, finish,
// error), which reach the provider on the player's thread through the
// message sink. It follows no redirect itself and answers a login
// challenge once, with the credentials it was given; the provider decides
// the rest.
//
// TLS is 1.2 or later with the peer's chain and host name checked; the
// certificate authorities are the system's, or the file that
// setTrustedCertificates names. Only http, https and ftp are fetched.
// Cookies live in memory, shared by every transfer of the process; proxies
// come from the environment.
//
// Thread safety: the transfer thread touches only the adapter's shared
// state; cancel may be called from any thread, and the adapter may go
// while its thread still runs (the thread keeps the state alive, and the
// sink drops what comes after the provider went).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NetworkASync;

// Where a transfer's messages go: the provider's post, cleared (under the
// lock) when the provider goes, so that a late message is deleted instead.
class URLMessageSink {
public:
    explicit URLMessageSink(std::function<void(NetworkASync*)> post)
        : m_post(std::move(post))
    {
    }
    void send(NetworkASync* message);
    void detach();

private:
    std::mutex m_lock;
    std::function<void(NetworkASync*)> m_post;
};

// What the provider gives one transfer.
struct URLTransferRequest {
    std::string url;
    std::string method;
    std::string body;
    bool hasBody = false;
    // Complete "Name: value" lines, sent as they are.
    std::vector<std::string> headers;
    bool manageCookies = true;
    bool authenticate = false;
    std::string user;
    std::string password; // a secret: never logged
    // 0: the transport's default.
    int64_t timeoutMs = 0;
};

// What a transfer posts: the provider's messages are made by these, so
// the adapter knows nothing of the provider's type.
struct URLTransferMessages {
    // status, header lines ("Name: value" CR LF), the response URL, the
    // expected length (-1: unknown) and the Location header (empty: none).
    std::function<NetworkASync*(
        int32_t status, std::string headers, std::string url, int64_t expected, std::string location)>
        response;
    std::function<NetworkASync*(std::string bytes)> data;
    std::function<NetworkASync*()> finish;
    std::function<NetworkASync*(int32_t code)> error;
};

// The response a transfer is hearing, line by line: a status line starts
// another (an interim 100, or the answer to a login challenge).
struct URLResponseHead {
    int32_t status = 0;
    std::string headers; // "Name: value" CR LF lines
    std::string location; // the Location header, empty when none
    // Takes one header line as the transport hands it (with or without its
    // CR LF); answers whether it started a new response.
    bool readLine(std::string line);
};

class Zarn_PlayerURLAdapter {
public:
    Zarn_PlayerURLAdapter(std::shared_ptr<URLMessageSink> sink, URLTransferMessages messages);
    ~Zarn_PlayerURLAdapter();
    Zarn_PlayerURLAdapter(const Zarn_PlayerURLAdapter&) = delete;
    Zarn_PlayerURLAdapter& operator=(const Zarn_PlayerURLAdapter&) = delete;

    // Starts the transfer's thread; false when it could not start.
    bool start(URLTransferRequest request);
    // The transfer stops at its next step and posts nothing more.
    void cancel();

    // The authorities TLS peers are checked against (a PEM file); empty:
    // the system's. A process setting, read when a transfer starts.
    static void setTrustedCertificates(const std::string& path);

    // Whether a transfer to host goes through a proxy, and which one: the
    // device's proxy settings answer it. Asked when each transfer starts;
    // while none is set, the transport's own reading of the environment
    // stands.
    using ProxyLookup = bool (*)(const char* host, bool secure, std::string& proxyHost, int& proxyPort);
    static void setProxyLookup(ProxyLookup lookup);
    static ProxyLookup proxyLookup();

    // The error code of a transfer error: the transport's code, negated.
    static int32_t errorCodeOf(int curlCode) { return -curlCode; }

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
