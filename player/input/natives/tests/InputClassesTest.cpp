// player/input/natives/tests/InputClassesTest.cpp: Multitouch, Mouse,
// Keyboard and MouseCursorData on the platform's player: what they read
// from it, what they set, and the errors they raise.
#include "player/input/natives/InputClasses.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/PlatformCapabilities.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/natives/tests/DevicePlayer.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tvmplus::player_vm_test {
namespace {

class InputClassesTest : public PlayerCoreFixture {
protected:
    InputClassesTest()
        : PlayerCoreFixture(true, &makeDevicePlayer)
    {
    }
    ~InputClassesTest() override { EAGLContext::setRefusedAPIs(0); }

    template <class T> T* classOf(uint32_t index) { return static_cast<T*>(toplevel->platformClass(index)); }
    MultitouchClass* multitouch() { return classOf<MultitouchClass>(platformlib::classes::Multitouch); }
    MouseClass* mouse() { return classOf<MouseClass>(platformlib::classes::Mouse); }
    KeyboardClass* keyboard() { return classOf<KeyboardClass>(platformlib::classes::Keyboard); }
    Atom staticOf(uint32_t index, const char* name)
    {
        return toplevel->getPublicProperty(toplevel->platformClass(index)->toAtom(), str(name));
    }
    // The error a call raised as "id message", or "" when none.
    template <class Call> std::string errorOf(Call&& call)
    {
        try {
            call();
        } catch (const ScriptException& e) {
            return std::to_string(errorIdOf(e)) + " " + messageOf(e);
        }
        return "";
    }
    static std::vector<std::string> strings(ScriptObject* vector)
    {
        std::vector<std::string> out;
        auto* typed = dynamic_cast<ObjectVectorObject*>(vector);
        if (!typed)
            return out;
        for (uint32_t i = 0; i < typed->getLength(); ++i)
            out.push_back(text(typed->getUintProperty(i)));
        return out;
    }

