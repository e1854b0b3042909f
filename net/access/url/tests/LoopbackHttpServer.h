// net/access/url/tests/LoopbackHttpServer.h
//
// A small HTTP/1.1 server on 127.0.0.1 for the provider's tests: each
// connection's request (head and body by Content-Length) is recorded and
// answered by the test's handler with the raw response bytes; the
// connection then closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The lookups search the raw head text, so names match by exact letter case and need one space
// after the colon.
struct HttpRequestSeen {
    std::string method;
    std::string path;
    // Keeps the line end of its last line but not the blank line after it. Both lookups need that
    // line end to find the last header.
    std::string head; // the request line and header lines
    std::string body;
    bool hasHeader(const std::string& line) const
    {
        // The line ends on both sides make this a match of a whole line, so a mere prefix of a
        // header does not count.
        return head.find("\r\n" + line + "\r\n") != std::string::npos;
    }
    std::string header(const std::string& name) const
    {
        const std::string key = "\r\n" + name + ": ";
        const size_t at = head.find(key);
        // An absent header and an empty one give the same result.
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + key.size();
        return head.substr(from, head.find("\r\n", from) - from);
    }
};

// One thread accepts and answers connections in turn and also runs the handler. The test's thread
// shares the request list with it, under m_lock.
class LoopbackHttpServer {
public:
    using Handler = std::function<std::string(const HttpRequestSeen& request, int index)>;

    explicit LoopbackHttpServer(Handler handler)
        : m_handler(std::move(handler))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays 0, so the system picks a free one; getsockname() below reads back which.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, once the socket is listening and the port is known.
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer()
    {
        // The flag is set first, then the shutdown wakes a blocked accept(), which fails and ends
        // serve(). The join waits for a handler that is still running.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<HttpRequestSeen> requests()
    {
        // The list is copied under the lock, so the caller's copy does not change as more requests
        // come in.
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }

    // An ordinary response with a body.
    static std::string response(int status, const std::string& reason, const std::string& body,
        const std::string& extraHeaders = std::string())
    {
        // Content-Length is counted from the body. Lines in extraHeaders must end in "\r\n"
        // themselves, because what follows them is the blank line that ends the head.
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

private:
    void serve()
    {
        for (int index = 0; !m_stop; ++index) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            HttpRequestSeen seen;
            std::string data;
            char buffer[65536];
            size_t headEnd = std::string::npos;
            size_t want = 0;
            for (;;) {
                // The 4 is the blank-line mark "\r\n\r\n". With headEnd at 100 and a body of 3,
                // reading stops at 107 bytes.
                if (headEnd != std::string::npos && data.size() >= headEnd + 4 + want)
                    break;
                const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                data.append(buffer, size_t(count));
                // The search covers all the data so far, so a mark split between two reads is
                // still found.
                if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                    seen.head = data.substr(0, headEnd + 2);
                    const std::string length = seen.header("Content-Length");
                    want = length.empty() ? 0 : size_t(std::stoul(length));
                }
            }
            // A connection that closes before a full head arrives is neither recorded nor
            // answered, though it still uses up an index.
            if (headEnd != std::string::npos) {
                seen.body = data.substr(headEnd + 4, want);
                seen.method = seen.head.substr(0, seen.head.find(' '));
                const size_t from = seen.head.find(' ') + 1;
                seen.path = seen.head.substr(from, seen.head.find(' ', from) - from);
                {
                    // Recorded before the reply goes out, so a test that has seen the response
                    // will find its request. The lock is released before the handler runs, which
                    // may therefore call requests().
                    std::lock_guard<std::mutex> hold(m_lock);
                    m_requests.push_back(seen);
                }
                const std::string reply = m_handler(seen, index);
                for (size_t sent = 0; sent < reply.size();) {
                    // send() may take just part of the reply, hence the loop. MSG_NOSIGNAL turns a
                    // client that hung up into an error return instead of a signal that would end
                    // the test process.
                    const ssize_t count
                        = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (count <= 0)
                        break;
                    sent += size_t(count);
                }
            }
            ::shutdown(client, SHUT_WR);
            // Reads on until the client closes, because closing with unread data could reset the
            // connection and lose the reply. The next connection waits until then.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) { }
            ::close(client);
        }
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor's thread sets it while the server thread reads it.
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<HttpRequestSeen> m_requests;
};
