// net/access/sockets/PollSet.cpp
#include "net/access/sockets/PollSet.h"

#include "net/access/sockets/UdpSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

// Lets one thread sleep on many descriptors and be woken by others. A WakeupPipe carries single
// bytes as wake-ups; when its pipe cannot be opened both ends stay -1, and signal and drain answer
// false. PollSet wraps pipes, sockets and bare descriptors in entries, and wait asks each entry
// for its descriptor, polls them together and lets the first readable one confirm through ready.
// Its answer is a position counted from 1, which callers compare with the positions the add
// methods gave them.
WakeupPipe::WakeupPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
}

WakeupPipe::~WakeupPipe()
{
    if (m_read != -1)
        ::close(m_read);
    if (m_write != -1)
        ::close(m_write);
}

bool WakeupPipe::signal()
{
    if (m_write == -1)
        return false;
    const uint8_t byte = 1;
    ssize_t wrote;
    do
        wrote = ::write(m_write, &byte, 1);
    while (wrote < 0 && errno == EINTR);
    return wrote == 1 || (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool WakeupPipe::drain()
{
    uint8_t byte;
    return m_read != -1 && ::read(m_read, &byte, 1) == 1;
}

namespace {
class PipeEntry final : public PollSet::Entry {
public:
    explicit PipeEntry(WakeupPipe& pipe)
        : m_pipe(pipe)
    {
    }
    bool ownsDescriptor() const override { return true; }
    int descriptor() const override { return m_pipe.readDescriptor(); }
    bool ready() override { return m_pipe.drain(); }

private:
    // Only a reference: the pipe must outlive the set's entry, and its own destructor closes both
    // ends.
    WakeupPipe& m_pipe;
};

class SocketEntry final : public PollSet::Entry {
public:
    explicit SocketEntry(UdpSocket* socket)
        : socket(socket)
    {
    }
    bool ownsDescriptor() const override { return false; }
    int descriptor() const override { return socket ? socket->handle() : -1; }
    bool ready() override { return true; }
    // Replaced by setSocket and may be null. The handle is asked for at every wait, so a socket
    // that opens later joins without being added again.
    UdpSocket* socket;
};

class DescriptorEntry final : public PollSet::Entry {
public:
    explicit DescriptorEntry(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    bool ownsDescriptor() const override { return false; }
    int descriptor() const override { return m_descriptor; }
    bool ready() override { return true; }

private:
    int m_descriptor;
};
}

void PollSet::addPipe(WakeupPipe& pipe)
{
    m_entries.push_back(std::make_unique<PipeEntry>(pipe));
}

size_t PollSet::addSocket(UdpSocket* socket)
{
    m_entries.push_back(std::make_unique<SocketEntry>(socket));
    return m_entries.size();
}

void PollSet::setSocket(size_t position, UdpSocket* socket)
{
    if (position < 1 || position > m_entries.size())
        return;
    // A position that names a pipe or a bare descriptor fails the cast and is left alone.
    if (auto* entry = dynamic_cast<SocketEntry*>(m_entries[position - 1].get()))
        entry->socket = socket;
}

size_t PollSet::addDescriptor(int descriptor)
{
    m_entries.push_back(std::make_unique<DescriptorEntry>(descriptor));
    return m_entries.size();
}

void PollSet::removeDescriptor(int descriptor)
{
    // Positions handed out earlier can go stale here: with a pipe at 1, descriptor 7 at 2 and a
    // socket at 3, removing 7 moves the socket to 2.
    std::erase_if(m_entries, [descriptor](const std::unique_ptr<Entry>& entry) {
        return dynamic_cast<const DescriptorEntry*>(entry.get()) && entry->descriptor() == descriptor;
    });
}

size_t PollSet::wait(int32_t milliseconds, bool& failed)
{
    failed = false;
    // poll rather than a descriptor set: any descriptor number works, and
    // an entry without a descriptor simply takes no part.
    std::vector<pollfd> waits;
    // Maps an index in waits back to a list position. With a pipe, an unset socket and a
    // descriptor, waits holds two items and positions holds 1 and 3.
    std::vector<size_t> positions;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int descriptor = m_entries[i]->descriptor();
        if (descriptor < 0)
            continue;
        waits.push_back({ descriptor, POLLIN, 0 });
        positions.push_back(i + 1);
    }
    int ready;
    // A negative time becomes 0, because poll itself would take it as a wait without end.
    do
        ready = ::poll(waits.data(), waits.size(), milliseconds < 0 ? 0 : milliseconds);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        failed = true;
        return 0;
    }
    if (ready == 0)
        return 0;
    for (size_t i = 0; i < waits.size(); ++i) {
        if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        if (m_entries[positions[i] - 1]->ready())
            return positions[i];
        failed = true;
        return 0;
    }
    failed = true;
    return 0;
}
