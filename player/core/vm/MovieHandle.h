// player/core/vm/MovieHandle.h
//
// MovieHandle: a movie held weakly. It holds the movie's counted thread
// handle, which outlives the movie and then tells that it is gone, so a
// list of handles never reads a destroyed movie and never takes a new movie
// made at the same address for the old one.
#pragma once

#include <memory>

#include "player/movie/ScriptPlayer.h"

namespace tvmplus {

class MovieHandle {
public:
    explicit MovieHandle(ScriptPlayer* movie)
        : m_movie(movie)
        , m_ref(std::make_unique<ThreadHandleRef>(movie))
    {
    }

    // The movie while it exists, else null.
    ScriptPlayer* get() const { return m_ref->died() ? nullptr : m_movie; }
    bool holds(const ScriptPlayer* movie) const { return movie && get() == movie; }

private:
    ScriptPlayer* m_movie;
    std::unique_ptr<ThreadHandleRef> m_ref;
};

} // namespace tvmplus
