// media/sound/natives/SoundLoader.cpp
#include "media/sound/natives/SoundLoader.h"

#include "media/sound/natives/SoundObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/URLRequestFields.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>

namespace tvmplus {

namespace {

// Runs one URL load and passes the stream's reports on to the SoundObject. start opens a stream
// and queues it, but the request is sent only when securityAnswered brings an allowing verdict.
// m_stream is also the state: once it is empty the loader is closed, and late reports of data,
// length, completion, failure or a verdict are ignored.
constexpr int32_t kStreamError = 2032;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kHeadersRefused = 2170;
constexpr int32_t kAllowed = 1;

} // namespace

SoundLoader::SoundLoader(SoundObject* sound, CorePlayer* player)
    : m_sound(sound)
    , m_player(player)
{
}

SoundLoader::~SoundLoader()
{
    close();
}

bool SoundLoader::start(const std::string& url, SecurityContext* caller, const Request& request)
{
    auto stream = std::make_unique<ScriptURLStream>(m_player, this);
    stream->requesterContext = caller;
    stream->url = url;
    stream->data = request.body;
    stream->headers = request.headers;
    if (request.script)
        applyRequestOptions(request.script, *stream);
    stream->request.url = url;
    stream->request.headerText = request.headers;
    // Without a caller the request carries an empty identity, is not application content and has
    // version 0.
    stream->request.requesterRecord = caller;
    stream->request.requesterIdentityUrl = caller ? caller->getUrl() : "";
    stream->request.applicationContent = caller && caller->isApplicationSandbox();
    stream->resolvedUrl = url;
    stream->version = caller ? caller->qmvVersion() : 0;
    // A local copy lets the callback capture the player alone, so it holds no pointer to this
    // loader.
    CorePlayer* player = m_player;
    stream->setShuttingDown([player] { return player && player->isShuttingDown(); });
    // On failure the local stream is destroyed and m_stream stays as it was.
    if (!stream->open())
        return false;
    m_url = url;
    m_stream = std::move(stream);
    m_stream->queueForPump();
    return true;
}

void SoundLoader::close()
{
    // Moved out first, so a report or a second close arriving during unlink already finds the
    // loader closed.
    if (std::unique_ptr<ScriptURLStream> stream = std::move(m_stream)) {
        stream->unlink();
        ResolvedURLStream::dispose(std::move(stream));
    }
}

void SoundLoader::recordFinalUrl()
{
    if (!m_stream)
        return;
    // An empty response URL means none was reported, so the requested one counts as final.
    m_finalUrl
        = m_stream->request.responseUrl.empty() ? m_stream->request.url : m_stream->request.responseUrl;
}

void SoundLoader::onOpen()
{
    recordFinalUrl();
    m_sound->loadResponded(m_url, m_finalUrl);
    m_sound->dispatchEventOfType(m_sound->core()->internStringLatin1("open"), false, false);
}

void SoundLoader::onData(const uint8_t* bytes, int32_t length)
{
    if (length < 1 || !m_stream)
        return;
    m_sound->appendData(bytes, uint32_t(length));
    m_sound->loadProgressed(uint32_t(length));
}

void SoundLoader::onContentLength(int64_t length)
{
    if (!m_stream)
        return;
    // A negative length becomes 0, and one beyond 32 bits becomes 4294967295 instead of wrapping.
    m_sound->loadSizeKnown(uint32_t(std::clamp<int64_t>(length, 0, UINT32_MAX)));
}

void SoundLoader::onComplete()
{
    if (!m_stream)
        return;
    recordFinalUrl();
    m_sound->finishData();
    m_sound->dispatchEventOfType(m_sound->core()->internStringLatin1("complete"), false, false);
    // Does nothing if a listener already closed the load; until here the loader still counts as
    // open.
    close();
}

void SoundLoader::onFailed()
{
    if (!m_stream)
        return;
    // Closed before the event, so an "ioError" listener finds this load over. During shutdown no
    // event follows.
    close();
    if (m_player && m_player->isShuttingDown())
        return;
    TvmCore* core = m_sound->core();
    m_sound->dispatchIOErrorEvent(core->internStringLatin1("ioError"), false, false, kStreamError,
        core->newStringUTF8OrEmpty(m_url.c_str()));
}

void SoundLoader::dispatchSecurityError(int32_t id, const std::string& first, const std::string& second)
{
    TvmCore* core = m_sound->core();
    m_sound->dispatchSecurityErrorEvent(
        id, core->newStringUTF8OrEmpty(first.c_str()), core->newStringUTF8OrEmpty(second.c_str()));
}

void SoundLoader::streamUnlinked(ScriptURLStream* stream)
{
    // close empties m_stream before it unlinks, so a call from there matches nothing and the
    // stream is not disposed twice.
    if (m_stream.get() == stream)
        ResolvedURLStream::dispose(std::move(m_stream));
}

void SoundLoader::securityAnswered(UrlStreamSecurity& check, int32_t verdict)
{
    if (!m_stream)
        return;
    if (verdict == kAllowed) {
        // An allowed redirect belongs to a request already sent, so it must not be sent again.
        if (!check.redirectCheck)
            m_stream->send();
        return;
    }
    dispatchSecurityError(
        check.customHeaders ? kHeadersRefused : kLoadRefused, check.requesterUrl, check.targetUrl());
    // close raises no event of its own, so a refusal gives a security error without an "ioError".
    close();
}

} // namespace tvmplus
