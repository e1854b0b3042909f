// player/core/net/tests/URLLoadingTest.cpp: the decision on one request
// (dropped, refused, navigated, loaded), loads into levels and the
// generated window names of local content.
#include "player/core/net/tests/URLFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "net/access/URLStream.h"
#include "net/access/UrlResolution.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieTestSupport.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/SpanNames.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Most tests call process, which takes one request straight to the decision and hands back the
// stream it opened, or null. The queue tests go through queueURLRequest and doURLRequests instead.
class URLLoadingTest : public URLFixture {
protected:
    SecurityContext* remote() { return context(0, "http://h.example/movie.qmv"); }
    // Runs one request through processURLRequest and deletes it.
    URLStream* process(const char* url, const char* target, SecurityContext* requester, int32_t flags = 0,
        LoadListener* listener = nullptr)
    {
        URLRequest* made = request(url, target, requester, flags);
        // Navigations need a user's action, so it is set for every request made here. A test of
        // the opposite builds its request itself.
        made->userInitiated = true;
        made->loadListener = listener;
        URLStream* stream = player()->processURLRequest(made, flags, true);
        // The request is gone when the caller looks at the stream, so what the tests read there
        // must not point into it.
        delete made;
        return stream;
    }
};

TEST_F(URLLoadingTest, HostAndPrintCommandsAreDropped)
{
    // The names are matched without regard to case and after leading blanks. Each is tried with a
    // level, which would be a load, and with "_blank", which would be a navigation, so both ways
    // are shown to be closed.
    for (const char* url : { "  vscommand:quit", "VSCommand:quit", "printasbitmap:x", " Print:#1" }) {
        for (const char* target : { "_level0", "_blank" }) {
            SCOPED_TRACE(testing::Message() << url << " into " << target);
            EXPECT_EQ(process(url, target, remote()), nullptr);
        }
    }
    EXPECT_TRUE(player()->navigations.empty());
    EXPECT_TRUE(player()->urlStreams().empty());
}

TEST_F(URLLoadingTest, LevelTargetsLoadWithoutTheLoadFlag)
{
    // No flags are given: the name "_level3" alone turns the request into a load, and its digits
    // become the target level.
    URLStream* stream = process("a.qmv", "_level3", remote());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->targetKind, URLStream::TargetKind::Level);
    EXPECT_EQ(stream->targetLevel, 3);
    EXPECT_EQ(stream->url, "http://h.example/a.qmv");
    EXPECT_TRUE(stream->opened());
    EXPECT_TRUE(player()->navigations.empty());
}

// Opening a load is one telemetry span valued by the URL it opens; a
// request dropped before it opens none.
TEST_F(URLLoadingTest, OpeningALoadIsASpanOfItsURL)
{
    VHgc::TextSpans session;
    player()->gc()->setTelemetry(&session);
    EXPECT_NE(process("a.qmv", "_level3", remote()), nullptr);
    EXPECT_EQ(process("vscommand:quit", "_level0", remote()), nullptr);
    // The session is a local object and the collector outlives this test, so it must be detached
    // before the function ends.
    player()->gc()->setTelemetry(nullptr);
    // One entry for two requests shows that the dropped one opened no span.
    EXPECT_EQ(session.spans, std::vector<std::string> { ".network.loadfile http://h.example/a.qmv" });
}

TEST_F(URLLoadingTest, URLsLongerThan4094BytesAreNotLoaded)
{
    const std::string prefix = "http://h.example/";
    for (size_t length : { size_t(4094), size_t(4095) }) {
        // The prefix has 17 characters, so 4077 or 4078 letters follow it to reach exactly 4094 or
        // 4095 bytes. The limit counts the whole URL, host included.
        const std::string url = prefix + std::string(length - prefix.size(), 'a');
        EXPECT_EQ(process(url.c_str(), "_level1", remote()) != nullptr, length == 4094) << length;
    }
}

