// net/p2p/base/P2PDevRandom.cpp
#include "net/p2p/base/P2PDevRandom.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace p2p {

// Opens a random device once and fills each request with a single read, treating a short read as
// failure.
P2PDevRandom::P2PDevRandom(const char* device, const char* fallback)
{
    if (device)
        m_descriptor = open(device, O_RDONLY | O_CLOEXEC);
    // Reached with -1 when the first path was null or could not be opened.
    if (m_descriptor == -1 && fallback)
        m_descriptor = open(fallback, O_RDONLY | O_CLOEXEC);
}

P2PDevRandom::~P2PDevRandom()
{
    if (m_descriptor != -1)
        close(m_descriptor);
}

int P2PDevRandom::fill(void* buffer, uint32_t count)
{
    if (!isReady() || (!buffer && count))
        return 0;
    ssize_t got;
    // A signal may interrupt the read before bytes arrive, so only that error is retried.
    do
        got = read(m_descriptor, buffer, count);
    while (got == -1 && errno == EINTR);
    return got >= 0 && uint32_t(got) == count ? 1 : 0;
}

} // namespace p2p
