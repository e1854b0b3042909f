// player/movie/tests/MovieLoadingTest.cpp: loads end to end through the
// player's stream hooks: the file and memory transports, the target movie
// of each load (levels, objects and the consumers of data that is no
// movie), the unloading of every level, "onLoadInit" and the root URL's
// conversion when the root movie's version crosses 6.
#include "legacy/objects/ActionList.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamTransport.h"
#include "net/access/UrlResolution.h"
#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/LegacyText.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/net/URLRequest.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/MovieConsumers.h"
#include "player/movie/tests/MovieTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

using movietest::makeMovie;
using qmvwriter::Compression;

class MovieLoadingTest : public LegacyPlayerFixture {
protected:
    void TearDown() override
    {
        for (const std::string& path : m_files)
            std::remove(path.c_str());
        LegacyPlayerFixture::TearDown();
    }
    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = "/tmp/vh-movie-" + std::to_string(getpid()) + "-" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_files.push_back(path);
        return path;
    }
    URLStream* openStream(URLStream::TargetKind kind, int32_t level, uint32_t requestKind = 0)
    {
        auto stream = std::make_unique<URLStream>();
        stream->url = "http://h.example/m.qmv";
        stream->targetKind = kind;
        stream->targetLevel = level;
        stream->requestKind = requestKind;
        stream->version = 10;
        return player()->openURLStream(std::move(stream));
    }

private:
    std::vector<std::string> m_files;
};

