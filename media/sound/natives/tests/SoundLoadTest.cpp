// media/sound/natives/tests/SoundLoadTest.cpp: Sound.load over the
// player's network pump, as the Sound's listeners hear it: a local MP3
// file opens, progresses, announces its version 1 tag and completes with
// its frames counted; a missing file is an ioError; a second load is
// refused; a request goes out with its method, body and headers.
#include "gen/platform/Sound.h"
#include "gen/platform/URLRequest.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/natives/SoundObject.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/movie/natives/tests/LoadTestSupport.h"

#include <string>

namespace tvmplus::player_vm_test {
namespace {

class SoundLoadTest : public LoadTestFixture {
protected:
    SoundObject* newSound()
    {
        ClassClosure* type = platformClass(platformlib::classes::Sound);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<SoundObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e, false) + ";"; }));
        for (const char* type : { "open", "progress", "id3", "complete", "ioError", "securityError" })
            made->addEventListener(str(type), record, false, 0, false);
        return made;
    }
};

// Four MPEG-2 layer III frames at 22,050 Hz (576 samples each) and a
// version 1 block.
std::string taggedMp3()
{
    std::string frame = std::string("\xFF\xF3\x80\xC0", 4) + std::string(204, '\0');
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += frame;
    std::string block(128, '\0');
    block.replace(0, 8, "TAGTitle");
    return bytes + block;
}

TEST_F(SoundLoadTest, ALocalMp3LoadsThroughThePump)
{
    const std::string mp3 = taggedMp3();
    const std::string url = fileWith(mp3);
    asCallerAt(
        "file:///app/game.qmv", 1,
        [&] {
            SoundObject* sound = newSound();
            sound->_load(scriptRequest(url), false, 1000);
            EXPECT_TRUE(log.empty()) << "nothing arrives before the pump's frame step";
            EXPECT_TRUE(sound->getIsBuffering());
            pump();
            const std::string loaded = std::to_string(mp3.size());
            EXPECT_EQ(log.rfind("open;", 0), 0u) << log;
            EXPECT_NE(log.find("progress " + loaded + "/" + loaded + ";"), std::string::npos) << log;
            EXPECT_EQ(log.substr(log.size() - std::string("id3;complete;").size()), "id3;complete;") << log;
            EXPECT_EQ(sound->getBytesLoaded(), mp3.size());
            EXPECT_EQ(sound->definition().format, 47u);
            EXPECT_EQ(sound->definition().sampleCount, 4 * 1152);
            EXPECT_TRUE(sound->definition().complete);
            EXPECT_EQ(textOf(sound->getUrl()), url);
            EXPECT_EQ(raised([&] { sound->_load(scriptRequest(url), false, 1000); }), 2037);
            EXPECT_EQ(raised([&] { sound->close(); }), 2029) << "the load has ended";
        },
        19);
}

// The request is sent as the script made it: a POST reaches the server
// as a POST with its body and custom header, a GET with its data as the
// query; either way the answer is the sound.
TEST_F(SoundLoadTest, TheRequestGoesOutWithItsMethodBodyAndHeaders)
{
    const std::string mp3 = taggedMp3();
    LoopbackHttpServer server(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", mp3); });
    for (const char* method : { "POST", "GET" }) {
        SCOPED_TRACE(method);
        log.clear();
        asCallerAt(
            server.url("/game.qmv").c_str(), 0,
            [&] {
                SoundObject* sound = newSound();
                ScriptObject* request = scriptRequest(server.url("/tune.mp3"), { { "X-Tune", "first" } });
                platformlib::URLRequestSlotsAccess<> slots(request);
                slots.setM_method(str(method));
                slots.setM_data(str("take=2")->toAtom());
                sound->_load(request, false, 1000);
                pump();
                EXPECT_NE(log.find("complete;"), std::string::npos) << log;
                EXPECT_EQ(sound->definition().sampleCount, 4 * 1152);
            },
            19);
        ASSERT_FALSE(server.requests().empty());
        const HttpRequestSeen seen = server.requests().back();
        EXPECT_EQ(seen.method, method);
        EXPECT_EQ(seen.header("X-Tune"), "first");
        if (std::string(method) == "POST") {
            EXPECT_EQ(seen.path, "/tune.mp3");
            EXPECT_EQ(seen.body, "take=2");
        } else {
            EXPECT_EQ(seen.path, "/tune.mp3?take=2");
            EXPECT_EQ(seen.body, "");
        }
    }
}

// A sound sent on elsewhere is of the place it came from: its URL and its
// context are that place's. A context the table makes for a sound's URL
// alone is provisional (no movie took it), which callers reach.
TEST_F(SoundLoadTest, ARedirectedSoundIsOfWhereItCameFrom)
{
    const std::string mp3 = taggedMp3();
    LoopbackHttpServer other(
        [&](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", mp3); });
    const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/tune.mp3";
    LoopbackHttpServer own([&](const HttpRequestSeen& seen, int) {
        if (seen.path == "/tune.mp3")
            return LoopbackHttpServer::response(200, "OK", mp3);
        const std::string to = seen.path == "/away.mp3" ? elsewhere : "/tune.mp3";
        return LoopbackHttpServer::response(302, "Found", "", "Location: " + to + "\r\n");
    });
    const struct {
        const char* path;
        std::string from;
    } cases[] = { { "/away.mp3", elsewhere }, { "/near.mp3", own.url("/tune.mp3") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        asCallerAt(
            own.url("/game.qmv").c_str(), 1,
            [&] {
                SoundObject* sound = newSound();
                sound->_load(scriptRequest(own.url(c.path)), false, 1000);
                pump();
                EXPECT_NE(log.find("complete;"), std::string::npos) << log;
                EXPECT_EQ(textOf(sound->getUrl()), c.from);
                ASSERT_NE(sound->urlContext(), nullptr);
                EXPECT_EQ(std::string(sound->urlContext()->getUrl()), c.from);
                EXPECT_FALSE(sound->getIsURLInaccessible());
                EXPECT_EQ(raised([&] { sound->getId3(); }), 0);
            },
            19, true);
    }
}

TEST_F(SoundLoadTest, AMissingFileIsAnIOError)
{
    asCallerAt(
        "file:///app/game.qmv", 1,
        [&] {
            SoundObject* sound = newSound();
            sound->_load(scriptRequest(fileWith("") + "-missing"), false, 1000);
            pump();
            EXPECT_NE(log.find("ioError 2032;"), std::string::npos) << log;
            EXPECT_EQ(log.find("complete"), std::string::npos) << log;
        },
        19);
}

} // namespace
} // namespace tvmplus::player_vm_test
