// media/sound/SoundDefinition.h
//
// SoundDefinition: one defined or loaded sound as the mixer reads it. It is
// owned by whoever defines the sound (a timeline's sound character, a
// stream's state, a script sound); the mixer only reads it, apart from the
// underrun flag it raises when a loading sound runs dry.
#pragma once

#include <cstdint>

struct SoundDefinition {
    // The format word (SoundFormat.h).
    uint32_t format = 0;
    // The movie that defined it: unloading a movie stops its channels.
    const void* owner = nullptr;
    // Samples at the sound's own rate (a stream: samples per stream block).
    int32_t sampleCount = 0;
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    // MP3's decoder delay at the head of the data (a stream: the latency of
    // its head).
    int32_t seekSamples = 0;
    // All data is present; a loading sound is incomplete.
    bool complete = true;
    bool underrun = false;
    // Stream sounds: samples per movie frame; 0 for event sounds.
    int32_t samplesPerFrame = 0;
    bool recountOnStart = false;
    double duration = 0;

    // The sample count the data holds (codecs 0-6; others keep theirs),
    // stored as duration; a larger declared sampleCount is lowered to it.
    void computeSampleCount();

    void setData(const uint8_t* bytes, int32_t length)
    {
        data = bytes;
        dataLength = bytes ? length : 0;
    }
};
