// media/capture/natives/tests/MicrophoneInstanceTest.cpp: a player's
// microphone instances over a test input: a listener for the samples starts
// the device's thread and gets the input's samples with their activity, and
// closing every instance reports the microphone unavailable once, after
// which a lookup makes a fresh instance.
#include "media/capture/MicrophoneInstance.h"

#include "gen/platform/PlatformBlock.h"
#include "media/capture/MicrophoneDeviceList.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <chrono>
#include <thread>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Runs microphone instances against an input that repeats one constant value, so each received
// sample can be checked exactly. The fixture installs a one-device backend and a manager that
// reports support; a test then takes a Microphone from the class, attaches a HeardEvents to its
// instance and steps the instance manager by hand through updateAll. The device reads on its own
// thread, so waiting for samples is a bounded poll and not a single update. The backend and the
// registered manager outlast a test unless the destructor removes them.
constexpr int16_t kLoud = 9000;

// Blocks of one loud value, paced lightly so the thread does not spin.
class SteadyInput final : public PlatformMicrophoneInput {
public:
    bool open(int32_t blockBytes, int32_t) override
    {
        // The block size is in bytes and a sample takes two, so 1024 bytes make 512 samples; a
        // size of 0 or 1 leaves no sample and the open fails.
        m_samples = blockBytes / 2;
        return m_samples > 0;
    }
    bool read(int16_t* block, bool* ready) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int32_t i = 0; i < m_samples; ++i)
            block[i] = kLoud;
        *ready = true;
        // Each read reports a full block and no failure, so the input never ends the stream by
        // itself.
        return true;
    }
    void close() override { }
    int32_t fullScale() const override { return 32768; }

private:
    int32_t m_samples = 0;
};

// The single device is also the default, so index 0 and index -1 reach the same hardware by two
// different requests.
class InstancesOneMicrophone final : public MicrophoneBackend {
public:
    int32_t deviceCount() override { return 1; }
    std::string nameOf(int32_t) override { return "Built-in"; }
    int32_t defaultIndex() override { return 0; }
    std::unique_ptr<PlatformMicrophoneInput> makeInput(int32_t) override
    {
        return std::make_unique<SteadyInput>();
    }
};

class InstancesMicrophoneAvailable final : public MicrophoneDeviceManager {
public:
    bool isSupported() const override { return true; }
};

// What the script Microphone would hear.
class HeardEvents final : public MicrophoneEvents {
public:
    // A plain flag, so a test can add or remove the listener between two updates.
    bool hasSampleDataListener() override { return listening; }
    void activity(bool activating) override { activities.push_back(activating); }
    void sampleData(const int16_t* samples, size_t count, double position) override
    {
        // Blocks are joined end to end while each call adds one position, so the first position
        // belongs to the first sample in received.
        received.insert(received.end(), samples, samples + count);
        positions.push_back(position);
    }
    // Counted and not just flagged, so that a second report would show.
    void unavailable() override { ++unavailables; }
    void permissionStatus(int32_t) override { }

    bool listening = false;
    std::vector<bool> activities;
    std::vector<int16_t> received;
    std::vector<double> positions;
    int unavailables = 0;
};

class MicrophoneInstanceTest : public DisplayObjectsFixture {
protected:
    MicrophoneInstanceTest()
        : frame(core(), toplevel->codeContext())
    {
        player()->setRootMovieVersion(70);
        MicrophoneDeviceList::instance().setBackend(std::make_unique<InstancesOneMicrophone>());
        registerMicrophoneDeviceManager([]() -> std::unique_ptr<MicrophoneDeviceManager> {
            return std::make_unique<InstancesMicrophoneAvailable>();
        });
    }
    ~MicrophoneInstanceTest() override
    {
        // Instances are cleared while the backend that supplied their devices is still installed.
        // The pointer is tested because a test need not have created the instance manager.
        if (player()->networkServices().microphoneInstances())
            player()->networkServices().microphoneInstances()->clear(*player());
        MicrophoneDeviceList::instance().setBackend(nullptr);
        registerMicrophoneDeviceManager(nullptr);
    }
    MicrophoneClass* type() { return static_cast<MicrophoneClass*>(platformClass(classes::Microphone)); }
    MicrophoneInstanceManager& manager() { return MicrophoneInstanceManager::of(player()); }

