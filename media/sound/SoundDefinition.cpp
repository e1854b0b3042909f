// media/sound/SoundDefinition.cpp
#include "media/sound/SoundDefinition.h"

#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundFormat.h"

#include <cmath>

// Derives a sound's length from its bytes, so format, data and dataLength must be set first.
// Codecs without a case return with both duration and sampleCount unchanged.
void SoundDefinition::computeSampleCount()
{
    using namespace soundformat;
    const int64_t length = data ? dataLength : 0;
    double samples;
    switch (codec(format)) {
    case kCodecRaw:
    case kCodecRawLittleEndian:
        samples = double(length / bytesPerFrame(format));
        break;
    case kCodecAdpcm: {
        // The first byte's top two bits give 2 to 5 bits per code: 0x80 gives 4, so 1,000 stereo
        // bytes make 8,000 / 4 / 2 = 1,000 samples.
        const int codeSize = length > 0 ? (data[0] >> 6) + 2 : 2;
        samples = double(length * 8 / codeSize / (isStereo(format) ? 2 : 1));
        break;
    }
    case kCodecMp3: {
        samples = 0;
        const int32_t nominal = rateHz(format);
        Mp3FrameHeader header;
        for (int64_t i = 0; i + 4 <= length;) {
            if (parseMp3FrameHeader(data + i, &header)) {
                // Scaled to the format word's rate: 1,152 samples at 44,100 Hz count as 576 at
                // 22,050.
                samples += double(header.samplesPerFrame) * nominal / header.sampleRate;
                i += header.lengthBytes() > 0 ? header.lengthBytes() : 1;
            } else {
                ++i;
            }
        }
        break;
    }
    case kCodecNellymoser16k:
    case kCodecNellymoser8k:
    case kCodecNellymoser:
        samples = double(length * 4);
        break;
    default:
        return;
    }
    duration = samples;
    const int32_t rounded = int32_t(std::llround(samples));
    if (sampleCount > rounded)
        sampleCount = rounded;
}
