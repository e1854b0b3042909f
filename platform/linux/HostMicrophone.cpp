// platform/linux/HostMicrophone.cpp
#include "platform/linux/HostMicrophone.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "media/capture/AudioQueueMicrophoneInput.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "platform/linux/HostCamera.h"

namespace {

constexpr int32_t kNoDevice = 0x6e6f6476; // 'nodv'

std::string g_file;
bool g_device = false;

// The virtual clock of a headless run and the files recording on it. The
// delivery lock covers the list and each delivery (so a source is not
// stopped under one); the sources' lock the counts the session waits on.
std::atomic<bool> g_microphoneVirtual { false };
std::atomic<int64_t> g_microphoneNow { 0 };
std::mutex g_deliveryLock;
std::vector<WavCaptureSource*> g_recording;
std::mutex g_sourcesLock;
std::condition_variable g_microphonesCaughtUp;

} // namespace

void useVirtualMicrophoneClock()
{
    g_microphoneVirtual = true;
}

void advanceHostMicrophones(int64_t now)
{
    g_microphoneNow = now;
    std::vector<WavCaptureSource*> recording;
    {
        std::lock_guard delivery(g_deliveryLock);
        for (WavCaptureSource* source : g_recording)
            source->deliverDue(now);
        recording = g_recording;
    }
    // Every buffer taken by its input and its block handled; a capture
    // thread that hangs does not hold the session for longer than this.
    std::unique_lock lock(g_sourcesLock);
    g_microphonesCaughtUp.wait_for(lock, std::chrono::seconds(2), [] {
        std::lock_guard delivery(g_deliveryLock);
        return std::all_of(
            g_recording.begin(), g_recording.end(), [](WavCaptureSource* s) { return s->caughtUp(); });
    });
}

CoreMicrophone::Clock HostMicrophones::clock()
{
    return &HostCamera::clock;
}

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
    // Recorded at the rate asked for: the enhanced input asks for the
    // hardware's rate, not the file's.
    convertWavSamples(&m_wav, sampleRate);
    if (m_wav.samples.empty())
        return kNoDevice;
    m_deliver = deliver;
    m_client = client;
    m_buffer.assign(size_t(bufferBytes / 2), 0);
    m_next = 0;
    m_period = double(m_buffer.size()) * 1000 / sampleRate;
    m_stop = false;
    if (g_microphoneVirtual) {
        // A buffer each buffer's duration of the virtual clock.
        m_due = double(g_microphoneNow.load()) + m_period;
        std::lock_guard delivery(g_deliveryLock);
        g_recording.push_back(this);
        m_registered = true;
        return 0;
    }
    m_thread = std::thread([this] {
        const auto period = std::chrono::microseconds(int64_t(m_period * 1000));
        auto due = std::chrono::steady_clock::now();
        while (!m_stop) {
            // A buffer each buffer's duration, as the device fills them.
            due += period;
            std::this_thread::sleep_until(due);
            fill();
        }
    });
    return 0;
}

void WavCaptureSource::fill()
{
    for (int16_t& sample : m_buffer) {
        sample = m_wav.samples[m_next];
        m_next = (m_next + 1) % m_wav.samples.size();
    }
    m_deliver(m_client, reinterpret_cast<const uint8_t*>(m_buffer.data()), int32_t(m_buffer.size() * 2));
    // Counted once the input holds it, so that running dry after this
    // means it was taken.
    std::lock_guard lock(g_sourcesLock);
    ++m_delivered;
}

void WavCaptureSource::deliverDue(int64_t now)
{
    while (m_due <= double(now)) {
        fill();
        m_due += m_period;
    }
}

void WavCaptureSource::drained()
{
    std::lock_guard lock(g_sourcesLock);
    m_drainedAt = m_delivered;
    g_microphonesCaughtUp.notify_all();
}

void WavCaptureSource::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_registered) {
        std::lock_guard delivery(g_deliveryLock);
        std::erase(g_recording, this);
        m_registered = false;
    }
    std::lock_guard lock(g_sourcesLock);
    g_microphonesCaughtUp.notify_all();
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
    // The stream outputs ask whether the echo-cancelling input is on, and
    // play into its canceller.
    EnhancedMicrophoneManager::connectStreamOutputs();
    tvmplus::registerMicrophoneDeviceManager([]() -> std::unique_ptr<tvmplus::MicrophoneDeviceManager> {
        return std::make_unique<HostMicrophoneDevices>();
    });
}
