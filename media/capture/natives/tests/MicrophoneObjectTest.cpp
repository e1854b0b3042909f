// media/capture/natives/tests/MicrophoneObjectTest.cpp: the Microphone
// natives over a test device list: the lookup by index, the permission the
// settings need, the settings reaching the device, and the enhanced
// microphone's lookup.
#include "media/capture/natives/MicrophoneObject.h"

#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/LegacyCaptureNatives.h"
#include "media/capture/MicrophoneDeviceList.h"
#include "media/capture/MicrophoneInstance.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Exercises the Microphone natives over two named devices whose backend makes no input, so lookups
// and settings are tested without capturing sound. Script calls go through MicrophoneClass and
// MicrophoneObject, legacy ones through a hand-filled native call, and the results are read back
// from the getters or from the device. Audio permission is unanswered at first and is granted in
// the middle of a test. That answer, the backend and the device manager live outside the fixture,
// so its destructor resets them. The default is index 1, which keeps a default lookup distinct
// from index 0.
class TwoMicrophones final : public MicrophoneBackend {
public:
    int32_t deviceCount() override { return 2; }
    std::string nameOf(int32_t index) override { return index == 0 ? "Built-in" : "Headset"; }
    int32_t defaultIndex() override { return 1; }
    std::unique_ptr<PlatformMicrophoneInput> makeInput(int32_t) override { return nullptr; }
};

class MicrophoneAvailable final : public MicrophoneDeviceManager {
public:
    bool isSupported() const override { return true; }
};

class MicrophoneObjectTest : public DisplayObjectsFixture {
protected:
    MicrophoneObjectTest()
        : frame(core(), toplevel->codeContext())
    {
        player()->setRootMovieVersion(70);
        MicrophoneDeviceList::instance().setBackend(std::make_unique<TwoMicrophones>());
        registerMicrophoneDeviceManager([]() -> std::unique_ptr<MicrophoneDeviceManager> {
            return std::make_unique<MicrophoneAvailable>();
        });
    }
    ~MicrophoneObjectTest() override
    {
        // The player's instances let their devices go before the list does.
        if (player()->networkServices().microphoneInstances())
            player()->networkServices().microphoneInstances()->clear(*player());
        MicrophoneDeviceList::instance().setBackend(nullptr);
        registerMicrophoneDeviceManager(nullptr);
        // A grant from one test must not carry over, because others expect error 3800 before they
        // give the permission.
        mediaauthorization::resetDevice();
    }
    MicrophoneClass* type() { return static_cast<MicrophoneClass*>(platformClass(classes::Microphone)); }
    // A legacy native call of the Microphone class on self.
    ScriptAtom legacy(uint32_t id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments = {})
    {
        // The arguments vector is this function's own copy, so the pointer stored in the call
        // stays valid until the dispatch returns.
        LegacyNativeCall call;
        call.player = player();
        call.methodId = id;
        // A null self becomes undefined, which is how the class-level calls for lookup and names
        // are made.
        call.thisValue = self ? ScriptAtom::object(self) : ScriptAtom::undefined();
        call.argumentCount = int32_t(arguments.size());
        call.arguments = arguments.data();
        legacycapture::microphoneNativeDispatch(call);
        return call.result;
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom made = ScriptAtom::undefined();
        made.setString(player(), value, 8);
        return made;
    }
    std::string textOf(ScriptAtom value)
    {
        // The returned buffer belongs to the caller and goes back through systemFree once its text
        // is copied; a null buffer reads as an empty string.
        char* bytes = player()->valueToNewCString(value);
        std::string result = bytes ? bytes : "";
        VHgc::systemFree(bytes);
        return result;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }

    // Keeps the toplevel's code context current while a test calls natives directly.
    CodeContextFrameGuard frame;
};

