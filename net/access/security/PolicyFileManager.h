// net/access/security/PolicyFileManager.h
//
// PolicyFileManager: one per player. It keeps every policy file the player
// fetched or is fetching, fetches the default ones (a host's
// "/crossdomain.xml", a socket host's policy port 843) and those script
// code asks for, decides each security check the player hands it
// (granted, refused, or wait for a file to load) and writes the policy
// log. The player's services it needs arrive through PolicyFileHost, and
// socket connections through the PolicyConnector a higher layer registers
// (the sockets sit above this library).
#pragma once

#include "net/access/security/PolicyFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SecurityContext;
class UrlStreamSecurity;

// The text table's identifier of a policy-log message number, which is the
// message's text on this platform: "IDS_<?>" for a number without one.
const char* policyMessageIdentifier(int number);

// The player's side of the manager.
class PolicyFileHost {
public:
    virtual ~PolicyFileHost() = default;
    virtual bool policyShuttingDown() const = 0;
    // The player's millisecond clock.
    virtual uint32_t policyClock() const = 0;
    // The policy log service: level 0 OK, 2 warning, 3 error.
    virtual void policyLog(int level, int number, const std::vector<std::string>& args) = 0;
    // Starts an HTTP load of url with the policy-file load kind; its end
    // comes back through onPolicyFileLoaded.
    virtual void startPolicyLoad(const std::string& url, bool viaMediaLoader) = 0;
    // Whether an explicit policy load of url by context may go ahead.
    virtual bool policyURLAllowed(const std::string& url, SecurityContext* context) = 0;
    // The fallback when no policy file decides: true grants.
    virtual bool resolveWithoutPolicy(UrlStreamSecurity& check) = 0;
};

// One socket connection fetching a socket policy file.
class PolicyConnection {
public:
    virtual ~PolicyConnection() = default;
    // The connection's network step, run by the manager's poll while its
    // file loads.
    virtual void poll() { }
    // Ends the connection as a failure (time-out); the close event follows.
    virtual void fail() = 0;
};

// What the manager asks for a socket policy fetch; the connection reports
// back through the manager's onSocket* operations.
class PolicyConnector {
public:
    virtual ~PolicyConnector() = default;
    virtual std::unique_ptr<PolicyConnection> connect(
        PolicyFile& file, const std::string& host, int32_t port, const std::string& address, bool tls)
        = 0;
};

class PolicyFileManager {
public:
    static constexpr uint32_t kSocketTimeoutMs = 3000;
    static constexpr uint32_t kRetryAfterMs = 9999;
    static constexpr int32_t kMaxSocketLoads = 2;
    static constexpr size_t kMaxSocketAnswer = 20481;

    explicit PolicyFileManager(PolicyFileHost* host);
    ~PolicyFileManager();
    PolicyFileManager(const PolicyFileManager&) = delete;
    PolicyFileManager& operator=(const PolicyFileManager&) = delete;

    // The socket side, registered at start-up; null leaves socket checks
    // without a fetch (refused once their file fails).
    static void setConnector(PolicyConnector* connector);
    static PolicyConnector* connector();

    // Decides check now or keeps it until a file has loaded; it is
    // answered exactly once (UrlStreamSecurity::complete).
    void checkRequest(std::unique_ptr<UrlStreamSecurity> check);
    // The player's immediate tests of a non-network URL: whether a loaded
    // file already grants it (no fetch, no waiting).
    bool grantsLocal(const UrlStreamSecurity& check) const;
    bool grantsByPolicy(const UrlStreamSecurity& check) const;
    // Script code's explicit request for one more policy file.
    void loadPolicyFile(const std::string& url, SecurityContext* requester);
    // Once per frame.
    void poll();
    // A finished HTTP policy load. headers: the response's header lines
    // ("Name: value", CR LF), empty when there were none.
    void onPolicyFileLoaded(const std::string& requestedURL, const std::string& finalURL, bool success,
        const char* data, const std::string& headers);

    // Socket connection events (player thread).
    void onSocketConnected(PolicyFile& file, bool ok, const std::string& address);
    // Returns false when the answer is over (complete or in error): the
    // connection then closes and onSocketClosed follows.
    bool onSocketData(PolicyFile& file, const uint8_t* bytes, size_t count);
    void onSocketClosed(PolicyFile& file);

    // Releases every file and answers every waiting check refused
    // (the player's cleanup).
    void clear();

    void log(int level, int number, std::vector<std::string> args);
    PolicyFileHost* host() const { return m_host; }
    PolicyHostRecord* hostRecord(const std::string& host);
    // A new file made while parsing (a TLS twin) or by the manager.
    void addFile(std::unique_ptr<PolicyFile> file);
    const std::vector<std::unique_ptr<PolicyFile>>& files() const { return m_files; }
    int32_t socketLoadsInFlight() const { return m_socketLoadsInFlight; }

private:
    struct SocketPolicyRequest {
        std::string key;
        std::string host;
        int32_t port = 0;
    };
    struct SocketAnswer {
        std::string text;
        bool sniffed = false;
        bool done = false;
    };

    void decide(std::unique_ptr<UrlStreamSecurity> check, bool firstPass);
    void refuse(std::unique_ptr<UrlStreamSecurity> check);
    void redecide(PolicyFile& file);
    void purgeStale();
    void release(PolicyFile* file);
    PolicyFile* findOrMakeSocketMaster(
        PolicyHostRecord* record, const std::string& host, const std::string& address, bool tls);
    void makeRequestedSocketFiles(
        PolicyHostRecord* record, const std::string& host, const std::string& address);
    PolicyFile* findHttpFile(const std::string& url) const;
    void finishHttpFile(PolicyFile& file);
    void onSocketPolicyLoaded(PolicyFile& file, bool success);
    void startLoad(PolicyFile& file);

    PolicyFileHost* m_host;
    // Newest first, as the files are looked at.
    std::vector<std::unique_ptr<PolicyFile>> m_files;
    std::vector<SocketPolicyRequest> m_socketRequests;
    std::map<std::string, std::unique_ptr<PolicyHostRecord>> m_hosts;
    std::map<const PolicyFile*, SocketAnswer> m_answers;
    int32_t m_socketLoadsInFlight = 0;
    bool m_warnedNoHeaders = false;
};
