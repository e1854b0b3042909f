// player/sensors/natives/tests/GameInputObjectsTest.cpp: the game-input
// classes over the device's game-input object and test controllers: what
// GameInput sees and announces, the device's checks and sample reads, the
// sampling timer, the control's value and "change", and the neutral
// answers of objects whose device or control is gone.
#include "player/sensors/natives/GameInputObjects.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/gameinput/CTGameInput.h"
#include "platform/ios/gameinput/CTGameInputControl.h"
#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "platform/ios/gameinput/GameController.h"
#include "platform/ios/gameinput/SampleTimer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <deque>
#include <initializer_list>

namespace tvmplus::player_vm_test {
namespace {

// Button A and Button B of the control table.
constexpr int kButtonA = 5;
constexpr int kButtonB = 7;

// Each test plays the device side by hand: a controller reports values, pass() runs the manager's
// update, and the script objects are then asked what they saw. Nothing moves between those steps
// by itself, so the place of a pass in a test is part of what it checks.
class GameInputObjectsTest : public RaisingFixture {
protected:
    GameInputObjectsTest()
        : frame(core(), toplevel->codeContext())
    {
        // The raw pointer is taken before the move, since the player owns the manager afterwards.
        // It stays good until the destructor hands the player a null game input.
        auto owned = std::make_unique<CTGameInput>(60, player());
        manager = owned.get();
        player()->setGameInput(std::move(owned));
    }
    ~GameInputObjectsTest() override
    {
        // While the core that made its script objects still exists.
        player()->setGameInput(nullptr);
    }

