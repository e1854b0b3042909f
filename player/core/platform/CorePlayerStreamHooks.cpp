// player/core/platform/CorePlayerStreamHooks.cpp: what the player does when
// one of its URL streams reports.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacySound.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamTransport.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/RemotingReply.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/MovieConsumers.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

ScriptPlayer* movieOf(URLStream* stream)
{
    // Every consumer this player hands a stream to is a movie.
    return stream ? static_cast<ScriptPlayer*>(stream->consumer) : nullptr;
}

// A media-server call over HTTP: its reply goes to the batch its loader
// object carries, never to a movie.
RemotingReplyReceiver* remotingReceiverOfStream(URLStream* stream)
{
    if (!stream || !(stream->flags & URLRequest::kRemotingCall))
        return nullptr;
    return remotingReceiverOf(static_cast<LegacyScriptObject*>(stream->targetObject()));
}

LoadListener* listenerOf(URLStream* stream)
{
    // Only the player's own loads carry a listener, and theirs are its kind.
    return stream && !(stream->flags & URLRequest::kRemotingCall)
        ? static_cast<LoadListener*>(stream->loadListener)
        : nullptr;
}

double counted(int64_t value)
{
    return value < 0 ? 0 : double(value);
}

// A file that took a clip's place is in: a text field beside it whose
// inline image waits for it hears its size.
void fileArrivedInClip(ScriptPlayer* movie)
{
    SObject* root = movie->rootObject();
    const SRECT& frame = movie->frameRect();
    const TextFieldNodeHooks& hooks = textFieldNodeHooks();
    if (!hooks.fileArrivedInClip || !root || !root->parent() || frame.isEmpty())
        return;
    hooks.fileArrivedInClip(root, int32_t((int64_t(frame.xmax) - frame.xmin) / 20),
        int32_t((int64_t(frame.ymax) - frame.ymin) / 20));
}

} // namespace

RemotingReplyReceiver* remotingReceiverOf(const LegacyScriptObject* loader)
{
    if (!loader || loader->kind() != kKindRemotingLoader)
        return nullptr;
    return static_cast<RemotingReplyReceiver*>(loader->nativeData());
}

ScriptPlayer* CorePlayer::targetMovieForStream(URLStream* stream)
{
    if (stream->consumer)
        return movieOf(stream);
    switch (stream->requestKind) {
    case URLStream::kPolicyFile: {
        // The manager names the file by the URL it asked for, and reads
        // the one the response came from.
        PolicyFileLoader* loader = m_movieFactories->newSelfMovie();
        loader->loadUrl = stream->url;
        loader->setURL(stream->responseUrl.empty() ? stream->url : stream->responseUrl);
        return loader;
    }
    case URLStream::kDebugSymbols:
        return m_movieFactories->newClipBoundMovie(nullptr);
    case URLStream::kResponseSink:
        return m_movieFactories->newFlaggedMovie(0);
    case URLStream::kResponseSinkQuiet:
        return m_movieFactories->newFlaggedMovie(1);
    case URLStream::kProgressiveVideo:
        return m_movieFactories->newVariableMovie(stream->targetObject());
    default:
        break;
    }
    // Variables for a level or a clip go into its timeline's variables at
    // completion: nothing it shows is replaced.
    if ((stream->flags & URLRequest::kVariables)
        && (stream->targetKind == URLStream::TargetKind::Level
            || stream->targetKind == URLStream::TargetKind::Path)) {
        ScriptPlayer* movie = m_movieFactories->newDataMovie(nullptr);
        movie->setVariablesTarget(
            stream->targetKind == URLStream::TargetKind::Level ? stream->targetLevel : -1,
            stream->targetPath);
        return movie;
    }
    switch (stream->targetKind) {
    case URLStream::TargetKind::Level:
        return getOrCreateLevel(stream->targetLevel, false, false);
    case URLStream::TargetKind::Object:
        if (stream->flags & URLRequest::kSound) {
            // Only the Sound's latest load has a timeline: data of one it
            // replaced goes nowhere.
            auto* sound = static_cast<LegacyScriptObject*>(stream->targetObject());
            if (stream->loadId < 0 || legacySoundLoadId(sound) != stream->loadId)
                return nullptr;
            return m_movieFactories->newSoundLoadMovie(sound, stream->loadId, stream->flags);
        }
        return m_movieFactories->newDataMovie(stream->targetObject());
    case URLStream::TargetKind::Path: {
        // The loaded movie takes the clip's place, at its depth and with its
        // placement.
        LegacyScriptObject* found = findTarget(nullptr, stream->targetPath.c_str());
        ScriptThread* clip = found ? found->getScriptThread() : nullptr;
        return clip ? m_movieFactories->newMovieForClip(clip->rootObject()) : nullptr;
    }
    default:
        return nullptr;
    }
}

