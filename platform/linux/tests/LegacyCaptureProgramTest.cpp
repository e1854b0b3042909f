// platform/linux/tests/LegacyCaptureProgramTest.cpp: the legacy Camera and
// Microphone classes end to end. Only legacy bytecode would call them, so a
// session on the main program's set-up calls them the way that code would:
// through TXnative of the legacy global object, with a version-8 movie
// loaded, the scripted user granting both permissions, and the classes
// "Camera" and "Microphone" defined as the legacy class library defines
// them (a constructor with a prototype and the static get and names). The
// objects get gives stand for the stand-in camera ("Host Camera") and the
// stand-in microphone ("iOSMicrophone"), and read and set their devices
// through the native properties and methods.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/ProgramSound.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace legacycaptureprogram {

constexpr double kCameraClass = 2102;
constexpr double kMicrophoneClass = 2104;

class LegacyCaptureProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    // A property as legacy code reads it, native getters included.
    ScriptAtom property(LegacyScriptObject* object, const char* name)
    {
        ScriptAtom value = ScriptAtom::undefined();
        player()->getPropertyByName(object, name, &value);
        return value;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    std::string textOf(ScriptAtom value)
    {
        char* bytes = player()->valueToNewCString(value);
        std::string result = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return result;
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom call(
        ScriptAtom function, std::vector<ScriptAtom> arguments, LegacyScriptObject* receiver = nullptr)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    ScriptAtom native(double classNumber, double id)
    {
        return call(member(global(), "TXnative"), { number(classNumber), number(id) });
    }
    // The class library's form of a capture class: an empty constructor
    // whose prototype the objects get, with get (200) and names (201).
    LegacyScriptObject* defineClass(const char* name, double classNumber)
    {
        LegacyScriptObject* constructor = player()->newLegacyObject(0);
        constructor->setNativeFunction([](LegacyNativeCall&) {});
        LegacyScriptObject* prototype = player()->newLegacyObject(0);
        constructor->setMemberByName("prototype", ScriptAtom::object(prototype), 0);
        constructor->setMemberByName("get", native(classNumber, 200), 0);
        constructor->setMemberByName("names", native(classNumber, 201), 0);
        global()->setMemberByName(name, ScriptAtom::object(constructor), 0);
        return constructor;
    }

    std::unique_ptr<HostSession> m_session;
};

TEST_F(LegacyCaptureProgramTest, LegacyContentGetsTheStandInCameraAndMicrophone)
{
    const std::string dir = "/tmp/vh-legacy-capture-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        // A quiet microphone recording, a tenth of a second at 8 kHz.
        writeMonoWav(dir + "/quiet.wav", std::vector<int16_t>(800, 0), 8000);
    }
    std::ofstream(dir + "/input.txt") << "1 permission camera granted\n1 permission microphone granted\n";
    setenv("VH_MICROPHONE_WAV", (dir + "/quiet.wav").c_str(), 1);
    unsetenv("VH_CAMERAS");
    m_session = std::make_unique<HostSession>();
    ASSERT_TRUE(m_session->open(VH_LEGACY_CAPTURE_MOVIE, nullptr)) << m_session->error();
    ASSERT_TRUE(m_session->loadInput(dir + "/input.txt")) << m_session->error();
    m_session->runFrame();
    ASSERT_EQ(player()->rootMovie()->version(), 8);
    LegacyScriptObject* cameraClass = defineClass("Camera", kCameraClass);
    LegacyScriptObject* microphoneClass = defineClass("Microphone", kMicrophoneClass);

    // Camera.names and Camera.get(): the stand-in at its defaults.
    const ScriptAtom names = call(member(cameraClass, "names"), {}, cameraClass);
    ASSERT_TRUE(names.isObject());
    ScriptAtom first = ScriptAtom::undefined();
    names.objectValue()->getElementAt(0, &first);
    EXPECT_EQ(textOf(first), "Host Camera");
    const ScriptAtom got = call(member(cameraClass, "get"), {}, cameraClass);
    ASSERT_TRUE(got.isObject());
    LegacyScriptObject* camera = got.objectValue();
    camera->incrementRef();
    EXPECT_EQ(textOf(property(camera, "name")), "Host Camera");
    EXPECT_EQ(textOf(property(camera, "index")), "0");
    EXPECT_EQ(numberOf(property(camera, "width")), 160);
    EXPECT_EQ(numberOf(property(camera, "height")), 120);
    EXPECT_EQ(numberOf(property(camera, "fps")), 15);
    EXPECT_EQ(numberOf(property(camera, "activityLevel")), -1) << "nothing shows it";
    EXPECT_TRUE(player()->valueToBoolean(property(camera, "muted")) == false);
    // The settings through the legacy methods, as the class library's
    // setQuality and setMotionLevel call them; writing a property does
    // nothing.
    call(native(kCameraClass, 1), { number(0), number(80) }, camera);
    call(native(kCameraClass, 3), { number(20), number(500) }, camera);
    EXPECT_EQ(numberOf(property(camera, "quality")), 80);
    EXPECT_EQ(numberOf(property(camera, "motionLevel")), 20);
    EXPECT_EQ(numberOf(property(camera, "motionTimeout")), 500);
    camera->setMemberByName("quality", number(5), 0);
    EXPECT_EQ(numberOf(property(camera, "quality")), 80);
    EXPECT_EQ(call(member(cameraClass, "get"), { number(7) }, cameraClass).word, ScriptAtom::null().word)
        << "no camera 7";

    // Microphone.get(): the stand-in's own name; an index past the list
    // is null.
    const ScriptAtom mic = call(member(microphoneClass, "get"), {}, microphoneClass);
    ASSERT_TRUE(mic.isObject());
    LegacyScriptObject* microphone = mic.objectValue();
    microphone->incrementRef();
    EXPECT_EQ(textOf(property(microphone, "name")), "iOSMicrophone");
    EXPECT_EQ(numberOf(property(microphone, "index")), 0);
    EXPECT_EQ(numberOf(property(microphone, "rate")), 8);
    EXPECT_EQ(numberOf(property(microphone, "activityLevel")), -1) << "not recording";
    EXPECT_TRUE(property(microphone, "codec").isUndefined()) << "a version-8 movie has no codec property";
    call(native(kMicrophoneClass, 1), { number(22) }, microphone);
    call(native(kMicrophoneClass, 0), { number(30), number(1000) }, microphone);
    EXPECT_EQ(numberOf(property(microphone, "rate")), 22);
    EXPECT_EQ(numberOf(property(microphone, "silenceLevel")), 30);
    EXPECT_EQ(numberOf(property(microphone, "silenceTimeout")), 1000);
    EXPECT_EQ(
        call(member(microphoneClass, "get"), { number(5) }, microphoneClass).word, ScriptAtom::null().word);
    const ScriptAtom microphones = call(member(microphoneClass, "names"), {}, microphoneClass);
    ASSERT_TRUE(microphones.isObject());
    EXPECT_EQ(microphones.objectValue()->getLength(), 1);

    for (int frame = 0; frame < 3; ++frame)
        m_session->runFrame();
    camera->decrementRef();
    microphone->decrementRef();
    m_session.reset();
    unsetenv("VH_MICROPHONE_WAV");
    std::filesystem::remove_all(dir);
}

