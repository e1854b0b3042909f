// platform/ios/services/tests/TlsTestServer.h: a TLS server on 127.0.0.1
// on a thread of its own, for one connection at a time: it echoes what it
// reads, or (with a payload) sends the payload and closes. The highest
// protocol version it speaks can be lowered, to stand for an old peer.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

// The constructor does the whole setup and starts the thread last, and only if each step worked,
// so a test checks ready() before it uses port(). The thread takes connections one after another
// until the destructor stops it. A client should close its connection before the server is
// destroyed, because the destructor waits for the thread.
class TlsTestServer {
public:
    TlsTestServer(const std::string& certificate, const std::string& key, int maxVersion = 0,
        std::string payload = std::string())
        : m_payload(std::move(payload))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (maxVersion) {
            // An old peer: its protocol, and the ciphers and security level
            // that let the library still speak it.
            SSL_CTX_set_security_level(m_context, 0);
            // For OpenSSL 0 means the lowest version it supports, so the range runs from there up
            // to maxVersion.
            SSL_CTX_set_min_proto_version(m_context, 0);
            SSL_CTX_set_max_proto_version(m_context, maxVersion);
            SSL_CTX_set_cipher_list(m_context, "DEFAULT:@SECLEVEL=0");
        }
        m_ready = SSL_CTX_use_certificate_chain_file(m_context, certificate.c_str()) == 1
            && SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) == 1;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0, so the kernel picks a free one and getsockname writes it
        // back into address. The && chain skips the remaining steps after the first failure.
        m_ready = m_ready && ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 8) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        m_port = ntohs(address.sin_port);
        if (m_ready)
            m_thread = std::thread([this] { serve(); });
    }
    ~TlsTestServer()
    {
        // Set before the listener is shut down, so the loop finds the flag when poll wakes. The
        // join comes before the listener and the context are released, because the thread uses
        // both.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }

    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    // Handshakes that completed.
    int handshakes() const { return m_handshakes.load(); }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd wait { m_listener, POLLIN, 0 };
            // Waits at most 100 ms, so the stop flag is looked at again even when no client comes.
            // A time-out (0) and an error (-1) both start the next round.
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, connection);
            // A failed handshake is not counted and sends nothing, but still reaches the clean-up
            // below, so the next client gets a fresh start.
            if (SSL_accept(ssl) == 1) {
                ++m_handshakes;
                if (m_payload.empty())
                    echo(ssl);
                else
                    send(ssl);
                // Sends the TLS closing alert, by which the client can tell a finished stream from
                // one that was cut off.
                SSL_shutdown(ssl);
            }
            // SSL_set_fd does not hand over the descriptor, so freeing the SSL object leaves it
            // open and it is closed separately.
            SSL_free(ssl);
            // OpenSSL keeps errors in a queue per thread. Leftovers of this connection would
            // otherwise be there when the next one is served.
            ERR_clear_error();
            ::close(connection);
        }
    }
    void echo(SSL* ssl)
    {
        char buffer[16384];
        int count;
        while (!m_stop && (count = SSL_read(ssl, buffer, sizeof buffer)) > 0)
            if (SSL_write(ssl, buffer, count) <= 0)
                return;
    }
    void send(SSL* ssl)
    {
        size_t sent = 0;
        while (!m_stop && sent < m_payload.size()) {
            // Sends at most 65536 bytes per call and moves on by what was taken: a payload of
            // 100000 bytes goes out as 65536 and then 34464. The stop flag is checked between the
            // pieces.
            const int count = SSL_write(
                ssl, m_payload.data() + sent, int(std::min<size_t>(m_payload.size() - sent, 65536)));
            if (count <= 0)
                return;
            sent += size_t(count);
        }
    }

    SSL_CTX* m_context = nullptr;
    std::string m_payload;
    int m_listener = -1;
    uint16_t m_port = 0;
    bool m_ready = false;
    // Written by the test's thread and read by the server's, hence atomic, as is the count of
    // handshakes in the other direction.
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_handshakes { 0 };
    std::thread m_thread;
};
