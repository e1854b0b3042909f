// net/access/security/sockets/PolicySocket.h
//
// PolicySocket: the connection that fetches one socket policy file: it
// connects to the file's host and port (or its known address), sends
// "<policy-file-request/>" with its NUL, and hands what comes back to the
// policy-file manager, which collects, sniffs and ends the answer.
// SecurePolicySocket: the same fetch over TLS, for a "tlssocket://" file.
// PolicySocketConnector: the manager's PolicyConnector over these sockets,
// registered once at start-up (install).
//
// Invariants:
//  1. The manager hears exactly one end of the fetch: a failed connect, or
//     an answer it ended itself, or the close (the peer's, a failed read or
//     the manager's time-out).
//  2. Nothing reaches the manager once the fetch has ended.
#pragma once

#include "net/access/security/PolicyFileManager.h"
#include "net/access/sockets/PlatformSocket.h"
#include "net/access/sockets/TlsPlatformSocket.h"

#include <cstdint>
#include <memory>
#include <string>

// Socket is PlatformSocket or TlsPlatformSocket.
template <class Socket> class PolicySocketOver : public Socket, public PolicyConnection {
public:
    static constexpr char kRequest[] = "<policy-file-request/>";

    PolicySocketOver(PolicyFileManager& manager, PolicyFile& file);
    // The network step of the fetch (the manager's poll).
    void poll() override;
    void fail() override;

    void onConnectResult(int failed) override;
    void onData(bool failed, const uint8_t* bytes, int32_t count) override;
    void onPeerClosed() override;

private:
    void end();

    PolicyFileManager& m_manager;
    PolicyFile& m_file;
    bool m_ended = false;
};

using PolicySocket = PolicySocketOver<PlatformSocket>;
using SecurePolicySocket = PolicySocketOver<TlsPlatformSocket>;

class PolicySocketConnector : public PolicyConnector {
public:
    std::unique_ptr<PolicyConnection> connect(PolicyFile& file, const std::string& host, int32_t port,
        const std::string& address, bool tls) override;
    // Fetches of the policy port 843 go to port instead (0: to 843).
    void setPolicyPort(int32_t port) { m_policyPort = port; }
    // The process's connector, made the manager's.
    static void install();

private:
    int32_t m_policyPort = 0;
};
