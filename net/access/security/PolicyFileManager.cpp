// net/access/security/PolicyFileManager.cpp: the player's policy files,
// their loads and the decisions of the checks that wait for them.
#include "net/access/security/PolicyFileManager.h"

#include "net/access/SecurityContext.h"
#include "net/access/UrlDomain.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/UrlText.h"
#include "net/access/security/SecurityDomainRecord.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kGranted = UrlStreamSecurity::kGranted;
constexpr int32_t kRefused = UrlStreamSecurity::kRefused;
PolicyConnector* g_connector = nullptr;

bool equalText(const std::string& a, const std::string& b)
{
    return policyTextEqualNoCase(a, b);
}

std::string lowerText(std::string text)
{
    for (char& c : text)
        c = urltext::lowerAscii(c);
    return text;
}

// A URL canonical and without its default port, as files are named.
std::string policyURL(const std::string& url)
{
    std::string text = url;
    canonicalizeAddressInURL(text);
    std::string stripped;
    stripDefaultPort(text.c_str(), stripped);
    return stripped;
}

// New, loading and parsed files have no settled outcome, so decide() parks a check on them. A
// parked check is answered again only through redecide(), so code that moves a file out of these
// states must also see that redecide() runs for it.
bool isPendingState(int32_t state)
{
    return state == PolicyFile::kNew || state == PolicyFile::kLoading || state == PolicyFile::kParsed;
}

// The clock difference of the player's millisecond clock, modulo 2^31.
uint32_t elapsed(uint32_t now, uint32_t then)
{
    // The mask keeps the result right across a wrap: now = 5 and then = 0x7FFFFFFB give
    // 0x8000000A, masked to 10. A "then" one tick ahead of "now" gives 0x7FFFFFFF, which passes
    // for a very long wait.
    return (now - then) & 0x7FFFFFFFu;
}

// Gives "" for a URL without a network scheme. hostRecord() turns that into null, and decide()
// refuses a check that has no host record.
std::string httpHostOf(const std::string& url)
{
    if (!hasNetworkScheme(url.c_str()))
        return std::string();
    return lowerText(xmlSocketPolicyURL(url.c_str(), true));
}

// The value of a header line of text (CR LF lines), "" when absent.
bool headerValue(const std::string& text, const char* name, std::string& out)
{
    // The first matching line wins. When none matches, out keeps the value it came with, so
    // callers pass in an empty string.
    size_t p = 0;
    const size_t length = std::strlen(name);
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(p, end - p);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The size test guards the index, and the colon must follow the name directly: looking for
        // "Content-Type", the line "Content-Type-X: a" has '-' at index 12 and is passed over.
        if (line.size() > length && line[length] == ':' && equalText(line.substr(0, length), name)) {
            const size_t value = line.find_first_not_of(" \t", length + 1);
            out = value == std::string::npos ? std::string() : line.substr(value);
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            return true;
        }
        p = end + 1;
    }
    return false;
}

} // namespace

const char* policyMessageIdentifier(int number)
{
    static constexpr struct {
        int number;
        const char* identifier;
    } kIdentifiers[] = {
        { 55, "IDS_CONSOLE_NO_POLICY_FILE" },
        { 56, "IDS_CONSOLE_BAD_POLICY_FILE" },
        { 60, "IDS_CONSOLE_GOOD_POLICY_FILE" },
        { 61, "IDS_CONSOLE_BAD_POLICY_FILE_TYPE" },
        { 62, "IDS_CONSOLE_NO_POLICY_FILE_TYPE" },
        { 63, "IDS_CONSOLE_POLICY_FILE_NO_HEADERS" },
        { 64, "IDS_CONSOLE_POLICY_FILE_REDIRECT" },
        { 65, "IDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN" },
        { 67, "IDS_CONSOLE_META_POLICY_HDR_UNKNOWN" },
        { 68, "IDS_CONSOLE_META_POLICY_HDR_FTP" },
        { 69, "IDS_CONSOLE_META_POLICY_HDR_CONFLICT" },
        { 70, "IDS_CONSOLE_META_POLICY_HDR_PREV" },
        { 71, "IDS_CONSOLE_POLICY_FILE_NONE_THIS_RSP" },
        { 72, "IDS_CONSOLE_POLICY_FILE_SITE_NONMASTER" },
        { 73, "IDS_CONSOLE_META_POLICY_BAD_BY_TYPE" },
        { 74, "IDS_CONSOLE_META_POLICY_BAD_BY_FTP" },
        { 75, "IDS_CONSOLE_META_POLICY_BAD_THIS_RESPONSE" },
        { 76, "IDS_CONSOLE_META_POLICY_FILE_UNKNOWN" },
        { 77, "IDS_CONSOLE_META_POLICY_FILE_PREV" },
        { 78, "IDS_CONSOLE_META_POLICY_DEFAULT" },
        { 80, "IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT" },
        { 81, "IDS_CONSOLE_META_POLICY_IMPLICIT" },
        { 82, "IDS_CONSOLE_META_POLICY_REJECT" },
        { 83, "IDS_CONSOLE_POLICY_FILE_TOO_BIG" },
        { 84, "IDS_CONSOLE_MASTER_SELF_INVALIDATED" },
        { 85, "IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC" },
        { 86, "IDS_CONSOLE_POLICY_FILE_BAD_ALLOW" },
        { 87, "IDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY" },
        { 88, "IDS_CONSOLE_REQUEST_DENIED_NO_POLICY" },
        { 89, "IDS_CONSOLE_SOCKET_UNAVAILABLE" },
        { 91, "IDS_CONSOLE_POLICY_BAD_SECURE_ATTR" },
        { 92, "IDS_CONSOLE_POLICY_SOCK_SECURE_ATTR" },
        { 93, "IDS_CONSOLE_POLICY_REASON_DATA" },
        { 94, "IDS_CONSOLE_POLICY_REASON_HEADERS" },
    };
    // A number outside the table gives the placeholder text below, so the caller gets a printable
    // string and never null.
    for (const auto& entry : kIdentifiers)
        if (entry.number == number)
            return entry.identifier;
    return "IDS_<?>";
}