    template <class Object> Object* make(int32_t classNumber)
    {
        // The argument count is 0 although argv has one entry: slot 0 carries the class itself and
        // does not count as an argument.
        ClassClosure* type = platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<Object*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    GameInputObject* gameInput() { return make<GameInputObject>(platformlib::classes::GameInput); }
    GameInputClass* gameInputClass()
    {
        return static_cast<GameInputClass*>(platformClass(platformlib::classes::GameInput));
    }

    // A connected extended gamepad, announced by a pass.
    GameController& connect(const char* name)
    {
        // A deque does not move its elements when it grows at the end, so the reference returned
        // here stays valid when a test connects another pad.
        GameController& pad = controllers.emplace_back(name, 2);
        GameController::connect(pad);
        pass();
        return pad;
    }
    void pass() { manager->update(); }
    // The script object of the newest device, enabled.
    GameInputDeviceObject* enabledDevice()
    {
        // gameInput() must have been called before connect(): a pad announced earlier is counted
        // but has no script object, and setEnabled would then be called on null. With one pad the
        // index is 1 - 1 = 0.
        GameInputDeviceObject* device
            = gameInputClass()->getDeviceAt(int32_t(gameInputClass()->getNumDevices()) - 1);
        device->setEnabled(true);
        return device;
    }

    ScriptObject* ids(std::initializer_list<const char*> names)
    {
        auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
        auto* vector = static_cast<ObjectVectorObject*>(
            vectorClass->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
        for (const char* name : names) {
            // A null name becomes a null element instead of a string, which lets a test pass a
            // vector that has the right length but a hole in it.
            Atom value[1] = { name ? str(name)->toAtom() : kNullObjectAtom };
            vector->push(value, 1);
        }
        return hold(vector);
    }
    ByteArrayObject* bytes()
    {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    static double doubleAt(ByteArrayObject* data, uint32_t index)
    {
        // The index counts doubles, not bytes or rows: index 3 starts at byte 24, which is the
        // second column of row 1 when two controls are sampled. The call also moves the array's
        // position.
        data->setPosition(index * 8);
        return data->readDouble();
    }
    static std::string textOf(String* s) { return s ? std::string(StringUtf8Copy(s).c_str()) : "(null)"; }
    // Samples of (Button A, Button B) where sample k reads (k, 10k), one a pass.
    void takeSamples(GameController& pad, int count)
    {
        // The values start again at 1 on each call, so a count of 3 gives the rows (1, 10), (2,
        // 20), (3, 30) whatever was reported before.
        for (int k = 1; k <= count; ++k) {
            pad.report(kButtonA, k);
            pad.report(kButtonB, 10 * k);
            pass();
        }
    }
    // A listener that logs each event's type and its device's name.
    TestListener* announcing(const std::string& who)
    {
        // The name is captured by copy because the listener runs long after this call has
        // returned. The device is read as a script property of the event, and an event without a
        // device object logs "(none)".
        return hold(listener([this, who](EventObject* event) {
            const Atom device = toplevel->getPublicProperty(event->toAtom(), str("device"));
            std::string name = "(none)";
            if (atomIsObject(device))
                name = textOf(
                    static_cast<GameInputDeviceObject*>(atomPointer<ScriptObject>(device))->getName());
            log += who + " " + textOf(event->getType()) + " " + name + ";";
        }));
    }

    CTGameInput* manager = nullptr;
    // Controllers outlive the devices made of them.
    std::deque<GameController> controllers;
    // Members are destroyed only after the fixture's destructor body has run, so the manager goes
    // while the controllers and this frame still exist.
    CodeContextFrameGuard frame;
};

TEST_F(GameInputObjectsTest, DevicesAreSeenOnlyOnceAGameInputExistsAndNotInAWorker)
{
    connect("Pad");
    EXPECT_EQ(gameInputClass()->getNumDevices(), 0) << "no GameInput yet, though a pad is connected";
    EXPECT_TRUE(gameInputClass()->getIsSupported());
    // The pad from the earlier pass is counted as soon as this object exists, with no further
    // pass.
    gameInput();
    EXPECT_EQ(gameInputClass()->getNumDevices(), 1);
    EXPECT_EQ(gameInputClass()->getDeviceAt(0), nullptr) << "announced before anyone listened: no object";
    // One device makes 0 the only valid index, so -1 and 1 are the nearest misses on both sides.
    for (int32_t index : { -1, 1 }) {
        std::string message;
        EXPECT_EQ(raised([&] { gameInputClass()->getDeviceAt(index); }, &message), 1506) << index;
        EXPECT_EQ(message, "Error #1506: The specified range is invalid.");
    }
    // A worker's player is not its own primordial player.
    CorePlayer* worker = player();
    CorePlayer primordial(core()->gc());
    worker->setPrimordialPlayer(&primordial);
    EXPECT_EQ(gameInputClass()->getNumDevices(), 0);
    EXPECT_FALSE(gameInputClass()->getIsSupported());
    EXPECT_EQ(gameInputClass()->getDeviceAt(5), nullptr) << "no range check without a manager";
    // The primordial player is a local that dies with this scope, so the link is cleared before
    // the fixture's teardown uses the player again.
    worker->setPrimordialPlayer(nullptr);
}

TEST_F(GameInputObjectsTest, EveryGameInputHearsArrivalsAndRemovalsWithTheDeviceObject)
{
    GameInputObject* first = gameInput();
    GameInputObject* second = gameInput();
    for (const char* type : { "deviceAdded", "deviceRemoved" }) {
        first->addEventListener(str(type), announcing("first"), false, 0, false);
        second->addEventListener(str(type), announcing("second"), false, 0, false);
    }
    GameController& pad = connect("Pad");
    EXPECT_EQ(log, "first deviceAdded Pad;second deviceAdded Pad;");
    GameInputDeviceObject* device = gameInputClass()->getDeviceAt(0);
    ASSERT_NE(device, nullptr);
    // Held because the checks below still question the object after its device has gone.
    hold(device);
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the id is left open.
    EXPECT_EQ(textOf(device->getId()).rfind("Pad_", 0), 0u);
    EXPECT_EQ(device->getNumControls(), 17);
    log.clear();
    GameController::disconnect(pad);
    pass();
    EXPECT_EQ(log, "first deviceRemoved Pad;second deviceRemoved Pad;");
    // The device is gone: its object answers as one without a device.
    EXPECT_EQ(device->device(), nullptr);
    EXPECT_EQ(device->getName(), nullptr);
    EXPECT_EQ(device->getNumControls(), 0);
    EXPECT_FALSE(device->getEnabled());
    EXPECT_EQ(device->getControlAt(0), nullptr);
}

TEST_F(GameInputObjectsTest, AnAnnouncementHoldsTheGameInputsItNamesUntilItEnds)
{
    GameInputObject* first = gameInput();
    GameInputObject* second = gameInput();
    // The count is compared with this starting value rather than a fixed number, because the
    // fixture holds references of its own. during starts at 0, so the test also fails if the
    // handler does not run.
    const uint32_t before = second->refCount();
    uint32_t during = 0;
    first->addEventListener(str("deviceAdded"),
        hold(listener([&](EventObject*) { during = second->refCount(); })), false, 0, false);
    connect("Pad");
    EXPECT_GT(during, before) << "a handler dropping the second one cannot free it before its turn";
    EXPECT_EQ(second->refCount(), before);
}

TEST_F(GameInputObjectsTest, StartingTheCacheChecksInOrder)
{
    gameInput();
    connect("Pad");
    GameInputDeviceObject* device = gameInputClass()->getDeviceAt(0);
    struct Case {
        int32_t samples;
        std::initializer_list<const char*> ids;
        bool enabled;
        int32_t error;
        const char* message;
    };
    // The upper limit is on samples times controls, and 4000 is the last product accepted: 2000 x
    // 2 and 4000 x 1 pass, while 2001 x 2 = 4002 and 4001 x 1 are refused. An error of 0 means
    // nothing was raised. The rows share one device and do not stop the cache in between, so the
    // 4000 x 1 row also shows that a second start is accepted after the first.
    const Case cases[] = {
        { 5, { "Button A" }, false, 2037,
            "Error #2037: Functions called in incorrect sequence, or earlier call was unsuccessful." },
        { 5, {}, true, 1508, "Error #1508: The value specified for argument controls is invalid." },
        // Raised without arguments.
        { 0, { "Button A" }, true, 1125, "Error #1125: The index  is out of range ." },
        { 2001, { "Button A", "Button B" }, true, 2006, "Error #2006: The supplied index is out of bounds." },
        { 2000, { "Button A", "Button B" }, true, 0, "" },
        { 4000, { "Button A" }, true, 0, "" },
        { 4001, { "Button A" }, true, 2006, "Error #2006: The supplied index is out of bounds." },
        { 5, { "Button A", "Button Z" }, true, 1508,
            "Error #1508: The value specified for argument controls is invalid." },
        { 5, { "Button A", nullptr }, true, 1508,
            "Error #1508: The value specified for argument controls is invalid." },
    };
    for (const Case& c : cases) {
        // Set anew for each row, since the first row needs the device disabled and the others need
        // it enabled.
        device->setEnabled(c.enabled);
        ScriptObject* names = ids(c.ids);
        std::string message;
        EXPECT_EQ(raised([&] { device->startCachingSamples(c.samples, names); }, &message), c.error)
            << c.samples << " samples of " << c.ids.size();
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(raised([&] { device->startCachingSamples(5, nullptr); }), 1508) << "no vector at all";
}

TEST_F(GameInputObjectsTest, AReadWritesTheRowsSinceTheLastOldestFirst)
{
    gameInput();
    GameController& pad = connect("Pad");
    GameInputDeviceObject* device = enabledDevice();
    device->startCachingSamples(5, ids({ "Button A", "Button B" }));
    ByteArrayObject* data = bytes();
    takeSamples(pad, 3);
    EXPECT_EQ(device->getCachedSamples(data, false), 3);
    // Three rows of two doubles at 8 bytes each make 48 bytes.
    ASSERT_EQ(data->getLength(), 48u);
    EXPECT_EQ(data->getPosition(), 0u);
    for (uint32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(doubleAt(data, row * 2), row + 1);
        EXPECT_EQ(doubleAt(data, row * 2 + 1), 10.0 * (row + 1));
    }
    // A read consumes what it returns. With no pass since then there are no rows, and the array is
    // emptied rather than left with the old data.
    EXPECT_EQ(device->getCachedSamples(data, false), 0) << "nothing changed since the last read";
    EXPECT_EQ(data->getLength(), 0u);
    // The cache was started with room for 5 rows, so of these 7 samples the two oldest are lost.
    // Row 0 then holds sample 3 and row 4 holds sample 7, in 5 x 2 x 8 = 80 bytes.
    takeSamples(pad, 7);
    EXPECT_EQ(device->getCachedSamples(data, false), 5);
    ASSERT_EQ(data->getLength(), 80u);
    for (uint32_t row = 0; row < 5; ++row)
        EXPECT_EQ(doubleAt(data, row * 2), row + 3) << "samples 3 to 7";
    EXPECT_EQ(raised([&] { device->getCachedSamples(nullptr, false); }), 1508);
    // Once the device is disabled, stopping is refused with the same error as reading, so a caller
    // has to stop the cache before disabling.
    device->setEnabled(false);
    EXPECT_EQ(raised([&] { device->getCachedSamples(data, false); }), 2037);
    EXPECT_EQ(raised([&] { device->stopCachingSamples(); }), 2037);
}

TEST_F(GameInputObjectsTest, AnIntervalAboveZeroSamplesOnTheTimerAlone)
{
    gameInput();
    GameController& pad = connect("Pad");
    GameInputDeviceObject* device = enabledDevice();
    EXPECT_EQ(raised([&] { device->setSampleInterval(-1); }), 1125);
    // The interval has to be set before caching starts, because the timer takes it over at the
    // start; the change to 10 further down does not reach the running timer.
    device->setSampleInterval(50);
    EXPECT_EQ(device->getSampleInterval(), 50);
    device->startCachingSamples(4, ids({ "Button A" }));
    CTGameInputDevice* platform = device->device();
    SampleTimer* timer = platform->sampleTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    takeSamples(pad, 2);
    ByteArrayObject* data = bytes();
    EXPECT_EQ(device->getCachedSamples(data, false), 0) << "passes take no samples";
    // No pass follows this report, yet the timer's sample sees the 7. The second fire records 7
    // again: a sample is taken per tick, whether or not the value changed.
    pad.report(kButtonA, 7);
    timer->fire();
    device->setSampleInterval(10);
    EXPECT_EQ(timer->interval(), 50) << "a running timer keeps its interval";
    timer->fire();
    EXPECT_EQ(device->getCachedSamples(data, false), 2);
    // With one control a row is a single double, so the index here is the row number.
    EXPECT_EQ(doubleAt(data, 0), 7);
    EXPECT_EQ(doubleAt(data, 1), 7);
    device->stopCachingSamples();
    EXPECT_EQ(platform->sampleTimer(), nullptr);
    EXPECT_TRUE(timer->finished());
    // A disabled device's sampleInterval is refused.
    device->setEnabled(false);
    EXPECT_EQ(raised([&] { device->setSampleInterval(5); }), 2037);
}

TEST_F(GameInputObjectsTest, TheTimerGoesWithThePlayersTimers)
{
    gameInput();
    connect("Pad");
    GameInputDeviceObject* device = enabledDevice();
    device->setSampleInterval(20);
    device->startCachingSamples(4, ids({ "Button A" }));
    ASSERT_NE(device->device()->sampleTimer(), nullptr);
    player()->intervals()->removeAll();
    EXPECT_EQ(device->device()->sampleTimer(), nullptr);
    // The device has already lost its timer at this point, so stopping must cope with
    // sampleTimer() being null.
    device->stopCachingSamples();
}

TEST_F(GameInputObjectsTest, AControlGivesItsValueOnlyWhileItsDeviceIsEnabled)
{
    gameInput();
    GameController& pad = connect("Pad");
    // Fetched without enabling, because the first half of the test needs a disabled device.
    // Control objects, ids and the value range are available in that state; only the value is
    // refused.
    GameInputDeviceObject* device = gameInputClass()->getDeviceAt(0);
    GameInputControlObject* up = device->getControlAt(1);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(device->getControlAt(1), up) << "one object per control";
    EXPECT_EQ(textOf(up->getId()), "DirectionPad Up");
    EXPECT_EQ(up->getDevice(), device);
    std::string message;
    EXPECT_EQ(raised([&] { up->getValue(); }, &message), 2037);
    EXPECT_EQ(up->getMinValue(), -1);
    EXPECT_EQ(up->getMaxValue(), 0);
    // The pad has 17 controls, numbered 0 to 16, so 17 is the first index out of range.
    EXPECT_EQ(raised([&] { device->getControlAt(17); }), 1506);
    up->addEventListener(str("change"), logging("change"), false, 0, false);
    device->setEnabled(true);
    // Control 1 runs from -1 to 0, so a press of 0.5 is read back as -0.5. The script value and
    // the "change" event both wait for the pass.
    pad.report(1, 0.5); // up reports pressed downwards
    pad.report(kButtonA, 1); // a control no script object was asked for
    EXPECT_EQ(up->getValue(), 0) << "until the pass";
    pass();
    EXPECT_EQ(up->getValue(), -0.5);
    EXPECT_EQ(log, "change;");
    pass();
    EXPECT_EQ(log, "change;") << "no news, no change";
}

TEST_F(GameInputObjectsTest, ObjectsWithoutADeviceAnswerNeutrally)
{
    auto* device = make<GameInputDeviceObject>(platformlib::classes::GameInputDevice);
    EXPECT_EQ(device->getNumControls(), 0);
    EXPECT_FALSE(device->getEnabled());
    // Accepted without an error, but it has no device to enable: the sample calls below still
    // answer as for a disabled one.
    device->setEnabled(true);
    EXPECT_EQ(device->getSampleInterval(), 0);
    EXPECT_EQ(device->getControlAt(3), nullptr);
    EXPECT_EQ(device->getId(), nullptr);
    // Starting the cache raises even here, unlike the getters, which return 0, false or null.
    EXPECT_EQ(raised([&] { device->startCachingSamples(1, ids({ "Button A" })); }), 2037);
    auto* control = make<GameInputControlObject>(platformlib::classes::GameInputControl);
    // A control without a device gives 0, whereas one whose device exists but is disabled raises
    // 2037.
    EXPECT_EQ(control->getValue(), 0);
    EXPECT_EQ(control->getMinValue(), 0);
    EXPECT_EQ(control->getDevice(), nullptr);
    EXPECT_EQ(control->getId(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