void CorePlayer::notifyLoadListener(URLStream* stream, const char* event, double first, double second)
{
    LoadListener* listener = listenerOf(stream);
    LegacyScriptObject* object = listener ? listener->listenerObject() : nullptr;
    if (!object || m_closing || m_shutDown)
        return;
    // The clip the data went to; before there is one, what the path names.
    LegacyScriptObject* clip = nullptr;
    if (ScriptPlayer* movie = movieOf(stream))
        clip = clipObject(static_cast<ScriptThread*>(movie));
    else if (!stream->targetPath.empty())
        clip = findTarget(nullptr, stream->targetPath.c_str());
    else if (stream->targetKind == URLStream::TargetKind::Level)
        if (ScriptPlayer* level = levelMovie(stream->targetLevel))
            clip = clipObject(static_cast<ScriptThread*>(level));
    ScriptAtom arguments[3];
    arguments[0] = clip ? ScriptAtom::object(clip) : ScriptAtom::undefined();
    int32_t count = 1;
    if (std::strcmp(event, "onLoadError") == 0) {
        arguments[1].setString(this, listener->started ? "LoadNeverCompleted" : "URLNotFound", 7);
        arguments[2] = newNumberAtom(first);
        count = 3;
    } else if (std::strcmp(event, "onLoadComplete") == 0) {
        arguments[1] = newNumberAtom(first);
        count = 2;
    } else if (std::strcmp(event, "onLoadProgress") == 0) {
        arguments[1] = newNumberAtom(first);
        arguments[2] = newNumberAtom(second);
        count = 3;
    }
    callMethodByName(object, event, arguments, count, false);
}

void CorePlayer::endLoadListener(URLStream* stream, bool success)
{
    LoadListener* listener = listenerOf(stream);
    if (!listener)
        return;
    ScriptPlayer* movie = movieOf(stream);
    if (success && !stream->failed && stream->httpStatus != 404 && movie) {
        // The movie keeps the loader's record: its frame step tells the
        // loader "onLoadInit" once the movie's first frame is in.
        movie->setLoaderRecord(listener->loadTargetPath(), listener->listenerObject());
        m_movieFactories->queueLoadedMovie(movie);
        notifyLoadListener(stream, "onLoadComplete", double(stream->httpStatus));
        listener->completed = true;
    } else if (!listener->completed) {
        notifyLoadListener(stream, "onLoadError", double(stream->httpStatus));
    }
    stream->loadListener = nullptr;
    if (stream->releaseLoadListener)
        listener->loadEnded();
}

bool CorePlayer::streamHeadersReceived(URLStream* stream)
{
    if (!stream || stream->completed())
        return false;
    if (stream->flags & URLRequest::kRemotingCall)
        return remotingReceiverOfStream(stream) != nullptr;
    ScriptPlayer* movie = targetMovieForStream(stream);
    if (!movie) {
        stream->failed = true;
        return false;
    }
    stream->consumer = movie;
    movie->setResponseHeaders(stream->responseHeaders);
    if (movie->url().empty())
        movie->setURL(stream->url);
    if (stream->bytesTotal >= 0)
        movie->streamBytesTotal(int32_t(std::min<int64_t>(stream->bytesTotal, INT32_MAX)));
    LoadListener* listener = listenerOf(stream);
    if (listener && !listener->started
        && (stream->httpStatus == 0 || (stream->httpStatus >= 200 && stream->httpStatus < 300))) {
        listener->started = true;
        notifyLoadListener(stream, "onLoadStart");
    }
    return true;
}

void CorePlayer::streamPrepareTarget(URLStream* stream)
{
    // A sound load keeps its sound bits: they choose how its MP3 is read.
    if (ScriptPlayer* movie = movieOf(stream))
        movie->setLoadFlags(stream->requestKind | (movie->loadFlags() & ScriptPlayer::kLoadSound));
}

void CorePlayer::streamDataArrived(URLStream* stream, const uint8_t* bytes, int32_t count)
{
    if (RemotingReplyReceiver* receiver = remotingReceiverOfStream(stream)) {
        if (count > 0 && !m_shutDown)
            receiver->appendReply(bytes, size_t(count));
        return;
    }
    ScriptPlayer* movie = movieOf(stream);
    if (!movie || m_quitSent || m_shutDown)
        return;
    // The root movie's first data lets the configured preload movies go
    // first.
    const bool root = stream->targetKind == URLStream::TargetKind::Level && stream->targetLevel == 0;
    movie->streamReceived(bytes, count, root);
    // An error page's bytes are no progress of the load: only a load that
    // started reports them.
    if (LoadListener* listener = listenerOf(stream); listener && listener->started && !stream->failed) {
        const int64_t total = movie->bytesTotal() > 0 ? movie->bytesTotal() : movie->declaredLength();
        notifyLoadListener(stream, "onLoadProgress", counted(movie->bytesReceived()), counted(total));
    }
}