// Flag 0x80 marks a load of variables. With it an empty URL leaves the level alone and the
// listener hears nothing. Without it the level is unloaded, no stream comes back and the listener
// is told that no load started.
TEST_F(URLLoadingTest, AnEmptyURLUnloadsALevelUnlessVariablesLoad)
{
    CountingListener listener;
    // The level must exist beforehand, or its absence at the end would prove nothing.
    player()->getOrCreateLevel(2, false);
    process("", "_level2", remote(), 0x80, &listener);
    EXPECT_NE(player()->levelMovie(2), nullptr);
    EXPECT_EQ(listener.notStarted, 0);
    EXPECT_EQ(process("", "_level2", remote(), 0, &listener), nullptr);
    EXPECT_EQ(player()->levelMovie(2), nullptr);
    EXPECT_EQ(listener.notStarted, 1);
}

// Flag 0x40 goes with each load aimed at a clip path here, and 0xC0 adds 0x80 for variables. The
// same clip is used for both kinds in turn, variables first, because the movie load removes the
// child that the first check looks for.
TEST_F(URLLoadingTest, ClipPathsNameTheClipALoadEmptiesFirst)
{
    SObject* menu = addClip(level0(), "menu");
    addClip(menu, "button");
    SObject* level4 = player()->getOrCreateLevel(4, false)->rootObject();
    CountingListener listener;
    // A variables load leaves the clip as it is.
    URLStream* variables = process("vars.txt", "_level0.menu", remote(), 0xC0, &listener);
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(variables->targetPath, "_level0.menu");
    EXPECT_NE(menu->firstChild(), nullptr);
    // A movie load empties it; one into a level's root unloads the level
    // and goes into that level.
    EXPECT_NE(process("a.qmv", "_level0.menu", remote(), 0x40, &listener), nullptr);
    EXPECT_EQ(menu->firstChild(), nullptr);
    // codeRoot decides what "_root" means. With level 4's root object there, the path leads to
    // that level, and the load gets a Level target instead of a path.
    player()->codeRoot = level4;
    URLStream* intoLevel = process("b.qmv", "_root", remote(), 0x40, &listener);
    player()->codeRoot = nullptr;
    ASSERT_NE(intoLevel, nullptr);
    EXPECT_EQ(intoLevel->targetKind, URLStream::TargetKind::Level);
    EXPECT_EQ(intoLevel->targetLevel, 4);
    EXPECT_EQ(player()->levelMovie(4), nullptr);
    // Unloading the level also detaches its old root object from the display list.
    EXPECT_EQ(level4->parent(), nullptr);
    EXPECT_EQ(listener.notStarted, 0);
    // Only a whole level name names a level: '_level3x' is a clip path,
    // which here names no clip and tells the listener.
    for (const char* path : { "_level0.nothing", "_level3x" })
        EXPECT_EQ(process("c.qmv", path, remote(), 0x40, &listener), nullptr) << path;
    EXPECT_EQ(listener.notStarted, 2);
    // Three loads were opened: vars.txt, a.qmv and b.qmv. The two paths that name no clip opened
    // none.
    EXPECT_EQ(player()->urlStreams().size(), 3u);
}

// Window names chosen by local content are replaced by generated ones, and a given name keeps its
// replacement for later requests. Reserved names such as "_blank" pass unchanged.
TEST_F(URLLoadingTest, LocalContentNavigatesGeneratedWindowNames)
{
    SecurityContext* local = context(1, "file:///movies/m.qmv");
    for (const char* target : { "results", "RESULTS", "_blank", "_self" })
        process("file:///movies/page.html?q=1#f", target, local);
    ASSERT_EQ(player()->navigations.size(), 4u);
    const std::string name = player()->navigations[0].target;
    // Five characters of prefix and eight hexadecimal digits make 13.
    ASSERT_EQ(name.size(), 13u);
    EXPECT_EQ(name.substr(0, 5), "_vexa");
    for (char c : name.substr(5))
        EXPECT_TRUE(std::isdigit(uint8_t(c)) || (c >= 'A' && c <= 'F')) << name;
    // Comparing as text works because both sides have two characters and the digits sort before
    // the capital letters: "7F" is below "80", while "A0" is above it.
    EXPECT_LT(name.substr(11, 2), "80"); // the highest byte of a 31-bit number, last
    // "RESULTS" gets the name already generated for "results", so case makes no difference to the
    // lookup.
    EXPECT_EQ(player()->navigations[1].target, name);
    EXPECT_EQ(player()->windowNameForTarget("results"), name);
    EXPECT_EQ(player()->navigations[2].target, "_blank");
    EXPECT_EQ(player()->navigations[3].target, "_self");
    // The query and the fragment are cut from the local file's URL before it is navigated.
    EXPECT_EQ(player()->navigations[0].url, "file:///movies/page.html");
}

