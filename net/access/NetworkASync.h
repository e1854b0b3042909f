// net/access/NetworkASync.h
//
// NetworkASync: a message that another thread posts to a player's message
// queue for one of its ASyncObjects, named by id. The player's message pass
// delivers it on the player's thread when the target still exists, then
// deletes it.
#pragma once

#include <cstdint>

class ASyncObject;

class NetworkASync {
public:
    explicit NetworkASync(uint32_t targetId)
        : m_targetId(targetId)
    {
    }
    virtual ~NetworkASync() = default;
    NetworkASync(const NetworkASync&) = delete;
    NetworkASync& operator=(const NetworkASync&) = delete;

    uint32_t targetId() const { return m_targetId; }
    virtual void deliver(ASyncObject* target) = 0;

    // The queue's link, owned by the queue.
    NetworkASync* next = nullptr;

private:
    uint32_t m_targetId;
};
