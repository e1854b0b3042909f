// media/capture/MicrophoneInstance.h
//
// MicrophoneInstance: what a player holds for one microphone it uses. It is
// a consumer of the shared device (CoreMicrophone): it counts towards the
// device's demand while its script plays the microphone back locally or
// listens for the raw samples, takes the device's audio messages on the
// capture thread, and raises the script Microphone's events ("activity",
// "sampleData", "status" when it closes, "permissionStatus") on the main
// thread during the player's network step.
//
// MicrophoneInstanceManager: a player's instances (one per device, kind and
// security domain), updated each network step and let go at reset and
// teardown. closeAllMicrophoneInstances closes every player's instances when
// the audio input they share changes mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "legacy/objects/ScriptAtom.h"
#include "media/capture/CoreMicrophone.h"
#include "media/sound/StreamAudioPlayer.h"
#include "media/stream/netstream/PublishSources.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/PlayerNetworkServices.h"
#include "runtime/gc/GCRoot.h"

class CorePlayer;
class LegacyScriptObject;

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {
class EventDispatcherObject;
}

// What the script Microphone answers to; its native half implements it.
class MicrophoneEvents {
public:
    virtual ~MicrophoneEvents() = default;
    virtual bool hasSampleDataListener() = 0;
    virtual void activity(bool activating) = 0;
    // samples at full scale 32768; position: the samples counted before them.
    virtual void sampleData(const int16_t* samples, size_t count, double position) = 0;
    virtual void unavailable() = 0;
    virtual void permissionStatus(int32_t status) = 0;
    // Legacy code named a codec outside the four.
    virtual void codecUnknown() { }
};

class MicrophoneInstance final : public VHgc::GCRoot,
                                 public MicrophoneSink,
                                 public PermissionRequester,
                                 public StreamPublishSource,
                                 public StreamAudioFeed {
public:
    // domain: the security domain key of the content that asked.
    MicrophoneInstance(CorePlayer* player, CoreMicrophone* device, bool isDefault, const void* domain);
    ~MicrophoneInstance() override;

    // The newest script Microphone made for this instance gets its events.
    void setScriptMicrophone(tvmplus::EventDispatcherObject* object, MicrophoneEvents* events);
    MicrophoneEvents* scriptMicrophone() const;

    // Local playback of the input (the script's loop-back).
    void setLoopBack(bool on);
    bool loopBack() const { return m_loopBack; }
    // The transform appended to each message a script Microphone sends:
    // volume, left to left, left to right, right to right, right to left.
    void setSoundTransform(const int32_t values[5]);
    const int32_t* soundTransform() const { return m_soundTransform; }

    // Re-evaluates the device's thread (a listener may have come or gone).
    void updateThread(bool removing);
    void dispatchEvents();
    void dispatchSampleData();
    // The looped-back messages that came since, played through the
    // content root's stream audio player (main thread).
    void playLoopBack();
    // An empty message, then no more deliveries; reported once as
    // "Microphone.Unavailable".
    void close();
    void requestPermission();

    CoreMicrophone* device() const { return m_device; }
    // The legacy Microphone object (kind 13) standing for this instance,
    // held while it lives.
    LegacyScriptObject* legacyObject() const { return m_legacyMicrophone; }
    bool isDefault() const { return m_isDefault; }
    const void* domain() const { return m_domain; }
    bool closed() const { return m_closed; }
    // The messages played back locally so far (the loop-back's input).
    uint32_t loopBackMessages() const { return m_loopBackMessages; }

    // StreamPublishSource: the streams that publish this microphone
    // (main thread). Their sound goes out during the network step.
    void addSubscriber(NetStream* stream) override;
    void removeSubscriber(NetStream* stream) override;
    int32_t subscriberCount() const { return m_subscriberCount; }
    // The blocks captured since, to every publishing stream (main thread).
    void publishToStreams();

    // MicrophoneSink (capture thread, but demand also on the main thread).
    void deliver(const AudioMessage& message) override;
    int32_t demand() const override;
    bool wantsSampleData() const override { return m_wantsSampleData; }
    void activityChanged() override { m_activityPending = true; }
    void deviceClosed() override { close(); }

    // PermissionRequester.
    void permissionAnswered(int32_t type, int32_t status) override;
    CorePlayer* corePlayer() const override { return m_player; }

private:
    void refsChanged();

    CorePlayer* m_player;
    CoreMicrophone* m_device;
    LegacyScriptObject* m_legacyMicrophone = nullptr;
    // Its count keeps it from a reap; a root keeps it from the sweep.
    VHgc::GCRoot m_legacyRoot;
    bool m_isDefault;
    const void* m_domain;
    // [0]: the script Microphone (or null); its events side is m_events.
    std::vector<VHgc::GCWeakRef*> m_refs;
    MicrophoneEvents* m_events = nullptr;
    std::recursive_mutex m_lock;
    int32_t m_soundTransform[5] = { 100, 100, 0, 0, 100 };
    std::atomic<bool> m_loopBack { false };
    std::atomic<bool> m_wantsSampleData { false };
    std::atomic<bool> m_activityPending { false };
    std::atomic<bool> m_closed { false };
    bool m_unavailableReported = false;
    std::atomic<uint32_t> m_loopBackMessages { 0 };
    std::deque<AudioMessage> m_loopBackQueue;
    // Main thread only; the capture thread reads the count.
    std::vector<NetStream*> m_subscribers;
    std::atomic<int32_t> m_subscriberCount { 0 };
    std::deque<AudioMessage> m_publishQueue;
    std::vector<int16_t> m_samples;
};

class MicrophoneInstanceManager final : public CaptureInstanceList {
public:
    explicit MicrophoneInstanceManager(CorePlayer* player);
    ~MicrophoneInstanceManager() override;

    // The player's manager, made on first use.
    static MicrophoneInstanceManager& of(CorePlayer* player);

    // The instance for index (-1: the default microphone) in the domain of
    // the content that asks; null outside the device list.
    MicrophoneInstance* getMicrophone(int32_t index, const void* domain);
    int32_t defaultMicrophoneIndex();
    // The devices' count and names (-1: the default's).
    int32_t deviceCount();
    std::string nameOf(int32_t index);
    // The instance whose legacy Microphone object the value holds, or null.
    MicrophoneInstance* findByScriptAtom(ScriptAtom value);
    bool updateAll(CorePlayer& player) override;
    void clear(CorePlayer& player) override;
    // Every instance gets an empty message and is marked closed.
    void closeAll();
    // The content root plays one microphone back: turning it on for
    // instance turns it off for the one looped back before.
    void setLoopBack(MicrophoneInstance* instance, bool on);

    const std::vector<std::unique_ptr<MicrophoneInstance>>& instances() const { return m_instances; }

private:
    CorePlayer* m_player;
    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<MicrophoneInstance>> m_instances;
};

// Closes every player's microphone instances: the input they share changed.
void closeAllMicrophoneInstances();
