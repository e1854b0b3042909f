// platform/linux/HostMicrophone.h
//
// The host's stand-in microphone: one device, "iOSMicrophone", recording
// through the plain input queue (and the enhanced input) from a WAV file
// of 16-bit PCM played in a loop, a buffer each buffer's duration
// (parlour --microphone FILE, or VH_MICROPHONE_WAV), or, in a window, from
// the machine's capture device. Without either, no input opens.
//
// Headless, the file plays on the session's virtual clock: each frame of
// the session hands its time to advanceHostMicrophones, which returns once
// every recording file has handed out the buffers due by then, so the
// recording comes out the same however fast the machine is.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/capture/MicrophoneDeviceList.h"
#include "media/capture/WavSamples.h"

// The WAV file as the recording: the samples at the rate asked for (a
// stand-in, not a resampler). In real time a thread of its own hands them
// out; on the virtual clock advanceHostMicrophones does.
class WavCaptureSource final : public MicrophoneCaptureSource {
public:
    explicit WavCaptureSource(std::string path)
        : m_path(std::move(path))
    {
    }
    ~WavCaptureSource() override { stop(); }
    int32_t start(int32_t sampleRate, int32_t bufferBytes, Deliver deliver, void* client) override;
    void stop() override;
    void drained() override;

    // Hands out the buffers due by now (virtual clock, delivery lock held).
    void deliverDue(int64_t now);
    // Whether its input took every buffer handed out (sources' lock held).
    bool caughtUp() const { return m_drainedAt >= m_delivered; }

private:
    void fill();

    std::string m_path;
    WavSamples m_wav;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    Deliver m_deliver = nullptr;
    void* m_client = nullptr;
    std::vector<int16_t> m_buffer;
    size_t m_next = 0;
    double m_period = 0;
    double m_due = 0;
    bool m_registered = false;
    // Under the sources' lock: buffers handed out, and how many of them
    // the input had handed on when it last ran dry.
    uint64_t m_delivered = 0;
    uint64_t m_drainedAt = 0;
};

// The machine's default capture device (SDL), for runs in a window.
class DeviceCaptureSource final : public MicrophoneCaptureSource {
public:
    ~DeviceCaptureSource() override { stop(); }
    int32_t start(int32_t sampleRate, int32_t bufferBytes, Deliver deliver, void* client) override;
    void stop() override;

private:
    static void onAudio(void* self, uint8_t* stream, int length);
    uint32_t m_device = 0;
    bool m_subsystem = false;
    Deliver m_deliver = nullptr;
    void* m_client = nullptr;
};

class HostMicrophones final : public MicrophoneBackend {
public:
    // wav: the file recorded from (empty: none); device: record from the
    // machine's capture device when there is no file.
    HostMicrophones(std::string wav, bool device)
        : m_wav(std::move(wav))
        , m_device(device)
    {
    }
    int32_t deviceCount() override { return 1; }
    std::string nameOf(int32_t) override { return "iOSMicrophone"; }
    int32_t defaultIndex() override { return 0; }
    std::unique_ptr<PlatformMicrophoneInput> makeInput(int32_t) override;
    std::unique_ptr<MicrophoneCaptureSource> makeSource() override;
    CoreMicrophone::Clock clock() override;

private:
    std::string m_wav;
    bool m_device;
};

// What the main program's options ask the microphone to record from.
void setHostMicrophoneFile(const std::string& path);
void setHostMicrophoneDevice(bool on);
void installHostMicrophones();
// Headless: the files play on the virtual clock from now on.
void useVirtualMicrophoneClock();
void advanceHostMicrophones(int64_t now);
