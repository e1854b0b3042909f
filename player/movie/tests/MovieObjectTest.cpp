// player/movie/tests/MovieObjectTest.cpp: the movie as a stream consumer:
// what a Loader hears at completion, data held during a security check,
// the QMV version without content, the counted handle, the consumer
// classes of loads that are no movie, and the movie's legacy-value table.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/MovieConsumers.h"
#include "player/movie/ScriptValueTable.h"
#include "player/movie/tests/MovieTestSupport.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"

#include <string>
#include <vector>

namespace {

using movietest::deliverInPieces;
using movietest::makeMovie;
using movietest::RecordingLoader;

class MovieObjectTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> newMovie(RecordingLoader* loader)
    {
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setLoader(loader);
        return movie;
    }
    static void receive(ScriptPlayer& movie, const std::vector<uint8_t>& bytes)
    {
        movie.streamReceived(bytes.data(), int32_t(bytes.size()), false);
    }
};

TEST_F(MovieObjectTest, CompletionTellsTheLoaderWhatBecameOfItsLoad)
{
    const std::vector<uint8_t> movieBytes = makeMovie({});
    const std::vector<uint8_t> headerPart(movieBytes.begin(), movieBytes.begin() + 5);
    const std::vector<uint8_t> text = { 'h', 'e', 'l', 'l', 'o' };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool cutShort, success;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        { "whole movie", movieBytes, false, true, { "complete" } },
        { "header never completed", headerPart, false, true,
            { "complete", "2124 Loaded file is an unknown type." } },
        { "unknown content", text, false, true, { "complete", "2124 Loaded file is an unknown type." } },
        { "cut short", headerPart, true, false, { "closed", "2036 Load Never Completed." } },
        { "never connected", {}, false, false, { "2035 URL Not Found." } },
    };
    // The unknown-type rule for a recognised movie holds under a root
    // movie of version 13 and later.
    player()->rootMovie()->setVersion(13);
    for (const Case& c : cases) {
        RecordingLoader loader;
        auto movie = newMovie(&loader);
        receive(*movie, c.bytes);
        if (c.cutShort)
            movie->markCutShort();
        movie->streamComplete(c.success, 10);
        EXPECT_EQ(loader.events, c.events) << c.name;
        EXPECT_TRUE(movie->closed()) << c.name;
    }
    // Under an older root the header rule does not apply.
    player()->rootMovie()->setVersion(12);
    RecordingLoader loader;
    auto movie = newMovie(&loader);
    receive(*movie, headerPart);
    movie->streamComplete(true, 10);
    EXPECT_EQ(loader.events, std::vector<std::string> { "complete" });
    // An aborting player tells its loads nothing.
    player()->setAbortFlag(true);
    RecordingLoader quiet;
    auto aborted = newMovie(&quiet);
    aborted->streamComplete(false, 10);
    EXPECT_TRUE(quiet.events.empty());
}