TEST_F(MicrophoneObjectTest, LookupByIndexAndTheDefault)
{
    EXPECT_EQ(type()->getMicrophone(5), nullptr) << "two microphones: no index 5";
    MicrophoneObject* byDefault = hold(type()->getMicrophone(-1));
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(StringUtf8Copy(byDefault->getName()).c_str(), std::string("Headset"));
    // Indexes -1 and 1 lead to the same device by separate requests, so the script objects differ
    // while device() is shared.
    MicrophoneObject* again = hold(type()->getMicrophone(1));
    EXPECT_NE(again, byDefault);
    EXPECT_EQ(again->device(), byDefault->device()) << "one device per index";
    EXPECT_EQ(type()->getNames()->getLength(), 2u);
}

TEST_F(MicrophoneObjectTest, SettingsNeedThePermissionAndReachTheDevice)
{
    MicrophoneObject* mic = hold(type()->getMicrophone(0));
    ASSERT_NE(mic, nullptr);
    std::string message;
    // The permission is still unanswered. Setting the rate raises 3800, while reading the muted
    // state and setting the silence level raise nothing.
    EXPECT_EQ(raised([&] { mic->setRate(9); }, &message), 3800);
    EXPECT_EQ(message, "Error #3800: This call requires Microphone permission.");
    EXPECT_EQ(raised([&] { mic->getMuted(); }, &message), 0);
    // This takes effect before the grant: the level of 150 is clamped to 100 and the timeout of -1
    // becomes 2000, as the getters show afterwards.
    EXPECT_EQ(raised([&] { mic->setSilenceLevel(150, -1); }, &message), 0);
    mediaauthorization::answerCapture(mediaauthorization::Media::Audio, true);
    EXPECT_EQ(mic->getSilenceLevel(), 100);
    EXPECT_EQ(mic->getSilenceTimeout(), 2000);
    // A request of 9 falls between the rates 8 and 11 and goes up to 11.
    mic->setRate(9);
    EXPECT_EQ(mic->getRate(), 11);
    EXPECT_EQ(mic->device()->pendingFormat(), 0x66);
    // The name is matched without regard to case and reads back in lower case. The switch also
    // moves the rate from 11 to 16.
    mic->setCodec(str("SPEEX"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("speex"));
    EXPECT_EQ(mic->getRate(), 16);
    mic->setCodec(str("mp3"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("speex")) << "unknown: unchanged";
    // Under Speex the request is accepted but held to 8; under Nellymoser the same call changes
    // nothing.
    mic->setFramesPerPacket(20);
    EXPECT_EQ(mic->getFramesPerPacket(), 8);
    // A gain this small reads back as exactly 0.
    mic->setGain(0.0005);
    EXPECT_EQ(mic->getGain(), 0);
    EXPECT_EQ(mic->getActivityLevel(), -1) << "nothing measured";
    // A null name raises 2007, unlike the unknown name above, which is passed over silently.
    EXPECT_EQ(raised([&] { mic->setCodec(nullptr); }, &message), 2007);
}

TEST_F(MicrophoneObjectTest, RatesCodecsAndGainAsScriptSetsThem)
{
    MicrophoneObject* mic = hold(type()->getMicrophone(0));
    ASSERT_NE(mic, nullptr);
    std::string message;
    // A getter can need the permission too: this one raises 3800 before the grant, though getMuted
    // does not.
    EXPECT_EQ(raised([&] { mic->getEnhancedOptions(); }, &message), 3800);
    mediaauthorization::answerCapture(mediaauthorization::Media::Audio, true);
    // Each row gives the requested rate, the stored rate and the pending format. A request between
    // two rates goes up, so 12 becomes 16; one below the lowest becomes 5 and one above the
    // highest becomes 44. The rates 5, 22 and 44 change only the low digit of the format, while 8
    // and 16 change the high digit.
    const struct {
        int32_t set;
        int32_t stored;
        int32_t header;
    } rates[] = { { 1, 5, 0x62 }, { 8, 8, 0x52 }, { 12, 16, 0x42 }, { 22, 22, 0x6A }, { 100, 44, 0x6E } };
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.set);
        mic->setRate(rate.set);
        EXPECT_EQ(mic->getRate(), rate.stored);
        EXPECT_EQ(mic->device()->pendingFormat(), rate.header);
    }
    mic->setFramesPerPacket(20);
    EXPECT_EQ(mic->getFramesPerPacket(), 2) << "ignored for Nellymoser";
    // The loop left the rate at 44; choosing this codec brings it to 8 and replaces the pending
    // format as well.
    mic->setCodec(str("PCMU"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("pcmu"));
    EXPECT_EQ(mic->getRate(), 8);
    EXPECT_EQ(mic->device()->pendingFormat(), 0x82);
    // A gain of 50 is the neutral point, a factor of exactly 1, so samples keep their values.
    mic->setGain(50);
    EXPECT_EQ(mic->device()->gainFactor(), 1.0f);
    EXPECT_FALSE(mic->getMuted());
    EXPECT_EQ(mic->getEnhancedOptions(), kNullObjectAtom);
    // Null is accepted here and is also what the getter gives when no options are set, whereas a
    // null sound transform raises 2007.
    mic->setEnhancedOptions(kNullObjectAtom);
    EXPECT_EQ(raised([&] { mic->setSoundTransform(nullptr); }, &message), 2007);
}

TEST_F(MicrophoneObjectTest, TheEnhancedMicrophoneIsForNewerContentAndClosesThePlainOnes)
{
    EnhancedMicrophoneManager& manager = EnhancedMicrophoneManager::instance();
    // The manager is one shared instance, so it is reset both before and after the test; otherwise
    // an earlier switch could hide the one tested here.
    manager.reset();
    MicrophoneObject* plain = hold(type()->getMicrophone(0));
    ASSERT_NE(plain, nullptr);
    // Kept to compare across the switch: the instance is marked closed but can still be read,
    // since no update runs in between.
    MicrophoneInstance* first = plain->instance();
    // Level 21 passes and level 20, tried at the end, gives null, so the two calls mark both sides
    // of the limit.
    player()->lowerApiLevel(21);
    MicrophoneObject* enhanced = hold(type()->getEnhancedMicrophone(0));
    ASSERT_NE(enhanced, nullptr);
    EXPECT_TRUE(manager.active());
    EXPECT_TRUE(first->closed()) << "the switch closes the instances open before it";
    EXPECT_NE(enhanced->instance(), first);
    EXPECT_EQ(hold(type()->getEnhancedMicrophone(0))->instance(), enhanced->instance()) << "no second switch";
    player()->lowerApiLevel(20);
    EXPECT_EQ(type()->getEnhancedMicrophone(0), nullptr);
    manager.reset();
}

TEST_F(MicrophoneObjectTest, TheLegacyMicrophoneReadsAndSetsItsDevice)
{
    // A failed lookup gives null and not undefined; comparing the raw words accepts no other atom.
    EXPECT_EQ(legacy(legacycapture::kMicrophoneGet, nullptr, { number(5) }).word, ScriptAtom::null().word)
        << "two microphones: no index 5";
    // An undefined argument asks for the default, and so does leaving the argument out, as the
    // second lookup below shows by returning the same object.
    const ScriptAtom got = legacy(legacycapture::kMicrophoneGet, nullptr, { ScriptAtom::undefined() });
    ASSERT_TRUE(got.isObject());
    LegacyScriptObject* mic = got.objectValue();
    // Held by the instance alone, it outlives a full collection.
    player()->gc()->collect(false);
    EXPECT_EQ(mic->kind(), kKindMicrophone);
    EXPECT_EQ(legacy(legacycapture::kMicrophoneGet, nullptr).objectValue(), mic) << "one default per domain";
    const ScriptAtom names = legacy(legacycapture::kMicrophoneNames, nullptr);
    ASSERT_TRUE(names.isObject());
    EXPECT_EQ(names.objectValue()->getLength(), 2);

    // The defaults, as legacy code reads them.
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneIndex, mic)), 1) << "the list's default";
    EXPECT_EQ(textOf(legacy(legacycapture::kMicrophoneName, mic)), "Headset");
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneActivityLevel, mic)), -1);
    EXPECT_EQ(legacy(legacycapture::kMicrophoneMuted, mic).word, ScriptAtom::boolean(false).word);

    // Each setter, then the getters it shows in; numbers rounded half away
    // from zero.
    legacy(legacycapture::kMicrophoneSetSilenceLevel, mic, { number(150) });
    // The level was clamped from 150 to 100, and the omitted timeout gave 2000.
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneSilenceLevel, mic)), 100);
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneSilenceTimeout, mic)), 2000);
    // An explicit negative timeout such as -7 is stored as 0, so it is not treated like a missing
    // one.
    legacy(legacycapture::kMicrophoneSetSilenceLevel, mic, { number(5), number(-7) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneSilenceLevel, mic)), 5);
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneSilenceTimeout, mic)), 0);
    // The order of steps shows here: 8.5 rounds to 9, and 9 then goes up to 11. Truncating to 8
    // would have stored 8.
    legacy(legacycapture::kMicrophoneSetRate, mic, { number(8.5) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneRate, mic)), 11) << "9 gives 11 kHz";
    legacy(legacycapture::kMicrophoneSetGain, mic, { number(100) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneGain, mic)), 100);
    // The setter takes a boolean but the getter answers with a number, 1 for true.
    legacy(legacycapture::kMicrophoneSetEchoSuppression, mic, { ScriptAtom::boolean(true) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneUseEchoSuppression, mic)), 1);
    legacy(legacycapture::kMicrophoneSetFramesPerPacket, mic, { number(20) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneFramesPerPacket, mic)), 2)
        << "ignored for Nellymoser";
    // The codec change has to come before the next two setters, because the frames setting is
    // ignored until Speex is chosen.
    legacy(legacycapture::kMicrophoneSetCodec, mic, { text("SPEEX") });
    EXPECT_EQ(textOf(legacy(legacycapture::kMicrophoneCodec, mic)), "speex");
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneRate, mic)), 16);
    legacy(legacycapture::kMicrophoneSetFramesPerPacket, mic, { number(20) });
    // 12.5 rounds to 13, which is then capped at 10.
    legacy(legacycapture::kMicrophoneSetEncodeQuality, mic, { number(12.5) });
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneFramesPerPacket, mic)), 8);
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneEncodeQuality, mic)), 10);
    // Without a script Microphone an unknown codec changes nothing and
    // raises nothing; a number is no codec name at all.
    legacy(legacycapture::kMicrophoneSetCodec, mic, { text("mp3") });
    legacy(legacycapture::kMicrophoneSetCodec, mic, { number(7) });
    EXPECT_EQ(textOf(legacy(legacycapture::kMicrophoneCodec, mic)), "speex");

    // A script Microphone handed to legacy code is its instance's object.
    MicrophoneObject* script = hold(type()->getMicrophone(0));
    ASSERT_NE(script, nullptr);
    const ScriptAtom converted = convertTvmAtomToScriptAtom(toplevel, script->toAtom(), nullptr);
    ASSERT_TRUE(converted.isObject());
    EXPECT_EQ(converted.objectValue(), script->instance()->legacyObject());
    // Index 0 is the device the script object asked for, so the conversion did not fall back to
    // the default object in mic, which reads 1.
    EXPECT_EQ(numberOf(legacy(legacycapture::kMicrophoneIndex, converted.objectValue())), 0);
    // Another object reaches no device.
    EXPECT_TRUE(legacy(legacycapture::kMicrophoneRate, player()->newLegacyObject(0)).isUndefined());
}

} // namespace
} // namespace tvmplus::player_vm_test
