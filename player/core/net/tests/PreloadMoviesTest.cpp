// player/core/net/tests/PreloadMoviesTest.cpp: the configured preload
// movies are read once, each only from a local-trusted path; each is the
// player's root while it loads, with the previous root's classes.
#include "legacy/objects/RegisteredClassTable.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Container.h"
#include "tools/movie/TagStream.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes the player's root each time a movie's frame hands over its queued
// actions.
class RootWatch final : public CorePlayer::VMBinding {
public:
    explicit RootWatch(CorePlayer* player)
        : m_player(player)
    {
    }
    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    // The root is sampled at the moment the frame runs, because the player has put its own root
    // back by the time preloadMovies returns. The other hooks do nothing.
    void executeQueuedActions() override { roots.push_back(m_player->rootMovie()); }
    void setHeld(bool) override { }
    std::vector<ScriptPlayer*> roots;

private:
    CorePlayer* m_player;
};

// Builds the smallest movie the tests need: file attributes, one shown frame and the end tag. The
// header's frame count of 1 matches the single showFrame, and the bytes are returned as a string
// so that they can be written to a file like other text.
std::string legacyMovie(uint32_t version)
{
    qmvwriter::TagStream tags;
    qmvwriter::appendFileAttributes(tags, 0);
    tags.showFrame();
    tags.end();
    qmvwriter::MovieHeader header;
    header.version = version;
    header.frame = { 0, 2000, 0, 1000 };
    header.frameCount = 1;
    const std::vector<uint8_t> bytes = qmvwriter::writeMovie(header, tags.bytes());
    return std::string(bytes.begin(), bytes.end());
}

// The globals belong to the fixture and so outlive the player, which each test creates and
// destroys within its own body.
class PreloadMoviesTest : public HeapFixture {
protected:
    CTGlobals globals;
};

// Four entries cover the outcomes: a file outside the trusted folder, a path with no file behind
// it, a file URL with an escape and a query, and a plain path. The last two are read.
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
    // Trust is given to the folder, not to single files, so elsewhere/c.qmv is refused although it
    // exists.
    globals.systemTrustedPaths().pushFront(trusted.c_str());
    // A failed assertion inside the lambda returns from the lambda alone, so destroyPlayer below
    // still runs.
    EXPECT_TRUE(enterPlayer(player, [&] {
        player->setMovieReady(true);
        player->preloads().preloadMovies();
        std::vector<std::string> read;
        for (const PlayerPreloads::PreloadedMovie& movie : player->preloads().preloadedMovies())
            read.push_back(movie.url + " " + std::string(movie.data.begin(), movie.data.end()));
        // Each pushFront puts its entry before the earlier ones, so the last one pushed, a.qmv, is
        // read first. The second movie keeps its URL as configured, with "%20" and "?x=1", while
        // its bytes come from the file named "b c.qmv".
        EXPECT_EQ(read,
            (std::vector<std::string> {
                trusted + "/a.qmv QMV-a", "file://" + trusted + "/b%20c.qmv?x=1 QMV-bc" }));
        // Preloading clears the ready flag that was set just before it.
        EXPECT_FALSE(player->movieReady());
        // A second call neither reads the movies again nor adds to the list, which stays at two.
        player->preloads().preloadMovies();
        EXPECT_EQ(player->preloads().preloadedMovies().size(), 2u);
    }));
    destroyPlayer(player);
}

TEST_F(PreloadMoviesTest, APreloadMovieIsTheRootWhileItLoadsAndSharesTheRootsClasses)
{
    // Version 9 differs from the root's version 5 set below, so a preload that left its own
    // version behind would show.
    root.write("trusted/p.qmv", legacyMovie(9));
    const std::string trusted = root.path() + "/trusted";
    CorePlayer* player = createPlayer(&globals, m_gc.get(), nullptr);
    ASSERT_NE(player, nullptr);
    globals.config().preloadMovies.pushFront((trusted + "/p.qmv").c_str());
    globals.systemTrustedPaths().pushFront(trusted.c_str());
    EXPECT_TRUE(enterPlayer(player, [&] {
        auto watch = std::make_unique<RootWatch>(player);
        // The raw pointer has to be taken before the move. From then on the player owns the
        // binding, so the pointer may be used only while the player exists.
        RootWatch* roots = watch.get();
        player->setVMBinding(std::move(watch));
        ScriptPlayer* rootMovie = player->rootMovie();
        SecurityContext* rootContext = player->securityTable().getContextForMovie(
            UrlResolution("http://a.example/root.qmv"), 5, false, 1, nullptr);
        ASSERT_NE(rootContext, nullptr);
        // The root needs a context of its own before preloading starts, since the preload's
        // context takes its class registry from the root's.
        rootMovie->setSecurityContext(rootContext);
        // The root's own version, below 6, and its URL, not yet converted.
        player->setRootMovieVersion(5);
        player->setRootURL("http://a.example/root.qmv");

        player->preloads().preloadMovies();
        ASSERT_EQ(player->preloads().preloadedMovies().size(), 1u);
        ScriptPlayer* preload = player->preloads().preloadedMovies()[0].movie.get();
        // Without this check an empty list would let the loop below pass without comparing
        // anything.
        ASSERT_FALSE(roots->roots.empty());
        for (ScriptPlayer* seen : roots->roots)
            EXPECT_EQ(seen, preload) << "the root while its frame ran";
        // Root movie, version and URL state must be back as they were: the version reads 5
        // although a version 9 header was parsed in between.
        EXPECT_EQ(player->rootMovie(), rootMovie);
        EXPECT_EQ(player->rootMovieVersion(), 5) << "the preload's header noted its version as the root's";
        EXPECT_FALSE(player->rootURLConverted());
        // The preload's display list names the preload as its root even after the player's root
        // has been put back.
        EXPECT_EQ(preload->rootObject()->displayList()->rootMovie(), preload);

        // The preload's context takes the root's registry: what one registers
        // the other constructs.
        SecurityContext* preloadContext = preload->securityContext();
        ASSERT_NE(preloadContext, nullptr);
        EXPECT_TRUE(preloadContext->isPreloaded());
        // The two contexts have different domain records, so the shared registry below cannot come
        // from their being of one domain.
        EXPECT_NE(preloadContext->getDomainRecord(0), rootContext->getDomainRecord(0));
        RegisteredClassTable* shared = player->classRegistries().classRegistryOf(rootContext, false);
        // Two null registries would compare equal, so the root's must exist before the comparison
        // means anything.
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(player->classRegistries().classRegistryOf(preloadContext, false), shared);
    }));
    destroyPlayer(player);
}

} // namespace
