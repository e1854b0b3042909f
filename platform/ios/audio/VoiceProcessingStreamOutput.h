// platform/ios/audio/VoiceProcessingStreamOutput.h
//
// VoiceProcessingStreamOutput: a stream audio player's output while the
// echo-cancelling microphone records, so that the canceller hears what
// the speaker plays. Its unit pulls frames through render: zeros while
// paused, a frame out of the jitter buffer for a voice stream, else the
// first pending node; every node used goes back to the player. A node's
// bytes pass the rate converter (the player's rate and layout to the
// unit's 16-bit mono at the session's rate). The unit is set up under the
// enhanced microphone's manager's lock, with voice processing and gain
// control on, so that the microphone's echo canceller hears what plays:
// without a manager, open only prefers a hands-free input and answers
// true, and nothing plays here.
#pragma once

#include "media/sound/StreamAudioOutput.h"
#include "platform/ios/audio/VoiceProcessingUnit.h"

#include <deque>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

class VoiceProcessingStreamOutput final : public StreamAudioOutput {
public:
    // The enhanced microphone's manager while one exists (the microphone
    // code registers the query); whether its echo-cancelling input is on;
    // its lock, held while a unit is set up; and the voice processing a
    // unit's far end and gain control go to.
    struct EnhancedMicrophone {
        void* (*manager)() = nullptr;
        bool (*active)() = nullptr;
        void (*lock)() = nullptr;
        void (*unlock)() = nullptr;
        VoiceProcessingUnit::VoiceProcessor processor;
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
    // Content of version 20 and older plays as on a plain output.
    bool usesVoiceProcessing() const override;

    bool hasUnit() const { return m_unit && m_unit->running(); }
    const VoiceProcessingUnit* unit() const { return m_unit.get(); }
    int32_t pendingCount() const;
    // The unit's pull: frames of the player's layout into out; answers the
    // frames given.
    int32_t render(uint8_t* out, int32_t frames);
    // The session's route-change listener for this device ('roch' reason 1
    // a new device: prefer a hands-free input again).
    void onRouteChange(int32_t property, int32_t reason);
    static void onSessionRouteChange(void* self, int32_t property, int32_t reason);
    int preferredInputRequests() const { return m_preferredInputRequests; }

private:
    void preferBluetoothInput();
    bool openUnit();
    // The converter's pull: a node's bytes (or zeros) in the render
    // buffer; the frames there.
    int32_t pull(int32_t frames);
    // The unit's render callback: frames at the unit's rate.
    static int32_t onUnitRender(void* self, int16_t* out, int32_t frames);
    int32_t convert(int16_t* out, int32_t frames);

    StreamAudioPlayer& m_player;
    bool m_paused = false;
    std::unique_ptr<VoiceProcessingUnit> m_unit;
    bool m_routeListener = false;
    SpeexResamplerState_* m_converter = nullptr;
    int32_t m_sourceRate = 0;
    int32_t m_bytesPerFrame = 0;
    // Grown, never shrunk.
    std::vector<uint8_t> m_renderBuffer;
    // Source frames pulled, as 16-bit mono, not yet converted.
    std::vector<int16_t> m_source;
    size_t m_sourceAt = 0;
    int m_preferredInputRequests = 0;
    std::deque<AudioBufferNode*> m_pending;
    std::unique_ptr<AudioBufferNode> m_scratch;
    mutable PlatformCriticalSection m_lock;
};
