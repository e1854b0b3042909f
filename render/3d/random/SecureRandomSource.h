// render/3d/random/SecureRandomSource.h
//
// SecureRandomSource: cryptographically strong random bytes from the
// kernel (getrandom), behind a four-slot interface so that the
// peer-to-peer library's random wrapper and the script function for random
// bytes draw from it without knowing the platform. The object is its
// interface pointer alone, on the general heap; it holds no state.
#pragma once

#include <cstddef>
#include <cstdint>

class SecureRandomSource {
public:
    static constexpr int32_t kFilled = 0;
    static constexpr int32_t kNoBuffer = 1;
    static constexpr int32_t kPlatformFailure = 2;

    // Slot 0: frees the object through slot 2.
    virtual void release();
    // Slot 1.
    virtual ~SecureRandomSource();
    // Slot 2: gives the object's memory back.
    virtual void free();
    // Slot 3: 0 filled, 1 no buffer (the kernel is not asked), 2 the
    // kernel failed. Never throws.
    virtual int32_t fill(void* buffer, size_t length);

    // The kernel's random source; tests put a failing one in its place.
    using KernelFill = bool (*)(void* buffer, size_t length);
    static KernelFill setKernelFill(KernelFill fill);

private:
    friend SecureRandomSource* createSecureRandomSource();
    SecureRandomSource() = default;
};

// A new source; the caller ends its life with release().
SecureRandomSource* createSecureRandomSource();

// release() on a source that may be null.
inline void releaseSecureRandomSource(SecureRandomSource* source)
{
    if (source)
        source->release();
}
