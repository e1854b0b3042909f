// platform/linux/HostMicrophone.cpp
#include "platform/linux/HostMicrophone.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/capture/natives/MicrophoneObject.h"

bool HostMicrophoneInput::open(int32_t blockBytes, int32_t sampleRate)
{
    std::ifstream file(m_path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    if (!readWavSamples(bytes.data(), bytes.size(), &m_wav, &error) || m_wav.samples.empty())
        return false;
    // The file plays at the rate asked for: a stand-in, not a resampler.
    m_blockSamples = blockBytes / 2;
    m_sampleRate = sampleRate;
    m_next = 0;
    m_open = m_blockSamples > 0 && m_sampleRate > 0;
    return m_open;
}

bool HostMicrophoneInput::read(int16_t* block, bool* ready)
{
    *ready = false;
    if (!m_open)
        return false;
    // A block each block's duration, as a device fills its buffers.
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(m_blockSamples) * 1000000 / m_sampleRate));
    for (int32_t i = 0; i < m_blockSamples; ++i) {
        block[i] = m_wav.samples[m_next];
        m_next = (m_next + 1) % m_wav.samples.size();
    }
    *ready = true;
    return true;
}

namespace {

class HostMicrophoneDevices final : public tvmplus::MicrophoneDeviceManager {
public:
    bool isSupported() const override { return true; }
};

} // namespace

void installHostMicrophones()
{
    const char* wav = std::getenv("VH_MICROPHONE_WAV");
    MicrophoneDeviceList::instance().setBackend(std::make_unique<HostMicrophones>(wav ? wav : ""));
    tvmplus::registerMicrophoneDeviceManager([]() -> std::unique_ptr<tvmplus::MicrophoneDeviceManager> {
        return std::make_unique<HostMicrophoneDevices>();
    });
}
