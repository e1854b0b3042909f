// player/core/net/tests/PreloadMoviesTest.cpp: the configured preload
// movies are read once, each only from a local-trusted path.
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/HeapFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PreloadMoviesTest : public HeapFixture {
protected:
    CTGlobals globals;
};

TEST_F(PreloadMoviesTest, OnlyTrustedExistingPathsAreReadAndOnlyOnce)
{
    root.write("trusted/a.qmv", "QMV-a");
    root.write("trusted/b c.qmv", "QMV-bc");
    root.write("elsewhere/c.qmv", "QMV-c");
    const std::string trusted = root.path() + "/trusted";
    CorePlayer* player = createPlayer(&globals, m_gc.get(), nullptr);
    ASSERT_NE(player, nullptr);
    // The configuration lists them newest first.
    for (const std::string& entry : { root.path() + "/elsewhere/c.qmv", trusted + "/missing.qmv",
             "file://" + trusted + "/b%20c.qmv?x=1", trusted + "/a.qmv" })
        globals.config().preloadMovies.pushFront(entry.c_str());
    globals.systemTrustedPaths().pushFront(trusted.c_str());
    EXPECT_TRUE(enterPlayer(player, [&] {
        player->setMovieReady(true);
        player->preloadMovies();
        std::vector<std::string> read;
        for (const CorePlayer::PreloadedMovie& movie : player->preloadedMovies())
            read.push_back(movie.url + " " + std::string(movie.data.begin(), movie.data.end()));
        EXPECT_EQ(read,
            (std::vector<std::string> {
                trusted + "/a.qmv QMV-a", "file://" + trusted + "/b%20c.qmv?x=1 QMV-bc" }));
        EXPECT_FALSE(player->movieReady());
        player->preloadMovies();
        EXPECT_EQ(player->preloadedMovies().size(), 2u);
    }));
    destroyPlayer(player);
}

} // namespace
