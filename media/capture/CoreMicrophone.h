// media/capture/CoreMicrophone.h
//
// CoreMicrophone: the record of one audio input device, shared by every
// consumer of it. It keeps the settings scripts set (rate, codec, gain,
// silence level and timeout, echo suppression, frames per packet, Speex
// quality, noise suppression and voice detection), runs a capture thread
// while anyone needs the microphone, applies gain, measures the activity
// level, detects silence with a timeout and encodes each block (Nellymoser,
// G.711 A-law or mu-law, or Speex) into an audio message for its sinks.
//
// Threads: the main thread runs the setters and the thread control; the
// capture thread runs the loop, the encoders and delivery. m_formatLock
// covers the format and the encoders against the setters; m_lock covers
// the sinks during delivery; m_activityLevel is read without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/capture/PlatformMicrophoneInput.h"

struct NellyHandle;
struct SpeexBits;

// An audio message: type 8, the capture's milliseconds, the stream id
// (0xFFFFFF until a stream sets its own) and the payload: the header byte
// (codec, rate, size and channels), then the codec's bytes. An empty
// payload marks silence.
struct AudioMessage {
    static constexpr uint8_t kTypeAudio = 8;
    uint8_t type = kTypeAudio;
    uint32_t timestamp = 0;
    uint32_t streamId = 0xFFFFFF;
    std::vector<uint8_t> payload;
};

class MicrophoneSink {
public:
    virtual ~MicrophoneSink() = default;
    // On the capture thread.
    virtual void deliver(const AudioMessage& message) = 0;
    // Up to 2 for streams plus up to 2 for local playback.
    virtual int32_t demand() const = 0;
    // Whether its script listens for the raw samples.
    virtual bool wantsSampleData() const { return false; }
    // On the capture thread: the silence state changed.
    virtual void activityChanged() { }
    // Another device took the input this one shared: no more deliveries.
    virtual void deviceClosed() { }
};

class CoreMicrophone {
public:
    // Header codes.
    static constexpr int32_t kNelly5 = 0x62;
    static constexpr int32_t kNelly8 = 0x52;
    static constexpr int32_t kNelly11 = 0x66;
    static constexpr int32_t kNelly16 = 0x42;
    static constexpr int32_t kNelly22 = 0x6A;
    static constexpr int32_t kNelly44 = 0x6E;
    static constexpr int32_t kSpeex = 0xB2;
    static constexpr int32_t kALaw = 0x72;
    static constexpr int32_t kMuLaw = 0x82;

    using InputMaker = std::function<std::unique_ptr<PlatformMicrophoneInput>()>;
    using Clock = int64_t (*)();

    // gain and echo: the player's "gain" and "echosuppression" settings.
    CoreMicrophone(
        int32_t index, std::string name, double gain, bool echo, InputMaker inputs, Clock clock = nullptr);
    ~CoreMicrophone();
    CoreMicrophone(const CoreMicrophone&) = delete;
    CoreMicrophone& operator=(const CoreMicrophone&) = delete;

    // --- Settings (main thread) ---------------------------------------------------
    void setRate(int32_t kHz);
    // 1 for a name outside the four codecs; nothing changes then.
    int32_t setCodec(const std::string& name);
    void setFramesPerPacket(int32_t frames);
    void setEncodeQuality(int32_t quality);
    void setNoiseSuppressionLevel(int32_t dB);
    void setEnableVAD(bool on);
    void setGain(double gain);
    void setSilenceLevel(double level, int32_t timeout);
    void setUseEchoSuppression(bool on, bool explicitly);
    // -1 while nothing is measured or no input is open.
    int32_t activityPercent() const;

    int32_t index() const { return m_index; }
    const std::string& name() const { return m_name; }
    int32_t rate() const { return m_rate; }
    const std::string& codec() const { return m_codec; }
    double gain() const { return m_gain; }
    float gainFactor() const { return m_gainFactor; }
    double silenceLevel() const { return m_silenceLevel; }
    int32_t silenceTimeout() const { return m_silenceTimeout; }
    bool echoSuppression() const { return m_echoSuppression; }
    int32_t framesPerPacket() const { return m_framesPerPacket; }
    int32_t encodeQuality() const { return m_encodeQuality; }
    int32_t noiseSuppressionLevel() const { return m_noiseSuppression; }
    bool enableVAD() const { return m_enableVAD != 0; }
    int32_t pendingFormat() const { return m_pendingFormat; }
    int32_t currentFormat() const { return m_currentFormat; }
    bool silent() const { return m_silent; }
    // How often the silence state changed (each an activity event).
    int32_t activityChanges() const { return m_activityChanges; }

