// platform/linux/HostMicrophone.cpp
#include "platform/linux/HostMicrophone.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/capture/AudioQueueMicrophoneInput.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

namespace {

constexpr int32_t kNoDevice = 0x6e6f6476; // 'nodv'

std::string g_file;
bool g_device = false;

} // namespace

int32_t WavCaptureSource::start(int32_t sampleRate, int32_t bufferBytes, Deliver deliver, void* client)
{
    stop();
    std::ifstream file(m_path, std::ios::binary);
    if (!file || sampleRate <= 0 || bufferBytes < 2)
        return kNoDevice;
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    if (!readWavSamples(bytes.data(), bytes.size(), &m_wav, &error) || m_wav.samples.empty())
        return kNoDevice;
    m_stop = false;
    m_thread = std::thread([this, sampleRate, bufferBytes, deliver, client] {
        const size_t samples = size_t(bufferBytes / 2);
        const auto period = std::chrono::microseconds(int64_t(samples) * 1000000 / sampleRate);
        std::vector<int16_t> buffer(samples);
        size_t next = 0;
        auto due = std::chrono::steady_clock::now();
        while (!m_stop) {
            // A buffer each buffer's duration, as the device fills them.
            due += period;
            std::this_thread::sleep_until(due);
            for (int16_t& sample : buffer) {
                sample = m_wav.samples[next];
                next = (next + 1) % m_wav.samples.size();
            }
            deliver(client, reinterpret_cast<const uint8_t*>(buffer.data()), int32_t(samples * 2));
        }
    });
    return 0;
}

void WavCaptureSource::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

int32_t DeviceCaptureSource::start(int32_t sampleRate, int32_t bufferBytes, Deliver deliver, void* client)
{
    stop();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kNoDevice;
    m_subsystem = true;
    m_deliver = deliver;
    m_client = client;
    SDL_AudioSpec want {};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = uint16_t(std::min(bufferBytes / 2, 4096));
    want.callback = &DeviceCaptureSource::onAudio;
    want.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 1, &want, nullptr, 0);
    if (m_device == 0) {
        stop();
        return kNoDevice;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return 0;
}

void DeviceCaptureSource::onAudio(void* self, uint8_t* stream, int length)
{
    auto* source = static_cast<DeviceCaptureSource*>(self);
    source->m_deliver(source->m_client, stream, length);
}

void DeviceCaptureSource::stop()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}

std::unique_ptr<MicrophoneCaptureSource> HostMicrophones::makeSource()
{
    if (!m_wav.empty())
        return std::make_unique<WavCaptureSource>(m_wav);
    if (m_device)
        return std::make_unique<DeviceCaptureSource>();
    return nullptr;
}

std::unique_ptr<PlatformMicrophoneInput> HostMicrophones::makeInput(int32_t)
{
    return std::make_unique<AudioQueueMicrophoneInput>(makeSource());
}

namespace {

class HostMicrophoneDevices final : public tvmplus::MicrophoneDeviceManager {
public:
    bool isSupported() const override { return true; }
};

} // namespace

void setHostMicrophoneFile(const std::string& path)
{
    g_file = path;
}

void setHostMicrophoneDevice(bool on)
{
    g_device = on;
}

void installHostMicrophones()
{
    std::string wav = g_file;
    if (wav.empty())
        if (const char* file = std::getenv("VH_MICROPHONE_WAV"))
            wav = file;
    MicrophoneDeviceList::instance().setBackend(std::make_unique<HostMicrophones>(wav, g_device));
    // The stream outputs ask whether the echo-cancelling input is on.
    VoiceProcessingStreamOutput::setEnhancedMicrophone(
        { []() -> void* { return &EnhancedMicrophoneManager::instance(); },
            [] { return EnhancedMicrophoneManager::instance().active(); } });
    tvmplus::registerMicrophoneDeviceManager([]() -> std::unique_ptr<tvmplus::MicrophoneDeviceManager> {
        return std::make_unique<HostMicrophoneDevices>();
    });
}
