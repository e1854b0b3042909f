// net/access/MovieRequests.cpp
#include "net/access/MovieRequests.h"

#include <algorithm>

void MovieRequests::add(const void* movie, MovieRequest* request)
{
    remove(request);
    m_open.emplace_back(movie, request);
}

void MovieRequests::remove(MovieRequest* request)
{
    std::erase_if(m_open, [request](const auto& entry) { return entry.second == request; });
    // A load that goes while a close runs is not closed after it.
    if (m_closing)
        std::replace(m_closing->begin(), m_closing->end(), request, static_cast<MovieRequest*>(nullptr));
}

void MovieRequests::closeMovieRequests(const void* movie)
{
    std::vector<MovieRequest*> closing;
    for (const auto& entry : m_open)
        if (entry.first == movie)
            closing.push_back(entry.second);
    forgetMovie(movie);
    // A close may end or free another of these loads: one that left in the
    // meantime is skipped.
    std::vector<MovieRequest*>* outer = m_closing;
    m_closing = &closing;
    for (MovieRequest*& request : closing)
        if (MovieRequest* now = std::exchange(request, nullptr))
            now->closeMovieRequest();
    m_closing = outer;
}

void MovieRequests::forgetMovie(const void* movie)
{
    std::erase_if(m_open, [movie](const auto& entry) { return entry.first == movie; });
}

size_t MovieRequests::countOf(const void* movie) const
{
    return size_t(
        std::count_if(m_open.begin(), m_open.end(), [movie](const auto& e) { return e.first == movie; }));
}
