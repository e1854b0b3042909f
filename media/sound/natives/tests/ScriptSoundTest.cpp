// media/sound/natives/tests/ScriptSoundTest.cpp: Sound, SoundChannel and
// SoundMixer as script reaches them: what may not be played, where a
// channel starts and what it remembers, the mixer's argument checks and
// SoundTransform's panning.
#include "gen/builtin/ByteArray.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Sound.h"
#include "gen/platform/SoundMixer.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundSpectrum.h"
#include "media/sound/natives/AudioDeviceManagerObject.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "media/sound/natives/SoundMixerClass.h"
#include "media/sound/natives/SoundObject.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <cmath>

#include <functional>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Calls the natives directly on script objects built through their platform classes. Where a sound
// needs data, the test fills its SoundDefinition by hand and starts a channel with
// SoundChannelObject::start, so no loading is involved. Channels join the mixer of the whole
// process, which outlives a test, so each test that starts one also stops it. Rules that depend on
// the caller are tested by pushing a code context frame around the call.
class ScriptSoundTest : public PlayerCoreFixture {
protected:
    SoundObject* newSound(PlayerToplevel* toplevel)
    {
        // The class itself goes in as the only atom, with an argument count of 0: it is the
        // receiver, not an argument.
        ClassClosure* type = toplevel->platformClass(platformlib::classes::Sound);
        Atom argv[1] = { type->toAtom() };
        return atomPointer<SoundObject>(type->construct(0, argv));
    }
    SoundMixerClass* mixer(PlayerToplevel* toplevel)
    {
        return static_cast<SoundMixerClass*>(toplevel->platformClass(platformlib::classes::SoundMixer));
    }
    // The error id what raises, 0 when it raises nothing.
    static int32_t raised(const std::function<void()>& what)
    {
        try {
            what();
        } catch (const ScriptException& e) {
            // Only script errors are turned into ids; another kind of exception passes through and
            // fails the test.
            return errorIdOf(e);
        }
        return 0;
    }
};

TEST_F(ScriptSoundTest, ASoundWithoutDataIsInvalid)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    EXPECT_EQ(raised([&] { sound->play(0, 0, nullptr); }), 2068);
    EXPECT_EQ(sound->getLength(), 0);
    EXPECT_EQ(sound->getBytesLoaded(), 0u);
}