TEST_F(URLLoadingTest, NavigationsNeedAUserAndAnAllowedScheme)
{
    // Built without process, so userInitiated keeps its initial value and the navigation is
    // refused.
    URLRequest* unasked = request("http://h.example/page", "_blank", remote());
    player()->processURLRequest(unasked, 0, true);
    delete unasked;
    process("mailto:a@h.example", "_blank", remote());
    process("file:///etc/hosts", "_blank", remote());
    // Of three requests one gets through: the first lacks a user, and the last asks for a local
    // file from remote content.
    ASSERT_EQ(player()->navigations.size(), 1u);
    EXPECT_EQ(player()->navigations[0].url, "mailto:a@h.example");
}

// The answer depends on the sandbox, the second argument and the player's access mode. A local
// file context is refused with 0 and allowed with 1, and a remote context is allowed with 0 until
// mode 2 refuses it too.
TEST_F(URLLoadingTest, WithoutAHostPageLocalFileContentIsRefusedScriptURLs)
{
    EXPECT_FALSE(player()->canScriptHost(context(1, "file:///movies/m.qmv"), 0));
    // The refusal is recorded with "<unknown>" in the place of the host page's URL, as there is no
    // page. The list is compared before the other calls, so it holds just this one entry.
    EXPECT_EQ(player()->violations, std::vector<std::string> { "file:///movies/m.qmv <unknown>" });
    EXPECT_TRUE(player()->canScriptHost(context(0, "http://h.example/m.qmv"), 0));
    EXPECT_TRUE(player()->canScriptHost(context(1, "file:///movies/m.qmv"), 1));
    player()->setScriptAccessMode(2);
    EXPECT_FALSE(player()->canScriptHost(context(0, "http://h.example/m.qmv"), 0));
    SecurityContext* trusted = context(0, "https://h.example/");
    // Trust outweighs the mode: with mode 2 still set, this context may script the host.
    trusted->setTrusted(true);
    EXPECT_TRUE(player()->canScriptHost(trusted, 0));
}

// The return value is the level chosen. The first import takes level 0 and the second level 1,
// although no data has arrived for the first, so an opened load already claims its level.
TEST_F(URLLoadingTest, ImportsLoadIntoSuccessiveLevels)
{
    EXPECT_EQ(player()->loadIntoNewLevel("lib.qmv", nullptr, remote()), 0);
    EXPECT_EQ(player()->loadIntoNewLevel("lib2.qmv", nullptr, remote()), 1);
    ASSERT_EQ(player()->urlStreams().size(), 2u);
    EXPECT_EQ(player()->urlStreams()[1]->targetLevel, 1);
    EXPECT_EQ(player()->urlStreams()[1]->flags, 0x100u);
}

