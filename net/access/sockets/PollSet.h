// net/access/sockets/PollSet.h
//
// The wake-up pipe and the poll set of a thread that waits on several
// descriptors at once: its datagram sockets and a pipe through which other
// threads wake it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class UdpSocket;

// A system pipe; signal and drain move one byte each and answer true when
// exactly one moved.
class WakeupPipe {
public:
    WakeupPipe();
    ~WakeupPipe();
    WakeupPipe(const WakeupPipe&) = delete;
    WakeupPipe& operator=(const WakeupPipe&) = delete;

    bool isOpen() const { return m_read != -1; }
    bool signal();
    bool drain();
    int readDescriptor() const { return m_read; }

private:
    int m_read = -1;
    int m_write = -1;
};

class PollSet {
public:
    class Entry {
    public:
        virtual ~Entry() = default;
        // A pipe's entry owns its descriptor; a socket's refers to it.
        virtual bool ownsDescriptor() const = 0;
        // The descriptor to wait on; negative when there is none yet.
        virtual int descriptor() const = 0;
        // Called when the descriptor is readable: the pipe drains its byte.
        virtual bool ready() = 0;
    };

    // Entries are numbered from 1 in the order they were added.
    void addPipe(WakeupPipe& pipe);
    // A socket entry; the socket may be set later (setSocket), or never.
    size_t addSocket(UdpSocket* socket);
    void setSocket(size_t position, UdpSocket* socket);

    // Waits at most milliseconds for a readable entry: the position of the
    // first one (in list order) whose ready answers true; 0 on a time-out.
    // failed is set when the wait failed, when nothing readable was found
    // after a wake or when the readable entry's ready answered false.
    size_t wait(int32_t milliseconds, bool& failed);

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};