// Runs before any test here plays a sound into the process's mixer.
TEST_F(ScriptSoundTest, TheSpectrumIsLeftAloneUntilASoundPlaysThenReadsTheMixedBuffer)
{
    PlayerToplevel* toplevel = newToplevel();
    Atom noArgs[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
    // Leaves 4 bytes in the array, so a length of 4 after the call further down shows that nothing
    // was written.
    bytes->writeFloat(7);
    SoundMixerClass* soundMixer = mixer(toplevel);
    // A null target is refused with 2007, and a negative stretch factor on the next line with
    // 2027.
    EXPECT_EQ(raised([&] { soundMixer->computeSpectrum(nullptr, false, 0); }), 2007);
    EXPECT_EQ(raised([&] { soundMixer->computeSpectrum(bytes, false, -1); }), 2027);
    soundMixer->computeSpectrum(bytes, true, 0);
    ASSERT_EQ(bytes->getLength(), 4u) << "nothing captured yet";

    // A silent sound played and stopped: the buffers mixed since hold zeros.
    SoundObject* sound = newSound(toplevel);
    // 4,410 frames of 16-bit mono at 2 bytes each, a tenth of a second at 44.1 kHz, all zero.
    std::vector<uint8_t> data(2 * 4410);
    sound->definition().format
        = (soundformat::kCodecRawLittleEndian << 4) | (3u << 2) | soundformat::kSixteenBit;
    sound->definition().sampleCount = 4410;
    sound->definition().setData(data.data(), int32_t(data.size()));
    SoundChannelObject* channel = SoundChannelObject::start(toplevel, sound, 0, 0, nullptr);
    ASSERT_NE(channel, nullptr);
    // Only the silent mix can be pumped by hand, so the cast is tested and the step is skipped for
    // any other mix.
    if (auto* silent = dynamic_cast<SilentSoundMix*>(&processSoundMix()))
        silent->pump(4);
    channel->stop();
    soundMixer->computeSpectrum(bytes, false, 0);
    // Two sides of 256 floats make 512 values, and 512 * 4 bytes are 2,048. The 4 bytes written
    // earlier are replaced, not added to.
    ASSERT_EQ(bytes->getLength(), 2048u);
    // The position is back at the start, which the reads below rely on.
    EXPECT_EQ(bytes->getPosition(), 0u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(bytes->readFloat(), 0) << i;
}

// FFT mode with stretch 0 reports ln(|re|) / 4 of bins 0, 2, ..., 510 of
// the 2,048-point transform, which equals the defined transform.
TEST_F(ScriptSoundTest, TheSpectrumsFftModeReportsEveryOtherBin)
{
    // The sides are stored one after the other, not interleaved: 0 to 511 are left, 512 to 1023
    // right. Each side gets its own signal, so swapped sides would show.
    int16_t captured[2 * 512] = {};
    for (int f = 0; f < 512; ++f) {
        captured[f] = int16_t(12000 * std::sin(2 * M_PI * 5 * f / 512.0) + 3000 * std::cos(0.3 * f));
        captured[512 + f] = int16_t((f * 37) % 2000 - 1000);
    }
    float values[512];
    soundspectrum::compute(captured, true, 0, values);
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 256; k += 17) {
            double re = 0;
            // Only 512 frames were captured, so the other 1,536 inputs of the 2,048-point
            // transform count as zero and add nothing to the sum.
            for (int f = 0; f < 512; ++f)
                re += captured[side * 512 + f] / 32768.0 * std::cos(2 * M_PI * (2 * k) * f / 2048.0);
            // A zero sum has no logarithm and counts as level 0.
            const double level = re != 0 ? std::log(std::fabs(re)) : 0;
            // A sum of magnitude 1 or less has a logarithm of 0 or below and is reported as 0, so
            // no value is negative.
            EXPECT_NEAR(values[side * 256 + k], level > 0 ? level / 4 : 0, 1e-4) << side << " bin " << 2 * k;
        }
    // Sample mode: stretch 1 the first 256 frames, 3 each frame twice.
    soundspectrum::compute(captured, false, 1, values);
    EXPECT_FLOAT_EQ(values[255], captured[255] / 32768.0f);
    soundspectrum::compute(captured, false, 3, values);
    // Each frame fills two values, so value 7 is frame 7 / 2 = 3.
    EXPECT_FLOAT_EQ(values[7], captured[3] / 32768.0f);
    EXPECT_FLOAT_EQ(values[256 + 7], captured[512 + 3] / 32768.0f);
}

TEST_F(ScriptSoundTest, AChannelStartsAtItsStartTimeAndKeepsItsPositionAfterStop)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundObject* sound = newSound(toplevel);
    // Two seconds of 44.1 kHz 16-bit mono silence.
    std::vector<uint8_t> data(4 * 44100);
    SoundDefinition& definition = sound->definition();
    // Little-endian PCM at rate index 3 (44.1 kHz), 16-bit mono.
    definition.format = (soundformat::kCodecRawLittleEndian << 4) | (3u << 2) | soundformat::kSixteenBit;
    // 88,200 frames at 2 bytes each are the 176,400 bytes allocated above.
    definition.sampleCount = 2 * 44100;
    definition.setData(data.data(), int32_t(data.size()));
    // 88,200 frames at 44.1 a millisecond are 2,000 ms.
    EXPECT_NEAR(sound->getLength(), 2000, 1e-9);
    // A start time past the end gives no channel and raises no error, so callers have to check for
    // null.
    EXPECT_EQ(SoundChannelObject::start(toplevel, sound, 2500, 0, nullptr), nullptr) << "past its end";

    SoundXform silent;
    // A volume of 0 shows that the channel took the transform it was given at the start.
    silent.volume = 0;
    SoundChannelObject* channel = SoundChannelObject::start(toplevel, sound, 1500, 0, &silent);
    ASSERT_NE(channel, nullptr);
    bool listed = false;
    for (CSoundChannel* c = processSoundMix().firstChannel(); c; c = c->next)
        if (c->channelObject == channel) {
            listed = true;
            // 1,500 ms * 44.1 frames a millisecond = 66,150 frames.
            EXPECT_EQ(c->inPoint, 66150);
            ASSERT_TRUE(c->transform);
            EXPECT_EQ(c->transform->volume, 0) << "the transform is the channel's as it joins";
        }
    EXPECT_TRUE(listed);
    // Nothing has been mixed yet, so the position is still the start time.
    EXPECT_DOUBLE_EQ(channel->getPosition(), 1500);
    EXPECT_EQ(channel->getLeftPeak(), 0) << "no buffer mixed yet";
    channel->stop();
    // The stopped channel must be gone from the mixer's list, yet its script object goes on
    // answering below.
    for (CSoundChannel* c = processSoundMix().firstChannel(); c; c = c->next)
        EXPECT_NE(c->channelObject, channel);
    // The script object keeps the last position by itself, as its mixer channel is no longer
    // listed.
    EXPECT_DOUBLE_EQ(channel->getPosition(), 1500);
    EXPECT_EQ(channel->getRightPeak(), 0);
    EXPECT_EQ(raised([&] { channel->setSoundTransform(nullptr); }), 2007);
}

