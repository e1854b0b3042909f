// net/access/URLStreamQueue.cpp: handing completed URL streams their
// completion values, and starting the streams the network pump holds.
#include "net/access/URLStreamQueue.h"

#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/URLStream.h"

#include <algorithm>

int32_t URLStreamQueue::dispatch(ASyncManager* manager, const void* owner, bool quiet)
{
    if (!manager || m_ids.empty())
        return 0;
    manager->reapFinished(owner);
    std::vector<uint32_t> ids;
    ids.swap(m_ids);
    int32_t handed = 0;
    for (uint32_t id : ids) {
        ASyncObject* object = manager->findById(id);
        int32_t completion = 0;
        URLStream* stream = object ? object->completedStream(&completion) : nullptr;
        if (!stream || quiet)
            continue;
        stream->complete(completion);
        ++handed;
    }
    return handed;
}

URLStreamQueue::~URLStreamQueue()
{
    for (URLStream* stream : m_toStart)
        stream->queuedToStart = false;
}

void URLStreamQueue::queueStart(URLStream* stream)
{
    // Waiting already (here, or taken by a pass under way).
    if (!stream || stream->queuedToStart)
        return;
    m_toStart.push_back(stream);
    stream->queuedToStart = true;
}

void URLStreamQueue::cancelStart(URLStream* stream)
{
    if (stream)
        stream->queuedToStart = false;
    m_toStart.erase(std::remove(m_toStart.begin(), m_toStart.end(), stream), m_toStart.end());
    if (m_starting)
        std::replace(m_starting->begin(), m_starting->end(), stream, static_cast<URLStream*>(nullptr));
}

bool URLStreamQueue::isQueuedToStart(const URLStream* stream) const
{
    return std::find(m_toStart.begin(), m_toStart.end(), stream) != m_toStart.end();
}

int32_t URLStreamQueue::startQueued(bool quiet)
{
    int32_t started = 0;
    std::vector<URLStream*> streams;
    streams.swap(m_toStart);
    // A start may end other waiting streams (its events run script): each
    // keeps its flag until its own turn, so it cancels itself from the
    // taken list too.
    std::vector<URLStream*>* outer = m_starting;
    m_starting = &streams;
    for (size_t i = 0; i < streams.size(); ++i) {
        URLStream* stream = streams[i];
        if (!stream)
            continue;
        stream->queuedToStart = false;
        if (quiet)
            continue;
        stream->start();
        ++started;
    }
    m_starting = outer;
    return started;
}
