// platform/linux/HostMicrophone.h
//
// The host's stand-in microphone: one device, "iOSMicrophone", whose
// input plays a WAV file of 16-bit PCM (VH_MICROPHONE_WAV) in a loop, a
// block each block's duration, with a full scale of 32768; without a
// readable file the input does not open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/capture/MicrophoneDeviceList.h"
#include "media/capture/WavSamples.h"

class HostMicrophoneInput final : public PlatformMicrophoneInput {
public:
    explicit HostMicrophoneInput(std::string path)
        : m_path(std::move(path))
    {
    }
    bool open(int32_t blockBytes, int32_t sampleRate) override;
    bool read(int16_t* block, bool* ready) override;
    void close() override { m_open = false; }
    int32_t fullScale() const override { return 32768; }

private:
    std::string m_path;
    WavSamples m_wav;
    size_t m_next = 0;
    int32_t m_blockSamples = 0;
    int32_t m_sampleRate = 0;
    bool m_open = false;
};

class HostMicrophones final : public MicrophoneBackend {
public:
    explicit HostMicrophones(std::string wav)
        : m_wav(std::move(wav))
    {
    }
    int32_t deviceCount() override { return 1; }
    std::string nameOf(int32_t) override { return "iOSMicrophone"; }
    int32_t defaultIndex() override { return 0; }
    std::unique_ptr<PlatformMicrophoneInput> makeInput(int32_t) override
    {
        return std::make_unique<HostMicrophoneInput>(m_wav);
    }

private:
    std::string m_wav;
};

void installHostMicrophones();
