// player/movie/MovieConsumers.cpp: the consumers of loads that are no movie.
#include "player/movie/MovieConsumers.h"

// Takes in loads through streamReceived() and settles each in streamComplete(), which passes on or
// drops the result and marks the loader closed as its last step. Policy text and debug symbols are
// buffered until completion, while video bytes go to the sink as they arrive. A plain response is
// only accumulated, then emptied.
PolicyFileLoader::PolicyFileLoader(CorePlayer* player, Handler handler)
    : ScriptPlayer(player)
    , m_handler(std::move(handler))
{
}

void PolicyFileLoader::streamReceived(const uint8_t* bytes, int32_t count, bool)
{
    if (m_state == kStateTruncated || count <= 0)
        return;
    // The sum is made in 64 bits so that it cannot overflow. The delivery that crosses the limit
    // is dropped whole: with 1048000 bytes held, 1000 more would pass 1048576, so none of them is
    // kept and later deliveries are ignored.
    if (int64_t(loadedLength()) + count > kMostPolicyBytes) {
        m_state = kStateTruncated;
        return;
    }
    appendToBuffer(bytes, count);
}

void PolicyFileLoader::streamComplete(bool success, int32_t)
{
    // The text ends at its length (the block has room for the NUL).
    std::string text(reinterpret_cast<const char*>(bufferData() ? bufferData() : nullptr),
        bufferData() ? size_t(loadedLength()) : 0);
    // The text pointer belongs to a local string, so a handler that needs the text after the call
    // must copy it.
    if (m_handler)
        m_handler(loadUrl, url(), success, responseHeaders(), text.c_str());
    setClosed(true);
}

namespace {
// Shared by all loaders and null until a factory is installed, so users of sinkFactory() must
// check it.
ProgressiveVideoLoader::SinkFactory g_sinkFactory = nullptr;
} // namespace

void ProgressiveVideoLoader::setSinkFactory(SinkFactory factory)
{
    g_sinkFactory = factory;
}

ProgressiveVideoLoader::SinkFactory ProgressiveVideoLoader::sinkFactory()
{
    return g_sinkFactory;
}

ProgressiveVideoLoader::ProgressiveVideoLoader(CorePlayer* player, Sink* sink)
    : ScriptPlayer(player)
    , m_sink(sink)
{
}

// The raw pointer is read from m_owned, not from the moved-from parameter. This relies on m_owned
// being declared before m_sink in the class.
ProgressiveVideoLoader::ProgressiveVideoLoader(CorePlayer* player, std::unique_ptr<Sink> sink)
    : ScriptPlayer(player)
    , m_owned(std::move(sink))
    , m_sink(m_owned.get())
{
}

void ProgressiveVideoLoader::dropSink()
{
    // The raw pointer is cleared first, so it never points at a destroyed sink, even while an
    // owned sink's destructor runs.
    m_sink = nullptr;
    m_owned.reset();
}

void ProgressiveVideoLoader::streamReceived(const uint8_t* bytes, int32_t count, bool)
{
    streamData(bytes, count);
}

bool ProgressiveVideoLoader::streamData(const uint8_t* bytes, int32_t count)
{
    if (m_sink && bytes && count > 0)
        m_sink->progressiveData(bytes, count, bytesTotal());
    return false;
}

void ProgressiveVideoLoader::streamComplete(bool, int32_t)
{
    // The sink hears of completion whether or not the load succeeded, and must do so before
    // dropSink() releases it.
    if (m_sink)
        m_sink->progressiveComplete(bytesTotal());
    dropSink();
    setClosed(true);
}

ResponseSink::ResponseSink(CorePlayer* player, uint8_t mode)
    : ScriptPlayer(player)
    , m_mode(mode)
{
}

void ResponseSink::streamReceived(const uint8_t* bytes, int32_t count, bool)
{
    if (bytes && count > 0 && int64_t(rawBuffer().size()) + count <= INT32_MAX)
        rawBuffer().insert(rawBuffer().end(), bytes, bytes + count);
}

void ResponseSink::streamBytesTotal(int32_t count)
{
    // Only stored: nobody hears of this load's progress.
    setBytesTotalOnly(count);
}

void ResponseSink::streamComplete(bool, int32_t)
{
    // From here on keptBytes() answers 0.
    rawBuffer() = {};
    setClosed(true);
}

DebugSymbolsLoader::DebugSymbolsLoader(CorePlayer* player, ScriptPlayer* target, Debugger* debugger)
    : ScriptPlayer(player)
    , m_target(target ? std::make_unique<ScriptPlayerHandle>(target) : nullptr)
    , m_debugger(debugger)
{
}

void DebugSymbolsLoader::streamReceived(const uint8_t* bytes, int32_t count, bool)
{
    streamData(bytes, count);
}

bool DebugSymbolsLoader::streamData(const uint8_t* bytes, int32_t count)
{
    appendToBuffer(bytes, count);
    return false;
}

void DebugSymbolsLoader::streamComplete(bool success, int32_t)
{
    ScriptPlayer* movie = target();
    if (movie && m_debugger) {
        // The wait ends even when the load failed, so a missing symbol file does not leave the
        // movie on the wait list. Symbols are read before the movie's delivery is finished below.
        m_debugger->stopWaitingFor(movie);
        if (success && bufferData() && loadedLength() > 0)
            m_debugger->readSymbols(movie, bufferData(), loadedLength());
    }
    // The movie waited for its symbols: once it is wholly in, it goes on.
    if (movie && movie->declaredLength() > 0 && movie->loadedLength() >= movie->declaredLength())
        movie->finishDelivery();
    m_target.reset();
    setClosed(true);
}
