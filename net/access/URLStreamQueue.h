// net/access/URLStreamQueue.h
//
// URLStreamQueue: the asynchronous objects (by id) whose URL streams have
// completed, oldest first, waiting for their player's frame step to hand
// each stream its completion value. Used on the player's thread only.
#pragma once

#include <cstdint>
#include <vector>

class ASyncManager;

class URLStreamQueue {
public:
    void push(uint32_t asyncId) { m_ids.push_back(asyncId); }
    bool empty() const { return m_ids.empty(); }

    // Nothing without a manager or with an empty queue. Otherwise reaps the
    // owner's finished objects, takes the whole queue (ids queued meanwhile
    // wait for the next call) and, for every id whose object still exists
    // and carries a stream, hands the stream its completion value; quiet
    // only empties the queue. Answers the completions handed on.
    int32_t dispatch(ASyncManager* manager, const void* owner, bool quiet);

private:
    std::vector<uint32_t> m_ids;
};
