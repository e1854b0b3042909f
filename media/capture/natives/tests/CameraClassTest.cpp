// media/capture/natives/tests/CameraClassTest.cpp: the Camera class asks its
// device manager, made once, from the platform's factory or without a camera.
#include "gen/platform/PlatformBlock.h"
#include "media/capture/natives/CameraObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Global, so the factory lambda can count its runs without capturing anything.
int g_made = 0;

class Present final : public CameraDeviceManager {
public:
    bool isSupported() const override { return true; }
};

class CameraClassTest : public PlayerCoreFixture {
protected:
    // The registration outlives a fixture, so it is withdrawn here; otherwise a later test would
    // start with the factory of Present.
    ~CameraClassTest() override { registerCameraDeviceManager(nullptr); }
    // Each call takes the class from a new toplevel, so it has not made its manager yet.
    CameraClass* type()
    {
        return static_cast<CameraClass*>(newToplevel()->platformClass(platformlib::classes::Camera));
    }
};

TEST_F(CameraClassTest, TheManagerIsMadeOnceFromThePlatformsFactory)
{
    EXPECT_FALSE(type()->getIsSupported()) << "no factory: no camera";
    registerCameraDeviceManager([]() -> std::unique_ptr<CameraDeviceManager> {
        ++g_made;
        return std::make_unique<Present>();
    });
    // Kept in a variable, because both queries must reach the same class object for the count to
    // mean anything.
    CameraClass* camera = type();
    EXPECT_TRUE(camera->getIsSupported());
    EXPECT_TRUE(camera->getIsSupported());
    EXPECT_EQ(g_made, 1);
}

} // namespace
} // namespace tvmplus::player_vm_test