// The pointer is shared by all managers and is not owned, so the connector must live as long as it
// is set. With none set, startLoad() ends each socket load as failed.
void PolicyFileManager::setConnector(PolicyConnector* connector)
{
    g_connector = connector;
}

PolicyConnector* PolicyFileManager::connector()
{
    return g_connector;
}

PolicyFileManager::PolicyFileManager(PolicyFileHost* host)
    : m_host(host)
{
}

PolicyFileManager::~PolicyFileManager()
{
    clear();
}

void PolicyFileManager::clear()
{
    // Waiting checks are answered as their files go; a check answered
    // may not reach back into a list that is being emptied.
    std::vector<std::unique_ptr<PolicyFile>> files = std::move(m_files);
    m_files.clear();
    // The answers are keyed by raw file pointers, so they go before the files they point to.
    m_answers.clear();
    files.clear();
    m_socketRequests.clear();
    // Files destroyed here do not pass through release(), which otherwise gives their load slots
    // back, so the count is reset by hand. The host records stay.
    m_socketLoadsInFlight = 0;
}

void PolicyFileManager::log(int level, int number, std::vector<std::string> args)
{
    if (m_host)
        m_host->policyLog(level, number, args);
}

// Finds or creates the record under the lower-cased host, so spellings that differ only in case
// share one. The record sits on the heap behind its map entry, so the pointer files keep stays
// good when more hosts are added. An empty host gives null.
PolicyHostRecord* PolicyFileManager::hostRecord(const std::string& host)
{
    if (host.empty())
        return nullptr;
    std::unique_ptr<PolicyHostRecord>& record = m_hosts[lowerText(host)];
    if (!record) {
        record = std::make_unique<PolicyHostRecord>();
        record->host = lowerText(host);
    }
    return record.get();
}

void PolicyFileManager::addFile(std::unique_ptr<PolicyFile> file)
{
    if (!file)
        return;
    if (m_host && m_host->policyShuttingDown())
        return; // released at once
    // New files go to the front, so the loops over m_files meet the newest file first. The
    // insertion moves only the owning pointers; a PolicyFile keeps its address.
    m_files.insert(m_files.begin(), std::move(file));
}

// Looks at both addresses, so a redirected file is found under either. The state is not tested: a
// failed or invalid file is found too and keeps loadPolicyFile() from adding the same URL again.
PolicyFile* PolicyFileManager::findHttpFile(const std::string& url) const
{
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (!file->isSocket && (equalText(file->requestedURL, url) || equalText(file->finalURL, url)))
            return file.get();
    return nullptr;
}

// Removes every raw pointer the manager holds to the file, in other files' dependents and in
// m_answers, before the file itself goes. A pointer that is not held in m_files ends the call
// there.
void PolicyFileManager::release(PolicyFile* file)
{
    for (const std::unique_ptr<PolicyFile>& other : m_files) {
        auto& list = other->dependents;
        list.erase(std::remove(list.begin(), list.end(), file), list.end());
    }
    m_answers.erase(file);
    const auto found = std::find_if(m_files.begin(), m_files.end(),
        [file](const std::unique_ptr<PolicyFile>& held) { return held.get() == file; });
    if (found == m_files.end())
        return;
    // The file leaves m_files before it is destroyed, so whatever its destruction sets off sees a
    // list that no longer holds it.
    std::unique_ptr<PolicyFile> gone = std::move(*found);
    m_files.erase(found);
    // A socket file dropped in mid-load returns its slot. Without this the count would stay too
    // high and could in time keep startLoad() from opening any more sockets.
    if (gone->connection && gone->state == PolicyFile::kLoading && m_socketLoadsInFlight > 0)
        --m_socketLoadsInFlight;
}

