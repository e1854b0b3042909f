// media/sound/SoundChannel.h
//
// SoundChannel: one playing instance of an event sound, as the movie's
// sound-info record asks for it (in and out points, loops, the volume
// envelope). The mixer owns a started channel; what it plays (the sound
// character) and whose rules apply (the security context) are held as
// opaque pointers, since the sound code sits below the movie code that
// defines them.
#pragma once

#include <cstdint>

struct SoundEnvelopePoint {
    uint32_t position44 = 0; // in samples at 44.1 kHz
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;
};

struct SoundChannel {
    // The sound-info flags that stay with the channel (the record's flags
    // shifted down by 4).
    static constexpr uint8_t kNoMultiple = 0x1;
    static constexpr uint8_t kStop = 0x2;
    // Only this many envelope points are kept; later ones are read and
    // dropped.
    static constexpr int kMostEnvelopePoints = 8;

    const void* sound = nullptr;
    const void* securityContext = nullptr;
    // The movie whose timeline or button started the channel: stopping a
    // movie stops its channels.
    const void* movie = nullptr;
    uint8_t syncFlags = 0;
    bool hasInPoint = false;
    bool hasOutPoint = false;
    uint32_t inPoint = 0;
    uint32_t outPoint = 0;
    uint16_t loopCount = 1;
    // The points stored (at most kMostEnvelopePoints) and the count the
    // record declared.
    uint8_t envelopeCount = 0;
    uint8_t envelopeDeclared = 0;
    SoundEnvelopePoint envelope[kMostEnvelopePoints] {};

    // --- Stream sound ---------------------------------------------------------------
    // A timeline's stream sound is fed by its timeline: the mixer asks
    // feed(feedContext) for data whenever it has played what it holds; each
    // true answer hands one frame's blocks (or the stream's end), false
    // says nothing more is ready now. The timeline owns such a channel.
    bool (*feed)(void* context) = nullptr;
    void* feedContext = nullptr;
    // Where the stream starts and how long one frame of it lasts, in
    // samples at 44.1 kHz.
    uint32_t startSample = 0;
    uint32_t samplesPerFrame44 = 0;
    // The block the feeder handed last: its bytes, its sample count and
    // (MP3) the samples to skip; blocksTaken counts them.
    const uint8_t* blockData = nullptr;
    int32_t blockLength = 0;
    uint32_t blockSampleCount = 0;
    int32_t blockSeekSamples = 0;
    uint32_t blocksTaken = 0;
    // Samples played since the start and those the feeder has covered.
    uint64_t playedSamples = 0;
    uint64_t fedSamples = 0;
};
