// media/capture/EnhancedMicrophoneManager.h
//
// EnhancedMicrophoneManager: chooses each microphone device's input. While
// the enhanced (echo-cancelling) microphone is asked for, not on hold, and
// the content that asked is newer than version 20, every device shares the
// one VoiceProcessingMicrophoneInput, one device at a time: a device that
// takes it closes the instances of the device that had it, whose capture
// loop then ends. Otherwise each device gets a plain input of its own.
//
// Locks: m_lock covers the choice and the holder; m_useLock covers the
// shared input's use, so that it is never closed under a reader. Taking
// the input for another device takes m_lock, then m_useLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "media/capture/MicrophoneCaptureSource.h"
#include "media/capture/VoiceProcessingMicrophoneInput.h"

class CoreMicrophone;

class EnhancedMicrophoneManager {
public:
    using InputMaker = std::function<std::unique_ptr<PlatformMicrophoneInput>()>;
    using SourceMaker = std::function<std::unique_ptr<MicrophoneCaptureSource>()>;

    static EnhancedMicrophoneManager& instance();

    bool enhanced() const { return m_enhanced; }
    bool hold() const { return m_hold; }
    // Whether the shared input serves now (the stream outputs then play
    // through the voice-processing device).
    bool active() const { return m_enhanced && !m_hold && m_contentVersion > 20; }
    // While held, plain inputs serve and no mode switch happens.
    void setHold(bool hold) { m_hold = hold; }
    // Asks for the enhanced microphone or not; on a change every player's
    // microphone instances close and the stream outputs are made again to
    // follow the new route. Whether it changed.
    bool setEnhanced(bool flag, int32_t contentVersion);

    // The input device opens next: the shared one or plain() (null: none).
    // source: where the shared input records from, asked the first time.
    std::unique_ptr<PlatformMicrophoneInput> acquireInput(
        CoreMicrophone* device, const InputMaker& plain, const SourceMaker& source);
    // The device holding the shared input, or null.
    CoreMicrophone* holder() const;
    VoiceProcessingMicrophoneInput* sharedInput() const { return m_shared.get(); }
    // What the speaker plays, for the shared input's echo canceller.
    void playedOut(const int16_t* samples, int32_t count);
    // The shared input's automatic gain control (a voice-processing
    // output's unit asks for it).
    void setGainControl(bool on);
    bool gainControl() const { return m_gainControl; }
    // Has the stream outputs ask this manager for the voice-processing
    // device, set its units up under m_lock and play into the canceller.
    static void connectStreamOutputs();
    // Back to the start: plain inputs, no shared input (tests, teardown).
    void reset();

private:
    class Lease;
    friend class Lease;
    void leaseGone(Lease* lease);

    mutable std::recursive_mutex m_lock;
    std::mutex m_useLock;
    std::atomic<bool> m_enhanced { false };
    std::atomic<bool> m_hold { false };
    std::atomic<int32_t> m_contentVersion { 0 };
    std::atomic<bool> m_gainControl { true };
    std::unique_ptr<VoiceProcessingMicrophoneInput> m_shared;
    Lease* m_lease = nullptr;
    CoreMicrophone* m_holder = nullptr;
};
