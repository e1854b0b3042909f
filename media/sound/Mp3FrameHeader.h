// media/sound/Mp3FrameHeader.h
//
// The MP3 frame header: what the sound code and the movie intake (which
// wraps loaded MP3 data into stream-sound movies) need of the four header
// bytes: whether they are a valid header, the frame's length, its sample
// count, rate and duration. Decoding the audio is the decoders' business.
#pragma once

#include <cstdint>

struct Mp3FrameHeader {
    // The whole frame, header included.
    int32_t lengthBits = 0;
    int32_t lengthBytes() const { return lengthBits / 8; }
    int32_t samplesPerFrame = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bitrate = 0; // bits per second
    double durationMs = 0;
};

// False (header untouched) unless bytes[0..3] form a valid header: sync
// byte 0xFF; a second byte above 223 whose version is not the reserved one
// and whose layer is not 0; a bitrate index neither 0 nor 15 and a sampling
// index other than 3.
bool parseMp3FrameHeader(const uint8_t bytes[4], Mp3FrameHeader* header);
