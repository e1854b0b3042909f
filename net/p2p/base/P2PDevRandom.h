// net/p2p/base/P2PDevRandom.h
//
// P2PDevRandom: key material from the operating system's random device,
// "/dev/urandom", else "/dev/random". The paths are the caller's to change
// so that a missing device can be shown (tests run as root, where removing
// access to the real one is not possible).
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PDevRandom : public P2PObject {
public:
    static constexpr const char* kDevice = "/dev/urandom";
    static constexpr const char* kFallbackDevice = "/dev/random";

    P2PDevRandom(const char* device = kDevice, const char* fallback = kFallbackDevice);
    ~P2PDevRandom() override;

    // 1 only when one read gave exactly count bytes; 0 when no device is
    // open. Count 0 succeeds on an open device.
    virtual int fill(void* buffer, uint32_t count);
    virtual bool isReady() const { return m_descriptor != -1; }

private:
    int m_descriptor = -1;
};

} // namespace p2p