TEST_F(MovieObjectTest, DataHeldDuringASecurityCheckIsReplayedOrDropped)
{
    const std::vector<uint8_t> bytes = makeMovie({ .padding = 100 });
    for (const bool allowed : { true, false }) {
        RecordingLoader loader;
        auto movie = newMovie(&loader);
        movie->beginSecurityWait(ScriptPlayer::kSecurityCheckPending);
        deliverInPieces(
            bytes, { 7, 30, 11 }, [&](const uint8_t* p, int32_t n) { movie->streamReceived(p, n, false); });
        movie->streamComplete(true, 10);
        EXPECT_EQ(movie->declaredLength(), -1) << "nothing reaches the movie while the check runs";
        EXPECT_TRUE(loader.events.empty()) << "the completion waits for the answer";
        movie->endSecurityWait(allowed);
        EXPECT_FALSE(movie->securityWaitPending());
        if (allowed) {
            // In order: the movie is whole and complete.
            ASSERT_EQ(movie->loadedLength(), int32_t(bytes.size()));
            EXPECT_EQ(0, std::memcmp(movie->reader().buffer()->data(), bytes.data(), bytes.size()));
            EXPECT_EQ(movie->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
            EXPECT_EQ(movie->bytesReceived(), int64_t(bytes.size())) << "each byte counted once";
            EXPECT_EQ(loader.events, std::vector<std::string> { "complete" });
        } else {
            EXPECT_EQ(movie->declaredLength(), -1);
            EXPECT_EQ(loader.events, std::vector<std::string> { "2035 URL Not Found." });
        }
        // A second answer changes nothing.
        movie->endSecurityWait(true);
        EXPECT_EQ(loader.events.size(), 1u);
    }
}

TEST_F(MovieObjectTest, VersionWithoutContent)
{
    auto unplaced = std::make_unique<ScriptPlayer>(player());
    EXPECT_EQ(unplaced->getQMVVersion(), ScriptPlayer::kVersionWithoutContent) << "no root node";
    SObject* lonely = SObject::create(gc(), nullptr);
    unplaced->setRootNode(lonely);
    EXPECT_EQ(unplaced->getQMVVersion(), ScriptPlayer::kVersionWithoutContent)
        << "a root node without a parent";
    struct Case {
        int parentVersion, expected;
    };
    for (const Case& c : { Case { 5, 0 }, Case { 6, 6 }, Case { 9, 9 } }) {
        player()->rootMovie()->setVersion(c.parentVersion);
        auto placed = std::make_unique<ScriptPlayer>(player());
        SObject* node = SObject::create(gc(), nullptr);
        level0()->appendChild(placed->setRootNode(node));
        EXPECT_EQ(placed->getQMVVersion(), c.expected) << c.parentVersion;
        // Once the header is in, the movie's own version counts.
        const std::vector<uint8_t> bytes = makeMovie({ .version = 7 });
        placed->streamData(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(placed->getQMVVersion(), 7);
        EXPECT_TRUE(placed->caseSensitiveNames());
    }
}

TEST_F(MovieObjectTest, ApiVersionFollowsTheHeaderVersion)
{
    struct Case {
        int version;
        int32_t api;
    };
    auto movie = std::make_unique<ScriptPlayer>(player());
    EXPECT_EQ(movie->getApiVersion(), 1) << "before the header: version 10";
    for (const Case& c : { Case { 0, 0 }, Case { 9, 0 }, Case { 10, 1 }, Case { 11, 2 }, Case { 42, 33 },
             Case { 43, 34 }, Case { 44, 34 }, Case { 255, 34 }, Case { -1, 0 } }) {
        movie->setVersion(c.version);
        EXPECT_EQ(movie->getApiVersion(), c.api) << c.version;
    }
}

// A movie that lets its root go leaves no node of its content naming it as
// their timeline: script may keep those nodes after the movie is freed.
TEST_F(MovieObjectTest, ARootLetGoTakesTheMovieOffItsContentsNodes)
{
    auto movie = std::make_unique<ScriptPlayer>(player());
    SObject* root = SObject::create(gc(), nullptr);
    level0()->appendChild(movie->setRootNode(root));
    SObject* shape = SObject::create(gc(), nullptr);
    root->appendChild(shape);
    shape->setThread(movie.get());
    VHgc::GCRoot kept(gc(), &shape, sizeof shape);
    movie->setRootNode(nullptr);
    EXPECT_EQ(shape->thread(), nullptr);
    EXPECT_EQ(root->thread(), nullptr);
    EXPECT_EQ(movie->rootObject(), nullptr);
    movie.reset();
    EXPECT_EQ(shape->thread(), nullptr);
}

TEST_F(MovieObjectTest, AParentMovieIsTheMovieWhoseTimelineHoldsItsRoot)
{
    // Level 0 (version 7) holds a version-6 movie, which holds a version-5
    // one: each finds the movie above through its root's parent's thread.
    player()->rootMovie()->setVersion(7);
    auto child = std::make_unique<ScriptPlayer>(player());
    child->setVersion(6);
    SObject* childRoot = SObject::create(gc(), nullptr);
    level0()->appendChild(child->setRootNode(childRoot));
    auto grandchild = std::make_unique<ScriptPlayer>(player());
    grandchild->setVersion(5);
    childRoot->appendChild(grandchild->setRootNode(SObject::create(gc(), nullptr)));
    EXPECT_EQ(grandchild->parentMovie(), child.get());
    EXPECT_EQ(child->parentMovie(), player()->rootMovie());
    EXPECT_EQ(player()->rootMovie()->parentMovie(), nullptr);
    EXPECT_FALSE(ScriptPlayer::hasVersion8Ancestor(grandchild.get()));
    player()->rootMovie()->setVersion(8);
    EXPECT_TRUE(ScriptPlayer::hasVersion8Ancestor(grandchild.get())) << "found two movies up";
    EXPECT_FALSE(ScriptPlayer::hasVersion8Ancestor(nullptr));
    // A root on no timeline ends the chain.
    auto unplaced = std::make_unique<ScriptPlayer>(player());
    unplaced->setRootNode(SObject::create(gc(), nullptr));
    EXPECT_EQ(unplaced->parentMovie(), nullptr);
}

TEST_F(MovieObjectTest, HandleReadsNullOnceTheMovieIsGone)
{
    auto movie = std::make_unique<ScriptPlayer>(player());
    ScriptPlayerHandle handle(movie.get());
    ScriptPlayerHandle second(movie.get());
    EXPECT_EQ(handle.movie(), movie.get());
    EXPECT_EQ(movie->getScriptPlayerHandle(), movie->getScriptPlayerHandle()) << "one record per movie";
    movie.reset();
    EXPECT_EQ(handle.movie(), nullptr);
    EXPECT_EQ(second.movie(), nullptr);
}

TEST_F(MovieObjectTest, ContentServedAsAnAttachmentIsRefused)
{
    const std::vector<uint8_t> bytes = makeMovie({});
    auto movie = newMovie(nullptr);
    movie->setResponseHeaders("Content-Type: text/plain\r\nContent-Disposition: attachment\r\n");
    receive(*movie, bytes);
    EXPECT_EQ(movie->status(), ScriptPlayer::kStreamRefused);
    EXPECT_TRUE(movie->refusedAsAttachment());
    EXPECT_EQ(movie->declaredLength(), -1);
}

class RecordingSink : public ProgressiveVideoLoader::Sink {
public:
    void progressiveData(const uint8_t*, int32_t count, int64_t total) override
    {
        deliveries.push_back(count);
        lastTotal = total;
    }
    void progressiveComplete(int64_t total) override { completedWith = total; }
    std::vector<int32_t> deliveries;
    int64_t lastTotal = 0;
    int64_t completedWith = -2;
};

class RecordingDebugger : public DebugSymbolsLoader::Debugger {
public:
    void stopWaitingFor(ScriptPlayer* movie) override { stopped = movie; }
    void readSymbols(ScriptPlayer* movie, const uint8_t* bytes, int32_t count) override
    {
        readFor = movie;
        symbols.assign(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    ScriptPlayer* stopped = nullptr;
    ScriptPlayer* readFor = nullptr;
    std::string symbols;
};

// Every consumer class by its table: what it delivers to, where its data
// goes and what its completion does.
// The table of legacy values comes with the movie, which keeps it through
// a collection; capacities rise to powers of two.
TEST_F(MovieObjectTest, TheLegacyValueTableComesWithTheMovieAndStaysWithIt)
{
    VHgc::GC* gc = player()->gc();
    auto movie = newMovie(nullptr);
    ScriptValueTable* table = movie->legacyValues();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->capacity(), 16u);
    EXPECT_EQ(table->pairRoom(), 15u);
    EXPECT_EQ(table->count(), 0u);
    VHgc::GCWeakRef* watch = VHgc::GC::getWeakRef(table);
    VHgc::GCRoot keepWatch(gc, &watch, sizeof watch);
    gc->collect(false);
    EXPECT_EQ(watch->get(), table) << "the movie keeps its table";
    table->clear();
    EXPECT_EQ(table->count(), 0u);
    EXPECT_EQ(table->capacity(), 16u);

    const std::pair<uint32_t, uint32_t> capacities[]
        = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 17, 32 }, { 1000, 1024 } };
    for (const auto& [asked, made] : capacities)
        EXPECT_EQ(ScriptValueTable::create(gc, asked)->capacity(), made) << asked;
}

TEST_F(MovieObjectTest, APolicyFileIsCollectedWholeUpToItsCap)
{
    std::string handed;
    bool nothing = false;
    PolicyFileLoader policy(player(),
        [&](const std::string&, const std::string&, bool, const std::string&, const char* received) {
            nothing = received == nullptr;
            handed = received ? received : "";
        });
    const std::string part(1000, 'p');
    const auto* bytes = reinterpret_cast<const uint8_t*>(part.data());
    for (int i = 0; i < 3; ++i)
        policy.streamReceived(bytes, 1000, false);
    policy.streamComplete(true, 10);
    EXPECT_FALSE(nothing);
    EXPECT_EQ(handed, std::string(3000, 'p'));
    EXPECT_EQ(policy.state(), 0);

    // A response past the cap keeps what came before it and drops the rest.
    PolicyFileLoader huge(player(),
        [&](const std::string&, const std::string&, bool, const std::string&, const char* received) {
            handed = received ? received : "";
        });
    const std::vector<uint8_t> block(PolicyFileLoader::kMostPolicyBytes / 2, 'h');
    huge.streamReceived(block.data(), int32_t(block.size()), false);
    huge.streamReceived(block.data(), int32_t(block.size()) + 1, false);
    EXPECT_EQ(huge.state(), PolicyFileLoader::kStateTruncated);
    huge.streamReceived(bytes, 10, false);
    huge.streamComplete(true, 10);
    EXPECT_EQ(handed.size(), block.size());
}

TEST_F(MovieObjectTest, ConsumerClassesBehaveByTheirTable)
{
    const std::string text = "<cross-domain-policy/>";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto count = int32_t(text.size());

    std::string handed;
    bool handedSuccess = false;
    PolicyFileLoader policy(player(),
        [&](const std::string& loadUrl, const std::string& url, bool success, const std::string& headers,
            const char* received) {
            handed = loadUrl + "|" + url + "|" + headers + "|" + received;
            handedSuccess = success;
        });
    policy.loadUrl = "http://a.example/crossdomain.xml";
    policy.setURL("http://b.example/crossdomain.xml");
    policy.setResponseHeaders("X: 1\r\n");
    EXPECT_FALSE(policy.deliversToNetStream());
    EXPECT_FALSE(policy.deliversToTargetMovie());
    policy.streamReceived(bytes, 5, false);
    policy.streamReceived(bytes + 5, count - 5, false);
    policy.streamData(bytes, count); // nothing
    policy.streamComplete(true, 10);
    EXPECT_EQ(handed, "http://a.example/crossdomain.xml|http://b.example/crossdomain.xml|X: 1\r\n|" + text);
    EXPECT_TRUE(handedSuccess);
    EXPECT_TRUE(policy.closed());

    RecordingSink sink;
    ProgressiveVideoLoader video(player(), &sink);
    EXPECT_TRUE(video.deliversToNetStream());
    EXPECT_FALSE(video.deliversToTargetMovie());
    video.streamBytesTotal(count);
    video.streamReceived(bytes, 10, false);
    video.streamReceived(bytes + 10, count - 10, false);
    video.streamComplete(true, 10);
    EXPECT_EQ(sink.deliveries, (std::vector<int32_t> { 10, count - 10 }));
    EXPECT_EQ(sink.lastTotal, count);
    EXPECT_EQ(sink.completedWith, count);
    EXPECT_TRUE(video.closed());

    // A reply nobody reads touches no loader and no script object.
    RecordingLoader loader;
    ResponseSink reply(player(), 1);
    reply.setLoader(&loader);
    EXPECT_FALSE(reply.deliversToNetStream());
    reply.streamBytesTotal(count);
    reply.streamReceived(bytes, count, false);
    EXPECT_EQ(reply.keptBytes(), count);
    EXPECT_EQ(reply.bytesTotal(), count);
    reply.streamComplete(true, 10);
    EXPECT_EQ(reply.keptBytes(), 0);
    EXPECT_TRUE(loader.events.empty());
    EXPECT_EQ(loader.total, -1) << "the total is only stored";
    EXPECT_TRUE(reply.closed());

    RecordingDebugger debugger;
    auto target = std::make_unique<ScriptPlayer>(player());
    {
        DebugSymbolsLoader symbols(player(), target.get(), &debugger);
        EXPECT_TRUE(symbols.deliversToTargetMovie());
        EXPECT_FALSE(symbols.deliversToNetStream());
        symbols.streamReceived(bytes, 4, false);
        symbols.streamReceived(bytes + 4, count - 4, false);
        symbols.streamComplete(true, 10);
        EXPECT_EQ(debugger.stopped, target.get());
        EXPECT_EQ(debugger.readFor, target.get());
        EXPECT_EQ(debugger.symbols, text);
        EXPECT_EQ(symbols.target(), nullptr) << "the handle is released";
        EXPECT_TRUE(symbols.closed());
    }
    // Symbols for a movie that is gone reach nobody.
    RecordingDebugger late;
    DebugSymbolsLoader orphan(player(), target.get(), &late);
    target.reset();
    orphan.streamReceived(bytes, count, false);
    orphan.streamComplete(true, 10);
    EXPECT_EQ(late.readFor, nullptr);
}

} // namespace