// Only failed files expire; invalid ones stay until clear(). Until a failed file has expired it
// counts as known in decide(), which keeps the same URL from being loaded again for each new
// check.
void PolicyFileManager::purgeStale()
{
    const uint32_t now = m_host ? m_host->policyClock() : 0;
    // Collected first, because release() erases from m_files and would break the loop over it.
    std::vector<PolicyFile*> stale;
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (file->state == PolicyFile::kFailed && elapsed(now, file->failTime) > kRetryAfterMs)
            stale.push_back(file.get());
    for (PolicyFile* file : stale)
        release(file);
}

void PolicyFileManager::checkRequest(std::unique_ptr<UrlStreamSecurity> check)
{
    if (check)
        decide(std::move(check), true);
}

// Takes the check over, answers it and destroys it on return. Callers must leave at once, since
// their own pointer is empty by then.
void PolicyFileManager::refuse(std::unique_ptr<UrlStreamSecurity> check)
{
    check->complete(kRefused);
}

// Runs each waiting check through decide() again, in arrival order and against all files, not just
// this one. The list is moved out first because decide() may park a check on a file again while
// the loop runs.
void PolicyFileManager::redecide(PolicyFile& file)
{
    std::vector<std::unique_ptr<UrlStreamSecurity>> waiting = std::move(file.waiting);
    file.waiting.clear();
    for (std::unique_ptr<UrlStreamSecurity>& check : waiting)
        decide(std::move(check), false);
}

