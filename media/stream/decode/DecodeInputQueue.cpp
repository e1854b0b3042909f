// media/stream/decode/DecodeInputQueue.cpp
#include "media/stream/decode/DecodeInputQueue.h"

#include "media/stream/decode/MediaDecoder.h"

DecodeInputQueue::DecodeInputQueue()
{
    m_nodePool.reserve(8);
}

DecodeInputQueue::~DecodeInputQueue()
{
    clear(false);
    for (Node* spare : m_nodePool)
        delete spare;
}

DecodeInputQueue::Node* DecodeInputQueue::node()
{
    if (m_nodePool.empty())
        return new Node;
    Node* spare = m_nodePool.back();
    m_nodePool.pop_back();
    return spare;
}

void DecodeInputQueue::unlink(Node* node)
{
    (node->older ? node->older->newer : m_oldest) = node->newer;
    (node->newer ? node->newer->older : m_newest) = node->older;
    m_byteTotal -= node->sample->size;
}

void DecodeInputQueue::recycle(Node* node)
{
    *node = Node {};
    m_nodePool.push_back(node);
}

void DecodeInputQueue::push(MediaSample* sample)
{
    TMutex::Hold hold(m_lock);
    Node* added = node();
    added->sample = sample;
    added->older = m_newest;
    (m_newest ? m_newest->newer : m_oldest) = added;
    m_newest = added;
    m_byteTotal += sample->size;
}

MediaSample* DecodeInputQueue::takeOldest()
{
    TMutex::Hold hold(m_lock);
    Node* oldest = m_oldest;
    if (!oldest)
        return nullptr;
    MediaSample* sample = oldest->sample;
    unlink(oldest);
    recycle(oldest);
    return sample;
}

MediaSample* DecodeInputQueue::takeNextToDecode(int32_t now, int32_t& dropped)
{
    TMutex::Hold hold(m_lock);
    dropped = 0;
    if (!m_oldest)
        return nullptr;
    Node* stop = m_oldest;
    while (stop && stop->sample->kind != kKindConfiguration && stop->sample->time < now)
        stop = stop->newer;
    if (!stop)
        stop = m_newest;
    // A sample not yet due leaves the last one that is: the decoder works
    // on what the clock has reached.
    Node* candidate = stop->sample->time > now && stop->older ? stop->older : stop;
    if (candidate->sample->kind != kKindConfiguration)
        while (candidate->sample->kind != kKindKeyframe && candidate->older)
            candidate = candidate->older;
    while (m_oldest != candidate) {
        Node* skipped = m_oldest;
        unlink(skipped);
        skipped->sample->release();
        recycle(skipped);
        ++dropped;
    }
    MediaSample* sample = candidate->sample;
    unlink(candidate);
    recycle(candidate);
    return sample;
}

int32_t DecodeInputQueue::span()
{
    TMutex::Hold hold(m_lock);
    return m_oldest ? m_newest->sample->time - m_oldest->sample->time : 0;
}

void DecodeInputQueue::clear(bool keepConfiguration)
{
    TMutex::Hold hold(m_lock);
    Node* kept = nullptr;
    for (Node* at = m_newest; at;) {
        Node* older = at->older;
        bool format
            = at->sample->type == kSampleAudioFormatChange || at->sample->type == kSampleVideoCodecChange;
        if (keepConfiguration && !kept && format) {
            kept = at;
        } else {
            m_byteTotal -= at->sample->size;
            at->sample->release();
            recycle(at);
        }
        at = older;
    }
    m_oldest = m_newest = kept;
    if (kept)
        kept->older = kept->newer = nullptr;
}

int32_t DecodeInputQueue::byteTotal()
{
    TMutex::Hold hold(m_lock);
    return m_byteTotal;
}

bool DecodeInputQueue::empty()
{
    TMutex::Hold hold(m_lock);
    return !m_oldest;
}
