// player/core/net/CorePlayerStreamPump.cpp: the request-policy check and
// the sending of the streams the player's network pump starts (a Loader's
// URL load, a script URLStream's load).
#include "net/access/SecurityContext.h"
#include "net/access/URLStreamTransport.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ResolvedURLStream.h"

namespace {

// A local file reaches its stream in blocks of this size, each followed by
// its "progress".
constexpr size_t kFileBlock = 64 * 1024;
constexpr int32_t kRefused = 4;

} // namespace

void CorePlayer::checkRequestPolicy(std::unique_ptr<UrlStreamSecurity> check)
{
    if (!check)
        return;
    SecurityContext* requester = check->requester();
    const int32_t verdict = requester ? checkRequestNow(requester, check->targetUrl().c_str()) : kRefused;
    check->answer(verdict);
}

void CorePlayer::sendURLStream(ResolvedURLStream& stream)
{
    const UrlResolution parsed(stream.url.c_str());
    if (parsed.isValid() && parsed.schemeKind() != UrlResolution::kFile)
        return;
    // The owner may let the stream go during a delivery.
    ResolvedURLStream::Pin pin(&stream);
    ::runFileTransport(stream, stream, kFileBlock);
}