// Settles one check: it is completed, or parked in the waiting list of a file whose outcome is
// still open. Valid files that cover the target are asked first; if none grants, the check waits
// for a pending one, or the target's default file is created, or the endings at the bottom apply.
// firstPass is false when redecide() calls, so the opening messages are logged once per check.
void PolicyFileManager::decide(std::unique_ptr<UrlStreamSecurity> check, bool firstPass)
{
    const std::string target = check->targetUrl();
    SecurityContext* requester = check->requester();
    const std::string requesterUrl = requester ? requester->getUrl() : check->sourceUrl();
    const std::string identityUrl = check->requesterUrl.empty() ? requesterUrl : check->requesterUrl;
    if (hasNonAsciiBeforeQuery(target.c_str())) {
        log(3, 104, { target });
        return refuse(std::move(check));
    }
    const bool headersAsked = check->customHeaders;
    if (firstPass && !check->policyQuiet) {
        log(0, 93, { target, requesterUrl });
        if (headersAsked)
            log(0, 94, { target, requesterUrl });
    }
    // A request that says it carries custom headers but names none, or whose first name is blank,
    // is refused before any file is asked.
    if (headersAsked && (check->headerNames.empty() || check->headerNames.front().empty()))
        return refuse(std::move(check));
    // Expired failures must go before the search below, or their URL would still count as known
    // and not be tried again.
    purgeStale();

    const bool localWithNetwork = requester && requester->sandboxType() == int32_t(kSandboxLocalWithNetwork);
    // A requester in the local-with-network sandbox is put to the grants as "*" and not under a
    // domain taken from its URL.
    const std::string requesterDomain
        = localWithNetwork ? "*" : xmlSocketPolicyURL(requesterUrl.c_str(), true);
    const bool secure = urltext::hasPrefix(requesterUrl.c_str(), "https:");

    std::string socketHost;
    int32_t socketPort = 0;
    bool tlsTarget = false;
    const bool socket = parseSocketPolicyURL(target, socketHost, socketPort, tlsTarget);
    PolicyHostRecord* record = hostRecord(socket ? socketHost : httpHostOf(target));
    if (!record)
        return refuse(std::move(check));

    std::string defaultUrl;
    if (socket) {
        // Files bound to another address are skipped below, so a check without an address borrows
        // the one last seen for the host. Source 2 marks it as borrowed; onSocketConnected()
        // writes 3 for an address from a live connection.
        if (check->socketAddress.empty() && !record->socketAddress.empty()) {
            check->socketAddress = record->socketAddress;
            check->addressSource = 2;
        }
        // For a check that arrives with source 1, failed files of the host that never got an
        // address are dropped, so they can be tried again without waiting for purgeStale().
        if (firstPass && check->addressSource == 1) {
            std::vector<PolicyFile*> dropped;
            for (const std::unique_ptr<PolicyFile>& file : m_files)
                if (file->isSocket && equalText(file->host, socketHost) && file->address.empty()
                    && file->state == PolicyFile::kFailed)
                    dropped.push_back(file.get());
            for (PolicyFile* file : dropped)
                release(file);
        }
        PolicyFile* master
            = findOrMakeSocketMaster(record, socketHost, check->socketAddress, check->requiresTls);
        if (!master)
            return refuse(std::move(check));
        // The file on port 843 must be settled before anything else is decided for a socket,
        // because it can set the host's socketMeta, which rules whether files on other ports
        // count.
        if (isPendingState(master->state)) {
            master->waiting.push_back(std::move(check));
            return;
        }
        // Must follow the master's outcome: the files made here are accepted or marked invalid by
        // the socketMeta known at this moment.
        makeRequestedSocketFiles(record, socketHost, check->socketAddress);
        defaultUrl
            = (tlsTarget ? "tlssocket://" : "xmlsocket://") + socketHost + ":" + std::to_string(socketPort);
    } else {
        defaultUrl = PolicyFile::masterPolicyURL(policyURL(target));
    }

    bool defaultKnown = false, consulted = false;
    PolicyFile* pending = nullptr;
    // The loop must not change m_files. Where it completes or refuses a check it returns straight
    // away, since the answer may run code that adds or releases files.
    for (const std::unique_ptr<PolicyFile>& held : m_files) {
        PolicyFile* file = held.get();
        if (socket && file->isSocket && !file->address.empty() && file->address != check->socketAddress)
            continue;
        // Set whatever the file's state and before the scope test, so a default file that failed
        // or proved invalid is not requested a second time.
        if (equalText(file->requestedURL, defaultUrl) || equalText(file->finalURL, defaultUrl))
            defaultKnown = true;
        if (!file->covers(target))
            continue;
        // A pending file is only remembered here, because a later file in the list may already be
        // valid and grant at once. The first one found is the one waited for.
        if (isPendingState(file->state)) {
            if (!pending)
                pending = file;
            continue;
        }
        if (file->state != PolicyFile::kValid)
            continue;
        // The port matters only between a socket target and a socket file. For an HTTP file, -1 is
        // passed as the port.
        bool granted;
        if (socket) {
            granted = file->grants(
                PolicyFile::kDataAccess, requesterDomain, !secure, nullptr, file->isSocket ? socketPort : -1);
        } else {
            granted = file->grants(PolicyFile::kDataAccess, requesterDomain, !secure, nullptr, -1);
            // Custom headers need both a data grant and a header grant from the same file; two
            // files that give one each do not add up.
            if (granted && headersAsked)
                granted = file->grants(
                    PolicyFile::kHeaderAccess, requesterDomain, !secure, &check->headerNames, -1);
        }
        // A valid file that covers the target and says no is noted, because it rules out the
        // resolveWithoutPolicy() fallback at the end.
        if (!granted) {
            consulted = true;
            continue;
        }
        if (check->requiresTls && !urltext::hasPrefix(file->finalURL.c_str(), "tlssocket://")) {
            log(3, 88, { target, requesterUrl });
            return refuse(std::move(check));
        }
        if (!check->policyQuiet)
            log(0, 87, { target, requesterUrl, file->finalURL });
        check->complete(kGranted);
        return;
    }

    if (pending) {
        pending->waiting.push_back(std::move(check));
        return;
    }
    bool socketEnding = false, httpEnding = false;
    if (!defaultKnown) {
        if (socket && record->socketMeta != kMetaAll)
            socketEnding = true;
        else if (!socket && record->httpMeta == kMetaNone)
            httpEnding = true;
        else {
            std::unique_ptr<PolicyFile> file;
            if (socket)
                file = std::make_unique<PolicyFile>(
                    this, record, defaultUrl, socketHost, socketPort, check->socketAddress, false);
            else
                file = std::make_unique<PolicyFile>(this, record, defaultUrl, false, check->viaMediaLoader);
            // The check is attached before addFile(), which takes the file over and destroys it at
            // once during shutdown.
            file->waiting.push_back(std::move(check));
            addFile(std::move(file));
            return;
        }
    } else {
        socketEnding = socket;
        httpEnding = !socket;
    }
    if (socketEnding) {
        if (check->socketAddress.empty()) {
            log(3, 89, { target, requesterUrl });
            return refuse(std::move(check));
        }
        if (socketPort >= 1024 && equalText(requesterDomain, socketHost)) {
            log(3, 79, { identityUrl });
            return refuse(std::move(check));
        }
        httpEnding = true;
    }
    // Control that gets this far has httpEnding set, directly or by way of the socket ending, so
    // no check drops out of this method unanswered. The host is asked only when no valid covering
    // file has turned the requester down.
    if (httpEnding) {
        if (!consulted && m_host && m_host->resolveWithoutPolicy(*check)) {
            check->complete(kGranted);
            return;
        }
        log(3, 88, { target, requesterUrl });
        refuse(std::move(check));
    }
}

// Returns the host's port 843 file in any state but duplicate, provided it has no address yet or
// the same one. Otherwise it adds a new file, which is still pending, so decide() parks its check
// on it and poll() starts the load.
PolicyFile* PolicyFileManager::findOrMakeSocketMaster(
    PolicyHostRecord* record, const std::string& host, const std::string& address, bool tls)
{
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (file->isSocket && file->host == host && file->port == 843 && file->state != PolicyFile::kDuplicate
            && (file->address.empty() || file->address == address))
            return file.get();
    // Errors of the master are logged as such only when loadPolicyFile() was asked for port 843 of
    // this host.
    bool errors = false;
    for (const SocketPolicyRequest& request : m_socketRequests)
        if (equalText(request.host, host) && request.port == 843)
            errors = true;
    const std::string key = (tls ? "tlssocket://" : "xmlsocket://") + host + ":843";
    auto file = std::make_unique<PolicyFile>(this, record, key, host, 843, address, errors);
    PolicyFile* made = file.get();
    // addFile() would destroy the file during shutdown and leave "made" dangling, so null is
    // returned and the caller refuses the check.
    if (m_host && m_host->policyShuttingDown())
        return nullptr;
    addFile(std::move(file));
    return made;
}

