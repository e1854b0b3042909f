// media/capture/natives/tests/MicrophoneObjectTest.cpp: the Microphone
// natives over a test device list: the lookup by index, the permission the
// settings need, the settings reaching the device, and the enhanced
// microphone's lookup.
#include "media/capture/natives/MicrophoneObject.h"

#include "gen/platform/PlatformBlock.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/MicrophoneDeviceList.h"
#include "media/capture/MicrophoneInstance.h"
#include "platform/ios/sensors/MediaAuthorization.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <string>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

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
        if (player()->microphoneInstances())
            player()->microphoneInstances()->clear(*player());
        MicrophoneDeviceList::instance().setBackend(nullptr);
        registerMicrophoneDeviceManager(nullptr);
        mediaauthorization::resetDevice();
    }
    MicrophoneClass* type() { return static_cast<MicrophoneClass*>(platformClass(classes::Microphone)); }

    CodeContextFrameGuard frame;
};

TEST_F(MicrophoneObjectTest, LookupByIndexAndTheDefault)
{
    EXPECT_EQ(type()->getMicrophone(5), nullptr) << "two microphones: no index 5";
    MicrophoneObject* byDefault = hold(type()->getMicrophone(-1));
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(StringUtf8Copy(byDefault->getName()).c_str(), std::string("Headset"));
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
    EXPECT_EQ(raised([&] { mic->setRate(9); }, &message), 3800);
    EXPECT_EQ(message, "Error #3800: This call requires Microphone permission.");
    EXPECT_EQ(raised([&] { mic->getMuted(); }, &message), 0);
    EXPECT_EQ(raised([&] { mic->setSilenceLevel(150, -1); }, &message), 0);
    mediaauthorization::answerCapture(mediaauthorization::Media::Audio, true);
    EXPECT_EQ(mic->getSilenceLevel(), 100);
    EXPECT_EQ(mic->getSilenceTimeout(), 2000);
    mic->setRate(9);
    EXPECT_EQ(mic->getRate(), 11);
    EXPECT_EQ(mic->device()->pendingFormat(), 0x66);
    mic->setCodec(str("SPEEX"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("speex"));
    EXPECT_EQ(mic->getRate(), 16);
    mic->setCodec(str("mp3"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("speex")) << "unknown: unchanged";
    mic->setFramesPerPacket(20);
    EXPECT_EQ(mic->getFramesPerPacket(), 8);
    mic->setGain(0.0005);
    EXPECT_EQ(mic->getGain(), 0);
    EXPECT_EQ(mic->getActivityLevel(), -1) << "nothing measured";
    EXPECT_EQ(raised([&] { mic->setCodec(nullptr); }, &message), 2007);
}

TEST_F(MicrophoneObjectTest, RatesCodecsAndGainAsScriptSetsThem)
{
    MicrophoneObject* mic = hold(type()->getMicrophone(0));
    ASSERT_NE(mic, nullptr);
    std::string message;
    EXPECT_EQ(raised([&] { mic->getEnhancedOptions(); }, &message), 3800);
    mediaauthorization::answerCapture(mediaauthorization::Media::Audio, true);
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
    mic->setCodec(str("PCMU"));
    EXPECT_EQ(StringUtf8Copy(mic->getCodec()).c_str(), std::string("pcmu"));
    EXPECT_EQ(mic->getRate(), 8);
    EXPECT_EQ(mic->device()->pendingFormat(), 0x82);
    mic->setGain(50);
    EXPECT_EQ(mic->device()->gainFactor(), 1.0f);
    EXPECT_FALSE(mic->getMuted());
    EXPECT_EQ(mic->getEnhancedOptions(), kNullObjectAtom);
    mic->setEnhancedOptions(kNullObjectAtom);
    EXPECT_EQ(raised([&] { mic->setSoundTransform(nullptr); }, &message), 2007);
}

TEST_F(MicrophoneObjectTest, TheEnhancedMicrophoneIsForNewerContentAndClosesThePlainOnes)
{
    EnhancedMicrophoneManager& manager = EnhancedMicrophoneManager::instance();
    manager.reset();
    MicrophoneObject* plain = hold(type()->getMicrophone(0));
    ASSERT_NE(plain, nullptr);
    MicrophoneInstance* first = plain->instance();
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

} // namespace
} // namespace tvmplus::player_vm_test
