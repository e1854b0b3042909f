// net/p2p/base/P2PRandomSource.cpp
#include "net/p2p/base/P2PRandomSource.h"

namespace p2p {

// Passes each fill on to one device source, whose first reference is held from here until the
// destructor releases it.
P2PRandomSource::P2PRandomSource(const char* device, const char* fallback)
    : m_source(new P2PDevRandom(device, fallback))
{
}

P2PRandomSource::~P2PRandomSource()
{
    p2pRelease(m_source);
}

int P2PRandomSource::fill(void* buffer, uint32_t count)
{
    return m_source->fill(buffer, count);
}

} // namespace p2p