// Turns the requests noted by loadPolicyFile() into files once the master of their host is
// settled. A request for port 843 normally finds the master itself and adds nothing.
void PolicyFileManager::makeRequestedSocketFiles(
    PolicyHostRecord* record, const std::string& host, const std::string& address)
{
    for (const SocketPolicyRequest& request : m_socketRequests) {
        if (!equalText(request.host, host))
            continue;
        bool exists = false;
        for (const std::unique_ptr<PolicyFile>& file : m_files)
            exists = exists
                || (file->isSocket && equalText(file->host, host) && file->port == request.port
                    && (file->address.empty() || file->address == address));
        if (exists)
            continue;
        auto file
            = std::make_unique<PolicyFile>(this, record, request.key, host, request.port, address, true);
        // A file ruled out by the meta-policy is still added, already invalid. It is then never
        // loaded, and since it exists on the next call, the message is not repeated for each
        // check.
        if (record->socketMeta != kMetaAll) {
            file->state = PolicyFile::kInvalid;
            log(3, 82, { request.key, metaPolicyName(record->socketMeta) });
        }
        addFile(std::move(file));
    }
}

bool PolicyFileManager::grantsLocal(const UrlStreamSecurity& check) const
{
    // A socket of the requester's own host needs no file.
    std::string host;
    int32_t port = 0;
    bool tls = false;
    if (!check.requester() || !parseSocketPolicyURL(check.targetUrl(), host, port, tls))
        return false;
    return equalText(xmlSocketPolicyURL(check.requester()->getUrl(), true), host);
}

// Answers from the files that are valid right now. It starts no load and parks nothing, so a
// covering file still being loaded counts as no grant.
bool PolicyFileManager::grantsByPolicy(const UrlStreamSecurity& check) const
{
    if (!check.requester())
        return false;
    const std::string requesterUrl = check.requester()->getUrl();
    const std::string domain = xmlSocketPolicyURL(requesterUrl.c_str(), true);
    const bool insecure = !urltext::hasPrefix(requesterUrl.c_str(), "https:");
    std::string host;
    int32_t port = -1;
    bool tls = false;
    const bool socket = parseSocketPolicyURL(check.targetUrl(), host, port, tls);
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        if (file->state == PolicyFile::kValid && file->covers(check.targetUrl())
            && file->grants(
                PolicyFile::kDataAccess, domain, insecure, nullptr, socket && file->isSocket ? port : -1))
            return true;
    return false;
}

// A socket request is only noted here; its file is made when a check for that host comes through
// decide(). An HTTP file is added at once, unless its URL is known or the host disallows it, and
// poll() starts the load.
void PolicyFileManager::loadPolicyFile(const std::string& url, SecurityContext* requester)
{
    std::string host;
    int32_t port = 0;
    bool tls = false;
    if (parseSocketPolicyURL(url, host, port, tls)) {
        for (const SocketPolicyRequest& request : m_socketRequests)
            if (equalText(request.host, host))
                return;
        m_socketRequests.insert(m_socketRequests.begin(),
            { (tls ? "tlssocket://" : "xmlsocket://") + host + ":" + std::to_string(port), host, port });
        return;
    }
    const std::string text = policyURL(url);
    if (findHttpFile(text))
        return;
    if (!m_host || !m_host->policyURLAllowed(text, requester))
        return;
    addFile(std::make_unique<PolicyFile>(this, hostRecord(httpHostOf(text)), text, true, false));
}

void PolicyFileManager::poll()
{
    if (!m_host || m_host->policyShuttingDown())
        return;
    const uint32_t now = m_host->policyClock();
    // Files added while this runs wait for the next frame.
    std::vector<PolicyFile*> files;
    for (const std::unique_ptr<PolicyFile>& file : m_files)
        files.push_back(file.get());
    for (PolicyFile* file : files) {
        // An earlier turn of this loop may have answered checks and released files, so the pointer
        // is looked up by value before it is used.
        const bool held = std::any_of(m_files.begin(), m_files.end(),
            [file](const std::unique_ptr<PolicyFile>& f) { return f.get() == file; });
        if (!held)
            continue;
        switch (file->state) {
        case PolicyFile::kLoading:
            if (file->isSocket && file->connection)
                file->connection->poll();
            // The state is read again because the poll() above may have just ended the load. HTTP
            // files have no timeout here; their end comes through onPolicyFileLoaded().
            if (file->state == PolicyFile::kLoading && file->isSocket && file->useTimeout && !file->timedOut
                && elapsed(now, file->startTime) >= kSocketTimeoutMs) {
                // Set before fail(), so an outcome reported from then on is treated as a timeout:
                // the file becomes failed, and text received so far is not parsed.
                file->timedOut = true;
                log(2, 80, { file->requestedURL });
                if (file->connection)
                    file->connection->fail();
            }
            break;
        case PolicyFile::kParsed:
            // Second half of a socket load: onSocketPolicyLoaded() leaves a good file as parsed
            // with its checks still waiting, and they are decided here on a later pass.
            file->state = PolicyFile::kValid;
            redecide(*file);
            break;
        case PolicyFile::kNew:
            startLoad(*file);
            break;
        default:
            break;
        }
    }
}

