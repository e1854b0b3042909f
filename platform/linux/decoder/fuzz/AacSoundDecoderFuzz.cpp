// platform/linux/decoder/fuzz/AacSoundDecoderFuzz.cpp
//
// libFuzzer target of the host's AAC sound decoder as a stream audio
// player drives it: the input is a run of blocks (format byte, 16-bit
// length, then the block: packet type and codec bytes), each started
// with or without restart and read out in steps the input picks, into a
// buffer of exactly the samples asked for. A header that configures
// nothing and a frame that decodes to nothing are answers; a crash, a
// sanitizer report (a write past the samples asked for), a hang or a leak
// is a fault.
//
// Fuzz build (scripts/fuzz.sh): target AacSoundDecoderFuzz.
// Seeds: platform/linux/decoder/fuzz/AacSoundDecoder/seeds.
#include "media/sound/SoundDefinition.h"
#include "media/sound/SoundFormat.h"
#include "platform/linux/decoder/AacSoundDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AacSoundDecoder decoder;
    SoundDefinition sound;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t formatByte = data[at];
        const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        at += 3;
        // The block as a message's bytes after its format byte (the
        // player's AAC byte keeps its codec; its layout bits are the input's).
        sound.format = (soundformat::kCodecAac << 4) | (formatByte & 0x0F);
        sound.sampleCount = 1024;
        std::vector<uint8_t> block(data + at, data + at + length);
        at += length;
        sound.setData(block.data(), int32_t(block.size()));
        decoder.start(&sound, (formatByte & 0x80) != 0, false);
        const int32_t frameBytes = soundformat::bytesPerFrame(sound.format);
        int32_t step = 1 + (formatByte >> 4);
        for (int reads = 0; reads < 64; ++reads) {
            std::vector<uint8_t> out(size_t(step) * size_t(frameBytes));
            if (decoder.decode((formatByte & 0x40) ? nullptr : out.data(), step) <= 0)
                break;
            step = step * 3 + 1;
        }
        sound.setData(nullptr, 0);
    }
    return 0;
}