TEST_F(ScriptSoundTest, TheMixerChecksItsArguments)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundMixerClass* soundMixer = mixer(toplevel);
    EXPECT_EQ(raised([&] { soundMixer->setBufferTime(-1); }), 2027);
    EXPECT_EQ(raised([&] { soundMixer->setBufferTime(3); }), 0);
    EXPECT_EQ(soundMixer->getBufferTime(), 3);
    EXPECT_EQ(raised([&] { soundMixer->setSoundTransform(nullptr); }), 2007);
    EXPECT_EQ(raised([&] { soundMixer->setAudioPlaybackMode(nullptr); }), 2007);
    // A string that names no mode is 2004, while a null one above is 2007.
    EXPECT_EQ(raised([&] { soundMixer->setAudioPlaybackMode(str("loud")); }), 2004);

    struct Case {
        int32_t api;
        int32_t error;
        const char* readBack;
    };
    // The mode "ambient" is accepted at API version 23 and refused at 22. The third value is what
    // the getter must answer afterwards: a refused call leaves the mode as it was.
    for (const Case c : { Case { 22, 2004, "voice" }, Case { 23, 0, "ambient" } }) {
        // Sets a known mode first, so a refused change reads back as "voice" and not as what the
        // case before left.
        soundMixer->setAudioPlaybackMode(str("voice"));
        core()->setApiVersion(c.api);
        EXPECT_EQ(raised([&] { soundMixer->setAudioPlaybackMode(str("ambient")); }), c.error) << c.api;
        EXPECT_EQ(textOf(soundMixer->getAudioPlaybackMode()), c.readBack) << c.api;
    }
    soundMixer->setAudioPlaybackMode(str("media"));

    SoundXform quiet;
    quiet.volume = 25;
    soundMixer->setSoundTransform(SoundTransformObject::create(toplevel, quiet));
    // The 25 hundredths become a script Number in create and must come back as exactly 25.
    EXPECT_EQ(player()->soundMixerTransform(), quiet);
    EXPECT_EQ(soundMixer->getSoundTransform()->toXform(), quiet);
}

// The player-wide settings are the Stage owner's: content of another
// domain may read them but not set them.
TEST_F(ScriptSoundTest, OnlyContentThatReachesTheStageOwnerSetsTheMixer)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundMixerClass* soundMixer = mixer(toplevel);
    // The root movie's context stands for the Stage owner. Giving it this toplevel's context makes
    // the toplevel the owner's content and leaves the stranger outside.
    player()->rootMovie()->setSecurityContext(toplevel->codeContext()->securityContext());
    // Only the address is used, as a domain identity that differs from the owner's.
    static int otherDomain;
    auto* context = SecurityContext::create(core()->gc(), &otherDomain, 10);
    keep(context);
    PlayerToplevel* stranger = core()->newToplevel(context, 100);
    keep(stranger);
    {
        // The mixer object stays the owner's; the access check goes by the code context on top of
        // the frames, which is now the stranger's.
        CodeContextFrameGuard frame(core(), stranger->codeContext());
        EXPECT_EQ(raised([&] { soundMixer->setBufferTime(2); }), 2070);
        EXPECT_EQ(raised([&] {
            soundMixer->setSoundTransform(SoundTransformObject::create(toplevel, SoundXform()));
        }),
            2070);
        // A bad argument from a caller without access gives 2027 and not 2070, so the argument
        // check has to stay ahead of the access check.
        EXPECT_EQ(raised([&] { soundMixer->setBufferTime(-1); }), 2027) << "the argument first";
        EXPECT_EQ(raised([&] { soundMixer->getBufferTime(); }), 0);
    }
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        // The same call that gave the stranger 2070 succeeds from the owner's context.
        EXPECT_EQ(raised([&] { soundMixer->setBufferTime(2); }), 0);
    }
    player()->rootMovie()->setSecurityContext(nullptr);
}

