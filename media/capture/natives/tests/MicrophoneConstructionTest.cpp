// media/capture/natives/tests/MicrophoneConstructionTest.cpp: a Microphone is
// made only where the device has one.
#include "gen/platform/PlatformBlock.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Constructs a script Microphone through its class closure, first with no device manager
// registered and then with one that reports support. The outcome is reduced to a number: 0 when
// construction returned, the script error's id when it threw. The registered manager is state
// outside the fixture, so the destructor clears it after each test.
class MicrophonePresent final : public MicrophoneDeviceManager {
public:
    bool isSupported() const override { return true; }
};

class MicrophoneConstructionTest : public PlayerCoreFixture {
protected:
    ~MicrophoneConstructionTest() override { registerMicrophoneDeviceManager(nullptr); }
    int32_t constructing(PlayerToplevel* toplevel)
    {
        ClassClosure* type = toplevel->platformClass(platformlib::classes::Microphone);
        // Slot 0 holds the receiver, so an argument count of 0 still needs this one element.
        Atom argv[1] = { type->toAtom() };
        try {
            // A result of another type fails the test here but still returns 0.
            EXPECT_NE(dynamic_cast<MicrophoneObject*>(atomPointer<ScriptObject>(type->construct(0, argv))),
                nullptr);
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
};

TEST_F(MicrophoneConstructionTest, NoDeviceNoMicrophone)
{
    PlayerToplevel* toplevel = newToplevel();
    EXPECT_EQ(constructing(toplevel), 2014);
    // The class is available even where no instance can be made, so support can be asked of it
    // directly.
    auto* type = static_cast<MicrophoneClass*>(toplevel->platformClass(platformlib::classes::Microphone));
    EXPECT_FALSE(type->getIsSupported());
}

TEST_F(MicrophoneConstructionTest, ADeviceWithAMicrophone)
{
    registerMicrophoneDeviceManager(
        []() -> std::unique_ptr<MicrophoneDeviceManager> { return std::make_unique<MicrophonePresent>(); });
    EXPECT_EQ(constructing(newToplevel()), 0);
}

} // namespace
} // namespace tvmplus::player_vm_test
