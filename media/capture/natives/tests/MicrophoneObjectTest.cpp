// media/capture/natives/tests/MicrophoneObjectTest.cpp: the Microphone
// natives over a test device list: the lookup by index, the permission the
// settings need, and the settings reaching the device.
#include "media/capture/natives/MicrophoneObject.h"

#include "gen/platform/PlatformBlock.h"
#include "media/capture/MicrophoneDeviceList.h"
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

} // namespace
} // namespace tvmplus::player_vm_test