// SoundMixer.stopAll stops the sounds the caller may reach and keeps the
// others, which areSoundsInaccessible reports to the caller.
TEST_F(ScriptSoundTest, StopAllLeavesTheSoundsOfAnotherSandbox)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundMixerClass* soundMixer = mixer(toplevel);
    static int otherDomain;
    auto* context = SecurityContext::create(core()->gc(), &otherDomain, 10);
    keep(context);
    PlayerToplevel* stranger = core()->newToplevel(context, 100);
    keep(stranger);
    std::vector<uint8_t> data(2 * 44100);
    auto play = [&](PlayerToplevel* of) {
        // The sound has to be made inside this frame: it takes its creator's security context from
        // the running code, and that context decides who may stop its channel.
        CodeContextFrameGuard frame(core(), of->codeContext());
        SoundObject* sound = newSound(of);
        sound->definition().format
            = (soundformat::kCodecRawLittleEndian << 4) | (3u << 2) | soundformat::kSixteenBit;
        sound->definition().sampleCount = 44100;
        sound->definition().setData(data.data(), int32_t(data.size()));
        return SoundChannelObject::start(of, sound, 0, 0, nullptr);
    };
    ASSERT_NE(play(toplevel), nullptr);
    ASSERT_NE(play(stranger), nullptr);
    // An exact count, so it holds only if the tests before this one left no channel in the
    // process's mixer.
    ASSERT_EQ(processSoundMix().channelCount(), 2);
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        EXPECT_TRUE(soundMixer->areSoundsInaccessible());
        soundMixer->stopAll();
        // The stranger's channel survives, and the caller gets no error about it.
        EXPECT_EQ(processSoundMix().channelCount(), 1);
        EXPECT_TRUE(soundMixer->areSoundsInaccessible());
    }
    {
        CodeContextFrameGuard frame(core(), stranger->codeContext());
        // Only the stranger's own sound is left, so nothing is out of its reach.
        EXPECT_FALSE(soundMixer->areSoundsInaccessible());
        // Also empties the mixer, which the tests that follow share.
        soundMixer->stopAll();
    }
    EXPECT_EQ(processSoundMix().channelCount(), 0);
}

TEST_F(ScriptSoundTest, NoOutputDeviceManagerIsOffered)
{
    PlayerToplevel* toplevel = newToplevel();
    auto* manager = static_cast<AudioDeviceManagerClass*>(
        toplevel->platformClass(platformlib::classes::AudioDeviceManager));
    EXPECT_FALSE(manager->getIsSupported());
    // Without support the instance is null rather than an error.
    EXPECT_EQ(manager->getInstance(), nullptr);
}

// Each direct term is the root of 1 -+ pan; pan reads back from the left
// term alone, and as 0 while a cross term mixes.
TEST_F(ScriptSoundTest, PanSetsTheDirectTermsAndReadsTheirDifference)
{
    PlayerToplevel* toplevel = newToplevel();
    SoundTransformObject* transform = SoundTransformObject::create(toplevel, SoundXform());
    struct Case {
        double pan;
        double leftToLeft;
        double rightToRight;
    };
    // At pan 0.5 the gains are the roots of 0.5 and 1.5, whose squares add up to 2, as they do at
    // -1, 0 and 1.
    for (const Case c : { Case { -1, std::sqrt(2.0), 0 }, Case { 0, 1, 1 },
             Case { 0.5, std::sqrt(0.5), std::sqrt(1.5) }, Case { 1, 0, std::sqrt(2.0) } }) {
        // Puts a cross term in place first, so the 0 read back below shows that setPan cleared it.
        transform->setLeftToRight(0.3);
        transform->setPan(c.pan);
        EXPECT_EQ(transform->getLeftToLeft(), c.leftToLeft) << c.pan;
        EXPECT_EQ(transform->getRightToRight(), c.rightToRight) << c.pan;
        EXPECT_EQ(transform->getLeftToRight(), 0) << c.pan;
        // Squaring a rounded root can miss by a last digit, so this comparison allows a few units
        // in the last place where those above are exact.
        EXPECT_DOUBLE_EQ(transform->getPan(), c.pan);
    }
    // The pan is still 1 from the last case, so the 0 below comes from the cross term alone.
    transform->setLeftToRight(0.5);
    EXPECT_EQ(transform->getPan(), 0) << "a cross term mixes";
    // 1 - 3 = -2 has no real root, and no error is raised for it.
    transform->setPan(3);
    EXPECT_TRUE(std::isnan(transform->getLeftToLeft())) << "outside -1..1 the gains are NaN";
}

} // namespace
} // namespace tvmplus::player_vm_test
