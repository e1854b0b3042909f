// platform/ios/services/CFStreamSocket.cpp
#include "platform/ios/services/CFStreamSocket.h"

#include "platform/ios/services/SocketStreamPair.h"

CFStreamSocket::CFStreamSocket() = default;

CFStreamSocket::~CFStreamSocket()
{
    close();
}

void CFStreamSocket::setTrustedCertificates(const std::string& pemFile)
{
    SocketStreamPair::setTrustedCertificates(pemFile);
}

bool CFStreamSocket::open(const char* host, uint16_t port, bool secure)
{
    TMutex::Hold hold(m_lock);
    if (m_streams)
        return false;
    auto streams = std::make_shared<SocketStreamPair>(host ? host : "", port, secure);
    if (!streams->open())
        return false;
    m_streams = std::move(streams);
    return true;
}

bool CFStreamSocket::connect(const char* host, uint16_t port, int)
{
    return open(host, port, false);
}

int CFStreamSocket::connectSecure(const char* host, uint16_t port)
{
    return open(host, port, true) ? kSecureConnecting : 0;
}

int CFStreamSocket::status() const
{
    TMutex::Hold hold(m_lock);
    return m_streams ? m_streams->status() : SocketStreamPair::kNotOpen;
}

int CFStreamSocket::waitWhileOpening(int limitMs)
{
    std::shared_ptr<SocketStreamPair> streams;
    {
        TMutex::Hold hold(m_lock);
        streams = m_streams;
    }
    if (!streams)
        return SocketStreamPair::kNotOpen;
    // A close shuts the connecting thread down, which ends the opening.
    streams->waitWhileOpening(limitMs);
    return status();
}

std::string CFStreamSocket::error() const
{
    TMutex::Hold hold(m_lock);
    return m_streams ? m_streams->error() : std::string();
}

bool CFStreamSocket::close()
{
    TMutex::Hold hold(m_lock);
    if (m_streams) {
        m_streams->close();
        m_streams.reset();
    }
    return true;
}

long CFStreamSocket::read(uint8_t* buffer, size_t capacity)
{
    std::shared_ptr<SocketStreamPair> streams;
    {
        TMutex::Hold hold(m_lock);
        streams = m_streams;
    }
    if (!streams)
        return -1;
    // The waits hold no lock. A thread woken as the lock is let go seldom
    // takes it before the reader takes it back for its next wait, so on a
    // loaded machine a write or a close waiting for a reader's lock could
    // wait for seconds.
    // Each look at the opening streams is at most kPollMs after the last;
    // their opening, or a close, ends the wait at once.
    while (streams->status() == SocketStreamPair::kOpening)
        streams->waitWhileOpening(kPollMs);
    {
        TMutex::Hold hold(m_lock);
        if (const long count = readReady(streams, buffer, capacity); count != 0)
            return count;
    }
    streams->awaitSocketBytes(kPollMs);
    TMutex::Hold hold(m_lock);
    return readReady(streams, buffer, capacity);
}

long CFStreamSocket::readReady(
    const std::shared_ptr<SocketStreamPair>& streams, uint8_t* buffer, size_t capacity)
{
    if (m_streams != streams)
        return -1;
    // A stream at its end reads nothing more: the caller is told, rather
    // than hearing "nothing yet" for ever.
    const SocketStreamPair::Status status = streams->status();
    if (status == SocketStreamPair::kClosed || status == SocketStreamPair::kError
        || status == SocketStreamPair::kAtEnd)
        return -1;
    if (!streams->hasBytesAvailable(0))
        return 0;
    const long count = streams->read(buffer, capacity);
    if (count == 0 && streams->status() == SocketStreamPair::kAtEnd)
        return -1;
    return count;
}

long CFStreamSocket::write(const uint8_t* data, size_t length)
{
    TMutex::Hold hold(m_lock);
    if (!m_streams)
        return -1;
    if (!m_streams->canAcceptBytes())
        return m_streams->status() == SocketStreamPair::kError ? -1 : 0;
    return m_streams->write(data, length);
}
