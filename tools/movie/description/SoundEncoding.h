// tools/movie/description/SoundEncoding.h
//
// What the movie tool's `sound` and `stream` write for each format=: pcm
// (raw little-endian, as given), adpcm (the tool's own encoder over the
// player's ADPCM tables, 4-bit codes), mp3 (LAME at 128 kbit/s), nellymoser
// and alaw/mulaw (the runtime's own encoders), speex (wideband, the Speex
// library). A tone is made as 16-bit samples for every compressed format.
// Errors (a rate or layout a format cannot carry) throw EncodeError.
#pragma once

#include "tools/movie/Tone.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qmvwriter {

enum class SoundCoding { Pcm, Adpcm, Mp3, Nellymoser, Speex, ALaw, MuLaw };

// pcm, adpcm, mp3, nellymoser, speex, alaw or mulaw; throws otherwise.
SoundCoding parseSoundCoding(const std::string& name);

struct EncodedSound {
    uint8_t formatByte = 0;
    uint32_t sampleCount = 0;
    // DefineSound's data (MP3: its 16-bit seek samples, then the frames).
    std::vector<uint8_t> data;
};

// samples: the source in format's layout (16-bit for every compressed
// coding).
EncodedSound encodeSound(SoundCoding coding, const ToneFormat& format, const std::vector<uint8_t>& samples);

struct EncodedStream {
    uint8_t formatByte = 0;
    uint16_t samplesPerFrame = 0;
    int16_t latencySeek = 0;
    // One block's bytes a movie frame (MP3 blocks open with their sample
    // count and seek samples).
    std::vector<std::vector<uint8_t>> blocks;
};

EncodedStream encodeStream(SoundCoding coding, const ToneFormat& format, const std::vector<uint8_t>& samples,
    uint16_t samplesPerFrame);

} // namespace qmvwriter
