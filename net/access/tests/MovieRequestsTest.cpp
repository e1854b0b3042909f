// net/access/tests/MovieRequestsTest.cpp: a movie's record of the URL
// loads its code opened: closing one movie's loads closes those alone, and
// a close that ends, frees or opens other loads leaves the record sound.
#include "net/access/MovieRequests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

char g_movie;
char g_otherMovie;

class Load final : public MovieRequest {
public:
    Load(std::string name, std::vector<std::string>* closed)
        : m_name(std::move(name))
        , m_closed(closed)
    {
    }
    void closeMovieRequest() override
    {
        m_closed->push_back(m_name);
        if (onClose)
            onClose();
    }
    std::function<void()> onClose;

private:
    std::string m_name;
    std::vector<std::string>* m_closed;
};

TEST(MovieRequestsTest, AMoviesLoadsCloseWithItAndNoOthers)
{
    std::vector<std::string> closed;
    MovieRequests record;
    Load first("first", &closed), second("second", &closed), other("other", &closed), ended("ended", &closed);
    record.add(&g_movie, &first);
    record.add(&g_movie, &second);
    record.add(&g_otherMovie, &other);
    record.add(&g_movie, &ended);
    record.remove(&ended);
    // Recorded again under another movie: only the last counts.
    record.add(&g_movie, &other);
    record.add(&g_otherMovie, &other);
    EXPECT_EQ(record.countOf(&g_movie), 2u);

    record.closeMovieRequests(&g_movie);
    EXPECT_EQ(closed, (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(record.countOf(&g_movie), 0u);
    EXPECT_EQ(record.countOf(&g_otherMovie), 1u);
    // Closed loads left the record: a second close calls none of them.
    record.closeMovieRequests(&g_movie);
    EXPECT_EQ(closed.size(), 2u);

    record.forgetMovie(&g_otherMovie);
    record.closeMovieRequests(&g_otherMovie);
    EXPECT_EQ(closed.size(), 2u);
}

TEST(MovieRequestsTest, ACloseThatEndsFreesOrOpensLoadsLeavesTheRecordSound)
{
    std::vector<std::string> closed;
    MovieRequests record;
    auto freed = std::make_unique<Load>("freed", &closed);
    Load first("first", &closed), opened("opened", &closed), last("last", &closed);
    // The first close frees a later load of the same movie and opens a
    // new one for it; the freed one is never called.
    first.onClose = [&] {
        record.remove(freed.get());
        freed.reset();
        record.add(&g_movie, &opened);
    };
    record.add(&g_movie, &first);
    record.add(&g_movie, freed.get());
    record.add(&g_movie, &last);
    record.closeMovieRequests(&g_movie);
    EXPECT_EQ(closed, (std::vector<std::string> { "first", "last" }));
    // The load opened during the close is the movie's and still open.
    EXPECT_EQ(record.countOf(&g_movie), 1u);
    record.closeMovieRequests(&g_movie);
    EXPECT_EQ(closed.back(), "opened");
}

} // namespace
