// platform/linux/tests/LegacyClipLoadProgramTest.cpp: a MovieClipLoader's
// load end to end. Only legacy bytecode would call the loader, so a
// session on the main program's set-up calls it the way that code would:
// through TXconstructor and TXnative of the legacy global object, with a
// version-8 movie playing. The loader fetches a version-8 movie from an
// HTTP server on 127.0.0.1 into the clip "holder"; its listener (the
// loader itself, whose broadcastMessage legacy code would have given it)
// hears the load's events in order, and the loaded movie shows in the
// clip's place, each frame equal to its whole repaint; loaded into level
// 3 by number it shows above level 0 until unloaded. Variables loaded
// into the root and into a clip become their members and replace nothing.
#include "legacy/objects/LegacyNativeCall.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/LegacySession.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linuxhost::legacyclipload {
namespace {

constexpr double kLoaderClass = 112;
std::vector<std::string> g_events;

// What the loader broadcast: the event's name, then its arguments (the
// clip by its name).
void recordBroadcast(LegacyNativeCall& call)
{
    std::string line;
    for (int32_t i = 0; i < call.argumentCount; ++i) {
        const ScriptAtom value = call.arguments[i].resolved();
        std::string item;
        ScriptThread* clip = value.isObject() ? value.objectValue()->getScriptThread() : nullptr;
        if (clip && clip->rootObject() && clip->rootObject()->hasTextName()) {
            item = clip->rootObject()->name().stringValue()->utf8();
        } else {
            char* text = call.player->valueToNewCString(value);
            item = text ? text : "";
            VHgc::systemFree(text);
        }
        line += (i ? " " : "") + item;
    }
    g_events.push_back(line);
}

class LegacyClipLoadProgramTest : public linuxhost::legacysession::LegacySessionTest {
protected:
    // function on receiver as code of the root timeline calls it: paths
    // start at that clip, and the root movie's sandbox asks.
    ScriptAtom callOnRoot(ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver)
    {
        SecurityContextScope scope(player(), player()->rootMovie()->securityContext());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver.objectValue(), player()->rootMovie(), ScriptAtom::undefined(),
            int32_t(arguments.size()), false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // Frames run until the listener heard "onLoadInit" (or the bound).
    void runUntilInit()
    {
        for (int frame = 0; frame < 400; ++frame) {
            m_session.runFrame();
            if (!g_events.empty() && g_events.back().rfind("onLoadInit", 0) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The next frame, checked against its whole repaint; its image.
    std::vector<uint32_t> frameAndRepaint()
    {
        m_session.runFrame();
        std::vector<uint32_t> whole;
        EXPECT_TRUE(m_session.paintWholeBeside(whole)) << m_session.error();
        const std::vector<uint32_t> painted = m_session.layer().presentedImage();
        EXPECT_EQ(whole.size(), painted.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u);
        return painted;
    }
    uint32_t pixel(const std::vector<uint32_t>& image, int32_t x, int32_t y)
    {
        const size_t at = size_t(y) * size_t(m_session.stageWidth()) + size_t(x);
        return at < image.size() ? image[at] & 0xFFFFFFu : 0xDEADu;
    }
};

// Consecutive progress reports as one line: how many come depends on how
// the server's bytes arrive.
std::vector<std::string> squeezed(const std::vector<std::string>& events)
{
    std::vector<std::string> out;
    for (const std::string& event : events) {
        const std::string name = event.substr(0, event.find(' '));
        if (name == "onLoadProgress" && !out.empty() && out.back() == name)
            continue;
        out.push_back(name == "onLoadProgress" ? name : event);
    }
    return out;
}

TEST_F(LegacyClipLoadProgramTest, AServedMovieLoadsIntoAClipAndItsListenerHearsEachStep)
{
    const std::string dir = "/tmp/vh-legacy-clip-load-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/served");
    std::filesystem::copy_file(VH_LEGACY_CLIP_CHILD_MOVIE, dir + "/served/child.qmv");
    folderserver::FolderServer server(dir + "/served");
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    ASSERT_EQ(player()->rootMovie()->version(), 8);
    const std::vector<uint32_t> before = frameAndRepaint();
    EXPECT_EQ(pixel(before, 25, 15), 0xFFFFFFu);

    g_events.clear();
    const ScriptAtom made = call(native(kLoaderClass, 0, true), {}, {}, true);
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* loader = made.objectValue();
    // Held as a variable of the content would hold it.
    loader->incrementRef();
    LegacyScriptObject* broadcast = player()->newLegacyObject(0);
    broadcast->setNativeFunction(recordBroadcast);
    loader->setMemberByName("broadcastMessage", ScriptAtom::object(broadcast), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/child.qmv";
    EXPECT_TRUE(player()->valueToBoolean(
        callOnRoot(native(kLoaderClass, 100), { string(url.c_str()), string("_level0.holder") }, made)));
    runUntilInit();

    const std::string size = std::to_string(std::filesystem::file_size(VH_LEGACY_CLIP_CHILD_MOVIE));
    EXPECT_EQ(squeezed(g_events),
        (std::vector<std::string> {
            "onLoadStart holder", "onLoadProgress", "onLoadComplete holder 200", "onLoadInit holder" }))
        << server.requests();
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[g_events.size() - 3], "onLoadProgress holder " + size + " " + size);
    EXPECT_NE(server.requests().find("GET /child.qmv"), std::string::npos) << server.requests();

    // The red square in the holder's place, at 20, 10; white beside it.
    const std::vector<uint32_t> after = frameAndRepaint();
    EXPECT_EQ(pixel(after, 25, 15), 0xFF0000u);
    EXPECT_EQ(pixel(after, 58, 38), 0xFF0000u);
    EXPECT_EQ(pixel(after, 62, 15), 0xFFFFFFu);
    EXPECT_EQ(pixel(after, 15, 15), 0xFFFFFFu);
    frameAndRepaint();
    EXPECT_EQ(g_events.back().rfind("onLoadInit", 0), 0u) << "onLoadInit comes once";

    // A file the server does not have: only "onLoadError", and the loaded
    // movie stays.
    g_events.clear();
    const std::string missing = "http://127.0.0.1:" + std::to_string(server.port()) + "/missing.qmv";
    EXPECT_TRUE(player()->valueToBoolean(
        callOnRoot(native(kLoaderClass, 100), { string(missing.c_str()), string("_level0.box") }, made)));
    for (int frame = 0; frame < 400 && g_events.empty(); ++frame) {
        m_session.runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_events, std::vector<std::string> { "onLoadError box URLNotFound 404" });
    EXPECT_EQ(pixel(frameAndRepaint(), 25, 15), 0xFF0000u);
    loader->decrementRef();
    std::filesystem::remove_all(dir);
}

// A load into level 3 by its number: the movie shows above level 0, whose
// own content stays, and an empty URL for the level unloads it again.
TEST_F(LegacyClipLoadProgramTest, AServedMovieLoadsIntoANumberedLevelAboveTheRoot)
{
    const std::string dir = "/tmp/vh-legacy-level-load-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/served");
    std::filesystem::copy_file(VH_LEGACY_CLIP_CHILD_MOVIE, dir + "/served/child.qmv");
    folderserver::FolderServer server(dir + "/served");
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    ScriptPlayer* root = player()->rootMovie();
    EXPECT_EQ(pixel(frameAndRepaint(), 5, 5), 0xFFFFFFu);

    g_events.clear();
    const ScriptAtom made = call(native(kLoaderClass, 0, true), {}, {}, true);
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* loader = made.objectValue();
    loader->incrementRef();
    LegacyScriptObject* broadcast = player()->newLegacyObject(0);
    broadcast->setNativeFunction(recordBroadcast);
    loader->setMemberByName("broadcastMessage", ScriptAtom::object(broadcast), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/child.qmv";
    EXPECT_TRUE(player()->valueToBoolean(
        callOnRoot(native(kLoaderClass, 100), { string(url.c_str()), number(3) }, made)));
    runUntilInit();
    ASSERT_FALSE(g_events.empty()) << server.requests();
    EXPECT_EQ(g_events.back().rfind("onLoadInit", 0), 0u) << g_events.back();
    ASSERT_NE(player()->levelMovie(3), nullptr);
    EXPECT_EQ(player()->rootMovie(), root) << "level 0 keeps its movie";
    EXPECT_NE(player()->findTarget(nullptr, "_level0.holder"), nullptr);
    const std::vector<uint32_t> loaded = frameAndRepaint();
    EXPECT_EQ(pixel(loaded, 5, 5), 0xFF0000u);
    EXPECT_EQ(pixel(loaded, 38, 28), 0xFF0000u);
    EXPECT_EQ(pixel(loaded, 45, 5), 0xFFFFFFu);

    // Unloading by the level's number takes it away.
    EXPECT_TRUE(player()->valueToBoolean(callOnRoot(native(kLoaderClass, 102), { number(3) }, made)));
    for (int frame = 0; frame < 20 && player()->levelMovie(3); ++frame)
        m_session.runFrame();
    EXPECT_EQ(player()->levelMovie(3), nullptr);
    EXPECT_EQ(pixel(frameAndRepaint(), 5, 5), 0xFFFFFFu);
    loader->decrementRef();
    std::filesystem::remove_all(dir);
}

// Variables a request loads into a level and into a clip, as legacy
// code's loadVariables asks for them (a request on the player's queue):
// each timeline takes them as members, and the stage shows what it showed.
TEST_F(LegacyClipLoadProgramTest, VariablesLoadIntoTheRootAndAClipWithoutReplacingThem)
{
    const std::string dir = "/tmp/vh-legacy-variables-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/root.txt") << "flavour=mint&scoops=2";
    std::ofstream(dir + "/holder.txt") << "cone=waffle%20cone";
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    const std::vector<uint32_t> before = frameAndRepaint();
    ScriptPlayer* root = player()->rootMovie();
    LegacyScriptObject* rootClip = player()->clipObject(static_cast<ScriptThread*>(root));
    LegacyScriptObject* holder = player()->findTarget(nullptr, "_level0.holder");
    ASSERT_NE(holder, nullptr);

    struct Load {
        const char* file;
        const char* target;
        int32_t flags;
    } loads[] = { { "root.txt", "_level0", URLRequest::kVariables },
        { "holder.txt", "_level0.holder", URLRequest::kVariables | URLRequest::kStringTarget } };
    for (const Load& load : loads) {
        auto* request = new URLRequest(player());
        request->setUrl(("file://" + dir + "/" + load.file).c_str());
        request->setTarget(load.target);
        request->flags = load.flags;
        request->setSecurityContext(root->securityContext());
        ASSERT_TRUE(player()->queueURLRequest(request)) << load.target;
    }
    for (int frame = 0; frame < 400 && member(holder, "cone").isUndefined(); ++frame) {
        m_session.runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(text(member(rootClip, "flavour")), "mint");
    EXPECT_EQ(text(member(rootClip, "scoops")), "2");
    EXPECT_EQ(text(member(holder, "cone")), "waffle cone");
    EXPECT_TRUE(member(rootClip, "cone").isUndefined());
    EXPECT_EQ(player()->rootMovie(), root) << "the root movie stays";
    EXPECT_EQ(player()->findTarget(nullptr, "_level0.holder"), holder) << "and so does the clip";
    EXPECT_EQ(frameAndRepaint(), before);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::legacyclipload
