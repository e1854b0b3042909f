// player/movie/ScriptURLStream.cpp
#include "player/movie/ScriptURLStream.h"

#include "net/access/DotDotTraversal.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"

#include <cstdio>

namespace {

constexpr int32_t kHeadersRefused = 2170;
// The kind word of a URL load's check: a data load (low 32 bits 1), the
// next byte 1, the byte after it 1 with custom headers.
constexpr uint64_t kDataLoadKind = 1 | (uint64_t(1) << 32);
constexpr uint64_t kCustomHeadersKind = uint64_t(1) << 40;

// Whether the whole file at path can be read (its bytes are dropped: a
// cached copy only proves that the digest's library is at hand).
bool readWholeFile(const std::string& path)
{
    // An empty file counts as readable. The loop stops at the first short block, which end of file
    // and a read error both give, so ferror decides: 10000 bytes read as 4096, 4096 and 1808, then
    // true.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char block[4096];
    while (std::fread(block, 1, sizeof block, file) == sizeof block) { }
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

} // namespace

ScriptURLStream::ScriptURLStream(CorePlayer* player, Owner* owner)
    : ResolvedURLStream(player)
    , m_owner(owner)
    , m_self(std::make_shared<ScriptURLStream*>(this))
{
}

// The shared cell is nulled before unlink() calls out to the owner, so a verdict that arrives in
// the meantime finds no stream.
ScriptURLStream::~ScriptURLStream()
{
    *m_self = nullptr;
    cachedPath.clear();
    unlink();
}

// Builds the check for one URL pair. The UrlStreamSecurity constructor takes last before target,
// the reverse of the order here. The kind flags come to 0x100000001, or 0x10100000001 when the
// request has custom headers.
std::unique_ptr<UrlStreamSecurity> ScriptURLStream::newCheck(
    const std::string& target, const std::string& last)
{
    SecurityContext* requester = request.requesterRecord;
    auto check = std::make_unique<UrlStreamSecurity>(requester, last, target);
    check->requesterUrl = request.requesterIdentityUrl;
    check->headerNames = headerNames();
    check->customHeaders = !check->headerNames.empty();
    check->kindFlags = kDataLoadKind | (check->customHeaders ? kCustomHeadersKind : 0);
    std::weak_ptr<ScriptURLStream*> self = m_self;
    // The check is handed away and may outlive this stream, so its completion holds only a weak
    // reference. A verdict for a stream that is gone or unlinked is dropped.
    check->setCompletion([self](UrlStreamSecurity& answered, int32_t verdict) {
        const std::shared_ptr<ScriptURLStream*> stream = self.lock();
        if (stream && *stream && (*stream)->m_owner)
            (*stream)->m_owner->securityAnswered(answered, verdict);
    });
    return check;
}

void ScriptURLStream::handToPolicyCheck(std::unique_ptr<UrlStreamSecurity> check, bool redirect)
{
    check->redirectCheck = redirect;
    if (m_policyCheck)
        m_policyCheck(std::move(check), redirect);
    else if (m_player)
        m_player->policyFiles().checkRequestPolicy(std::move(check));
}

// True means either that the load has already completed from the cached copy, with onComplete
// called before the return, or that a policy check was handed on and its verdict goes to the
// owner.
bool ScriptURLStream::startLoad()
{
    const std::string test = firstUrl.empty() ? request.url : firstUrl;
    if (!digest.empty() && !cachedPath.empty()) {
        if (readWholeFile(cachedPath)) {
            completed();
            return true;
        }
        failed();
        cachedPath.clear();
        return false;
    }
    handToPolicyCheck(newCheck(test, test), false);
    return true;
}

bool ScriptURLStream::opened()
{
    if (!request.closed && m_owner)
        m_owner->onOpen();
    // Heard before the load: the status comes before the body.
    if (!request.closed && m_owner && request.responseStatusListener && request.status > 0) {
        // A change in the query alone is no redirect: a.txt?x=1 answered by a.txt?x=2 gives false.
        const bool redirected
            = !request.responseUrl.empty() && withoutQuery(request.url) != withoutQuery(request.responseUrl);
        m_owner->notifyRedirectStatus(request.status, redirected,
            request.responseUrl.empty() ? request.url : request.responseUrl, request.responseHeaderText);
    }
    return true;
}

void ScriptURLStream::dataReceived(const uint8_t* bytes, int32_t length)
{
    if (!request.closed && m_owner)
        m_owner->onData(bytes, length);
}

void ScriptURLStream::contentLengthKnown(int64_t length)
{
    // A length of -1 reaches the owner as 0, so a 0 there does not prove an empty body.
    if (!request.closed && m_owner)
        m_owner->onContentLength(length == -1 ? 0 : length);
}

void ScriptURLStream::completed()
{
    Pin pin(this);
    if (request.closed || busy)
        return;
    // While busy is set, a completed() or failed() called from the owner's callbacks returns at
    // once, and unlink() leaves closing the request to this method.
    busy = true;
    // A digest load's cached copy was read and dropped at the start.
    if (!digest.empty()) {
        // A cachedPath still set marks a completion that came from startLoad(), where no bytes
        // went to the owner. So startLoad() must not clear it before calling completed().
        if (!cachedPath.empty())
            cachedPath.clear();
        else if (m_owner)
            m_owner->discardData();
    }
    // Tested again because discardData() may have led the owner to unlink.
    if (m_owner)
        m_owner->onComplete();
    request.closed = true;
    busy = false;
}

void ScriptURLStream::failed()
{
    Pin pin(this);
    if (request.closed || busy)
        return;
    busy = true;
    // During shutdown the owner hears nothing, but the request is closed all the same.
    const bool stopping = m_shuttingDown && m_shuttingDown();
    if (!stopping && m_owner)
        m_owner->onFailed();
    request.closed = true;
    busy = false;
}

// With request.url a?x=1 and newUrl b?y=2, last is b and test is b?x=1; without a query in
// request.url, both keep b?y=2. The later steps override the earlier ones: an mhtml part replaces
// both, then firstUrl replaces test alone.
ScriptURLStream::RedirectURLs ScriptURLStream::redirectURLs(const std::string& newUrl) const
{
    RedirectURLs urls { newUrl, newUrl };
    // The target is tested with the request's own query.
    const size_t query = request.url.find('?');
    if (query != std::string::npos) {
        urls.test = withoutQuery(newUrl);
        urls.last = urls.test;
        urls.test += request.url.substr(query);
    }
    std::string part;
    if (mhtmlPart(newUrl, &part))
        urls.test = urls.last = part;
    if (!firstUrl.empty())
        urls.test = firstUrl;
    return urls;
}

bool ScriptURLStream::redirect(const std::string& newUrl)
{
    Pin pin(this);
    if (request.closed)
        return true;
    const RedirectURLs urls = redirectURLs(newUrl);
    if (hasDotDotTraversal(urls.test, true)) {
        if (m_player)
            m_player->traceSecurityMessage(urls.test.c_str(), request.requesterIdentityUrl.c_str(), 0);
        failed();
        return false;
    }
    if (!request.requesterRecord)
        return true;
    std::unique_ptr<UrlStreamSecurity> check = newCheck(urls.test, urls.last);
    // Held before the check goes out, so a verdict given inside that call finds the data already
    // on hold.
    if (m_owner)
        m_owner->holdData();
    handToPolicyCheck(std::move(check), true);
    if (request.applicationContent && m_owner && request.status > 0) {
        const std::string from = withoutQuery(request.url);
        const std::string to = withoutQuery(request.responseUrl);
        const bool redirected = !request.url.empty() && !request.responseUrl.empty() && from != to;
        m_owner->notifyRedirectStatus(
            request.status, redirected, request.responseUrl, request.responseHeaderText);
    }
    // The check's verdict or the owner's callbacks may have closed the request by now.
    return !request.closed;
}

void ScriptURLStream::headersRefused(const std::string& headerName)
{
    Pin pin(this);
    if (request.closed || !m_owner)
        return;
    m_owner->dispatchHttpStatus();
    m_owner->dispatchSecurityError(kHeadersRefused, request.requesterIdentityUrl, headerName);
    // Comes last because it clears m_owner, which both dispatches need.
    unlink();
}

void ScriptURLStream::unlink()
{
    if (m_owner) {
        Owner* owner = m_owner;
        // Cleared before the call, so an unlink() made from streamUnlinked() does not notify the
        // owner a second time.
        m_owner = nullptr;
        owner->streamUnlinked(this);
    }
    if (!busy)
        request.closed = true;
}