TEST_F(URLLoadingTest, TheDescriptorCanResolveEveryURLAgainstTheRootMovie)
{
    // Loading the root movie sets the root URL that the descriptor's setting refers to.
    player()->loadMovie("http://h.example/dir/Main.qmv", true);
    SecurityContext* other = context(0, "http://o.example/sub/x.qmv");
    EXPECT_EQ(player()->resolveURLForContext("a.txt", other).text(), "http://o.example/sub/a.txt");
    // The setting is added after one URL has been resolved and still changes the next result, so
    // it is looked up anew and not remembered from the first call.
    player()->descriptor.makeRoot("application").add("resolveURLAgainstRootQMV", "true");
    EXPECT_EQ(player()->resolveURLForContext("a.txt", other).text(), "http://h.example/dir/a.txt");
}

TEST_F(URLLoadingTest, TheRootMovieLoadsIntoLevel0AndLevelsAreFoundByURL)
{
    // Set beforehand so that its removal by loadMovie can be seen.
    player()->setStageSizeOverride(100, 5000, -20, 1000);
    URLStream* stream = player()->loadMovie("http://h.example/dir/Main.qmv", true);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(player()->rootURL().text(), "http://h.example/dir/Main.qmv");
    EXPECT_EQ(stream->targetKind, URLStream::TargetKind::Level);
    EXPECT_EQ(stream->targetLevel, 0);
    EXPECT_EQ(stream->url, "http://h.example/dir/Main.qmv");
    EXPECT_FALSE(player()->hasStageSizeOverride()) << "the last movie's stage size goes";

    // findLevelByURL compares with the movies' own URLs. No data arrives in this test, so they are
    // set by hand.
    player()->rootMovie()->setURL("http://h.example/dir/Main.qmv");
    ScriptPlayer* level3 = player()->getOrCreateLevel(3, false);
    level3->setURL("http://h.example/dir/lib.qmv");
    SecurityContext* requester = context(0, "http://h.example/dir/Main.qmv");
    EXPECT_EQ(player()->findLevelByURL("LIB.QMV", requester), level3);
    EXPECT_EQ(player()->findLevelByURL("HTTP://H.EXAMPLE/dir/Main.qmv", requester), player()->rootMovie());
    EXPECT_EQ(player()->findLevelByURL("other.qmv", requester), nullptr);
    EXPECT_EQ(player()->findLevelByURL("lib.qmv", context(0, "http://other.example/")), nullptr);
}

// A movie served as a download reaches no level: a legacy load has no
// script to tell, so the sandbox trace (message 100) says why.
TEST_F(URLLoadingTest, ALegacyLoadOfAnAttachmentTracesItsRefusal)
{
    const std::vector<uint8_t> movie = movietest::makeMovie({ .version = 8 });
    // The attachment header comes in the first round and no header in the second, with the same
    // movie and level, so the header alone makes the difference.
    for (const char* headers : { "Content-Disposition: attachment; filename=\"m.qmv\"\r\n", "" }) {
        SCOPED_TRACE(headers);
        // Each round must see its own messages only.
        player()->traces.clear();
        URLStream* stream = process("m.qmv", "_level4", remote());
        ASSERT_NE(stream, nullptr);
        player()->runMemoryTransport(stream, movie.data(), movie.size(), 0, headers);
        const bool refused = *headers != 0;
        EXPECT_EQ(player()->traces, refused ? std::vector<int> { 100 } : std::vector<int> {});
        ScriptPlayer* level = player()->levelMovie(4);
        // The level exists in both rounds. After a refusal its movie carries the status
        // kStreamRefused.
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->status(), refused ? ScriptPlayer::kStreamRefused : 0);
    }
}

TEST_F(URLLoadingTest, ThePlayersOwnNavigationGoesStraightToThePlatform)
{
    // Even where script content may navigate nothing.
    player()->setNetworkingMode(2);
    // There is no requesting context and no user action here, both of which matter for content's
    // navigations. The player's own call passes by those checks.
    player()->navigateToURL("https://h.example/settings", "_blank", nullptr, 0, nullptr);
    ASSERT_EQ(player()->navigations.size(), 1u);
    EXPECT_EQ(player()->navigations[0].url, "https://h.example/settings");
    EXPECT_EQ(player()->navigations[0].target, "_blank");
    EXPECT_TRUE(player()->privilegedContext()->isApplicationSandbox());
}

