// platform/ios/gameinput/tests/GameInputTest.cpp: the device's game-input
// object over test controllers: devices and their controls, the pass that
// announces them and applies values, and the sample cache.
#include "platform/ios/gameinput/CTGameInput.h"
#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "platform/ios/gameinput/GameController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A byte array's part of the cache's contract: doubles at a position.
class Bytes final : public CachedSamplesSink {
public:
    uint32_t length() const override { return uint32_t(bytes.size()); }
    void setLength(uint32_t length) override
    {
        bytes.resize(length);
        // Shrinking pulls the position back inside the array: after setLength(0) a position of 8
        // becomes 0, so the next write starts at the front instead of leaving a zeroed gap.
        position = std::min(position, length);
    }
    void setPosition(uint32_t at) override { position = at; }
    void writeDouble(double value) override
    {
        // Grows only when the eight bytes would run past the end, so a write inside the array
        // overwrites in place.
        if (bytes.size() < position + 8)
            bytes.resize(position + 8);
        std::memcpy(bytes.data() + position, &value, 8);
        position += 8;
    }
    // index counts doubles, not bytes, and is not checked against the size; the tests assert the
    // byte count before they read.
    double at(size_t index) const
    {
        double value;
        std::memcpy(&value, bytes.data() + index * 8, 8);
        return value;
    }
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
};

// Both kinds of device event and control changes go into one log, so a test compares their order
// as well as their presence.
class Recorder final : public GameInputAnnouncer {
public:
    void deviceAdded(CTGameInputDevice& device) override { log.push_back("added " + device.name()); }
    void deviceRemoved(CTGameInputDevice& device) override { log.push_back("removed " + device.name()); }
    void controlChanged(CTGameInputControl& control) override { log.push_back("change " + control.id()); }
    std::vector<std::string> log;
};

class GameInputTest : public ::testing::Test {
protected:
    GameInputTest()
    {
        auto owned = std::make_unique<Recorder>();
        // The plain pointer is taken before the move, which leaves owned null; the tests read the
        // log through it.
        recorder = owned.get();
        input.setAnnouncer(std::move(owned));
    }
    // A connected, announced and enabled device of controller.
    CTGameInputDevice& enabledDevice(GameController& controller)
    {
        // The order matters: connecting only leaves the device pending, and the pass has to run
        // before there is an index to fetch it by.
        GameController::connect(controller);
        input.update();
        CTGameInputDevice* device = input.getDeviceAt(int32_t(input.numDevices()) - 1);
        device->setEnabled(true);
        return *device;
    }

    // Controllers outlive the devices made of them, as the system keeps a
    // connected controller.
    GameController& controller(const char* name, int profile)
    {
        // A deque's emplace_back leaves existing elements where they are, so references handed out
        // earlier stay valid.
        return controllers.emplace_back(name, profile);
    }

    // Declared before input because members are destroyed in reverse order: input goes first,
    // while the controllers still exist.
    std::deque<GameController> controllers;
    CTGameInput input { 60 };
    Recorder* recorder = nullptr;
};

TEST_F(GameInputTest, DevicesAreAnnouncedByThePass)
{
    GameController pad("Pad/One\x01\xe9", 2);
    GameController::connect(pad);
    EXPECT_EQ(input.numDevices(), 0u) << "pending until the pass";
    input.update();
    ASSERT_EQ(input.numDevices(), 1u);
    CTGameInputDevice* device = input.getDeviceAt(0);
    // The slash turns into a dash, the byte 01 into a space and the byte e9 into a question mark.
    EXPECT_EQ(device->name(), "Pad-One ?");
    // rfind from position 0 is a prefix test; what follows the underscore is left open.
    EXPECT_EQ(device->id().rfind("Pad-One ?_", 0), 0u);
    EXPECT_EQ(device->numControls(), 17u);
    EXPECT_EQ(input.getDeviceAt(1), nullptr);
    EXPECT_EQ(input.getDeviceAt(-1), nullptr);
    GameController::disconnect(pad);
    // Unlike a connection, a disconnection shows in the count at once; only its announcement waits
    // for the next pass.
    EXPECT_EQ(input.numDevices(), 0u);
    input.update();
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "added Pad-One ?", "removed Pad-One ?" }));
    EXPECT_TRUE(input.isSupported());
    EXPECT_FALSE(CTGameInput(55).isSupported());
}

TEST_F(GameInputTest, ControlsFollowTheTable)
{
    struct Case {
        int profile;
        uint32_t controls;
    };
    for (const Case c : { Case { 2, 17 }, Case { 1, 11 }, Case { 0, 7 } }) {
        GameController controller("", c.profile);
        // Built directly on the controller, so the control table is checked without a pass or an
        // announcer.
        CTGameInputDevice device(controller, 0);
        EXPECT_EQ(device.numControls(), c.controls);
        EXPECT_EQ(device.name(), "MFi Device");
    }
    GameController pad("Pad", 2);
    CTGameInputDevice device(pad, 7);
    EXPECT_EQ(device.getControlAt(1)->id(), "DirectionPad Up");
    // The range lies below zero because this direction is negated: a report of 0.5 is read as
    // -0.5.
    EXPECT_EQ(device.getControlAt(1)->minValue(), -1);
    EXPECT_EQ(device.getControlAt(1)->maxValue(), 0);
    EXPECT_EQ(device.getControlAt(12)->id(), "Left Thumbstick Y Axis");
    EXPECT_EQ(device.getControlAt(17), nullptr);
}