    // --- Consumers and the thread ---------------------------------------------------
    void addSink(MicrophoneSink* sink);
    void removeSink(MicrophoneSink* sink);
    // Starts or stops the capture thread by the sinks' demand; removing:
    // called before a consumer goes, so it is still counted.
    void updateThread(bool removing);
    // Every consumer is closed (another device took the shared input).
    void closeInstances();
    // Whether an open consumer still takes messages or samples.
    bool anyInstanceWantsData();
    // Where the inputs come from (set once the device is made).
    void setInputs(InputMaker inputs) { m_inputs = std::move(inputs); }
    bool threadRunning() const { return m_thread.joinable(); }
    // Whether sounds play out now (echo suppression halves the input then).
    void setPlayingOut(std::function<bool()> playing) { m_playingOut = std::move(playing); }

    // --- The capture loop, also stepped by tests ------------------------------------
    // Opens the input in the pending format; false when it cannot.
    bool beginCapture();
    // One block: false once the loop ends.
    bool captureBlock();
    void endCapture();

    // Samples of a block in a header code's format.
    int32_t samplesPerBlock(int32_t code) const;
    int32_t sampleRateOfFormat(int32_t code) const;

    // --- Raw samples for "sampleData" (kept while a sink wants them) ----------------
    bool sampleDataWanted() const { return m_sampleDataWanted; }
    // Moves the stored samples out; total: the samples counted so far,
    // silent blocks included.
    void takeSamples(std::vector<int16_t>* samples, uint32_t* total);
    // Over this the newest block is dropped rather than stored.
    static constexpr size_t kAccumLimitBytes = 2048000;

private:
    bool applyFormat();
    bool openInput(int32_t code);
    void releaseInput();
    void encodeAndSend(uint32_t time);
    void deliver(const AudioMessage& message);
    void markActivityChange();
    void bufferSamples(bool silent, int32_t samples);
    void captureLoop();
    bool openSpeex();
    void closeSpeex();

    const int32_t m_index;
    const std::string m_name;
    InputMaker m_inputs;
    Clock m_clock;
    std::recursive_mutex m_lock;
    std::vector<MicrophoneSink*> m_sinks;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::function<bool()> m_playingOut;

    std::atomic<bool> m_silent { true };
    double m_silenceLevel = 10;
    int32_t m_silenceTimeout = 2000;
    int32_t m_rate = 8;
    double m_gain = 50;
    float m_gainFactor = 1;
    bool m_echoSuppression = false;
    bool m_echoFromSettings = true;
    std::string m_codec = "nellymoser";
    int32_t m_framesPerPacket = 2;
    int32_t m_noiseSuppression = -30;
    int32_t m_enableVAD = 1;
    int32_t m_encodeQuality = 6;

    std::recursive_mutex m_formatLock;
    int32_t m_format = kNelly8;
    int32_t m_blockSamples = 256;
    int32_t m_pendingFormat = -1;
    int32_t m_currentFormat = kNelly8;
    std::vector<int16_t> m_block;
    std::atomic<float> m_activityLevel { -1 };
    uint32_t m_timeCursor = 0;
    uint32_t m_blockStartTime = 0;
    uint32_t m_samplesSinceStart = 0;
    int64_t m_silenceStart = 0;
    int32_t m_fullScale = 32768;
    std::atomic<int32_t> m_activityChanges { 0 };
    std::unique_ptr<PlatformMicrophoneInput> m_input;

    std::mutex m_accumLock;
    std::vector<int16_t> m_accum;
    uint32_t m_accumTotal = 0;
    std::atomic<bool> m_sampleDataWanted { false };

    NellyHandle* m_nelly = nullptr;
    std::mutex m_nellyLock;
    SpeexBits* m_speexBits = nullptr;
    void* m_speexEncoder = nullptr;
    void* m_speexPreprocess = nullptr;
    int32_t m_speexRate = 0;
    int32_t m_speexFrame = 0;
    std::vector<int16_t> m_comfortNoise;
};