    PlayerToplevel* toplevel = newToplevel();
};

TEST_F(InputClassesTest, TheInputModeStartsGestureTakesTouchPointAndRefusesOtherNames)
{
    EXPECT_EQ(textOf(multitouch()->getInputMode()), "gesture");
    multitouch()->setInputMode(str("touchPoint"));
    EXPECT_EQ(textOf(multitouch()->getInputMode()), "touchPoint");
    EXPECT_EQ(player()->getInputMode(), uint32_t(TouchState::kTouchPoint));
    EXPECT_EQ(errorOf([&] { multitouch()->setInputMode(str("TouchPoint")); }),
        "2008 Error #2008: Parameter inputMode must be one of the accepted values.");
    EXPECT_EQ(errorOf([&] { multitouch()->setInputMode(nullptr); }),
        "2007 Error #2007: Parameter inputMode must be non-null.");
    EXPECT_EQ(textOf(multitouch()->getInputMode()), "touchPoint") << "a refused name changes nothing";
    multitouch()->setInputMode(str("none"));
    EXPECT_EQ(textOf(multitouch()->getInputMode()), "none");
}

TEST_F(InputClassesTest, TheSupportedGesturesAreTwoDistinctVectorsOfOneList)
{
    ScriptObject* first = multitouch()->getSupportedGestures();
    ScriptObject* second = multitouch()->getSupportedGestures();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    const std::vector<std::string> expected { "gestureZoom", "gesturePan", "gestureRotate",
        "gestureTwoFingerTap", "gestureSwipe" };
    EXPECT_EQ(strings(first), expected);
    EXPECT_EQ(strings(second), expected);
}

TEST_F(InputClassesTest, TouchPointsSupportAndTheMouseMapping)
{
    const DeviceDescription saved = PlatformCapabilities::device();
    DeviceDescription phone = saved;
    phone.model = "iPhone8,1";
    PlatformCapabilities::setDevice(phone);
    EXPECT_EQ(multitouch()->getMaxTouchPoints(), 5);
    PlatformCapabilities::setDevice(saved);
    EXPECT_TRUE(multitouch()->getSupportsTouchEvents());
    EXPECT_TRUE(multitouch()->getSupportsGestureEvents());
    EXPECT_TRUE(multitouch()->getMapTouchToMouse());
    multitouch()->setMapTouchToMouse(false);
    EXPECT_FALSE(player()->touch().mapTouchToMouse);
    // A player that is not the main one hears no touches.
    CorePlayer other(core()->gc());
    player()->setPrimordialPlayer(&other);
    EXPECT_FALSE(multitouch()->getSupportsTouchEvents());
    player()->setPrimordialPlayer(nullptr);
}

TEST_F(InputClassesTest, TheKeyboardOfTheDevice)
{
    Atom f1 = staticOf(platformlib::classes::Keyboard, "STRING_F1");
    ASSERT_TRUE(atomIsString(f1));
    EXPECT_EQ(atomPointer<String>(f1)->length(), 1);
    EXPECT_EQ(atomPointer<String>(f1)->charCodeAt(0), 0xF704u);
    EXPECT_EQ(textOf(keyboard()->getPhysicalKeyboardType()), "none");
    EXPECT_TRUE(keyboard()->getHasVirtualKeyboard());
    EXPECT_FALSE(keyboard()->getCapsLock());
    EXPECT_FALSE(keyboard()->getNumLock());
}

TEST_F(InputClassesTest, NoneOfTheStaticClassesCanBeInstantiated)
{
    const struct {
        uint32_t index;
        const char* message;
    } cases[] = {
        { platformlib::classes::Keyboard, "2012 Error #2012: Keyboard class cannot be instantiated." },
        { platformlib::classes::Mouse, "2012 Error #2012: Mouse class cannot be instantiated." },
        { platformlib::classes::Multitouch, "2012 Error #2012: Multitouch class cannot be instantiated." },
    };
    for (const auto& c : cases) {
        ClassClosure* type = toplevel->platformClass(c.index);
        Atom argv[1] = { type->toAtom() };
        EXPECT_EQ(errorOf([&] { type->construct(0, argv); }), c.message);
    }
}

TEST_F(InputClassesTest, TheMouseHasNoCursorOnTheDevice)
{
    EXPECT_EQ(mouse()->getCursor(), nullptr);
    EXPECT_FALSE(mouse()->getSupportsCursor());
    EXPECT_FALSE(mouse()->getSupportsNativeCursor());
    mouse()->hide();
    EXPECT_TRUE(player()->mouse().mouseHidden);
    mouse()->show();
    EXPECT_FALSE(player()->mouse().mouseHidden);
}

// The frame's buttons step asks Mouse.supportsCursor: without a cursor
// only a pressed pointer counts as over the stage.
TEST_F(InputClassesTest, WithoutACursorOnlyAPressedPointerIsPresent)
{
    ASSERT_NE(player()->vmBinding(), nullptr);
    ASSERT_NE(player()->vmBinding()->vmCore(), nullptr);
    const struct {
        int32_t state;
        bool present;
    } cases[] = { { -1, false }, { 0, false }, { 1, true } };
    for (const auto& c : cases) {
        player()->mouse().mouseButtonState = c.state;
        EXPECT_EQ(player()->pointerPresent(), c.present) << c.state;
    }
    player()->mouse().mouseButtonState = -1;
}

TEST_F(InputClassesTest, ConstantClasses)
{
    const struct {
        uint32_t index;
        const char* name;
        const char* value;
    } texts[] = {
        { platformlib::classes::MultitouchInputMode, "TOUCH_POINT", "touchPoint" },
        { platformlib::classes::KeyboardType, "KEYPAD", "keypad" },
        { platformlib::classes::GesturePhase, "ALL", "all" },
        { platformlib::classes::TouchEventIntent, "ERASER", "eraser" },
        { platformlib::classes::MouseCursor, "IBEAM", "ibeam" },
        { platformlib::classes::SoftKeyboardTrigger, "USER_TRIGGERED", "userTriggered" },
        { platformlib::classes::ThrottleType, "RESUME", "resume" },
    };
    for (const auto& c : texts)
        EXPECT_EQ(text(staticOf(c.index, c.name)), c.value) << c.name;
    EXPECT_EQ(core()->atomToNumber(staticOf(platformlib::classes::KeyLocation, "D_PAD")), 4);
}

TEST_F(InputClassesTest, CursorDataKeepsItsHotSpotAndANonNegativeFrameRate)
{
    ClassClosure* type = toplevel->platformClass(platformlib::classes::MouseCursorData);
    Atom argv[1] = { type->toAtom() };
    auto* data = dynamic_cast<MouseCursorDataObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    ASSERT_NE(data, nullptr);
    data->setFrameRate(-5);
    EXPECT_EQ(data->getFrameRate(), 0);
    data->setFrameRate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(data->getFrameRate()));
    EXPECT_EQ(
        errorOf([&] { data->setHotSpot(nullptr); }), "2007 Error #2007: Parameter hotSpot must be non-null.");
    data->setHotSpot(atomPointer<ScriptObject>(toplevel->newPoint(3, 4)));
    ScriptObject* spot = data->getHotSpot();
    EXPECT_EQ(core()->atomToNumber(toplevel->getPublicProperty(spot->toAtom(), str("y"))), 4);
}

} // namespace
} // namespace tvmplus::player_vm_test
