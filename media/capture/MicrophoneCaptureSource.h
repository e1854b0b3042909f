// media/capture/MicrophoneCaptureSource.h
//
// MicrophoneCaptureSource: what fills a microphone input's buffers in
// place of the system's input hardware on this host: a WAV file, the
// window's capture device, or chunks a test hands in. It hands 16-bit mono
// samples, a buffer at a time, to the input's callback on a thread of its
// own, as the system's input queue calls back on its queue thread.
#pragma once

#include <cstdint>

class MicrophoneCaptureSource {
public:
    using Deliver = void (*)(void* client, const uint8_t* bytes, int32_t length);

    virtual ~MicrophoneCaptureSource() = default;
    // Starts handing samples at sampleRate, bufferBytes at a time (the last
    // of a run may be shorter), to deliver; 0, or a four-character status
    // when the device cannot record.
    virtual int32_t start(int32_t sampleRate, int32_t bufferBytes, Deliver deliver, void* client) = 0;
    // Once this returns no delivery runs.
    virtual void stop() = 0;
    // The input has handed out every whole chunk delivered so far (a
    // source on a virtual clock waits for it before time moves on).
    virtual void drained() { }
};
