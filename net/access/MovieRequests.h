// net/access/MovieRequests.h
//
// MovieRequests: the URL loads that each movie's code opened and that are
// still under way (script URL streams and loaders, Loaders' streams), so
// that a movie that is reset or unloaded with stop ends its downloads
// instead of leaving them running for nobody. A load is recorded under the
// movie of the content that opened it, and leaves the record when it ends
// or its object goes.
//
// Invariants:
//  1. closeMovieRequests(movie) takes the movie's loads out of the record
//     before closing them; a load the movie opens during the close is kept.
//  2. The record never calls a load that has left it, also not one that
//     left during a close of its movie's loads.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class MovieRequest {
public:
    virtual ~MovieRequest() = default;
    // Ends the load as its own close would: its transfer stops, no event
    // follows.
    virtual void closeMovieRequest() = 0;
};

class MovieRequests {
public:
    // Records request as opened by movie (again: moved to movie).
    void add(const void* movie, MovieRequest* request);
    void remove(MovieRequest* request);
    // Closes every load movie opened.
    void closeMovieRequests(const void* movie);
    // Forgets movie's loads without closing them (the movie's memory goes
    // and may be reused by another movie).
    void forgetMovie(const void* movie);
    size_t countOf(const void* movie) const;

private:
    std::vector<std::pair<const void*, MovieRequest*>> m_open;
    // The loads a running close has still to close.
    std::vector<MovieRequest*>* m_closing = nullptr;
};