void PolicyFileManager::startLoad(PolicyFile& file)
{
    if (!file.isSocket) {
        // Set before the host is called, because onPolicyFileLoaded() looks only at loading files
        // and would ignore an answer that came back during the call.
        file.state = PolicyFile::kLoading;
        m_host->startPolicyLoad(file.requestedURL, file.viaMediaLoader);
        return;
    }
    // The file stays new, so poll() offers it again until one of the running loads gives up its
    // slot.
    if (m_socketLoadsInFlight >= kMaxSocketLoads)
        return; // starts on a later frame
    file.state = PolicyFile::kLoading;
    ++m_socketLoadsInFlight;
    if (file.useTimeout)
        file.startTime = m_host->policyClock();
    // A fresh answer must exist before connecting: onSocketData() turns away bytes for a file that
    // has none.
    m_answers[&file] = SocketAnswer();
    const bool tls = urltext::hasPrefix(file.requestedURL.c_str(), "tlssocket://");
    if (g_connector)
        file.connection = g_connector->connect(file, file.host, file.port, file.address, tls);
    // Without a connection nothing would ever report an end, so the failure is reported here. The
    // state test avoids a second report when the load already ended inside connect().
    if (!file.connection && file.state == PolicyFile::kLoading)
        onSocketPolicyLoaded(file, false);
}