TEST_F(GameInputTest, APressReachesScriptOnlyThroughThePassOfAnEnabledDevice)
{
    GameController pad("Pad", 2);
    GameController::connect(pad);
    input.update();
    CTGameInputDevice& device = *input.getDeviceAt(0);
    pad.report(5, 1.0); // Button A
    input.update();
    EXPECT_EQ(device.getControlAt(5)->value(), 0) << "disabled: not applied";
    device.setEnabled(true);
    // The press is not reported again: the one made while the device was disabled is still held,
    // and this pass applies it.
    input.update();
    EXPECT_EQ(device.getControlAt(5)->value(), 1);
    pad.report(1, 0.5); // up: reported negated
    pad.report(12, 0.25); // left stick Y: negated
    pad.pressPause();
    input.update();
    EXPECT_EQ(device.getControlAt(1)->value(), -0.5);
    EXPECT_EQ(device.getControlAt(12)->value(), -0.25);
    EXPECT_EQ(device.getControlAt(0)->value(), 1);
    // Within a pass the changes come in control order (0, 1, 12), although the pause was pressed
    // last. The pass over the disabled device left no entry.
    EXPECT_EQ(recorder->log,
        (std::vector<std::string> { "added Pad", "change Button A", "change Pause Button",
            "change DirectionPad Up", "change Left Thumbstick Y Axis" }));
    GameController::disconnect(pad);
    pad.report(5, 0);
    // current() is checked because value() waits for a pass and would still read 1 here even if
    // the report had got through.
    EXPECT_EQ(device.getControlAt(5)->current(), 1) << "no handler after the disconnect";
}

TEST_F(GameInputTest, StartingTheCacheNeedsAnEnabledDeviceAndKnownIds)
{
    // Nothing disconnects this controller, so it comes from the fixture and outlives input; a
    // local one would be gone first.
    GameController& pad = controller("Pad", 2);
    GameController::connect(pad);
    input.update();
    CTGameInputDevice& device = *input.getDeviceAt(0);
    EXPECT_FALSE(device.startCachingSamples(5, { "Button A" })) << "disabled";
    device.setEnabled(true);
    // One unknown id refuses the whole list, the valid Button A included.
    EXPECT_FALSE(device.startCachingSamples(5, { "Button A", "Button Z" }));
    EXPECT_FALSE(device.isCaching()) << "a refused start caches nothing";
    // Naming the same control twice is accepted.
    EXPECT_TRUE(device.startCachingSamples(5, { "Button A", "Button A" }));
    EXPECT_TRUE(device.isCaching());
}

// Samples of (Button A, Button B) where sample k reads (k, 10k).
void takeSamples(GameController& pad, CTGameInput& input, int count)
{
    // Counting from 1 makes the first sample differ from the resting 0, so each pass sees a change
    // and takes a row.
    for (int k = 1; k <= count; ++k) {
        pad.report(5, k);
        pad.report(7, 10 * k);
        input.update();
    }
}

TEST_F(GameInputTest, AReadWritesTheRowsTakenSinceTheLastOldestFirst)
{
    GameController& pad = controller("Pad", 2);
    CTGameInputDevice& device = enabledDevice(pad);
    ASSERT_TRUE(device.startCachingSamples(5, { "Button A", "Button B" }));
    takeSamples(pad, input, 3);
    Bytes data;
    EXPECT_EQ(device.getCachedSamples(data, false), 3u);
    // Three rows of two doubles: 3 * 2 * 8 = 48 bytes.
    ASSERT_EQ(data.bytes.size(), 48u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(data.at(size_t(row) * 2), row + 1);
        EXPECT_EQ(data.at(size_t(row) * 2 + 1), 10 * (row + 1));
    }
    EXPECT_EQ(data.position, 0u) << "back at the start";
    // Nothing changed since: 0, and the array stays emptied.
    EXPECT_EQ(device.getCachedSamples(data, false), 0u);
    EXPECT_TRUE(data.bytes.empty());
}

TEST_F(GameInputTest, AFullCacheKeepsTheNewestRows)
{
    GameController& pad = controller("Pad", 2);
    CTGameInputDevice& device = enabledDevice(pad);
    ASSERT_TRUE(device.startCachingSamples(5, { "Button A", "Button B" }));
    takeSamples(pad, input, 7);
    Bytes data;
    // Leaves the position at 8, which is where the appended rows must begin.
    data.writeDouble(-1); // appended after
    EXPECT_EQ(device.getCachedSamples(data, true), 5u);
    // Seven samples went into a cache of five rows, so 5 * 2 * 8 = 80 bytes follow the first
    // double.
    ASSERT_EQ(data.bytes.size(), 8u + 80u);
    EXPECT_EQ(data.at(0), -1);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(data.at(1 + size_t(row) * 2), row + 3) << "samples 3 to 7";
    // Appending returns the position to the start of the new rows, not to the start of the array.
    EXPECT_EQ(data.position, 8u);
}

TEST_F(GameInputTest, StoppingOrDisablingEndsTheCache)
{
    GameController& pad = controller("Pad", 2);
    CTGameInputDevice& device = enabledDevice(pad);
    ASSERT_TRUE(device.startCachingSamples(2, { "Button A" }));
    // Takes a row first, so the 0 read below shows that stopping drops rows not yet read.
    takeSamples(pad, input, 1);
    device.stopCachingSamples();
    Bytes data;
    data.writeDouble(4);
    EXPECT_EQ(device.getCachedSamples(data, false), 0u);
    EXPECT_EQ(data.bytes.size(), 8u) << "not caching: the array is left alone";
    // A negative interval is held at 0 rather than wrapping to a huge unsigned value.
    device.setSampleInterval(-5);
    EXPECT_EQ(device.sampleInterval(), 0u);
}

} // namespace
