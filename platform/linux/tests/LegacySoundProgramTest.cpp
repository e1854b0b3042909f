// platform/linux/tests/LegacySoundProgramTest.cpp: the legacy Sound class
// end to end. Only legacy bytecode would call it, so a session on the main
// program's set-up calls it the way that code would: through TXnative and
// TXconstructor of the legacy global object, with a version-8 movie
// loaded. A Sound made on the movie's clip attaches the library tone, sets
// the clip's volume to half and starts it: the WAV holds the tone at half
// of its level, and "onSoundComplete" arrives once.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacysoundprogram {

constexpr double kSoundClass = 500;
int g_completions = 0;

std::vector<int16_t> readWavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF")
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

class LegacySoundProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom made = ScriptAtom::undefined();
        made.setString(player(), value, 8);
        return made;
    }
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments,
        LegacyScriptObject* receiver = nullptr, bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack.pop();
    }
    ScriptAtom native(double id)
    {
        return call(member(global(), "TXnative"), { number(kSoundClass), number(id) });
    }

    // A session whose mixer's output goes to wav; the sound at volume
    // (none: untouched) started on the clip; the frames run.
    std::vector<int16_t> play(const std::string& wav, double volume)
    {
        m_session = std::make_unique<HostSession>();
        if (!m_session->open(VH_LEGACY_SOUND_MOVIE, nullptr) || !m_session->writeWav(wav)) {
            ADD_FAILURE() << m_session->error();
            return {};
        }
        m_session->runFrame();
        EXPECT_EQ(player()->rootMovie()->version(), 8);
        // new Sound("_level0.box"): the constructor is method 17.
        const ScriptAtom made
            = call(call(member(global(), "TXconstructor"), { number(kSoundClass), number(17) }),
                { text("_level0.box") }, nullptr, true);
        EXPECT_TRUE(made.isObject());
        if (!made.isObject())
            return {};
        LegacyScriptObject* sound = made.objectValue();
        // Held as a variable of the content would hold it.
        sound->incrementRef();
        LegacyScriptObject* handler = player()->newLegacyObject(0);
        handler->setNativeFunction([](LegacyNativeCall&) { ++g_completions; });
        sound->setMemberByName("onSoundComplete", ScriptAtom::object(handler), 0);
        call(native(7), { text("tone") }, sound);
        EXPECT_EQ(player()->valueToNumber(call(native(9), {}, sound), false), 200);
        if (volume >= 0)
            call(native(5), { number(volume) }, sound);
        call(native(8), {}, sound);
        for (int frame = 0; frame < 12; ++frame)
            m_session->runFrame();
        sound->decrementRef();
        m_session.reset();
        return readWavSamples(wav);
    }

    std::unique_ptr<HostSession> m_session;
};

int16_t loudest(const std::vector<int16_t>& samples)
{
    int16_t most = 0;
    for (int16_t s : samples)
        most = std::max<int16_t>(most, int16_t(std::abs(s)));
    return most;
}

TEST_F(LegacySoundProgramTest, AClipsSoundPlaysAtItsLegacyVolumeAndReportsItsEnd)
{
    const std::string dir = "/tmp/vh-legacy-sound-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    g_completions = 0;
    const std::vector<int16_t> full = play(dir + "/full.wav", -1);
    EXPECT_EQ(g_completions, 1);
    g_completions = 0;
    const std::vector<int16_t> half = play(dir + "/half.wav", 50);
    EXPECT_EQ(g_completions, 1);
    std::filesystem::remove_all(dir);

    // The tone at half of full scale, then at half of that.
    const int16_t fullPeak = loudest(full);
    const int16_t halfPeak = loudest(half);
    EXPECT_GT(fullPeak, 15000);
    EXPECT_LT(fullPeak, 17500);
    EXPECT_NEAR(halfPeak, fullPeak / 2, 400);
}

} // namespace legacysoundprogram
