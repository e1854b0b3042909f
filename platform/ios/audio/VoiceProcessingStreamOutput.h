// platform/ios/audio/VoiceProcessingStreamOutput.h
//
// VoiceProcessingStreamOutput: a stream audio player's output while the
// echo-cancelling microphone records, so that the canceller hears what
// the speaker plays. Its unit pulls frames through render: zeros while
// paused, a frame out of the jitter buffer for a voice stream, else the
// first pending node; every node used goes back to the player. The unit
// belongs to the enhanced microphone's manager: without one, open only
// prefers a hands-free input and answers true, and nothing plays here.
#pragma once

#include "media/sound/StreamAudioOutput.h"

#include <deque>
#include <memory>

class VoiceProcessingStreamOutput final : public StreamAudioOutput {
public:
    // The enhanced microphone's manager while one exists (the microphone
    // code registers the query); whether its echo-cancelling input is on.
    struct EnhancedMicrophone {
        void* (*manager)() = nullptr;
        bool (*active)() = nullptr;
    };
    static void setEnhancedMicrophone(const EnhancedMicrophone& query);
    static const EnhancedMicrophone& enhancedMicrophone();

    explicit VoiceProcessingStreamOutput(StreamAudioPlayer& player);
    ~VoiceProcessingStreamOutput() override;

    bool open() override;
    void stop() override;
    void close() override;
    void pause() override;
    void resume() override;
    bool isPaused() const override;
    void enqueue(AudioBufferNode* node) override;
    bool usesVoiceProcessing() const override { return true; }

    bool hasUnit() const { return m_unitRunning; }
    int32_t pendingCount() const;
    // The unit's pull: frames of the player's layout into out; answers the
    // frames given.
    int32_t render(uint8_t* out, int32_t frames);
    // The session's route-change listener for this device ('roch' reason 1
    // a new device: prefer a hands-free input again).
    void onRouteChange(int32_t property, int32_t reason);
    int preferredInputRequests() const { return m_preferredInputRequests; }

private:
    void preferBluetoothInput();

    StreamAudioPlayer& m_player;
    bool m_paused = false;
    bool m_unitRunning = false;
    int m_preferredInputRequests = 0;
    std::deque<AudioBufferNode*> m_pending;
    std::unique_ptr<AudioBufferNode> m_scratch;
    mutable PlatformCriticalSection m_lock;
};