// What the legacy objects' "onActivity" heard: "camera true" and the like.
std::vector<std::string> g_activity;

void recordActivity(const char* who, LegacyNativeCall& call)
{
    const bool active = call.argumentCount > 0 && call.player->valueToBoolean(call.arguments[0]);
    g_activity.push_back(std::string(who) + (active ? " true" : " false"));
}

// A legacy NetStream on a null connection, made and used as legacy code
// does through the NetConnection and NetStream natives: attachAudio and
// attachVideo give the stand-in microphone (a loud tone) and camera (its
// moving bars) a subscriber, so they run with nothing else showing them,
// and each legacy object hears its activity through "onActivity".
TEST_F(LegacyCaptureProgramTest, ALegacyStreamsAttachedCameraAndMicrophoneReportTheirActivity)
{
    constexpr double kNetConnectionClass = 2100, kNetStreamClass = 2101;
    const std::string dir = "/tmp/vh-legacy-stream-capture-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        std::vector<int16_t> tone(8000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(i % 16 < 8 ? 12000 : -12000);
        writeMonoWav(dir + "/tone.wav", tone, 8000);
    }
    std::ofstream(dir + "/input.txt") << "1 permission camera granted\n1 permission microphone granted\n";
    setenv("VH_MICROPHONE_WAV", (dir + "/tone.wav").c_str(), 1);
    unsetenv("VH_CAMERAS");
    m_session = std::make_unique<HostSession>();
    ASSERT_TRUE(m_session->open(VH_LEGACY_CAPTURE_MOVIE, nullptr)) << m_session->error();
    ASSERT_TRUE(m_session->loadInput(dir + "/input.txt")) << m_session->error();
    m_session->runFrame();
    LegacyScriptObject* cameraClass = defineClass("Camera", kCameraClass);
    LegacyScriptObject* microphoneClass = defineClass("Microphone", kMicrophoneClass);
    LegacyScriptObject* camera = call(member(cameraClass, "get"), {}, cameraClass).objectValue();
    LegacyScriptObject* microphone = call(member(microphoneClass, "get"), {}, microphoneClass).objectValue();
    ASSERT_TRUE(camera && microphone);
    camera->incrementRef();
    microphone->incrementRef();
    g_activity.clear();
    const auto handler = [&](LegacyScriptObject* object, void (*function)(LegacyNativeCall&)) {
        LegacyScriptObject* onActivity = player()->newLegacyObject(0);
        onActivity->setNativeFunction(function);
        object->setMemberByName("onActivity", ScriptAtom::object(onActivity), 0);
    };
    handler(camera, [](LegacyNativeCall& c) { recordActivity("camera", c); });
    handler(microphone, [](LegacyNativeCall& c) { recordActivity("microphone", c); });

    // new NetConnection(); connect(null); new NetStream(connection).
    LegacyScriptObject* connection = player()->newLegacyObject(0);
    connection->incrementRef();
    call(native(kNetConnectionClass, 200), {}, connection);
    call(native(kNetConnectionClass, 0), { ScriptAtom::null() }, connection);
    LegacyScriptObject* stream = player()->newLegacyObject(0);
    stream->incrementRef();
    call(native(kNetStreamClass, 200), { ScriptAtom::object(stream), ScriptAtom::object(connection) });
    ASSERT_EQ(stream->kind(), 16) << "a stream peer";
    EXPECT_EQ(numberOf(property(microphone, "activityLevel")), -1) << "not recording yet";
    call(native(kNetStreamClass, 1), { ScriptAtom::object(microphone) }, stream);
    call(native(kNetStreamClass, 2), { ScriptAtom::object(camera) }, stream);
    // The microphone and camera threads start with the attach and run on
    // the session's clock, but on a busy machine they may be scheduled only
    // after some frames: the frames go on until both were heard, for at
    // most a few seconds of the wall clock.
    const auto heard = [&](const char* what) {
        return std::find(g_activity.begin(), g_activity.end(), what) != g_activity.end();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int frame = 0; frame < 12
         || ((!heard("microphone true") || !heard("camera true"))
             && std::chrono::steady_clock::now() < deadline);
         ++frame) {
        m_session->runFrame();
        if (frame >= 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(numberOf(property(microphone, "activityLevel")), 50) << "the tone, captured for the stream";
    EXPECT_GE(numberOf(property(camera, "activityLevel")), 0) << "the camera in use";
    EXPECT_NE(std::find(g_activity.begin(), g_activity.end(), "microphone true"), g_activity.end());
    EXPECT_NE(std::find(g_activity.begin(), g_activity.end(), "camera true"), g_activity.end());

    // Detached, neither is used any longer.
    call(native(kNetStreamClass, 1), {}, stream);
    call(native(kNetStreamClass, 2), {}, stream);
    for (int frame = 0; frame < 3; ++frame)
        m_session->runFrame();
    EXPECT_EQ(numberOf(property(camera, "activityLevel")), -1) << "nothing shows or publishes it";
    stream->decrementRef();
    connection->decrementRef();
    camera->decrementRef();
    microphone->decrementRef();
    m_session.reset();
    unsetenv("VH_MICROPHONE_WAV");
    std::filesystem::remove_all(dir);
}

} // namespace legacycaptureprogram
