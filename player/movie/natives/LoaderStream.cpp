// player/movie/natives/LoaderStream.cpp
#include "player/movie/natives/LoaderStream.h"

#include "net/access/DotDotTraversal.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/UrlClassification.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/natives/LoaderObject.h"

namespace tvmplus {

namespace {

// Codes passed to LoaderObject::streamRefused. securityAnswer chooses among the first three by
// what the load asked for, and headersRefused uses 2170 directly.
constexpr int32_t kHeadersRefused = 2170;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kUploadRefused = 2049;
constexpr int32_t kSecurityDomainLoad = 4;

} // namespace

// m_self is a heap slot holding this pointer. Pending checks keep a weak reference to the slot,
// not to the stream, so they never extend the stream's life.
LoaderStream::LoaderStream(ScriptPlayer* movie, LoaderObject* loader, SecurityContext* requester)
    : ResolvedURLStream(movie ? movie->player() : nullptr)
    , m_movie(movie)
    , m_loader(loader)
    , m_self(std::make_shared<LoaderStream*>(this))
{
    requesterContext = requester;
}

// Clearing the slot matters even though m_self is about to go: a callback that has already locked
// the handle keeps the slot alive, and must then read null.
LoaderStream::~LoaderStream()
{
    *m_self = nullptr;
}

bool LoaderStream::opened()
{
    if (!live())
        return true;
    // Set before the Loader is told, because failed() reads this state to choose between 2036 and
    // 2035.
    m_state = kOpened;
    // The content is of the place its data came from: a load sent on to
    // another site is that site's content, judged and named by it, and
    // not the requester's or the first server's.
    if (m_movie && !request.responseUrl.empty()) {
        const std::string final = checkedResponseUrl(request.url, request.responseUrl);
        if (urlsDiffer(request.url.c_str(), final.c_str())) {
            m_movie->setURL(final);
            m_movie->setRedirected(true);
        }
    }
    // Reporting the opening can lead to this stream being detached. The guard keeps the object
    // alive until the call has returned.
    LoaderObject::StreamCall call(m_loader);
    m_loader->streamOpened();
    return true;
}

bool LoaderStream::needsPolicyCheck() const
{
    return loadMode == kSecurityDomainLoad || !customHeaderNames.empty() || uploadNeedsPermission;
}

bool LoaderStream::startLoad()
{
    if (!live())
        return false;
    if (!needsPolicyCheck()) {
        send();
        return true;
    }
    // True here means only that the start was accepted; the request goes out later, from
    // securityAnswer.
    askPolicy(request.url, false);
    return true;
}

void LoaderStream::askPolicy(const std::string& url, bool redirect)
{
    auto check = std::make_unique<UrlStreamSecurity>(requesterContext, url, url);
    check->requesterUrl = request.requesterIdentityUrl;
    check->headerNames = customHeaderNames;
    check->customHeaders = !customHeaderNames.empty();
    check->redirectCheck = redirect;
    std::weak_ptr<LoaderStream*> self = m_self;
    check->setCompletion([self](UrlStreamSecurity& answered, int32_t verdict) {
        if (const std::shared_ptr<LoaderStream*> stream = self.lock(); stream && *stream)
            (*stream)->securityAnswer(&answered, verdict);
    });
    if (m_policyCheck)
        m_policyCheck(std::move(check));
    else if (m_player)
        m_player->policyFiles().checkRequestPolicy(std::move(check));
}

bool LoaderStream::redirect(const std::string& newUrl)
{
    if (!live())
        return true;
    Pin pin(this);
    const std::string checked = checkedResponseUrl(request.url, newUrl);
    if (hasDotDotTraversal(checked, true)) {
        if (m_player)
            m_player->traceSecurityMessage(checked.c_str(), request.requesterIdentityUrl.c_str(), 0);
        failed();
        return false;
    }
    if (loadMode != kSecurityDomainLoad)
        return true;
    // Content joins the requester's security domain only by the permission
    // of the place it comes from, which the first check did not ask.
    m_holding = true;
    // m_holding has to be set before asking, since the answer may come inside this call. Set
    // afterwards, it would undo a grant already given and the data would be held for good.
    askPolicy(checked, true);
    return live();
}

void LoaderStream::securityAnswer(UrlStreamSecurity* check, int32_t verdict)
{
    if (!live())
        return;
    if (verdict == 1) {
        if (!check->redirectCheck) {
            send();
            return;
        }
        // Holding ends before the replay, or dataReceived would put the bytes straight back into
        // m_held. Swapping them into a local keeps the buffer stable while the content runs.
        // Chunks of 300 and 200 bytes held earlier arrive as one call of 500.
        m_holding = false;
        std::vector<uint8_t> held;
        held.swap(m_held);
        if (!held.empty())
            dataReceived(held.data(), int32_t(held.size()));
        // Delivering the held bytes can end the load, so liveness is tested again before the held
        // end is passed on.
        if (m_heldEnd && live()) {
            m_heldEnd = false;
            completed(m_heldVersion);
        }
        return;
    }
    m_holding = false;
    // What arrived from the refused place is dropped without reaching the content movie.
    m_held.clear();
    m_heldEnd = false;
    // The upload test comes first: a load with mode 4 that also needs upload permission reports
    // 2049, not 2048.
    const int32_t error = uploadNeedsPermission ? kUploadRefused
        : loadMode == kSecurityDomainLoad       ? kLoadRefused
                                                : kHeadersRefused;
    LoaderObject::StreamCall call(m_loader);
    m_loader->streamRefused(error, check->requesterUrl, check->targetUrl());
}

void LoaderStream::headersRefused(const std::string& headerName)
{
    if (!live())
        return;
    LoaderObject::StreamCall call(m_loader);
    m_loader->streamRefused(kHeadersRefused, request.requesterIdentityUrl, headerName);
}

void LoaderStream::dataReceived(const uint8_t* bytes, int32_t length)
{
    if (!live() || length < 1)
        return;
    if (m_holding) {
        m_held.insert(m_held.end(), bytes, bytes + length);
        return;
    }
    LoaderObject::StreamCall call(m_loader);
    m_movie->streamReceived(bytes, length, false);
}

void LoaderStream::completed(int32_t versionOfCaller)
{
    // busy is shared with failed(), so an end or failure raised from within either one is ignored
    // and the load ends once.
    if (!live() || busy)
        return;
    if (m_holding) {
        m_heldEnd = true;
        m_heldVersion = versionOfCaller;
        return;
    }
    busy = true;
    LoaderObject::StreamCall call(m_loader);
    m_movie->streamSecurityReady();
    m_state = kDataComplete;
    // The Loader hears the end (and an unknown type) from the intake; it
    // detaches this stream meanwhile.
    m_movie->streamComplete(true, versionOfCaller);
    // The Loader may have detached this stream by now; these writes are valid because the
    // StreamCall still holds it.
    busy = false;
    request.closed = true;
}

void LoaderStream::failed()
{
    if (!live() || busy)
        return;
    busy = true;
    LoaderObject::StreamCall call(m_loader);
    const bool afterOpen = m_state == kOpened;
    // Closed before reporting, so that calls re-entering the stream from the Loader's handling
    // find it no longer live.
    request.closed = true;
    m_loader->streamFailed(afterOpen);
    busy = false;
}

void LoaderStream::contentLengthKnown(int64_t length)
{
    if (!live())
        return;
    LoaderObject::StreamCall call(m_loader);
    // A length of -1 (unknown) counts as 0; longer ones are clamped, as
    // the movie counts in 32 bits.
    const int64_t known = length < 0 ? 0 : (length > INT32_MAX ? INT32_MAX : length);
    // For example, 3000000000 is passed on as 2147483647.
    m_movie->streamBytesTotal(int32_t(known));
}

void LoaderStream::detach()
{
    // Either of these two makes live() false, which turns later network callbacks into no-ops.
    m_loader = nullptr;
    request.closed = true;
}

} // namespace tvmplus
