// player/movie/ResolvedURLStream.h
//
// ResolvedURLStream: the URL stream that a Loader's stream and a script
// URLStream's stream share: the request's digest, a cached copy's path,
// the requester's and the owner's contexts and the URL as resolved when it
// opened, and the platform request's side of the load. Each kind gives the
// stream operations (opened, data, completion, failure, length, redirect,
// refused headers, start); the transport reaches them through the
// stream's second face, the URLStreamHooks it implements, so a transport
// feeds the stream itself rather than a target movie.
//
// Invariants:
//  1. A stream waiting for the player's network pump is in the pump's
//     queue only while it lives: it leaves the queue when it goes.
//  2. send() hands the stream to the player's transport at most once.
//  3. A stream disposed of while a call runs inside it (a listener closed
//     the load during a delivery, a check's answer refused it) is deleted
//     once the last such call returns (Pin), never under it.
#pragma once

#include "net/access/URLStream.h"
#include "net/access/URLStreamConsumer.h"
#include "net/access/UrlStreamSecurity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CorePlayer;
class SecurityContext;

class ResolvedURLStream : public URLStream, public URLStreamHooks {
public:
    explicit ResolvedURLStream(CorePlayer* player = nullptr)
        : m_player(player)
    {
    }
    ~ResolvedURLStream() override;

    // The request as sent: the platform request's side of the stream.
    struct Request {
        bool closed = false;
        std::string url;
        std::string headerText;
        int32_t status = -1;
        std::string responseUrl;
        std::string responseHeaderText;
        // The requesting content's record; null for a request without one.
        SecurityContext* requesterRecord = nullptr;
        std::string requesterIdentityUrl;
        // Some listener would receive "httpResponseStatus".
        bool responseStatusListener = false;
        // The URLRequest was made by application-sandbox content.
        bool applicationContent = false;
        // The login the player keeps for the URL's host; the user is empty
        // when there is none. The password is a secret: never logged.
        std::string loginUser;
        std::string loginPassword;
    } request;
    // Set while the stream is inside its own completion or failure.
    bool busy = false;
    // The request URL before a redirection to a cached file; empty when none.
    std::string firstUrl;

    std::string digest;
    std::string cachedPath;
    SecurityContext* requesterContext = nullptr;
    const void* ownerContext = nullptr;
    std::string resolvedUrl;

    CorePlayer* player() const { return m_player; }
    // The text before the first "?" (all of it without one).
    static std::string withoutQuery(const std::string& url);
    // The text after "mhtml:" (case-insensitive, after leading white space)
    // up to the first "!"; false when url has no such prefix.
    static bool mhtmlPart(const std::string& url, std::string* part);
    // The URL a response came from as the load's checks see it: the
    // request's own query in place of the response's when the request had
    // one, and of an "mhtml:" URL only its part up to the first "!".
    static std::string checkedResponseUrl(const std::string& requested, const std::string& given);
    // The names of the custom header lines of the request's header text
    // ("Name: value" lines; the first line may be the content type).
    std::vector<std::string> headerNames() const;

    virtual bool isTargetMovieStream() const { return false; }
    virtual void securityAnswer(UrlStreamSecurity* /*check*/, int32_t /*verdict*/) { }

    // The stream operations of each kind.
    virtual bool opened() = 0;
    virtual void dataReceived(const uint8_t* bytes, int32_t length) = 0;
    virtual void completed() = 0;
    virtual void failed() = 0;
    virtual void contentLengthKnown(int64_t length) = 0;
    // A redirect the transport met: whether to follow it.
    virtual bool redirect(const std::string& /*newUrl*/) { return true; }

    // Waits for the player's network pump, which starts it on a later frame.
    void queueForPump();
    // The pump's start (pinned): the kind's startLoad.
    bool start() final;
    virtual bool startLoad()
    {
        send();
        return true;
    }
    // Hands the request to the player's transport.
    void send();
    bool sent() const { return m_sent; }

    // The second face: what a transport calls while it feeds this stream.
    bool streamHeadersReceived(URLStream* stream) override;
    void streamPrepareTarget(URLStream*) override { }
    void streamDataArrived(URLStream* stream, const uint8_t* bytes, int32_t count) override;
    void streamCompleted(URLStream* stream, bool success) override;
    void streamFailed(URLStream* stream, int32_t httpStatus) override;
    bool streamRedirected(URLStream*, const std::string& newUrl) override;
    void holdStream(URLStream*) override { ++m_pins; }
    void releaseStream(URLStream*) override;

    // Held while a call runs inside the stream.
    class Pin {
    public:
        explicit Pin(ResolvedURLStream* stream)
            : m_stream(stream)
        {
            ++stream->m_pins;
        }
        ~Pin()
        {
            if (--m_stream->m_pins == 0 && m_stream->m_disposed)
                delete m_stream;
        }
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        ResolvedURLStream* m_stream;
    };
    // Deletes the stream now, or when its last pin goes.
    static void dispose(std::unique_ptr<ResolvedURLStream> stream);

protected:
    CorePlayer* m_player;

private:
    // The transport's last response into the request.
    void takeResponse();

    bool m_sent = false;
    int32_t m_pins = 0;
    bool m_disposed = false;
};