// Ends an HTTP load. The loading file is found by its requested URL, then takes the final URL, the
// headers and the document, in that order. A valid non-master file may be held back until the
// host's master file has spoken; otherwise finishHttpFile() answers the checks.
void PolicyFileManager::onPolicyFileLoaded(const std::string& requested, const std::string& final,
    bool success, const char* data, const std::string& headers)
{
    if (m_host && m_host->policyShuttingDown())
        return;
    const std::string requestedURL = policyURL(requested);
    const std::string finalURL = policyURL(final.empty() ? requested : final);
    PolicyFile* file = nullptr;
    for (const std::unique_ptr<PolicyFile>& held : m_files)
        if (!held->isSocket && held->state == PolicyFile::kLoading
            && equalText(held->requestedURL, requestedURL))
            file = held.get();
    if (!file)
        return;
    // The failure time starts the retry delay of purgeStale(). The message is logged only when
    // some check was waiting for the file.
    if (!success) {
        if (!file->waiting.empty())
            log(file->logErrors ? 3 : 2, 55, { requestedURL });
        file->state = PolicyFile::kFailed;
        file->failTime = m_host ? m_host->policyClock() : 0;
        redecide(*file);
        return;
    }
    // Both values are taken before setFinalURL(), which replaces them.
    const bool wasMaster = file->isMaster;
    const std::string oldScope = file->scope;
    file->setFinalURL(finalURL);
    const bool sameDomain = equalText(
        xmlSocketPolicyURL(requestedURL.c_str(), true), xmlSocketPolicyURL(finalURL.c_str(), true));
    const bool scopeChanged = file->scope != oldScope;
    // Another file already stands for the final URL. This one becomes a duplicate that grants
    // nothing, and its checks are decided again with the other file in the list.
    bool collision = false;
    for (const std::unique_ptr<PolicyFile>& other : m_files)
        if (other.get() != file && !other->isSocket && other->state != PolicyFile::kDuplicate
            && (equalText(other->requestedURL, finalURL) || equalText(other->finalURL, finalURL)))
            collision = true;
    PolicyHostRecord* record = file->hostRecord;
    bool typeAcceptable = true, noneThisResponse = false;
    const int32_t scheme = file->policyScheme();
    if (scheme == 1 || scheme == 2) {
        if (!headers.empty()) {
            std::string type;
            headerValue(headers, "Content-Type", type);
            // Parameters are cut off before the comparison: "text/xml; charset=utf-8" becomes
            // "text/xml". Without a ';' the whole value is kept.
            type = type.substr(0, type.find(';'));
            while (!type.empty() && type.back() == ' ')
                type.pop_back();
            file->contentType = type;
            typeAcceptable = urltext::startsNoCase(type.c_str(), "text/")
                || equalText(type, "application/xml") || equalText(type, "application/xhtml+xml");
            std::string meta;
            // The name without "X-" is looked up only when the other is absent, so with both
            // present the "X-" value counts.
            if (headerValue(headers, "X-Permitted-Cross-Domain-Policies", meta)
                || headerValue(headers, "Permitted-Cross-Domain-Policies", meta))
                file->applyMetaPolicyHeader(meta, noneThisResponse);
        } else {
            if (!m_warnedNoHeaders)
                log(2, 63, {});
            m_warnedNoHeaders = true;
            if (record) {
                // With no headers to read, the host is put on kMetaAll. As the source is then no
                // longer kMetaSourceNone, the wait for a master file further down is skipped as
                // well.
                record->httpMeta = kMetaAll;
                record->httpSource = kMetaSourceNoHeaders;
            }
        }
    }
    if (sameDomain && scopeChanged)
        log(2, 64, { requestedURL, finalURL });
    // The first reason that applies decides the state and the message. The document is parsed only
    // when none of the refusals before it applies.
    if (hasNonAsciiBeforeQuery(finalURL.c_str())) {
        log(3, 103, { finalURL });
        file->state = PolicyFile::kInvalid;
    } else if (!sameDomain) {
        log(3, 65, { requestedURL, finalURL });
        file->state = PolicyFile::kInvalid;
    } else if (collision) {
        file->state = PolicyFile::kDuplicate;
    } else if (noneThisResponse) {
        log(3, 71, { finalURL });
        file->state = PolicyFile::kInvalid;
    } else if (typeAcceptable) {
        if (file->parse(data ? data : ""))
            file->state = PolicyFile::kValid;
        else {
            file->state = PolicyFile::kInvalid;
            log(3, 56, { finalURL });
        }
    } else {
        if (file->contentType.empty())
            log(3, 62, { finalURL });
        else
            log(3, 61, { finalURL, file->contentType });
        file->state = PolicyFile::kInvalid;
    }
    if (file->state == PolicyFile::kValid && !file->isMaster && record
        && record->httpSource == kMetaSourceNone && !wasMaster) {
        const std::string masterUrl = PolicyFile::masterPolicyURL(finalURL);
        PolicyFile* master = record->master ? record->master : findHttpFile(masterUrl);
        if (!master) {
            auto made = std::make_unique<PolicyFile>(this, record, masterUrl, false, file->viaMediaLoader);
            master = made.get();
            addFile(std::move(made));
            // The new master was destroyed by addFile() in this case, so the pointer must not be
            // used.
            if (m_host && m_host->policyShuttingDown())
                master = nullptr;
        }
        if (master && isPendingState(master->state)) {
            // The parsed file goes back to loading, so checks wait on it instead of using its
            // grants too early. finishHttpFile() of the master makes it valid again.
            file->state = PolicyFile::kLoading;
            master->dependents.push_back(file);
            return;
        }
    }
    finishHttpFile(*file);
}

// The meta-policy is applied before any check is decided, since it can still make the file
// invalid. The file's own checks come next, then the files that waited for it as their master,
// each by the same two steps.
void PolicyFileManager::finishHttpFile(PolicyFile& file)
{
    file.applyMetaPolicy();
    std::vector<PolicyFile*> dependents = std::move(file.dependents);
    file.dependents.clear();
    redecide(file);
    for (PolicyFile* dependent : dependents) {
        // Deciding checks can release files, so each dependent is looked up again before use.
        const bool held = std::any_of(m_files.begin(), m_files.end(),
            [dependent](const std::unique_ptr<PolicyFile>& f) { return f.get() == dependent; });
        if (!held)
            continue;
        dependent->state = PolicyFile::kValid;
        dependent->applyMetaPolicy();
        redecide(*dependent);
    }
}

// Binds the file to the address actually reached. This must happen before the document is handled,
// because decide() compares the addresses of file and check.
void PolicyFileManager::onSocketConnected(PolicyFile& file, bool ok, const std::string& address)
{
    if (!ok) {
        onSocketPolicyLoaded(file, false);
        return;
    }
    file.address = address;
    // The waiting checks take the same address; with another one, decide() would skip the very
    // file they waited for.
    for (std::unique_ptr<UrlStreamSecurity>& check : file.waiting) {
        check->socketAddress = address;
        check->addressSource = 3;
    }
    // A meta-policy learned from another address does not carry over: the host starts again as
    // unknown.
    if (PolicyHostRecord* record = file.hostRecord; record && record->socketAddress != address) {
        record->socketAddress = address;
        record->socketMeta = kMetaUnknown;
        record->socketSource = kMetaSourceNone;
    }
    // Two files for the same host, port and address would hold the same document, so this one
    // steps back. onSocketPolicyLoaded() later frees its slot and sends its checks through
    // decide() again.
    for (const std::unique_ptr<PolicyFile>& other : m_files)
        if (other.get() != &file && other->isSocket && equalText(other->host, file.host)
            && other->port == file.port && other->address == address
            && other->state != PolicyFile::kDuplicate)
            file.state = PolicyFile::kDuplicate;
}

