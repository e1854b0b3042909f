// net/mediaserver/p2p/RtmfpRandomSource.cpp
#include "net/mediaserver/p2p/RtmfpRandomSource.h"

#include <sys/random.h>

#include <cerrno>

// The base's device source is never opened: an empty path fails at once,
// and every fill goes to the kernel.
RtmfpRandomSource::RtmfpRandomSource()
    : P2PRandomSource("", "")
{
}

int RtmfpRandomSource::fill(void* buffer, uint32_t count)
{
    if (!buffer && count)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(out + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        done += uint32_t(got);
    }
    return 1;
}