void CorePlayer::streamCompleted(URLStream* stream, bool success)
{
    if (stream && (stream->flags & URLRequest::kRemotingCall)) {
        if (RemotingReplyReceiver* receiver = remotingReceiverOfStream(stream); receiver && success)
            receiver->finishReply();
        stream->complete(success ? 0 : -1);
        return;
    }
    ScriptPlayer* movie = movieOf(stream);
    if (movie) {
        // No check holds local data back: what waited for it goes now.
        movie->streamSecurityReady();
        movie->streamComplete(success, stream->version);
        if (success && stream->targetKind == URLStream::TargetKind::Path
            && !(stream->flags & URLRequest::kVariables))
            fileArrivedInClip(movie);
    }
    endLoadListener(stream, success);
    stream->complete(success ? 0 : -1);
    dropClosedLoad(stream);
}

void CorePlayer::dropClosedLoad(URLStream* stream)
{
    ScriptPlayer* movie = movieOf(stream);
    // A movie that plays in a clip's place stays when its stream is over.
    if (!movie || !movie->closed() || (movie->rootObject() && movie->rootObject()->parent()))
        return;
    const auto found
        = std::find_if(m_movieFactories->m_loadingMovies.begin(), m_movieFactories->m_loadingMovies.end(),
            [movie](const std::unique_ptr<ScriptPlayer>& held) { return held.get() == movie; });
    if (found != m_movieFactories->m_loadingMovies.end())
        m_movieFactories->m_loadingMovies.erase(found);
}

void CorePlayer::forgetStreamConsumer(const URLStreamConsumer* consumer)
{
    for (const std::unique_ptr<URLStream>& stream : m_urlStreams)
        if (stream->consumer == consumer)
            stream->consumer = nullptr;
}

void CorePlayer::cancelProgressiveLoads(VHgc::RCObject* target)
{
    if (!target)
        return;
    // Queued ones first: a later step would otherwise start them for the
    // stream's next play.
    URLRequest* kept = nullptr;
    URLRequest* tail = nullptr;
    for (URLRequest* request = m_requestHead; request;) {
        URLRequest* next = request->next;
        request->next = nullptr;
        if ((request->flags & URLRequest::kProgressiveVideo) && request->targetObject() == target)
            delete request;
        else {
            (tail ? tail->next : kept) = request;
            tail = request;
        }
        request = next;
    }
    m_requestHead = kept;
    m_requestTail = tail;
    for (const std::unique_ptr<URLStream>& stream : m_urlStreams) {
        if (stream->requestKind != URLStream::kProgressiveVideo || stream->targetObject() != target
            || stream->completed())
            continue;
        // The transport goes first, so no report of it arrives after this.
        stream->transport.reset();
        stream->failed = true;
        if (auto* loader = static_cast<ProgressiveVideoLoader*>(movieOf(stream.get()))) {
            loader->dropSink();
            loader->setClosed(true);
        }
        stream->complete(-1);
        dropClosedLoad(stream.get());
    }
}

bool CorePlayer::runFileTransport(URLStream* stream, size_t chunk)
{
    return stream && ::runFileTransport(*stream, *this, chunk);
}

bool CorePlayer::runMemoryTransport(
    URLStream* stream, const uint8_t* bytes, size_t length, size_t chunk, const std::string& responseHeaders)
{
    return stream && ::runMemoryTransport(*stream, *this, bytes, length, chunk, responseHeaders);
}

void CorePlayer::streamFailed(URLStream* stream, int32_t httpStatus)
{
    if (!stream)
        return;
    stream->failed = true;
    if (!(stream->flags & URLRequest::kRemotingCall)) {
        ScriptPlayer* movie = movieOf(stream);
        if (movie && !m_abort)
            movie->streamComplete(false, stream->version);
        else if (!movie && stream->requestKind == URLStream::kPolicyFile)
            m_policyFilesPart->policyLoadEnded(stream, stream->url, false);
        endLoadListener(stream, false);
        stream->complete(-1);
        dropClosedLoad(stream);
        return;
    }
    // A media-server call over HTTP: its connection hears of the failure.
    stream->complete(-1);
    RemotingReplyReceiver* receiver = remotingReceiverOfStream(stream);
    auto* connection
        = receiver ? receiver->connection() : static_cast<LegacyScriptObject*>(stream->targetObject());
    if (!connection)
        return;
    const std::string description
        = httpStatus > 0 ? "HTTP: Status " + std::to_string(httpStatus) : std::string("HTTP: Failed");
    LegacyScriptObject* info = newLegacyObject(4);
    info->setStringByName("level", "error");
    info->setStringByName("code", "NetConnection.Call.Failed");
    info->setStringByName("description", description.c_str());
    LegacyMemberRecord* uri = connection->findMemberByName("uri");
    info->setMemberByName("details", uri ? uri->value.resolved() : ScriptAtom::undefined(), 0);
    const ScriptAtom argument = ScriptAtom::object(info);
    callLegacyMember(this, connection, nullptr, "onStatus", &argument, 1);
}
