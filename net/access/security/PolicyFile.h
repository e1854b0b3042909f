// net/access/security/PolicyFile.h
//
// PolicyFile: one cross-domain policy file a player fetched or is fetching
// (an HTTP file, or a socket file served on a host's policy port): where
// it came from, the directory it covers, its load state, the checks that
// wait for it and the grants its document holds once parsed.
//
// PolicyHostRecord: what the policy files of one host share: the host's
// meta-policies (which of its files count at all, for HTTP and for
// sockets, each with where the value came from), the socket address last
// seen for the host and the host's master file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PolicyFileManager;
class PolicyConnection;
class UrlStreamSecurity;

// From the most to the least permissive; 0 while nothing said.
enum MetaPolicy : int32_t {
    kMetaUnknown = 0,
    kMetaAll = 1,
    kMetaByContentType = 2,
    kMetaByFtpFilename = 3,
    kMetaMasterOnly = 4,
    kMetaNone = 5,
};
// Where a host's meta-policy came from.
enum MetaPolicySource : int32_t {
    kMetaSourceNone = 0,
    kMetaSourceNoHeaders = 1,
    kMetaSourceDefault = 2,
    kMetaSourceImplicit = 3,
    kMetaSourceHeader = 4,
    kMetaSourceSiteControl = 5,
};
const char* metaPolicyName(int32_t value);

struct PortRange {
    bool all = false;
    uint32_t from = 0;
    uint32_t to = 0;
};

struct PolicyGrant {
    std::string domain;
    bool allowInsecure = true;
    bool allHeaders = false;
    std::vector<std::string> headerPatterns;
    std::vector<PortRange> ports;
};

struct PolicyHostRecord {
    std::string host;
    int32_t httpMeta = kMetaUnknown;
    int32_t httpSource = kMetaSourceNone;
    int32_t socketMeta = kMetaUnknown;
    int32_t socketSource = kMetaSourceNone;
    // The canonical text of the address a policy socket last connected to
    // ("" while none).
    std::string socketAddress;
    class PolicyFile* master = nullptr;
};

class PolicyFile {
public:
    enum State : int32_t {
        kNew = 0,
        kLoading = 1,
        kFailed = 2,
        kInvalid = 3,
        kDuplicate = 4,
        kParsed = 5,
        kValid = 6,
    };
    enum GrantKind : int32_t { kDataAccess = 0, kHeaderAccess = 1 };

    // An HTTP file for url (canonical, default port removed by the caller).
    PolicyFile(PolicyFileManager* manager, PolicyHostRecord* host, const std::string& url, bool logErrors,
        bool viaMediaLoader);
    // A socket file: key is "xmlsocket://" or "tlssocket://", the host, ":"
    // and the port; address is the host's address text or "".
    PolicyFile(PolicyFileManager* manager, PolicyHostRecord* host, const std::string& key,
        const std::string& hostName, int32_t port, const std::string& address, bool logErrors);
    ~PolicyFile();
    PolicyFile(const PolicyFile&) = delete;
    PolicyFile& operator=(const PolicyFile&) = delete;

    // The directory a final URL covers (decoded, cut after its last '/'
    // before the query, canonical).
    static std::string scopeOf(const std::string& finalUrl);
    // Everything up to the end of the authority and "/crossdomain.xml".
    static std::string masterPolicyURL(const std::string& url);

    // The final URL changed (a redirect): the scope follows it and the
    // master flag is taken again.
    void setFinalURL(const std::string& url);
    bool covers(const std::string& target) const;
    // 4 socket, 1 http, 2 https, 3 ftp, 0 any other.
    int32_t policyScheme() const;

    // Reads the document into the grant lists: true when valid. An
    // invalid document keeps no grants.
    bool parse(const char* text);
    bool grants(GrantKind kind, const std::string& requesterDomain, bool requesterInsecure,
        const std::vector<std::string>* headerNames, int32_t port) const;
    // The response's meta-policy header (noneThisResponse: the response
    // itself may not be used).
    void applyMetaPolicyHeader(const std::string& value, bool& noneThisResponse);
    // After a valid HTTP parse: the host's meta-policy keeps the file or
    // makes it invalid; logs the outcome.
    void applyMetaPolicy();

    const std::vector<PolicyGrant>& dataGrants() const { return m_dataGrants; }
    const std::vector<PolicyGrant>& headerGrants() const { return m_headerGrants; }
    bool hasGrants() const { return !m_dataGrants.empty() || !m_headerGrants.empty(); }
    // Set when a "tls-required" element asked for the same file over TLS.
    bool wantsTlsTwin() const { return m_wantsTlsTwin; }

    PolicyFileManager* manager;
    PolicyHostRecord* hostRecord;
    std::string scope;
    std::string altScope;
    std::string requestedURL;
    std::string finalURL;
    std::string contentType;
    std::string host;
    int32_t port = 0;
    std::string address;
    bool isMaster = false;
    bool logErrors = false;
    bool isSocket = false;
    bool viaMediaLoader = false;
    bool useTimeout = false;
    bool timedOut = false;
    int32_t socketError = 0;
    uint32_t startTime = 0;
    uint32_t failTime = 0;
    int32_t state = kNew;
    std::unique_ptr<PolicyConnection> connection;
    // Checks that wait for this file, in arrival order (owned).
    std::vector<std::unique_ptr<UrlStreamSecurity>> waiting;
    // Non-master HTTP files of the host that wait for this master file.
    std::vector<PolicyFile*> dependents;

private:
    bool addGrant(
        GrantKind kind, const char* domain, const char* secure, const char* headers, const char* toPorts);
    bool parseHeaderList(const char* text, PolicyGrant& grant) const;
    bool parsePortList(const char* text, PolicyGrant& grant);
    void applySiteControl(const char* value);
    void log(int level, int number, std::vector<std::string> args) const;

    std::vector<PolicyGrant> m_dataGrants;
    std::vector<PolicyGrant> m_headerGrants;
    bool m_wantsTlsTwin = false;
};

// Whether text reads as "xmlsocket://" or "tlssocket://", a host (an
// address in brackets, or a domain name) and a port 1-65535 with nothing
// after it. The host comes out as the address's canonical text.
bool parseSocketPolicyURL(const std::string& text, std::string& host, int32_t& port, bool& tls);
// ASCII case-insensitive equality.
bool policyTextEqualNoCase(const std::string& a, const std::string& b);
// A domain name as policy grants and socket hosts accept it.
bool isValidPolicyDomainName(const std::string& name);
// The text "quick sniff": whether partial socket data can still become a
// policy document.
bool sniffPolicyDocument(const char* text);
