// net/access/URLStreamQueue.h
//
// URLStreamQueue: the asynchronous objects (by id) whose URL streams have
// completed, oldest first, waiting for their player's frame step to hand
// each stream its completion value; and the network pump's streams waiting
// to be started (checked and sent) on that step. Used on the player's
// thread only.
//
// Invariant: a stream waiting to start is not owned here; a stream that
// goes first leaves the queue (cancelStart), so the pump never reaches a
// destroyed stream.
#pragma once

#include <cstdint>
#include <vector>

class ASyncManager;
class URLStream;

class URLStreamQueue {
public:
    URLStreamQueue() = default;
    ~URLStreamQueue();
    URLStreamQueue(const URLStreamQueue&) = delete;
    URLStreamQueue& operator=(const URLStreamQueue&) = delete;

    void push(uint32_t asyncId) { m_ids.push_back(asyncId); }
    bool empty() const { return m_ids.empty(); }

    // Nothing without a manager or with an empty queue. Otherwise reaps the
    // owner's finished objects, takes the whole queue (ids queued meanwhile
    // wait for the next call) and, for every id whose object still exists
    // and carries a stream, hands the stream its completion value; quiet
    // only empties the queue. Answers the completions handed on.
    int32_t dispatch(ASyncManager* manager, const void* owner, bool quiet);

    // The network pump. A stream queued twice is started once.
    void queueStart(URLStream* stream);
    void cancelStart(URLStream* stream);
    bool isQueuedToStart(const URLStream* stream) const;
    // Takes the waiting streams (those queued meanwhile wait for the next
    // call) and starts each, oldest first; quiet only empties the list.
    // Answers the streams started.
    int32_t startQueued(bool quiet);

private:
    std::vector<uint32_t> m_ids;
    std::vector<URLStream*> m_toStart;
    // The list startQueued is walking, whose entries a cancel clears.
    std::vector<URLStream*>* m_starting = nullptr;
};