TEST_F(URLLoadingTest, RequestsWaitWhileADebuggerHoldsThePlayerWhereThePlatformDefers)
{
    CountingListener listener;
    player()->debugger().setSessionActive(true);
    // The first round does not defer and opens its stream despite the active session. The second
    // defers, so the count stays at one in both rounds.
    for (bool defer : { false, true }) {
        player()->defer = defer;
        URLRequest* load = request("a.qmv", "_level1", remote());
        load->loadListener = &listener;
        // From here the request belongs to the queue, so the test does not delete it.
        ASSERT_TRUE(player()->queueURLRequest(load));
        player()->doURLRequests(false);
        EXPECT_EQ(player()->urlStreams().size(), 1u) << "the device player never defers";
    }
    // The deferred copy waits in the queue, with the listener, until the
    // session lets the player go.
    player()->doURLRequests(false);
    // Another run during the session neither opens the waiting load nor loses it.
    EXPECT_EQ(player()->urlStreams().size(), 1u);
    player()->debugger().setSessionActive(false);
    player()->doURLRequests(false);
    ASSERT_EQ(player()->urlStreams().size(), 2u);
    EXPECT_EQ(player()->urlStreams()[1]->targetLevel, 1);
    // Waiting does not count as a load that failed to start, so the listener stays silent
    // throughout.
    EXPECT_EQ(listener.notStarted, 0);
}

TEST_F(URLLoadingTest, RootMoviesOnTheMakersDomainAndIdenticalAtoms)
{
    struct Case {
        int32_t sandbox;
        const char* url;
        bool onDomain;
    };
    const Case cases[] = {
        { 0, "http://www.korvathzarn.invalid/m.qmv", true },
        { 0, "https://KORVATHZARN.INVALID/m.qmv", false }, // not longer than the suffix
        { 0, "http://korvathzarn.invalid.h.example/m.qmv", false },
        { 1, "file://www.korvathzarn.invalid/m.qmv", false },
    };
    for (const Case& c : cases) {
        // The check reads the security context of level 0's clip, so each case replaces that
        // context on the same player.
        clip(level0())->setSecurityContext(context(c.sandbox, c.url));
        EXPECT_EQ(player()->isRootURLOnVendorDomain(), c.onDomain) << c.url;
    }

    const ScriptAtom text = string("a");
    // Both atoms refer to the same string object but are of different kinds, a string and a name.
    const ScriptAtom sameObject = ScriptAtom::name(text.stringValue());
    // With true the kind of atom must match as well as the object, so text and name differ. With
    // false the shared object is enough. Equal content is not: two separately made "a" strings, or
    // two numbers of 1.5, are not identical.
    EXPECT_TRUE(CorePlayer::atomsIdentical(text, text, true));
    EXPECT_TRUE(CorePlayer::atomsIdentical(text, sameObject, false));
    EXPECT_FALSE(CorePlayer::atomsIdentical(text, sameObject, true));
    EXPECT_FALSE(CorePlayer::atomsIdentical(text, string("a"), false));
    EXPECT_FALSE(CorePlayer::atomsIdentical(number(1.5), number(1.5), false));
}

// The native function is a plain function and cannot capture a test's locals, so it reports
// through this list. The test using it clears the list first.
std::vector<std::string> g_statuses;

// Records the "onStatus" information object's members.
void recordStatus(LegacyNativeCall& call)
{
    LegacyScriptObject* info = call.arguments[0].objectValue();
    std::string line;
    for (const char* name : { "level", "code", "description", "details" }) {
        char* text = call.player->valueToString16(info->findMemberByName(name)->value.resolved())->toUtf8();
        // Members are joined by bars in the order of the names above, and a text that comes back
        // null counts as empty.
        line += std::string(line.empty() ? "" : "|") + (text ? text : "");
        std::free(text);
    }
    g_statuses.push_back(line);
}

