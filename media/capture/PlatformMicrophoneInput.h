// media/capture/PlatformMicrophoneInput.h
//
// PlatformMicrophoneInput: the platform's sample source of one microphone
// device, read block by block on the device's capture thread.
#pragma once

#include <cstdint>

class PlatformMicrophoneInput {
public:
    virtual ~PlatformMicrophoneInput() = default;
    // Opens for blocks of blockBytes bytes of 16-bit mono samples at
    // sampleRate; false when the device cannot.
    virtual bool open(int32_t blockBytes, int32_t sampleRate) = 0;
    // One block into block when one is ready (*ready); false once the
    // input ended or failed.
    virtual bool read(int16_t* block, bool* ready) = 0;
    // Closing a closed input changes nothing.
    virtual void close() = 0;
    // The sample magnitude that counts as full scale.
    virtual int32_t fullScale() const = 0;
    virtual bool isEnhanced() const { return false; }
};