TEST_F(MovieLoadingTest, TheRootMovieLoadsFromAFile)
{
    const std::vector<uint8_t> bytes
        = makeMovie({ .compression = Compression::Zlib, .frames = 5, .padding = 300 });
    const std::string path = writeFile("root.qmv", bytes);
    URLStream* stream = player()->loadMovie(("file://" + path).c_str(), true);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(player()->runFileTransport(stream, 97));
    ScriptPlayer* root = player()->rootMovie();
    EXPECT_EQ(stream->consumer, static_cast<URLStreamConsumer*>(root));
    EXPECT_TRUE(stream->completed());
    EXPECT_EQ(root->status(), 0);
    EXPECT_EQ(root->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
    EXPECT_EQ(root->totalFrames(), 5);
    EXPECT_EQ(root->bytesReceived(), int64_t(bytes.size()));
    EXPECT_EQ(player()->frameRate(), 24);
    EXPECT_EQ(player()->rootMovieVersion(), 10);
    // A second load into level 0 starts from a fresh root movie.
    const std::vector<uint8_t> other = makeMovie({ .rate = 12 * 256, .frames = 2 });
    URLStream* again = player()->loadMovie(("file://" + writeFile("other.qmv", other)).c_str(), true);
    EXPECT_TRUE(player()->runFileTransport(again, 0));
    EXPECT_NE(player()->rootMovie(), nullptr);
    EXPECT_EQ(player()->rootMovie()->totalFrames(), 2);
    EXPECT_EQ(player()->frameRate(), 12);
    EXPECT_EQ(player()->rootMovie()->rootObject()->parent(), player()->displayTop());
}

TEST_F(MovieLoadingTest, AMissingFileFailsTheLoad)
{
    URLStream* stream = openStream(URLStream::TargetKind::Level, 4);
    stream->url = "file:///nonexistent/vh-missing.qmv";
    EXPECT_FALSE(player()->runFileTransport(stream, 0));
    EXPECT_TRUE(stream->failed);
    EXPECT_TRUE(stream->completed());
    EXPECT_EQ(player()->levelMovie(4), nullptr) << "no data, no level";
    EXPECT_EQ(localPathOfURL("file:///tmp/a%20b.qmv?x=1#y"), "/tmp/a b.qmv");
    EXPECT_EQ(localPathOfURL("/plain/path.qmv"), "/plain/path.qmv");
    EXPECT_EQ(localPathOfURL("http://h.example/m.qmv"), "");
}

TEST_F(MovieLoadingTest, ALoadIntoALevelReplacesItsContent)
{
    const std::vector<uint8_t> first = makeMovie({ .frames = 3 });
    URLStream* stream = openStream(URLStream::TargetKind::Level, 3);
    EXPECT_TRUE(player()->runMemoryTransport(stream, first.data(), first.size(), 10));
    ScriptPlayer* level = player()->levelMovie(3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->totalFrames(), 3);
    EXPECT_EQ(level->url(), "http://h.example/m.qmv");
    addClip(level->rootObject(), "left");
    ASSERT_NE(level->rootObject()->firstChild(), nullptr);

    const std::vector<uint8_t> second = makeMovie({ .compression = Compression::Zlib, .frames = 7 });
    URLStream* replacing = openStream(URLStream::TargetKind::Level, 3);
    EXPECT_TRUE(player()->runMemoryTransport(replacing, second.data(), second.size(), 33));
    EXPECT_EQ(player()->levelMovie(3), level) << "the level's movie is reused";
    EXPECT_EQ(level->rootObject()->firstChild(), nullptr) << "the old content is gone";
    EXPECT_EQ(level->totalFrames(), 7);
    EXPECT_EQ(level->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
    EXPECT_EQ(level->bytesReceived(), int64_t(second.size())) << "counted afresh";
    // A load that is no load into a level keeps the level as it is.
    EXPECT_EQ(player()->getOrCreateLevel(3, false), level);
    EXPECT_EQ(level->totalFrames(), 7);
}

// Variables loaded into a level or a clip path become members of that
// timeline's object; what the level shows stays, a missing level is made
// for them, and the timeline hears its data event (a movie's root also
// its load event). A path that names no clip takes nothing.
TEST_F(MovieLoadingTest, AVariablesLoadIntoALevelOrClipKeepsWhatItShows)
{
    const std::vector<uint8_t> movie = makeMovie({ .frames = 3 });
    EXPECT_TRUE(player()->runMemoryTransport(
        openStream(URLStream::TargetKind::Level, 3), movie.data(), movie.size(), 10));
    ScriptPlayer* level = player()->levelMovie(3);
    ASSERT_NE(level, nullptr);
    level->setTX3(false);
    SObject* box = addClip(level->rootObject(), "box");
    SecurityContext* context = SecurityContext::create(gc(), level, 8);
    for (ScriptThread* thread : { static_cast<ScriptThread*>(level), box->thread() }) {
        LegacyScriptObject* clip = player()->clipObject(thread);
        clip->setSecurityContext(context);
        clip->setMemberByName("onData", object(newObject()), 0);
        // A frame has passed since the level's own load events.
        thread->fireClipEvent(2);
    }
    auto variablesInto = [&](URLStream::TargetKind kind, int32_t number, const char* path, const char* text) {
        URLStream* stream = openStream(kind, number);
        stream->flags = URLRequest::kVariables | URLRequest::kStringTarget;
        stream->targetPath = path;
        EXPECT_TRUE(player()->runMemoryTransport(
            stream, reinterpret_cast<const uint8_t*>(text), std::strlen(text), 4))
            << text;
        EXPECT_TRUE(player()->movieFactories().loadingMovies().empty()) << text;
    };
    auto handlers = [&](ScriptThread* thread) {
        std::vector<int32_t> out;
        for (ActionRecord* r = player()->actionList(CorePlayer::kNormalQueue)->head(); r; r = r->next)
            if (r->thread == thread)
                out.push_back(r->handler);
        return out;
    };

    player()->actionList(CorePlayer::kNormalQueue)->clear();
    variablesInto(URLStream::TargetKind::Level, 3, "", "flavour=mint&scoops=2");
    LegacyScriptObject* levelObject = player()->clipObject(static_cast<ScriptThread*>(level));
    EXPECT_EQ(player()->levelMovie(3), level);
    EXPECT_EQ(level->totalFrames(), 3) << "the level's movie stays";
    EXPECT_EQ(level->rootObject()->firstChild(), box) << "and so does what it shows";
    EXPECT_EQ(text(get(levelObject, "flavour")), "mint");
    EXPECT_EQ(text(get(levelObject, "scoops")), "2");
    // onData (8), then the root's onLoad (0).
    EXPECT_EQ(handlers(level), (std::vector<int32_t> { 8, 0 }));

    variablesInto(URLStream::TargetKind::Path, -1, "_level3.box", "cone=waffle");
    LegacyScriptObject* boxObject = player()->clipObject(box->thread());
    EXPECT_EQ(text(get(boxObject, "cone")), "waffle");
    EXPECT_TRUE(get(levelObject, "cone").isUndefined());
    EXPECT_EQ(handlers(box->thread()), (std::vector<int32_t> { 8 })) << "a clip hears no load";
    EXPECT_EQ(box->parent(), level->rootObject());

    ASSERT_EQ(player()->levelMovie(7), nullptr);
    variablesInto(URLStream::TargetKind::Level, 7, "", "made=yes");
    ASSERT_NE(player()->levelMovie(7), nullptr);
    EXPECT_EQ(
        text(get(player()->clipObject(static_cast<ScriptThread*>(player()->levelMovie(7))), "made")), "yes");

    variablesInto(URLStream::TargetKind::Path, -1, "_level3.nowhere", "lost=1");
    EXPECT_TRUE(get(levelObject, "lost").isUndefined());
    EXPECT_TRUE(get(boxObject, "lost").isUndefined());
    EXPECT_FALSE(player()->abortFlag());
}

TEST_F(MovieLoadingTest, EachLoadKindGetsItsConsumerAndLetsItGo)
{
    const std::string reply = "ok=1";
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    struct Case {
        uint32_t requestKind;
        bool (*isKind)(ScriptPlayer*);
    };
    const Case cases[] = {
        { URLStream::kPolicyFile,
            [](ScriptPlayer* m) { return dynamic_cast<PolicyFileLoader*>(m) != nullptr; } },
        { URLStream::kDebugSymbols,
            [](ScriptPlayer* m) { return dynamic_cast<DebugSymbolsLoader*>(m) != nullptr; } },
        { URLStream::kResponseSink,
            [](ScriptPlayer* m) {
                auto* sink = dynamic_cast<ResponseSink*>(m);
                return sink && sink->mode() == 0;
            } },
        { URLStream::kResponseSinkQuiet,
            [](ScriptPlayer* m) {
                auto* sink = dynamic_cast<ResponseSink*>(m);
                return sink && sink->mode() == 1;
            } },
        { URLStream::kProgressiveVideo,
            [](ScriptPlayer* m) { return dynamic_cast<ProgressiveVideoLoader*>(m) != nullptr; } },
    };
    for (const Case& c : cases) {
        URLStream* stream = openStream(URLStream::TargetKind::None, -1, c.requestKind);
        ASSERT_TRUE(player()->streamHeadersReceived(stream));
        ASSERT_EQ(player()->movieFactories().loadingMovies().size(), 1u);
        ScriptPlayer* consumer = player()->movieFactories().loadingMovies()[0].get();
        EXPECT_TRUE(c.isKind(consumer)) << c.requestKind;
        player()->streamPrepareTarget(stream);
        EXPECT_EQ(consumer->loadFlags(), c.requestKind);
        player()->streamDataArrived(stream, bytes, int32_t(reply.size()));
        player()->streamCompleted(stream, true);
        EXPECT_TRUE(player()->movieFactories().loadingMovies().empty()) << c.requestKind;
        EXPECT_EQ(stream->consumer, nullptr) << "the stream no longer points at it";
    }
    // A load into an object keeps its text for the object.
    LegacyScriptObject* target = newObject();
    URLStream* variables = openStream(URLStream::TargetKind::Object, -1);
    variables->setTargetObject(gc(), target);
    ASSERT_TRUE(player()->streamHeadersReceived(variables));
    auto* movie = static_cast<ScriptPlayer*>(variables->consumer);
    EXPECT_EQ(movie->loadTargetObject(), target);
    player()->streamDataArrived(variables, bytes, int32_t(reply.size()));
    EXPECT_EQ(movie->declaredLength(), -1) << "a variables load is no movie";
    player()->streamCompleted(variables, true);
    EXPECT_TRUE(player()->movieFactories().loadingMovies().empty());
    // Without a target there is no load.
    URLStream* nowhere = openStream(URLStream::TargetKind::None, -1);
    EXPECT_FALSE(player()->streamHeadersReceived(nowhere));
    EXPECT_TRUE(nowhere->failed);
}

TEST_F(MovieLoadingTest, FactoriesMakeTheirKindsAndReleaseMoviesUnloadsEveryLevel)
{
    ScriptPlayer* pending = player()->movieFactories().newLevelMovie(9);
    EXPECT_TRUE(pending->isLevelMovie());
    EXPECT_EQ(pending->levelNumber(), 9);
    EXPECT_EQ(pending->rootObject()->parent(), player()->displayTop());
    EXPECT_EQ(player()->movieFactories().pendingLevels().size(), 1u);
    LegacyScriptObject* target = newObject();
    EXPECT_EQ(player()->movieFactories().newDataMovie(target)->loadTargetObject(), target);
    auto movieOwner = std::make_unique<ScriptPlayer>(player());
    EXPECT_EQ(player()->movieFactories().newClipBoundMovie(movieOwner.get())->target(), movieOwner.get());
    EXPECT_EQ(player()->movieFactories().newFlaggedMovie(1)->mode(), 1);
    EXPECT_NE(player()->movieFactories().newVariableMovie(), nullptr);
    PolicyFileLoader* self = player()->movieFactories().newSelfMovie();
    EXPECT_EQ(self->movie(), self) << "attached to its own thread";
    EXPECT_EQ(player()->movieFactories().loadingMovies().back().get(), self);
    EXPECT_EQ(player()->movieFactories().loadingMovies().size(), 5u);

    // Levels with content, and the root movie with content.
    const std::vector<uint8_t> bytes = makeMovie({});
    for (int32_t level : { 0, 2, 5 }) {
        URLStream* stream = openStream(URLStream::TargetKind::Level, level);
        player()->runMemoryTransport(stream, bytes.data(), bytes.size(), 0);
    }
    URLStream* unfinished = openStream(URLStream::TargetKind::Level, 6);
    player()->streamHeadersReceived(unfinished);
    ScriptPlayer* oldRoot = player()->rootMovie();
    ThreadHandleRef oldRootHandle(oldRoot);
    player()->releaseMovies();
    EXPECT_TRUE(oldRootHandle.died()) << "a root movie with content is replaced";
    ASSERT_NE(player()->rootMovie(), nullptr);
    EXPECT_EQ(player()->rootMovie()->nextLevel(), nullptr);
    EXPECT_EQ(player()->rootMovie()->rootObject()->parent(), player()->displayTop());
    EXPECT_FALSE(player()->rootMovie()->hasContent());
    EXPECT_TRUE(player()->movieFactories().pendingLevels().empty());
    EXPECT_TRUE(player()->movieFactories().loadingMovies().empty());
    // The stream whose level went feeds nobody.
    EXPECT_EQ(unfinished->consumer, nullptr);
    player()->streamDataArrived(unfinished, bytes.data(), int32_t(bytes.size()));
    player()->streamCompleted(unfinished, true);
    // A root movie without content stays.
    ScriptPlayer* emptyRoot = player()->rootMovie();
    player()->releaseMovies();
    EXPECT_EQ(player()->rootMovie(), emptyRoot);
}

std::vector<std::string> g_loadInits;
std::vector<std::string> g_received;

// onData of a variables load: raw bytes for version 5, decoded text with a
// byte-order mark for version 6, and the target let go afterwards.
TEST_F(MovieLoadingTest, AVariablesLoadHandsItsTextToOnData)
{
    g_received.clear();
    struct Case {
        int version;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { 5, { 'a', '=', '1' }, "a=1" },
        { 6, { 0xFF, 0xFE, 'h', 0, 'i', 0 }, "hi" },
        { 6, { 0xFE, 0xFF, 0, 'h', 0, 'o' }, "ho" },
        { 6, { 0xEF, 0xBB, 0xBF, 'x', '=', 'y' }, "x=y" },
    };
    for (const Case& c : cases) {
        LegacyScriptObject* target = newObject();
        target->setMemberByName("onData", object(nativeFunction([](LegacyNativeCall& call) {
            char* text = call.argumentCount ? call.player->valueToNewCString(call.arguments[0]) : nullptr;
            g_received.push_back(text ? text : "?");
            VHgc::systemFree(text);
        })),
            0);
        URLStream* stream = openStream(URLStream::TargetKind::Object, -1);
        stream->setTargetObject(gc(), target);
        stream->version = c.version;
        EXPECT_TRUE(player()->runMemoryTransport(stream, c.bytes.data(), c.bytes.size(), 2));
        ASSERT_EQ(g_received.size(), size_t(&c - cases.data() + 1));
        EXPECT_EQ(g_received.back(), c.expected) << c.version;
        EXPECT_TRUE(player()->movieFactories().loadingMovies().empty());
        // The object counted the bytes as they came, against their total.
        for (const char* name : { "_bytesLoaded", "_bytesTotal" }) {
            LegacyMemberRecord* member = target->findMemberByName(name);
            ASSERT_NE(member, nullptr) << name;
            EXPECT_EQ(member->value.numberValue(), double(c.bytes.size())) << name;
        }
    }
}

TEST_F(MovieLoadingTest, LoadedMoviesTellTheirListenerOnLoadInitOnce)
{
    g_loadInits.clear();
    LegacyScriptObject* listener = newObject();
    // The legacy loader broadcasts the call to its own listeners.
    listener->setMemberByName("broadcastMessage", object(nativeFunction([](LegacyNativeCall& call) {
        char* method = call.argumentCount ? call.player->valueToNewCString(call.arguments[0]) : nullptr;
        LegacyScriptObject* clip = call.argumentCount > 1 ? call.arguments[1].objectValue() : nullptr;
        ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
        const bool named = thread && thread->rootObject() && thread->rootObject()->hasTextName();
        g_loadInits.push_back(std::string(method ? method : "") + " "
            + (named ? std::string(thread->rootObject()->name().stringValue()->utf8()) : std::string("?")));
        VHgc::systemFree(method);
    })),
        0);
    SObject* holder = addClip(level0(), "holder");
    auto loaded = std::make_unique<ScriptPlayer>(player());
    SObject* loadedRoot = addClip(level0(), "loadedRoot");
    loaded->setRootNode(loadedRoot);
    loaded->setLoaderRecord("holder", listener);
    auto fallback = std::make_unique<ScriptPlayer>(player());
    fallback->setRootNode(addClip(level0(), "fallbackRoot"));
    fallback->setLoaderRecord("", listener);
    auto gone = std::make_unique<ScriptPlayer>(player());
    gone->setLoaderRecord("holder", listener);
    player()->movieFactories().queueLoadedMovie(loaded.get());
    player()->movieFactories().queueLoadedMovie(fallback.get());
    player()->movieFactories().queueLoadedMovie(gone.get());
    gone.reset();
    loaded->setLoadStateWaiting(true);
    player()->movieFactories().notifyLoadedMovies();
    EXPECT_EQ(g_loadInits, std::vector<std::string> { "onLoadInit fallbackRoot" })
        << "the waiting movie waits";
    loaded->setLoadStateWaiting(false);
    player()->movieFactories().notifyLoadedMovies();
    player()->movieFactories().notifyLoadedMovies();
    EXPECT_EQ(g_loadInits, (std::vector<std::string> { "onLoadInit fallbackRoot", "onLoadInit holder" }));
    EXPECT_TRUE(loaded->loadNotified());
    (void)holder;
}

// The code-page converters the platform's globals install as they start.
struct PlatformConversions {
    PlatformConversions()
    {
        setToPlatformEncodingCopy([](const char* utf8) { return toPlatformEncodingCopy(utf8, false); });
        setFromPlatformEncodingCopy(
            [](const char* bytes) { return convertToUtf8(bytes, kTextSystemCodePage, false); });
    }
    ~PlatformConversions()
    {
        setToPlatformEncodingCopy(nullptr);
        setFromPlatformEncodingCopy(nullptr);
    }
};

TEST_F(MovieLoadingTest, TheRootURLIsConvertedWhenTheRootVersionCrosses6)
{
    const PlatformConversions conversions;
    // Read as version-5 text (the system code page), then the movie says 10.
    player()->setRootMovieVersion(5);
    const std::vector<uint8_t> bytes = makeMovie({ .version = 10 });
    URLStream* stream = player()->loadMovie("http://h.example/caf\xE9.qmv", false);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(player()->rootURL().text(), UrlResolution("http://h.example/caf\xE9.qmv").text());
    player()->runMemoryTransport(stream, bytes.data(), bytes.size(), 0);
    EXPECT_TRUE(player()->rootURLConverted());
    char* converted = convertToUtf8("http://h.example/caf\xE9.qmv", kTextSystemCodePage, false);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(player()->rootURL().text(), UrlResolution(converted).text());
    EXPECT_NE(player()->rootURL().text(), UrlResolution("http://h.example/caf\xE9.qmv").text());
    VHgc::systemFree(converted);
    EXPECT_EQ(player()->rootMovieVersion(), 10);
}

TEST_F(MovieLoadingTest, TheRootURLIsInTheCodePageWhenAnOldMovieFollowsANewOne)
{
    const PlatformConversions conversions;
    // A UTF-8 URL read for newer content, then the movie says 5.
    const char* url = "http://h.example/caf\xC3\xA9.qmv";
    const std::vector<uint8_t> bytes = makeMovie({ .version = 5 });
    URLStream* stream = player()->loadMovie(url, true);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(player()->rootURL().text(), UrlResolution(url).text());
    player()->runMemoryTransport(stream, bytes.data(), bytes.size(), 0);
    EXPECT_TRUE(player()->rootURLConverted());
    char* converted = toPlatformEncodingCopy(url);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(player()->rootURL().text(), UrlResolution(converted).text());
    EXPECT_NE(player()->rootURL().text(), UrlResolution(url).text());
    VHgc::systemFree(converted);
    EXPECT_EQ(player()->rootMovieVersion(), 5);
}

} // namespace