// A remoting call reports its failure to the connection's onStatus, and the connection's uri
// becomes the details. Status 404 is quoted as "HTTP: Status 404", while 0, where no answer came,
// gives "HTTP: Failed".
TEST_F(URLLoadingTest, AFailedRemotingCallTellsItsConnection)
{
    g_statuses.clear();
    LegacyScriptObject* connection = player()->newLegacyObject(0);
    connection->setMemberByName("onStatus", ScriptAtom::object(nativeFunction(recordStatus)), 0);
    connection->setStringByName("uri", "http://h.example/gateway");
    for (int32_t status : { 404, 0 }) {
        URLStream call;
        call.flags = URLRequest::kRemotingCall;
        call.setTargetObject(gc(), connection);
        player()->streamFailed(&call, status);
        EXPECT_TRUE(call.failed);
    }
    // Same target object but without kRemotingCall: its failure adds no third entry to the list.
    URLStream movie;
    movie.setTargetObject(gc(), connection);
    player()->streamFailed(&movie, 500);
    EXPECT_EQ(g_statuses,
        (std::vector<std::string> {
            "error|NetConnection.Call.Failed|HTTP: Status 404|http://h.example/gateway",
            "error|NetConnection.Call.Failed|HTTP: Failed|http://h.example/gateway" }));
}

std::vector<std::string> g_heard;

// A loader's broadcast: the event, then its number arguments.
void recordBroadcast(LegacyNativeCall& call)
{
    char* name = call.argumentCount ? call.player->valueToNewCString(call.arguments[0]) : nullptr;
    std::string line = name ? name : "";
    VHgc::systemFree(name);
    // Argument 1 is passed over and does not appear in the line. "onLoadProgress 3 3" is the
    // event's name followed by arguments 2 and 3.
    for (int32_t i = 2; i < call.argumentCount; ++i) {
        char* text = call.player->valueToNewCString(call.arguments[i]);
        line += std::string(" ") + (text ? text : "");
        // These strings come from valueToNewCString and go back through systemFree, unlike the
        // toUtf8 text in recordStatus, which std::free releases.
        VHgc::systemFree(text);
    }
    g_heard.push_back(line);
}

// A listener its load owns, as a MovieClipLoader's is.
class OwnedListener : public CountingListener {
public:
    // Ownership by the load means the load must end the listener itself, and loadEnded counts how
    // often it does.
    bool ownedByLoad() const override { return true; }
    std::string loadTargetPath() const override { return "_level0.menu"; }
    void loadEnded() override { ++ended; }
    int ended = 0;
};