    // Network steps until the events heard enough samples (bounded).
    void stepUntilSamples(HeardEvents& heard, size_t samples)
    {
        // At most 400 rounds of 5 ms, about two seconds of sleeping; a device that delivers
        // nothing then fails the caller's size check instead of hanging the test.
        for (int i = 0; i < 400 && heard.received.size() < samples; ++i) {
            manager().updateAll(*player());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Held for the whole test, so natives called straight from C++ run inside the toplevel's code
    // context.
    CodeContextFrameGuard frame;
};

TEST_F(MicrophoneInstanceTest, ASampleDataListenerStartsTheThreadAndGetsTheSamples)
{
    MicrophoneObject* mic = hold(type()->getMicrophone(-1));
    ASSERT_NE(mic, nullptr);
    MicrophoneInstance* instance = mic->instance();
    ASSERT_NE(instance, nullptr);
    HeardEvents heard;
    instance->setScriptMicrophone(mic, &heard);
    // This update runs with events attached but no listener, which shows that attaching alone does
    // not start the thread.
    manager().updateAll(*player());
    EXPECT_FALSE(instance->device()->threadRunning()) << "no consumer yet";

    heard.listening = true;
    stepUntilSamples(heard, 1024);
    EXPECT_TRUE(instance->device()->threadRunning());
    ASSERT_GE(heard.received.size(), 1024u);
    // The poll may stop well past 1024 samples, but the total is still a multiple of the block
    // size because blocks are never split.
    EXPECT_EQ(
        heard.received.size() % size_t(instance->device()->samplesPerBlock(CoreMicrophone::kNelly8)), 0u);
    for (int16_t sample : heard.received)
        ASSERT_EQ(sample, kLoud) << "gain 50 passes the samples unchanged";
    EXPECT_EQ(heard.positions.front(), 0) << "the first samples counted";
    ASSERT_FALSE(heard.activities.empty());
    EXPECT_TRUE(heard.activities.front()) << "sound after the silent start";

    heard.listening = false;
    manager().updateAll(*player());
    EXPECT_FALSE(instance->device()->threadRunning()) << "the listener went";
    EXPECT_FALSE(instance->device()->sampleDataWanted());

    // No update is needed here: loop back starts and stops the thread within the call, whereas the
    // listener's removal was followed by an updateAll before the thread was checked.
    instance->setLoopBack(true);
    EXPECT_TRUE(instance->device()->threadRunning()) << "local playback is a consumer";
    instance->setLoopBack(false);
    EXPECT_FALSE(instance->device()->threadRunning());
}

TEST_F(MicrophoneInstanceTest, ClosingReportsUnavailableOnceAndALookupMakesAFreshInstance)
{
    MicrophoneObject* mic = hold(type()->getMicrophone(0));
    ASSERT_NE(mic, nullptr);
    MicrophoneInstance* first = mic->instance();
    HeardEvents heard;
    first->setScriptMicrophone(mic, &heard);
    EXPECT_EQ(hold(type()->getMicrophone(0))->instance(), first) << "one instance per device and kind";
    // Attached again after the second lookup, so the events stay with heard whatever that lookup
    // did to the instance's script object.
    first->setScriptMicrophone(mic, &heard);
    EXPECT_NE(hold(type()->getMicrophone(-1))->instance(), first) << "the default is another kind";

    closeAllMicrophoneInstances();
    // The two are the index 0 instance and the default one. Closing leaves them in the list; the
    // update reports them and then drops them.
    EXPECT_EQ(manager().instances().size(), 2u) << "kept until the next update";
    manager().updateAll(*player());
    EXPECT_EQ(heard.unavailables, 1);
    EXPECT_TRUE(manager().instances().empty());
    // A script object can outlive its instance and then answers null, so instance() has to be
    // checked after a close.
    EXPECT_EQ(mic->instance(), nullptr) << "the old object's instance is gone";
    manager().updateAll(*player());
    EXPECT_EQ(heard.unavailables, 1) << "reported once";

    MicrophoneObject* again = hold(type()->getMicrophone(0));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->instance(), nullptr);
    // Freshness is judged by closed() and not by comparing with first, whose instance has been
    // dropped and whose address could be used again.
    EXPECT_FALSE(again->instance()->closed());
}

} // namespace
} // namespace tvmplus::player_vm_test
