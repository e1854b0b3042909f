// net/access/sockets/PollSet.h
//
// The wake-up pipe and the poll set of a thread that waits on several
// descriptors at once: its datagram sockets, descriptors another library
// opened, and pipes through which other threads (or the thread itself)
// wake it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class UdpSocket;

// A system pipe; signal and drain move one byte each and answer true when
// exactly one moved. Neither end blocks: the waiting thread may signal its
// own pipe, and a full pipe already holds a wake-up, so signal answers true
// for it too (nothing is lost; the reader's next drain still finds a byte).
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
    // An entry for a descriptor another owner opened and reads; the set
    // only waits on it (its ready answers true). Its position.
    size_t addDescriptor(int descriptor);
    // Drops the descriptor entries of descriptor (pipe and socket entries
    // stay); the entries behind move up.
    void removeDescriptor(int descriptor);

    // Waits at most milliseconds for a readable entry: the position of the
    // first one (in list order) whose ready answers true; 0 on a time-out.
    // failed is set when the wait failed, when nothing readable was found
    // after a wake or when the readable entry's ready answered false.
    size_t wait(int32_t milliseconds, bool& failed);

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};
