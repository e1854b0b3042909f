// media/sound/tests/SoundMixTestDevice.h: a mixer over a device that
// opens (unless told not to), keeps two 4,096-byte buffers and records
// what it is handed; its clock stands still until moved.
#pragma once

#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundMixHooks.h"

#include <cstring>
#include <vector>

class TestMix : public SoundMix {
public:
    TestMix() { init(); }
    ~TestMix() override { destroy(); }

    bool opens = true;
    bool isOpen = false;
    int opened = 0;
    int32_t clock = 1000;
    std::vector<int> submitted;

    int32_t now() const override { return clock; }
    // Mixes buffer 0 as the device would ask for it and answers its
    // 16-bit samples.
    std::vector<int16_t> mixNext()
    {
        fillBuffer(0, false);
        markBufferPlayed(0, 0);
        const auto* samples = reinterpret_cast<const int16_t*>(buffer(0));
        return { samples, samples + bufferBytes() / 2 };
    }

protected:
    bool open(uint32_t) override
    {
        ++opened;
        isOpen = opens;
        return isOpen;
    }
    bool close(bool) override
    {
        isOpen = false;
        return true;
    }
    bool isRunning() const override { return isOpen; }
    void getOutputFormat(uint32_t& format, int32_t& count, int32_t& bytes) override
    {
        format = soundformat::kOutputLayout;
        count = 2;
        bytes = 4096;
    }
    void submitBuffer(BufferDescriptor& descriptor) override { submitted.push_back(descriptor.index); }
};

// A raw PCM sound of format whose bytes the test keeps.
struct TestSound {
    std::vector<uint8_t> bytes;
    SoundDefinition definition;

    TestSound(uint32_t format, std::vector<uint8_t> data)
        : bytes(std::move(data))
    {
        definition.format = format;
        definition.setData(bytes.data(), int32_t(bytes.size()));
        definition.sampleCount = int32_t(bytes.size()) / soundformat::bytesPerFrame(format);
    }
};

// Formats: codec 0 (raw), rate index 0-3, 16-bit, stereo.
constexpr uint32_t rawFormat(int rateIndex, bool sixteen, bool stereo)
{
    return uint32_t(rateIndex << 2) | (sixteen ? 2u : 0u) | (stereo ? 1u : 0u);
}
