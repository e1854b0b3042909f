// net/access/url/CocoaURLStreamProvider.h
//
// CocoaURLStreamProvider: the URL stream provider of this platform. Local
// URLs ("file:", "app:/", "app-storage:/") are read from their file: up to
// 64 KiB inside start, larger files on a reader thread in 64 KiB blocks
// unless the load is synchronous. Every other URL is fetched by a
// Zarn_PlayerURLAdapter. What the reader thread and the adapter hear comes
// back as messages on the player's thread (or, for a synchronous load, on
// the thread waiting in start), where the provider reports to its stream.
//
// Redirects are decided here: with followRedirects a redirect that the
// method rule allows is put to the stream (streamRedirected) and, when it
// agrees, fetched afresh; the login goes only to the request's own host
// and port. Otherwise the redirect is the final response.
//
// Invariants:
//  1. Messages of a transfer that was replaced (a followed redirect) or
//     closed are dropped: each carries its transfer's number.
//  2. Every report to the stream is made with the stream held, and the
//     release is the delivery's last act (the stream and this provider may
//     go with it).
//  3. The provider is never "finished" for its registry: its stream owns
//     and deletes it, which unregisters it.
#pragma once

#include "net/access/NetworkASync.h"
#include "net/access/url/URLStreamProvider.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class URLMessageSink;
class Zarn_PlayerURLAdapter;

class CocoaURLStreamProvider final : public URLStreamProvider {
public:
    // Local files up to this size are read inside start.
    static constexpr int64_t kSynchronousReadLimit = 0x10000;
    static constexpr size_t kBlock = 0x10000;
    // The error code of a failed local read.
    static constexpr int32_t kReadError = -36;

    static std::unique_ptr<CocoaURLStreamProvider> create(
        const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks);
    CocoaURLStreamProvider(
        const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks);
    ~CocoaURLStreamProvider() override;

    bool start() override;
    bool resume(bool allowed) override;
    void close() override;

    // The last transport error code (0: none).
    int32_t errorCode() const { return m_errorCode; }
    bool readerThreadStarted() const { return m_readerStarted; }
    // The transfer has ended (or none runs).
    bool finished() const { return m_finished; }
    bool isWorking() const override { return !m_finished && !m_closed; }

    // What a transfer or the reader thread tells the provider.
    struct Message;
    void deliver(Message& message);

private:
    bool startLocal();
    bool startHttp();
    // A transfer of the current URL, method and body.
    bool send();
    std::vector<std::string> requestHeaderLines(const UrlResolution& target) const;
    bool loginGoesTo(const UrlResolution& target) const;
    void readerBody();
    void post(NetworkASync* message);
    uint32_t id() const { return ASyncObject::id(); }

    void handleResponse(Message& message);
    void handleData(Message& message);
    void handleFinish();
    void handleError(int32_t code);
    void fail();

    std::shared_ptr<URLMessageSink> m_sink;
    std::unique_ptr<Zarn_PlayerURLAdapter> m_adapter;
    uint32_t m_transfer = 0;
    UrlResolution m_currentUrl;
    std::string m_method;
    std::string m_body;
    bool m_hasBody = false;
    int32_t m_errorCode = 0;
    int64_t m_expectedLength = -1;
    // Read by the registry's queries from other threads too.
    std::atomic<bool> m_finished { true };

    // The reader thread of a large local file.
    std::thread m_reader;
    int m_readerFile = -1;
    bool m_readerStarted = false;
    std::atomic<bool> m_stopReader { false };

    // A synchronous load's messages, delivered by the thread in start.
    std::mutex m_syncLock;
    std::condition_variable m_syncReady;
    std::deque<NetworkASync*> m_syncQueue;
};

struct CocoaURLStreamProvider::Message final : public NetworkASync {
    enum class Kind { Response, Data, Finish, Error };
    Message(uint32_t target, uint32_t transfer, Kind kind)
        : NetworkASync(target)
        , transfer(transfer)
        , kind(kind)
    {
    }
    void deliver(ASyncObject* target) override;

    // The transfer it comes from (messages of a replaced one are dropped).
    uint32_t transfer;
    Kind kind;
    int32_t status = 0;
    int32_t code = 0;
    int64_t expected = -1;
    std::string headers;
    std::string url;
    std::string location;
    std::string bytes;
};
