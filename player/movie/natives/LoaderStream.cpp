// player/movie/natives/LoaderStream.cpp
#include "player/movie/natives/LoaderStream.h"

#include "player/movie/ScriptPlayer.h"
#include "player/movie/natives/LoaderObject.h"

namespace tvmplus {

LoaderStream::LoaderStream(ScriptPlayer* movie, LoaderObject* loader, SecurityContext* requester)
    : m_movie(movie)
    , m_loader(loader)
{
    requesterContext = requester;
}

void LoaderStream::opened()
{
    if (!live())
        return;
    m_state = kOpened;
    LoaderObject::StreamCall call(m_loader);
    m_loader->streamOpened();
}

void LoaderStream::dataReceived(const uint8_t* bytes, int32_t length)
{
    if (!live() || length < 1)
        return;
    LoaderObject::StreamCall call(m_loader);
    m_movie->streamReceived(bytes, length, false);
}

void LoaderStream::completed(int32_t versionOfCaller)
{
    if (!live() || busy)
        return;
    busy = true;
    LoaderObject::StreamCall call(m_loader);
    m_movie->streamSecurityReady();
    m_state = kDataComplete;
    // The Loader hears the end (and an unknown type) from the intake; it
    // detaches this stream meanwhile.
    m_movie->streamComplete(true, versionOfCaller);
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
    m_movie->streamBytesTotal(int32_t(known));
}

void LoaderStream::detach()
{
    m_loader = nullptr;
    request.closed = true;
}

} // namespace tvmplus