// Returns whether more bytes are wanted. "done" is set before each report of the end, so a close
// or further data that follows cannot report it twice.
bool PolicyFileManager::onSocketData(PolicyFile& file, const uint8_t* bytes, size_t count)
{
    const auto found = m_answers.find(&file);
    if (found == m_answers.end() || found->second.done)
        return false;
    SocketAnswer& answer = found->second;
    // The whole chunk counts, even what lies after a NUL, and a total equal to the limit is
    // already too big.
    if (answer.text.size() + count >= kMaxSocketAnswer) {
        file.socketError = 1;
        answer.done = true;
        onSocketPolicyLoaded(file, false);
        return false;
    }
    // A NUL byte ends the document; whatever follows it in the chunk is dropped.
    const void* nul = std::memchr(bytes, 0, count);
    const size_t take = nul ? size_t(static_cast<const uint8_t*>(nul) - bytes) : count;
    answer.text.append(reinterpret_cast<const char*>(bytes), take);
    if (nul) {
        answer.done = true;
        onSocketPolicyLoaded(file, true);
        return false;
    }
    // Only the first chunk without a NUL is sniffed, so an unrelated service is given up early
    // instead of being read to the limit.
    if (!answer.sniffed) {
        answer.sniffed = true;
        if (!sniffPolicyDocument(answer.text.c_str())) {
            file.socketError = 2;
            answer.done = true;
            onSocketPolicyLoaded(file, false);
            return false;
        }
    }
    return true;
}

// A server may close without sending the NUL. Text received by then is taken as the whole
// document; an empty answer or a timeout is a failure.
void PolicyFileManager::onSocketClosed(PolicyFile& file)
{
    const auto found = m_answers.find(&file);
    if (found == m_answers.end() || found->second.done)
        return;
    found->second.done = true;
    onSocketPolicyLoaded(file, !found->second.text.empty() && !file.timedOut);
}

// Every socket load ends here, good or bad. It frees the load slot, settles the state, and answers
// the waiting checks unless the file is parsed, in which case poll() does so later.
void PolicyFileManager::onSocketPolicyLoaded(PolicyFile& file, bool success)
{
    if (m_host && m_host->policyShuttingDown())
        return;
    const auto found = m_answers.find(&file);
    std::string text;
    if (found != m_answers.end()) {
        found->second.done = true;
        // Copied, so the text does not depend on the m_answers entry, which release() can erase.
        text = found->second.text;
    }
    if (file.state == PolicyFile::kLoading || file.state == PolicyFile::kDuplicate)
        if (m_socketLoadsInFlight > 0)
            --m_socketLoadsInFlight;
    if (file.state == PolicyFile::kDuplicate) {
        redecide(file);
        return;
    }
    PolicyHostRecord* record = file.hostRecord;
    // Only a host with no meta-policy on record gets the default, so a value learned earlier
    // stays.
    if (record && record->socketSource == kMetaSourceNone) {
        record->socketMeta = kMetaAll;
        record->socketSource = kMetaSourceDefault;
    }
    const int errorLevel = file.logErrors ? 3 : 2;
    if (success && file.socketError == 0) {
        const bool valid = file.parse(text.c_str());
        // A master whose host ends up with kMetaNone cancels itself, even if its document is well
        // formed. The message appears only when it held grants that are lost by this.
        if (file.isMaster && record && record->socketMeta == kMetaNone) {
            if (file.hasGrants())
                log(3, 84, { file.requestedURL });
            file.state = PolicyFile::kInvalid;
        } else if (valid) {
            file.state = PolicyFile::kParsed;
            log(0, 60, { file.requestedURL });
        } else {
            file.state = PolicyFile::kInvalid;
            log(errorLevel, 56, { file.requestedURL });
        }
        if (file.wantsTlsTwin()) {
            std::string twin = "tls" + file.requestedURL.substr(3);
            addFile(std::make_unique<PolicyFile>(
                this, record, twin, file.host, file.port, file.address, file.logErrors));
        }
    } else if (file.timedOut) {
        // Failed and not invalid: a timeout or lost connection may pass, so purgeStale() later
        // lets the file be tried again, while a bad or oversized document stays refused.
        file.state = PolicyFile::kFailed;
        file.failTime = m_host ? m_host->policyClock() : 0;
    } else if (file.socketError == 2) {
        log(errorLevel, 56, { file.requestedURL });
        file.state = PolicyFile::kInvalid;
    } else if (file.socketError == 1) {
        log(3, 83, { file.requestedURL });
        file.state = PolicyFile::kInvalid;
    } else {
        file.state = PolicyFile::kFailed;
        file.failTime = m_host ? m_host->policyClock() : 0;
        if (file.logErrors)
            log(3, 55, { file.requestedURL });
    }
    if (file.state != PolicyFile::kParsed)
        redecide(file);
}
