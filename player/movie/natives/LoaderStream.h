// player/movie/natives/LoaderStream.h
//
// LoaderStream: the URL stream of one Loader URL load. It hands the data
// to the content movie's intake and tells its Loader when the stream opens
// and when it fails; the movie's intake tells the Loader the rest (bytes,
// completion, unknown content).
//
// Invariant: once detached (the load ended or the Loader started another
// one) the stream reports nothing more; its platform request is closed.
#pragma once

#include "player/movie/ScriptURLStream.h"

#include <cstdint>

class ScriptPlayer;

namespace tvmplus {

class LoaderObject;

class LoaderStream final : public ResolvedURLStream {
public:
    enum State : int32_t { kCreated = 0, kOpened = 1, kDataComplete = 2 };

    LoaderStream(ScriptPlayer* movie, LoaderObject* loader, SecurityContext* requester);

    bool isTargetMovieStream() const override { return true; }
    ScriptPlayer* targetMovie() const { return m_movie; }
    LoaderObject* loader() const { return m_loader; }
    int32_t state() const { return m_state; }
    // The load mode of the request: 4 with a security domain, else 2.
    int32_t loadMode = 2;

    // The URL stream's operations.
    void opened();
    void dataReceived(const uint8_t* bytes, int32_t length);
    // The movie's end of data runs with success and versionOfCaller.
    void completed(int32_t versionOfCaller);
    void failed();
    void contentLengthKnown(int64_t length);
    // Copies status and URLs into the Loader (through detachStream) and
    // forgets it; the request is closed.
    void detach();

private:
    bool live() const { return m_loader && !request.closed; }

    ScriptPlayer* m_movie;
    LoaderObject* m_loader;
    int32_t m_state = kCreated;
};

} // namespace tvmplus