TEST_F(URLLoadingTest, ALoadsListenerHearsItsStepsAndGoesWithItsEnd)
{
    struct Case {
        const char* name;
        int32_t status;
        bool completes;
        std::vector<std::string> heard;
    };
    // A 404 answer gives an error without onLoadStart, even though its transfer completes. A load
    // that breaks off has already reported its start and progress, and its error carries the HTTP
    // status 200 and not the 0 passed to streamFailed.
    const Case cases[] = {
        { "served", 200, true, { "onLoadStart", "onLoadProgress 3 3", "onLoadComplete 200" } },
        { "not found", 404, true, { "onLoadError URLNotFound 404" } },
        { "cut short", 200, false,
            { "onLoadStart", "onLoadProgress 3 3", "onLoadError LoadNeverCompleted 200" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_heard.clear();
        // Each round needs a fresh clip, because the arriving movie takes the place of the one
        // before.
        addClip(level0(), "menu");
        OwnedListener listener;
        listener.object = player()->newLegacyObject(0);
        listener.object->setMemberByName(
            "broadcastMessage", ScriptAtom::object(nativeFunction(recordBroadcast)), 0);
        // The stream is filled in by hand and driven through the player's callbacks in the order
        // of a real load: headers, data, then completion or failure.
        URLStream stream;
        stream.targetKind = URLStream::TargetKind::Path;
        stream.targetPath = "_level0.menu";
        stream.loadListener = &listener;
        // The hook receives an untyped pointer, so it casts back to LoadListener before calling
        // loadEnded.
        stream.releaseLoadListener = [](void* held) { static_cast<LoadListener*>(held)->loadEnded(); };
        stream.httpStatus = c.status;
        stream.bytesTotal = 3;
        ASSERT_TRUE(player()->streamHeadersReceived(&stream));
        // The headers step creates the movie and stores it as the stream's consumer, so it can be
        // read only after that call.
        auto* movie = static_cast<ScriptPlayer*>(stream.consumer);
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->rootObject()->parent(), level0()) << "the movie takes the clip's place";
        const uint8_t bytes[] = { 'F', 'W', 'S' };
        // The three bytes equal bytesTotal, which gives the "3 3" of the progress event.
        player()->streamDataArrived(&stream, bytes, 3);
        if (c.completes)
            player()->streamCompleted(&stream, true);
        else
            player()->streamFailed(&stream, 0);
        EXPECT_EQ(g_heard, c.heard);
        // The listener is released exactly once in each case, and the stream forgets it, so
        // nothing can reach it afterwards.
        EXPECT_EQ(listener.ended, 1);
        EXPECT_EQ(stream.loadListener, nullptr);
        // rfind with position 0 tests for a prefix, so "onLoadComplete 200" counts. After a
        // complete load the movie takes over the loader's record and target path. After an error
        // it has neither.
        const bool handedOver = c.heard.back().rfind("onLoadComplete", 0) == 0;
        EXPECT_EQ(movie->hasLoaderRecord(), handedOver);
        EXPECT_EQ(movie->loaderTargetPath(), handedOver ? "_level0.menu" : "");
    }
}

// Older-generation level and clip loads (the requests of loadMovieNum and
// loadMovie) travel on the URL stream provider: the server on the loopback
// sees each GET, and the level's movie receives the bytes it answered.
TEST_F(URLLoadingTest, LevelAndClipLoadsTravelOnTheProviderToALoopbackServer)
{
    // Version 6, 17 bytes: an empty frame rectangle, 12 frames a second,
    // one frame shown, the end.
    const std::string movie { 'V', 'M', 'Q', 6, 17, 0, 0, 0, 0, 0, 12, 1, 0, 0x40, 0, 0, 0 };
    // The handler refers to the movie's bytes and does not copy them. They are declared before the
    // server and therefore outlive it.
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", movie); });
    addClip(level0(), "menu");
    // The requester's URL lies on the loopback server, so the relative names below resolve to it.
    SecurityContext* root = context(0, server.url("/root.qmv").c_str(), 6);
    ASSERT_TRUE(player()->queueURLRequest(request("level.qmv", "_level1", root)));
    ASSERT_TRUE(player()->queueURLRequest(request("clip.qmv", "_level0.menu", root, 0x40)));
    player()->doURLRequests(false);
    // One run opens both loads, in the order they were queued.
    EXPECT_EQ(loadedUrls(), (std::vector<std::string> { server.url("/level.qmv"), server.url("/clip.qmv") }));
    // The wait is bounded at 10000 rounds, each sleeping about a millisecond while work remains. A
    // load that hangs thus ends in failed checks below and not in an endless test.
    for (int waited = 0; waited < 10000 && player()->hasNetworkWork(); ++waited) {
        player()->processMessageQueue(1000);
        if (player()->hasNetworkWork())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::string> seen;
    for (const HttpRequestSeen& request : server.requests())
        seen.push_back(request.method + " " + request.path);
    // The two requests may reach the server in either order, so they are sorted before the
    // comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string> { "GET /clip.qmv", "GET /level.qmv" }));
    ScriptPlayer* level = player()->findLevelMovie(1);
    ASSERT_NE(level, nullptr);
    // All 17 bytes have reached the level's movie. The cast gives both sides the same signed type.
    EXPECT_EQ(level->bytesReceived(), int64_t(movie.size()));
}

} // namespace
