// net/access/url/tests/ProviderHarness.h
//
// A provider with a stream that records what it is told, and the player's
// side of the message queue: posted messages wait until the test pumps
// them, as the player's message pass would.
#pragma once

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamConsumer.h"
#include "net/access/url/CocoaURLStreamProvider.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Serves as both the stream and its hooks, which is why make() passes it twice. Its callbacks
// write events as short texts that tests can compare in order.
class RecordingStream : public URLStream, public URLStreamHooks {
public:
    std::vector<std::string> events;
    std::string data;
    // Stays -1 when no headers event comes.
    int32_t statusAtHeaders = -1;
    std::string headersAtHeaders;
    bool followRedirect = true;
    std::vector<std::string> redirects;
    int32_t failedStatus = -1;

    bool streamHeadersReceived(URLStream*) override
    {
        // The total, status and headers are copied at this moment, so tests see what was known
        // when the headers were reported.
        events.push_back("headers " + std::to_string(bytesTotal));
        statusAtHeaders = httpStatus;
        headersAtHeaders = responseHeaders.text();
        return true;
    }
    void streamPrepareTarget(URLStream*) override { }
    void streamDataArrived(URLStream*, const uint8_t* bytes, int32_t count) override
    {
        events.push_back("data " + std::to_string(count));
        data.append(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    void streamCompleted(URLStream*, bool success) override
    {
        events.push_back(success ? "complete" : "complete failed");
        // Completing the stream makes ended() true, which is what stops the pump.
        complete(0);
    }
    void streamFailed(URLStream*, int32_t status) override
    {
        events.push_back("failed " + std::to_string(status));
        failedStatus = status;
        complete(-1);
    }
    bool streamRedirected(URLStream*, const std::string& url) override
    {
        redirects.push_back(url);
        return followRedirect;
    }
    bool ended() const { return completed(); }
};

class ProviderHarness {
public:
    ProviderHarness()
    {
        environment.manager = &manager;
        environment.owner = this;
        // Messages may be posted from a loading thread, so the queue is locked. The harness owns a
        // message from here on and deletes it after the pump or in its destructor.
        environment.post = [this](NetworkASync* message) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_queue.push_back(message);
            }
            m_ready.notify_one();
        };
    }
    ~ProviderHarness()
    {
        // The provider goes first, while the queue and its lock still exist; by member order it
        // would outlive them. Messages left over are then deleted.
        provider.reset();
        for (NetworkASync* message : m_queue)
            delete message;
    }

    // Environment fields are set before this call, request fields between it and start(). Calling
    // it again replaces the provider, and the earlier reference is then invalid.
    CocoaURLStreamProvider& make(const std::string& url)
    {
        provider = CocoaURLStreamProvider::create(environment, stream, stream);
        provider->request.url.set(url.c_str());
        return *provider;
    }

    // Delivers posted messages until the stream ends or the time runs out.
    bool pumpUntilEnded(int milliseconds = 10000)
    {
        // One deadline for the whole pump, not a fresh wait for each message.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!stream.ended()) {
            NetworkASync* message = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                // False here means that time ran out with the queue still empty.
                if (!m_ready.wait_until(hold, until, [this] { return !m_queue.empty(); }))
                    return false;
                message = m_queue.front();
                m_queue.pop_front();
            }
            // The target is found by its id, since it may be gone by now; its message is then just
            // deleted. The lock is already released, so a delivery may post again.
            if (ASyncObject* target = manager.findById(message->targetId()))
                message->deliver(target);
            delete message;
        }
        return true;
    }

    size_t queued()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_queue.size();
    }

    ASyncManager manager;
    URLProviderEnvironment environment;
    RecordingStream stream;
    std::unique_ptr<CocoaURLStreamProvider> provider;

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<NetworkASync*> m_queue;
};
